// The photo decoder's own bitmap allocator: one zeroed heap block per
// bitmap, owned through plane 0, with the pitches and plane placement of
// each accepted pixel format.
#pragma once

#include "imageutils/mbitmap.h"
#include "platform/merror.h"

#include <cstdint>

namespace opta_app {

// MPAF codes of the bitmaps the app host lays out itself.
constexpr uint32_t kMpafNv21 = 0x70000002u;
constexpr uint32_t kMpafNv21Bt601 = 0x70001002u;
constexpr uint32_t kMpafNv12 = 0x70000003u;
constexpr uint32_t kMpafGray8 = 0x64000000u;

// Sets the pitches from the width and returns the block size in bytes; 0
// for a format it does not lay out, a width or height below 1, or a block
// that would pass 2^31 - 1 bytes (every plane offset then fits the 32-bit
// pitch arithmetic of the frames' readers).
int64_t MBitmapSize(MBITMAP& bitmap);
// Lays the bitmap out in one zeroed block: 0; 3 for a format it does not
// lay out; 4 when the block cannot be made (no memory, or a size
// MBitmapSize refuses).
MERR_CODE MBitmapAlloc(MBITMAP& bitmap);
// Frees the plane-0 block and clears plane 0; 0.
MERR_CODE MBitmapFree(MBITMAP& bitmap);
// The bitmap helpers' allocator: as MBitmapAlloc, but grey and BT.601
// full-range NV21 are not laid out (3), and NV21 and NV12 keep pitch =
// width with twice the luma plane's bytes for the block.
MERR_CODE MyBitmapAlloc(MBITMAP& bitmap);

}  // namespace opta_app
