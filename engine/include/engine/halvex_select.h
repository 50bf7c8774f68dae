/* The moving-object clean-up of a burst: after a request has registered
   the frames and built their change masks on a handle, these calls decide
   whether the burst holds a moving object that a clean picture could be
   composed without, and which frames (at most five, the reference first)
   take part. A request reserves the clean-up's private block in its output
   and leaves it zero. */
#ifndef OPTASNAP_ENGINE_HALVEX_SELECT_H
#define OPTASNAP_ENGINE_HALVEX_SELECT_H

#include "engine/preprocessor.h"

/* Bytes of the clean-up's private data: six little-endian words. */
#define PREPROCESSOR_HALVEX_PRIVATE_WORDS 6

OPTA_EXTERN_C_BEGIN

OPTA_API uint32_t PREPROCESSOR_HalvexPrivateDataSize(PREPROCESSOR handle);

OPTA_EXTERN_C_END

#endif
