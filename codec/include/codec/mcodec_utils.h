/* Small services of the codec framework: translation of the JPEG
   library's result codes into result codes, the framework's version
   getter, and the module's release mark. */
#ifndef OPTASNAP_CODEC_MCODEC_UTILS_H
#define OPTASNAP_CODEC_MCODEC_UTILS_H

#include "platform/merror.h"

OPTA_EXTERN_C_BEGIN

/* Translates a JPEG library code (JPG_*); codes without a
   translation come back unchanged. isDecode chooses between the read and
   the write failure for a corrupt stream. */
OPTA_API int64_t MdUtilsConvertResult(int64_t code, int64_t isDecode);
OPTA_API int64_t MdUtilsDecodeConvertResult(int64_t code);
OPTA_API int64_t MdUtilsEncodeConvertResult(int64_t code);

/* Not provided by this framework: always 3. */
OPTA_API MERR_CODE MdUtilsJpgEncoderAttachStream(void* a, void* b, void* c, void* d, void* e);

/* Writes 4, 0, 1 through the non-null pointers and, with a text buffer,
   the formatted version text. */
OPTA_API MERR_CODE MdQMIMGCODEC_GetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build,
                                               char* text, uint32_t textSize);

/* Marks the module's release; does nothing. */
OPTA_API void Label_qmimgcodec_4_0_42_02162011(void);

OPTA_EXTERN_C_END

#endif
