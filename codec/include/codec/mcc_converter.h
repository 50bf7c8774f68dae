/* The colour-converter front end: converts decoded rows from a codec's
   layout into the caller's, through a per-line converter for palette,
   grey and RGB pairs or through a post-process conversion for everything
   else (YUV sources in particular). It also carries the settings only the
   line converters use. A converter is used by one thread at a time. */
#ifndef OPTASNAP_CODEC_MCC_CONVERTER_H
#define OPTASNAP_CODEC_MCC_CONVERTER_H

#include "codec/mcolor_ids.h"
#include "platform/qmcm.h"

typedef struct _tag_MCC_HANDLE MCC_HANDLE;
typedef struct _tag_MDCONVERTER MDCONVERTER;

/* Converter settings handed to MCC_Init; word 10 is the alpha given to the
   post-process engine. */
typedef struct _tag_MCC_SETTINGS {
  uint32_t dwReserved[10];
  uint32_t dwAlpha;
  uint32_t dwReserved2[5];
} MCC_SETTINGS;

/* Geometry of one side: words 2 and 3 are the width and the height. */
typedef struct _tag_MCC_GEOMETRY {
  int32_t lLeft;
  int32_t lTop;
  int32_t lWidth;
  int32_t lHeight;
} MCC_GEOMETRY;

typedef struct _tag_MCC_RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} MCC_RECT;

OPTA_EXTERN_C_BEGIN

/* Chooses and sets up the engine; null when none comes up. */
OPTA_API MCC_HANDLE* MCC_Init(QMCM_HANDLE manager, const MCC_SETTINGS* settings,
                              const MCC_GEOMETRY* dstGeometry, const MPIXELINFO* dstPixel,
                              const MCC_GEOMETRY* srcGeometry, const MPIXELINFO* srcPixel,
                              uint64_t applyColorSpace, uint32_t colorSpace,
                              int64_t preferPostProcessForAlpha);
OPTA_API MERR_CODE MCC_Process(MCC_HANDLE* handle, uint8_t* dstPlanes[3], const MCC_RECT* rect,
                               int32_t dstPitches[3], void* ignored, uint8_t* srcPlanes[3],
                               int32_t srcPitches[3]);
OPTA_API MERR_CODE MCC_Process_ICO(MCC_HANDLE* handle, uint8_t* dstPlanes[3],
                                   const MCC_RECT* rect, int32_t dstPitches[3], void* ignored,
                                   uint8_t* srcPlanes[3], int32_t srcPitches[3],
                                   uint8_t* maskPlanes[3], int32_t maskPitches[3]);
/* 2 null handle; 3 for a line converter; else the post-process alignment. */
OPTA_API MERR_CODE MCC_Align(MCC_HANDLE* handle, MCC_RECT* srcRect, MCC_RECT* dstRect);
OPTA_API void MCC_Release(MCC_HANDLE* handle);

/* Line-converter settings: 3 when the engine is the post-process one. */
OPTA_API MERR_CODE MCC_SetFillMode(MCC_HANDLE* handle, int32_t mode);
OPTA_API MERR_CODE MCC_SetPalette(MCC_HANDLE* handle, const uint8_t* srcPalette,
                                  const uint8_t* dstPalette);
OPTA_API MERR_CODE MCC_SetTransColor(MCC_HANDLE* handle, uint8_t value);
OPTA_API MERR_CODE MCC_SetBackGroundColor(MCC_HANDLE* handle, uint32_t color);
OPTA_API MERR_CODE MCC_SetbTransColorPng(MCC_HANDLE* handle, uint64_t flag);
OPTA_API MERR_CODE MCC_SetbTransColorGif(MCC_HANDLE* handle, uint64_t flag);
OPTA_API MERR_CODE MCC_SetbSupportTransparency(MCC_HANDLE* handle, uint64_t flag);
OPTA_API MERR_CODE MCC_SetAlpha(MCC_HANDLE* handle, uint64_t alphaSet, uint32_t alpha);
OPTA_API MERR_CODE MCC_SetdwTransColorGif(MCC_HANDLE* handle, uint32_t index);
OPTA_API MERR_CODE MCC_SetbTransColorICO(MCC_HANDLE* handle, uint64_t flag);

/* The line-converter record. */
OPTA_API MERR_CODE MdInitConvert(uint32_t key, MDCONVERTER** out);
OPTA_API void MdUninitConvert(MDCONVERTER* record);
OPTA_API MERR_CODE MdConvertLine(const uint8_t* src, uint8_t* dst, uint32_t width,
                                 MDCONVERTER* record);
OPTA_API MERR_CODE MdConvertLine_ICO(const uint8_t* src, const uint8_t* mask, uint8_t* dst,
                                     uint32_t width, MDCONVERTER* record);
OPTA_API MERR_CODE MdSetFillMode(MDCONVERTER* record, int32_t mode);
OPTA_API void MdSetbICOTransColor(MDCONVERTER* record, uint64_t flag);
OPTA_API void MdSetTransColor(MDCONVERTER* record, uint8_t value);
OPTA_API void MdSetBackGroundColor(MDCONVERTER* record, uint32_t color);
OPTA_API void MdSetbTransColorGif(MDCONVERTER* record, uint64_t flag);
OPTA_API void MdSetbTransColorPng(MDCONVERTER* record, uint64_t flag);
OPTA_API void MdSetbSupportTransparency(MDCONVERTER* record, uint64_t flag);
OPTA_API void MdSetAlpha(MDCONVERTER* record, uint64_t flag, uint32_t alpha);
OPTA_API void MdSetdwTransColorGif(MDCONVERTER* record, uint32_t index);
OPTA_API MERR_CODE MdSetPallette(MDCONVERTER* record, const uint8_t* srcPalette,
                                 const uint8_t* dstPalette);
OPTA_API MERR_CODE MdGetPalette(MDCONVERTER* record, uint8_t** palette, uint32_t* count);
OPTA_API MERR_CODE MdConvertRGB(const uint8_t* src, uint8_t* dst, uint32_t srcID, uint32_t dstID,
                                uint32_t width);

OPTA_EXTERN_C_END

#endif
