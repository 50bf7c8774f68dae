// Fuzz target: the two region roads of the decoding pipeline over
// arbitrary files. MIDec's direct mode gets an output size, colour,
// resample mode, turn, flip and output region, then bands of it in an
// order chosen by the input; MCodec's region path gets a zoomed size and
// two strips of it, the second below the first (the row cache) or beside
// it. The settings come from the last bytes of the input, so a real photo
// as a seed stays a decodable file; every band goes to planes sized
// exactly for its colour.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/mcodec.h"
#include "codec/midec.h"
#include "codec/mimg_info.h"
#include "fuzz_bytes.h"
#include "jpeg_plugin_manager.h"
#include "postprocess/mpaf_formats.h"

namespace {

constexpr size_t kSettingsBytes = 32;
constexpr int32_t kMaxSide = 320;

// Plane shapes of an output colour: bytes per pixel of plane 0, and the
// chroma planes' horizontal and vertical divisors (0: none; NV21 keeps its
// VU rows in plane 2 and plane 1 one byte further).
struct ColourShape {
  uint32_t code;
  int32_t bytes;
  int32_t chromaH, chromaV;
  bool nv21;
};

constexpr ColourShape kColours[] = {
    {MPAF_OTHERS_NV21, 1, 2, 2, true},     {MPAF_I420, 1, 2, 2, false},
    {MPAF_I422H, 1, 2, 1, false},          {MPAF_I444, 1, 1, 1, false},
    {MPAF_GRAY8, 1, 0, 0, false},          {MPAF_RGB24_B8G8R8, 3, 0, 0, false},
    {MPAF_RGB32_B8G8R8A8, 4, 0, 0, false}, {MPAF_RGB16_R5G6B5, 2, 0, 0, false},
    {MPAF_YUYV, 2, 0, 0, false},
};

// One band's planes, each sized exactly for the rect [l, r) x [t, b) of
// the colour: ceil(w / h) chroma samples by ceil(h / v) rows, those of an
// odd first row or column being the ones it shares with the row or column
// before it (for packed pairs the pair's first bytes stand before the
// planes' start).
struct Band {
  std::vector<uint8_t> planes[3];
  uint8_t* ptr[3] = {nullptr, nullptr, nullptr};
  int32_t pitches[3] = {0, 0, 0};

