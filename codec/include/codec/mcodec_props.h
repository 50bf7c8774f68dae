/* Property identifiers exchanged with MCodec handles and codec plug-ins
   as (u32 id, buffer, byte size), with their buffer layouts. */
#ifndef OPTASNAP_CODEC_MCODEC_PROPS_H
#define OPTASNAP_CODEC_MCODEC_PROPS_H

#include "platform/platform_types.h"

/* Handled by the framework (MCodec_SetProp / MCodec_GetProp). */
#define MCODEC_PROP_COLOR            0x3u    /* 4: output colour (old colour ID) */
#define MCODEC_PROP_TRANS_INDEX      0x4u    /* exactly 1: transparent palette index */
#define MCODEC_PROP_YUV_RANGE        0x5u    /* 4: 0, 0x1000, 0x2000 or 0x3000 */
#define MCODEC_PROP_BACKGROUND       0x6u    /* exactly 4: background colour */
#define MCODEC_PROP_PALETTE          0x1001u /* 1 to 1,024 bytes of 4-byte entries */
#define MCODEC_PROP_REGION           0x1006u /* 16: rect, right and bottom exclusive */
#define MCODEC_PROP_OUTPUT_SIZE      0x1007u /* 8: {width, height} */
#define MCODEC_PROP_ZOOM_REGION      0x100Au /* exactly 16: zoom region (region mode) */
#define MCODEC_PROP_RESAMPLE         0x100Bu /* 4: 1 nearest, 2 bilinear, 8 automatic */
#define MCODEC_PROP_GIF_INFO         0x1302u /* record; u64 at byte 8: reread the global palette */
#define MCODEC_PROP_FRAME_INFO       0x1305u /* 48-byte frame record */
#define MCODEC_PROP_CHROMA_TABLE_U   0x1509u /* exactly 1,024: 256 i32 offsets by luma */
#define MCODEC_PROP_CHROMA_TABLE_V   0x1510u /* exactly 1,024 */
#define MCODEC_PROP_DITHER           0x1511u /* exactly 8: u64 flag */
#define MCODEC_PROP_ALPHA            0x1803u /* exactly 4 */
#define MCODEC_PROP_ENCODE_COLOR     0x2002u /* 4, in-out: encoder input colour */

/* Plug-in identifiers the framework uses. */
#define MCODEC_PROP_PLUGIN_KIND      0x1u    /* get 4: 4 block-based; set 4: extra open argument */
#define MCODEC_PROP_IMAGE_SIZE       0x2u    /* get 8: {width, height} */
#define MCODEC_PROP_PALETTE_COUNT    0x1000u /* get 4 */
#define MCODEC_PROP_PROGRESS         0x1002u /* 16: MCODEC_PROGRESS */
#define MCODEC_PROP_BITS             0x1005u /* get 4: bits per pixel */
#define MCODEC_PROP_SOURCE_COLOR     0x1008u /* get 4: old colour ID or pixel-format code */
#define MCODEC_PROP_BMP_DECODE_OPT   0x1203u /* set 8 */
#define MCODEC_PROP_INTERLACE_PASSES 0x1401u /* get 4 */
#define MCODEC_PROP_TRANS_COLOR_REC  0x1402u /* get 8 */
#define MCODEC_PROP_PLANE_SIZES      0x1504u /* get 12 */
#define MCODEC_PROP_PLANE_PITCHES    0x1505u /* get 12 */
#define MCODEC_PROP_ICO_MASK         0x1602u /* get 8: mask of the current line */

/* Set by callers, answered only by plug-ins. */
#define MCODEC_PROP_FRAME_COUNT      0x1306u
#define MCODEC_PROP_JPEG_QUALITY     0x2101u /* 4 */
#define MCODEC_PROP_EXTRA_APP_DATA   0x2102u /* byte block */
#define MCODEC_PROP_BMP_ENCODE_OPT   0x2203u /* 8 */
#define MCODEC_PROP_JPEG_ATTACHER    0x1609u /* set 4: JPEG encoder attacher mode */

/* Plug-in kind answered by block-based decoders. */
#define MCODEC_PLUGIN_KIND_BLOCK 4u

/* Resample modes of MCODEC_PROP_RESAMPLE. */
#define MCODEC_RESAMPLE_NEAREST  1u
#define MCODEC_RESAMPLE_BILINEAR 2u
#define MCODEC_RESAMPLE_AUTO     8u

/* Progress record: callback(percent, user) -> non-zero cancels. */
typedef uint32_t (*MCODEC_PFNPROGRESS)(int32_t percent, void* user);
typedef struct _tag_MCODEC_PROGRESS {
  MCODEC_PFNPROGRESS fnCallback;
  void* pUser;
} MCODEC_PROGRESS;

/* Rect of the region properties: right and bottom exclusive. */
typedef struct _tag_MCODEC_RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} MCODEC_RECT;

typedef struct _tag_MCODEC_SIZE {
  uint32_t width;
  uint32_t height;
} MCODEC_SIZE;

#endif
