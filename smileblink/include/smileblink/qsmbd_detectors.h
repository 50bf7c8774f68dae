/* Entry points of the smile detector (QSSD_*) and the blink detector
   (QSBD_*) and their version getters. An engine lives in the caller's pool
   from its creation to its release; *engine must hold null before
   creation. Detection results point into buffers the engine owns. */
#ifndef OPTASNAP_SMILEBLINK_QSMBD_DETECTORS_H
#define OPTASNAP_SMILEBLINK_QSMBD_DETECTORS_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/platform_types.h"
#include "smileblink/qsmbd_types.h"

OPTA_EXTERN_C_BEGIN

/* Smile detector: values 0 (no smile), 30 (smile), 80 (big smile). */
OPTA_API MERR_CODE QSSD_InitSmileEngine_ForTarmin(MMEM_POOL pool, void** engine,
                                                  QSSD_PARAM* param);
OPTA_API MERR_CODE QSSD_SmileDetect_STATICIMG_ForTarmin(void* engine, QSVL_OFFSCREEN* image,
                                                        QSMBD_FACEINPUT* faces,
                                                        QSMBD_RESULT* result,
                                                        QSMBD_CancelCallback callback,
                                                        void* userArg);
/* Preview form for consecutive frames of a stream on one engine: faces
   are followed from frame to frame and each frame searches part of a
   face's scales, with the windows of earlier frames carried over. */
OPTA_API MERR_CODE QSSD_SmileDetect_ForTarmin(void* engine, QSVL_OFFSCREEN* image,
                                              QSMBD_FACEINPUT* faces, QSMBD_RESULT* result,
                                              QSMBD_CancelCallback callback, void* userArg);
OPTA_API MERR_CODE QSSD_UninitSmileEngine_ForTarmin(void* engine);
OPTA_API const QSMBD_VERSION* Kelvora_Smile_Detection_GetVersion_ForTarmin(void);

/* Blink detector: values 1 (eyes open), 0 (closed), -1 (undetermined). */
OPTA_API MERR_CODE QSBD_InitBlinkEngine_ForTarmin(MMEM_POOL pool, void** engine);
OPTA_API MERR_CODE QSBD_BlinkDetect_ForTarmin(void* engine, QSVL_OFFSCREEN* image,
                                              QSMBD_FACEINPUT* faces, QSMBD_RESULT* result,
                                              QSMBD_CancelCallback callback, void* userArg);
OPTA_API MERR_CODE QSBD_UninitBlinkEngine_ForTarmin(void* engine);
OPTA_API const QSMBD_VERSION* Kelvora_Blink_Detection_GetVersion_ForTarmin(void);

OPTA_EXTERN_C_END

#endif
