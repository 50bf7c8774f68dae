// Packed YUYV writers for the 2x2 and 4x4 passes in every orientation:
// planar YUV, 24-bit RGB and grey, 1:1 or nearest. Every pixel of a block
// writes its luma and the chroma byte of the slot it lands in, from its
// own colour; the members differ only in that slot order.
#include "yuyv_members.h"

using namespace yuyvk;
using yuvk::kMirrored;
using yuvk::kTransposed;
using yuvk::kTransposedMirrored;
using yuvk::kUpright;

// One source and sampling, six orientation names: the transposed twins
// and the mirrored twins differ only in the flip, which is in the pitch.
#define OPTA_YUYV_ORIENTATIONS(form, prefix)                                                    \
  form(prefix, kUpright, kOwnUpright)                                                           \
  form(prefix##_SXY, kTransposed, kOwnTransposed)                                               \
  form(prefix##_R270, kTransposed, kOwnTransposed)                                              \
  form(prefix##_MLR, kMirrored, kOwnMirrored)                                                   \
  form(prefix##_R180, kMirrored, kOwnMirrored)                                                  \
  form(prefix##_R90, kTransposedMirrored, kOwnTurned)

OPTA_YUYV_ORIENTATIONS(OPTA_YUYV_UNIT_BLOCKS, I420_To_YUYV_Fast_NORESAMPLE_2x2)
OPTA_YUYV_ORIENTATIONS(OPTA_YUYV_UNIT_BLOCKS, RGB24_To_YUYV_Fast_NORESAMPLE_2x2)
OPTA_YUYV_ORIENTATIONS(OPTA_YUYV_UNIT_BLOCKS, Gray_To_YUYV_Fast_NORESAMPLE_2x2)
OPTA_YUYV_ORIENTATIONS(OPTA_YUYV_NEAREST_BLOCKS, I420_To_YUYV_Fast_2x2)
OPTA_YUYV_ORIENTATIONS(OPTA_YUYV_NEAREST_BLOCKS, RGB24_To_YUYV_Fast_2x2)
OPTA_YUYV_ORIENTATIONS(OPTA_YUYV_NEAREST_BLOCKS, Gray_To_YUYV_Fast_2x2)
