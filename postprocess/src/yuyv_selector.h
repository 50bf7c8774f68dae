// The YUYV half of the YUV_YUV_C_FAST group's selection: which packed
// YUYV writer serves a conversion context, and by which table row.
#ifndef OPTASNAP_POSTPROCESS_YUYV_SELECTOR_H
#define OPTASNAP_POSTPROCESS_YUYV_SELECTOR_H

#include "conversion_pass.h"
#include "postprocess/yuyv_converters.h"

typedef void (*MPPYuyvWriter)(const MRECT*, uint8_t* [3], uint8_t* [3], const int32_t[3],
                              const int32_t[3], int32_t, uint32_t, uint32_t,
                              const MPPConvContext*);

struct MPPYuyvMember {
  const char* name;
  MPPYuyvWriter convert;
};

// Rows of the selection table, in the order they are tested.
enum MPPYuyvRow : int {
  kYuyvRowNone = -1,
  kYuyvRowWords,
  kYuyvRowWordsTurned,
  kYuyvRowBlocks,
  kYuyvRowPixels,
  kYuyvRowScaledWords,
  kYuyvRowScaledBlocks,
  kYuyvRowScaledPixels,
  kYuyvRowYuyvCopy,
  kYuyvRowYuyvR90,
  kYuyvRowYuyvR180,
  kYuyvRowYuyvR270,
  kYuyvRowCount
};

struct MPPYuyvChoice {
  MPPYuyvRow row;
  const MPPYuyvMember* member;  // null: not served
  bool scaled;                  // takes the steps and the nearest start row
};

// Null member for every context without a YUYV destination.
MPPYuyvChoice YUYV_Select(const MPPConvContext* ctx);

// The YUYV half of the group in the chain's calling form: 0 when a member
// converted the band, MERR_UNSUPPORTED when the case is not served.
MERR_CODE YUYV_Convert(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                       uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx);

#endif