  Band(const ColourShape& c, int32_t l, int32_t t, int32_t r, int32_t b) {
    const int32_t w = r - l, h = b - t;
    const bool pairs = c.code == MPAF_YUYV;  // whole pixel pairs, the first one's at -2 for an odd l
    pitches[0] = pairs ? ((r + 1) / 2 - l / 2) * 4 : w * c.bytes;
    planes[0].assign(size_t(pitches[0]) * h, 0);
    ptr[0] = planes[0].data() + (pairs ? (l & 1) * 2 : 0);
    if (c.chromaH == 0) return;
    const int32_t cw = (w + c.chromaH - 1) / c.chromaH;
    const int32_t ch = (h + c.chromaV - 1) / c.chromaV;
    if (c.nv21) {
      pitches[1] = pitches[2] = 2 * cw;
      planes[2].assign(size_t(pitches[2]) * ch, 0);
      ptr[2] = planes[2].data();
      ptr[1] = ptr[2] + 1;
      return;
    }
    for (int k = 1; k < 3; ++k) {
      pitches[k] = cw;
      planes[k].assign(size_t(cw) * ch, 0);
      ptr[k] = planes[k].data();
    }
  }
};


// A rect inside w x h from four input bytes, never empty.
MCODEC_RECT RectIn(FuzzBytes& in, int32_t w, int32_t h) {
  const int32_t l = int32_t(in.Take(1)) % w, t = int32_t(in.Take(1)) % h;
  const int32_t r = l + 1 + int32_t(in.Take(1)) % (w - l), b = t + 1 + int32_t(in.Take(1)) % (h - t);
  return MCODEC_RECT{l, t, r, b};
}

void DirectMode(QMCM_HANDLE mgr, std::vector<uint8_t>& file, FuzzBytes& in) {
  MStream* s = MStreamOpenFromMemoryBlock(file.data(), int64_t(file.size()));
  MIDEC_HANDLE h = nullptr;
  if (MIDec_Create(mgr, s, 0, &h) == MERR_NONE) {
    uint32_t size[2] = {1 + in.Take(2) % kMaxSide, 1 + in.Take(2) % kMaxSide};
    const ColourShape& c = kColours[in.Take(1) % (sizeof kColours / sizeof kColours[0])];
    uint32_t resample = in.Take(1) % 10, angle = in.Take(1) % 5 * 90, flip = in.Take(1) % 4;
    uint32_t colour = c.code;
    MIDec_SetProp(h, MCODEC_PROP_OUTPUT_SIZE, size, 8);
    MIDec_SetProp(h, MIDEC_PROP_RESAMPLE, &resample, 4);
    MIDec_SetProp(h, MCODEC_PROP_COLOR, &colour, 4);
    MIDec_SetProp(h, MIDEC_PROP_ROTATION, &angle, 4);
    MIDec_SetProp(h, MIDEC_PROP_FLIP, &flip, 4);
    const bool turned = angle == 90 || angle == 270;
    const int32_t ow = int32_t(turned ? size[1] : size[0]), oh = int32_t(turned ? size[0] : size[1]);
    MCODEC_RECT region{0, 0, ow, oh};
    if (in.Take(1) & 1) region = RectIn(in, ow, oh);
    MIDec_SetProp(h, MIDEC_PROP_OUTPUT_REGION, &region, 16);
    const int32_t rh = region.bottom - region.top;
    const int32_t bandRows = 1 + int32_t(in.Take(1)) % 64;
    const bool upward = in.Take(1) & 1;
    const int32_t bands = (rh + bandRows - 1) / bandRows;
    for (int32_t i = 0; i < bands && i < 24; ++i) {
      const int32_t top = (upward ? bands - 1 - i : i) * bandRows;
      const int32_t rows = rh - top < bandRows ? rh - top : bandRows;
      Band band(c, region.left, region.top + top, region.right, region.top + top + rows);
      uint32_t first = uint32_t(top);
      int32_t lines = rows;
      if (MIDec_Scanlines(h, band.ptr, band.pitches, &first, &lines) != MERR_NONE) break;
    }
    MIDec_Destroy(h);
  }
  MStreamClose(s);
}

void RegionPath(QMCM_HANDLE mgr, std::vector<uint8_t>& file, FuzzBytes& in) {
  MStream* s = MStreamOpenFromMemoryBlock(file.data(), int64_t(file.size()));
  MCODEC_HANDLE h = nullptr;
  if (MCodec_DecodeCreate(mgr, s, 0, &h) == MERR_NONE) {
    MCODEC_SIZE zoom{1 + in.Take(2) % kMaxSide, 1 + in.Take(2) % kMaxSide};
    const ColourShape& c = kColours[in.Take(1) % (sizeof kColours / sizeof kColours[0])];
    uint32_t colour = c.code, resample = in.Take(1) % 10;
    const bool below = in.Take(1) & 1;
    MCODEC_RECT r = RectIn(in, int32_t(zoom.width), int32_t(zoom.height));
    for (int strip = 0; strip < 2; ++strip) {
      MCodec_SetProp(h, MCODEC_PROP_ZOOM_REGION, &r, 16);
      MCodec_SetProp(h, MCODEC_PROP_OUTPUT_SIZE, &zoom, 8);
      MCodec_SetProp(h, MCODEC_PROP_RESAMPLE, &resample, 4);
      MCodec_SetProp(h, MCODEC_PROP_COLOR, &colour, 4);
      Band band(c, r.left, r.top, r.right, r.bottom);
      int32_t lines = 0;
      if (MCodec_DecodeScanlines(h, band.ptr, band.pitches, nullptr, &lines) != MERR_NONE) break;
      if (below && r.bottom < int32_t(zoom.height)) {
        r = MCODEC_RECT{r.left, r.bottom, r.right, int32_t(zoom.height)};
      } else if (r.right < int32_t(zoom.width)) {
        r = MCODEC_RECT{r.right, r.top, int32_t(zoom.width), r.bottom};
      }
    }
    MCodec_Destroy(h);
  }
  MStreamClose(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t tail = size < kSettingsBytes ? size : kSettingsBytes;
  FuzzBytes in{data + size - tail, tail};
  std::vector<uint8_t> file(data, data + size);
  codec_test::JpegPluginManager m;
  DirectMode(m.h, file, in);
  RegionPath(m.h, file, in);
  return 0;
}
