/* MIEnc encoder handles: an MCodec encoder that speaks pixel-format codes.
   A handle is used by one thread at a time. */
#ifndef OPTASNAP_CODEC_MIENC_H
#define OPTASNAP_CODEC_MIENC_H

#include "codec/mcodec.h"

typedef struct _tag_MIENC_CONTEXT* MIENC_HANDLE;

#define MIENC_DEFAULT_QUALITY 80u

OPTA_EXTERN_C_BEGIN

/* colour: the caller's pixel-format code. 0 with the handle, or the
   encoder's refusal (nothing is left behind). */
OPTA_API MERR_CODE MIEnc_Create(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MCODEC_SIZE size,
                                uint32_t colour, MIENC_HANDLE* out);
/* 3 always. */
OPTA_API MERR_CODE MIEnc_CreateEx(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MCODEC_SIZE size,
                                  uint32_t colour, uint32_t extra, MIENC_HANDLE* out);
OPTA_API MERR_CODE MIEnc_GetProp(MIENC_HANDLE handle, uint32_t id, void* buffer, int32_t size);
OPTA_API MERR_CODE MIEnc_SetProp(MIENC_HANDLE handle, uint32_t id, void* buffer, int32_t size);
OPTA_API MERR_CODE MIEnc_Scanlines(MIENC_HANDLE handle, uint8_t* planes[3], int32_t pitches[3], int32_t* lines);
OPTA_API MERR_CODE MIEnc_Destroy(MIENC_HANDLE handle);

OPTA_EXTERN_C_END

#endif
