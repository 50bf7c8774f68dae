/* The owner of one post-process conversion with the framework's fixed
   options (automatic block mode, a two-entry palette for sources of the
   palette, YUV, grey and semi-planar families); the alpha is the
   caller's. */
#ifndef OPTASNAP_CODEC_MDPP_WRAPPER_H
#define OPTASNAP_CODEC_MDPP_WRAPPER_H

#include "platform/qmcm.h"
#include "postprocess/mpp_process.h"

typedef struct _tag_MDPPWRAPPER MDPPWRAPPER;

/* Global data that imposes a YUV colour space on conversions made by
   MdPPWrapperCreateEx_Plus (nothing in the system sets them). */
#define QMCM_GD_YUVRANGE    0x92000010u /* 4 bytes: colour-space bits 12-13 */
#define QMCM_GD_YUVRANGE_ON 0x92000011u /* 8 bytes: non-zero switches the override on */

OPTA_EXTERN_C_BEGIN

/* 0 with an empty wrapper; 4 out of memory. */
OPTA_API MERR_CODE MdPPWrapperCreate(QMCM_HANDLE manager, MDPPWRAPPER** out);
/* Creates the conversion (destination description first). The param's
   word 2 and block mode are overwritten, its alpha is used as given; a palette-family source
   description gets the wrapper's palette. 0; 2 for a null description or
   param; 4 out of memory; MPPCreate's own code; 1 when it gave no handle.
   After a failure *out is null. */
OPTA_API MERR_CODE MdPPWrapperCreateEx(QMCM_HANDLE manager, MDPPWRAPPER** out,
                                       MPP_IMAGEINFO* destination, MPP_IMAGEINFO* source,
                                       MPP_PARAM* param, MPP_HANDLE* mppOut);
/* As MdPPWrapperCreateEx on copies of the descriptions, with the colour
   space of the global data imposed on YUV and grey codes when it is on. */
OPTA_API MERR_CODE MdPPWrapperCreateEx_Plus(QMCM_HANDLE manager, MDPPWRAPPER** out,
                                            MPP_IMAGEINFO* destination, MPP_IMAGEINFO* source,
                                            MPP_PARAM* param, MPP_HANDLE* mppOut);
/* Address of the wrapper's handle slot; 2 for null arguments. */
OPTA_API MERR_CODE MdPPWrapperGetPPAddress(MDPPWRAPPER* wrapper, MPP_HANDLE** slot);
/* Destroys the conversion, the palette and the wrapper; null is accepted. */
OPTA_API MERR_CODE MdPPWrapperDestroy(MDPPWRAPPER* wrapper);

OPTA_EXTERN_C_END

#endif
