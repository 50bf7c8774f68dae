// One conversion pass: the read-only conversion context that every
// converter reads, and the pass record that the processing driver walks.
#ifndef OPTASNAP_POSTPROCESS_CONVERSION_PASS_H
#define OPTASNAP_POSTPROCESS_CONVERSION_PASS_H

#include "pixel_format.h"
#include "postprocess/nv21_converters.h"

struct MPPPass;

// A pass's own (vector) converter: the chain's arguments, with the pass.
typedef MERR_CODE (*MPPOwnConverter)(const MRECT* band, const int32_t dstPitch[3],
                                     const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                     uint8_t* srcPlane[3], MPPPass* pass);

// Conversion kinds.
enum : uint32_t {
  MPP_KIND_YUV_YUV = 0,
  MPP_KIND_YUV_RGB = 1,
  MPP_KIND_RGB_RGB = 2,
  MPP_KIND_RGB_YUV = 3,
};

struct MPPPass {
  uint32_t useOwnConverter;
  MPPOwnConverter ownConverter;
  // Windows after fit and fill, in destination orientation (never exchanged).
  int32_t srcWinX, srcWinY, dstWinX, dstWinY;
  uint32_t bandRows;
  int32_t srcWinW, srcWinH, dstWinW, dstWinH;
  uint32_t orientation, resample;
  // From here on the same fields as the context's pass part.
  MPPPlaneLayout srcPlanes;
  MPPPlaneLayout dstPlanes;
  uint32_t bandDstBytes[3];  // destination sample bytes and factors before
  uint32_t bandDstHSub[3];   // mirroring and transposing
  uint32_t bandDstVSub[3];
  MPPConvContext* ctx;
  uint32_t transpose, mirror, flip;
  uint32_t stepX, stepY, invStepX, invStepY;  // 16.16, source orientation
  int32_t dstOriginX, dstOriginY;             // exchanged when transposing
  int32_t srcOriginX, srcOriginY;
  MRECT srcClip;
  MRECT safeRect;  // destination columns/rows whose samples need no clamping
  uint32_t dither;
  uint32_t alpha;
  uint32_t vectorPass;
};

struct MPPConvContext {
  uint32_t lutSize;
  uint8_t* lut;
  uint32_t lutCbIndex, lutCrIndex, lutYIndex;  // in 32-bit entries
  uint32_t rangeAdjust;
  uint32_t rangeSrcCs, rangeDstCs;  // colour spaces a range table was built for
  uint32_t kind;
  uint32_t oneToOne;
  uint32_t bilinear, bilinear1, bilinear2;
  uint32_t blockMode;
  uint32_t srcHSub[3], srcVSub[3];
  uint32_t srcChanBits[3], srcChanShift[3];  // red, green, blue
  uint32_t dstHSub[3], dstVSub[3];           // exchanged when transposing
  uint32_t dstChanBits[3], dstChanShift[3];
  MPPFormatDesc dstFmt, srcFmt;
  MPP_PARAM param;
  MPPPass pass;  // copied into the pass record at the end of the set-up
};

// 0, MERR_INVALID_PARAM, MERR_UNSUPPORTED or MERR_NO_MEMORY. Reads the
// three records and writes only *out. prior, when not null, is a pass
// made earlier for the same records in another block mode: what the two
// share is taken from it rather than worked out again.
MERR_CODE MPPCreatePass(const MPP_IMAGEINFO* dst, const MPP_IMAGEINFO* src, const MPP_PARAM* param,
                        MPPPass** out, const MPPPass* prior = nullptr);
void MPPFreePass(MPPPass* pass);

// Fixed-point helpers of the colour tables.
int32_t MPPFixMul(int32_t a, int32_t b);
int32_t MPPScaleCoef(int32_t contrast, int32_t saturation, int32_t k, bool chroma);
int32_t MPPScaleOffset(int32_t contrast, int32_t saturation, int32_t offset, int32_t k);

// The pass's vector converter for the pairs that have one, or null.
MPPOwnConverter MPPSelectVectorConverter(const MPPConvContext* ctx);

#endif
