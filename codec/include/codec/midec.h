/* MIDec decoder handles: decoding that speaks pixel-format codes. JPEG
   files and in-memory bitmaps (file types 2 and 4096) are cropped, scaled,
   turned and flipped band by band from the plug-in itself; every other
   file type wraps an MCodec decoder. A handle is used by one thread at a
   time. */
#ifndef OPTASNAP_CODEC_MIDEC_H
#define OPTASNAP_CODEC_MIDEC_H

#include "codec/mcodec_plugin.h"
#include "codec/mcodec_props.h"

typedef struct _tag_MIDEC_CONTEXT* MIDEC_HANDLE;

/* Properties of the direct mode beside the shared ones. */
#define MIDEC_PROP_OUTPUT_REGION 0x100Au /* 16: rect of the output, right and bottom exclusive */
#define MIDEC_PROP_RESAMPLE      0x100Bu /* 4 */
#define MIDEC_PROP_ROTATION      0x100Cu /* 4: 0, 90, 180 or 270 degrees */
#define MIDEC_PROP_FLIP          0x100Du /* 4: 0 none, 1 mirror, 2 upside down */
#define MIDEC_PROP_ALIGNMENT     0xFF01u /* plug-in: two i32, the slot alignment unit */
/* Wrapped mode: the canvas record palette frames are composed into. */
#define MIDEC_PROP_CANVAS        0x1306u

/* Answer of a direct-mode handle that is not initialised. */
#define MIDEC_ERR_NOT_INITIALISED 0x80001u

/* The canvas of the wrapped mode. */
typedef struct _tag_MIDEC_CANVAS {
  uint32_t dwPixelArrayFormat;
  uint32_t dwWidth;
  uint32_t dwHeight;
  uint32_t dwPitch;
  uint8_t reserved[8];
  uint8_t* pPixels;
} MIDEC_CANVAS;

OPTA_EXTERN_C_BEGIN

/* fileType 0: detect. 0 with the handle; 2 for a null manager or out. */
OPTA_API MERR_CODE MIDec_Create(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                MIDEC_HANDLE* out);
OPTA_API MERR_CODE MIDec_CreateEx(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                  uint32_t extra, const uint32_t* excludeIDs, int32_t excludeCount,
                                  MIDEC_HANDLE* out);
OPTA_API MERR_CODE MIDec_CreateWithFileName(QMCM_HANDLE manager, MStream* stream,
                                            const char* fileName, uint32_t fileType,
                                            MIDEC_HANDLE* out);
OPTA_API MERR_CODE MIDec_CreateExWithFileName(QMCM_HANDLE manager, MStream* stream,
                                              const char* fileName, uint32_t fileType,
                                              uint32_t extra, const uint32_t* excludeIDs,
                                              int32_t excludeCount, MIDEC_HANDLE* out);
/* Direct mode over a plug-in the caller keeps and has opened (file types 2
   and 4096 only, else 3). */
OPTA_API MERR_CODE MIDec_CreateWithCodec(QMCM_HANDLE manager, uint32_t fileType,
                                         MCODEC_PLUGIN* plugin, MIDEC_HANDLE* out);
OPTA_API MERR_CODE MIDec_GetProp(MIDEC_HANDLE handle, uint32_t id, void* buffer, int32_t size);
OPTA_API MERR_CODE MIDec_SetProp(MIDEC_HANDLE handle, uint32_t id, void* buffer, int32_t size);
/* Direct mode: *firstRow (counted from the output region's top) and
   *lines ask for one band of the output region; *lines becomes the rows
   delivered. Wrapped mode: the MCodec plain step. */
OPTA_API MERR_CODE MIDec_Scanlines(MIDEC_HANDLE handle, uint8_t* planes[3], int32_t pitches[3],
                                   uint32_t* firstRow, int32_t* lines);
/* 0, also for null. */
OPTA_API MERR_CODE MIDec_Destroy(MIDEC_HANDLE handle);
/* Rotation mode 0..7 of an angle and a flip; 0 for other values. */
OPTA_API uint32_t MIDec_RotateFlipToMode(uint32_t angle, uint32_t flip);

OPTA_EXTERN_C_END

#endif
