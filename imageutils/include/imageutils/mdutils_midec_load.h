/* Loading into a bitmap through an MIDec decoder: MdUtilsLoad (which also
   takes SWF and SVG files, types 256 and 128) and the variants that report
   progress to a callback, which may cancel. */
#ifndef OPTASNAP_IMAGEUTILS_MDUTILS_MIDEC_LOAD_H
#define OPTASNAP_IMAGEUTILS_MDUTILS_MIDEC_LOAD_H

#include "imageutils/mbitmap.h"
#include "platform/mstream.h"
#include "platform/qmcm.h"

/* Callback events: lines delivered so far, or a decoder failure code. */
#define MDLOAD_EVENT_PROGRESS 1u
#define MDLOAD_EVENT_FAILURE  2u

/* A non-zero result or a non-zero *cancel ends the load with the result. */
typedef MERR_CODE (*MdLoadProgressCallback)(uint32_t event, uint32_t value, void* user, int64_t* cancel);

OPTA_EXTERN_C_BEGIN

/* fileType 0: detected. 2 for a null stream or bitmap or another type. */
OPTA_API MERR_CODE MdUtilsLoad(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* bitmap);
OPTA_API MERR_CODE MdUtilsLoad2(QMCM_HANDLE manager, const char* path, uint32_t fileType, MBITMAP* bitmap);
/* JPEG rows arrive in chunks of at most 32, each reported; the stream
   position is restored. */
OPTA_API MERR_CODE MdUtilsLoadWithCallBack(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                           MBITMAP* bitmap, MdLoadProgressCallback callback, void* user);
OPTA_API MERR_CODE MdUtilsLoad2WithCallBack(QMCM_HANDLE manager, const char* path, uint32_t fileType,
                                            MBITMAP* bitmap, MdLoadProgressCallback callback, void* user);

OPTA_EXTERN_C_END

#endif
