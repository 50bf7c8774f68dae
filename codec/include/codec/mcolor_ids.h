/* Colour IDs of the codec framework: the small "old" colour IDs that
   codecs and line converters use, their translation to and from the
   32-bit pixel-format codes of bitmaps and the post-process library, and
   descriptions of an ID or code by planes, chroma factors and bits.
   Every function here is pure and may be called from any thread. */
#ifndef OPTASNAP_CODEC_MCOLOR_IDS_H
#define OPTASNAP_CODEC_MCOLOR_IDS_H

#include "platform/merror.h"

/* Old colour IDs with a name in the framework. */
#define MCOLOR_RGB24_RGB     1u  /* bytes R, G, B */
#define MCOLOR_RGB24_BGR     2u  /* bytes B, G, R */
#define MCOLOR_RGB16_565     5u
#define MCOLOR_YUV420        15u
#define MCOLOR_YUV440        19u /* vertical chroma halving */
#define MCOLOR_YUV422        20u /* horizontal chroma halving */
#define MCOLOR_YUV444        21u
#define MCOLOR_GRAY8         29u
#define MCOLOR_RGBA32        36u /* bytes R, G, B, A */
#define MCOLOR_BGRA32        37u /* bytes B, G, R, A */
#define MCOLOR_YUV411        42u /* horizontal chroma factor 4 */
#define MCOLOR_YUV_V4        43u /* vertical chroma factor 4 */

/* What MUtilsFormat2MPixel reports of an old colour ID. Only the ID and
   the bits are used by the framework; the masks are informational. */
typedef struct _tag_MPIXELINFO {
  uint32_t dwColorID;
  uint32_t dwBitsPerPixel;
  uint32_t dwMask[3];
  uint32_t dwReserved[3];
} MPIXELINFO;

OPTA_EXTERN_C_BEGIN

/* Old ID to pixel-format code; a value without a row comes back as it is. */
OPTA_API uint32_t MdUtilsOldColorID2New(uint32_t oldID);
/* Pixel-format code to old ID; a code without a row comes back as it is. */
OPTA_API uint32_t MdUtilsNewColorID2Old(uint32_t code);
/* Bits per pixel of an old ID (or of the four 32-bit alpha codes); 0 when
   the ID has no single depth. */
OPTA_API uint32_t MdUtilsGetColorDepth(uint32_t oldID);
/* Describes a pixel-format code: 0, or 3 (nothing written) for a code it
   does not know. Every out-pointer may be null. */
OPTA_API MERR_CODE MdUtilsFormatColorIDEx(uint32_t code, uint32_t* hFactor, uint32_t* vFactor,
                                          uint32_t* bits, uint32_t* planes, uint32_t* memoryPlanes);
OPTA_API MERR_CODE MdUtilsFormatColorID(uint32_t code, uint32_t* hFactor, uint32_t* vFactor,
                                        uint32_t* bits, uint32_t* planes);
/* Describes an old ID and returns its pixel-format code. */
OPTA_API uint32_t MdUtilsFormatOldColorID(uint32_t oldID, uint32_t* hFactor, uint32_t* vFactor,
                                          uint32_t* bits, uint32_t* planes);
/* Planes of an old ID: 1, 3, or 0 for IDs without a plane layout. */
OPTA_API int32_t MUtilsGetColorSpacePanes(int32_t oldID);
/* Fills the pixel description of an old ID: 0; 2 for a null record; 3 for
   an ID it does not describe (the record is then all zero). */
OPTA_API MERR_CODE MUtilsFormat2MPixel(uint32_t oldID, MPIXELINFO* info);

OPTA_EXTERN_C_END

#endif
