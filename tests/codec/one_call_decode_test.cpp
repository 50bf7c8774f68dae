// The one-call decode over a line decoder that is not the JPEG decoder:
// the image is decoded at the zoomed size and only the zoomed region's own
// bytes of each row reach the caller's buffer, whatever its pitch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/mcodec.h"
#include "codec/mcolor_ids.h"
#include "fake_plugin_object.h"

namespace {

constexpr uint32_t kLineDecoderId = 0x81001F01u;
constexpr uint32_t kWidth = 20, kHeight = 10;

struct LineDecoder : fake::PluginObject<LineDecoder, kLineDecoderId> {
  uint32_t outSize[2] = {kWidth, kHeight};
  uint64_t wholeImage = 0;
};

LineDecoder* Self(MCODEC_PLUGIN* p) { return LineDecoder::Self(p); }

uint8_t Sample(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x + 10 * y + 1); }

MERR_CODE Open(MCODEC_PLUGIN*, void*) { return MERR_NONE; }
MERR_CODE GetProp(MCODEC_PLUGIN*, uint32_t id, void* buf, int32_t) {
  if (id == MCODEC_PROP_SOURCE_COLOR) {
    const uint32_t grey = MCOLOR_GRAY8;
    std::memcpy(buf, &grey, 4);
    return MERR_NONE;
  }
  if (id == MCODEC_PROP_IMAGE_SIZE) {
    const uint32_t wh[2] = {kWidth, kHeight};
    std::memcpy(buf, wh, 8);
    return MERR_NONE;
  }
  return MERR_UNSUPPORTED;
}
MERR_CODE SetProp(MCODEC_PLUGIN* p, uint32_t id, void* buf, int32_t size) {
  if (id == MCODEC_PROP_OUTPUT_SIZE && size == 8) std::memcpy(Self(p)->outSize, buf, 8);
  if (id == MCODEC_PROP_BMP_DECODE_OPT && size == 8) std::memcpy(&Self(p)->wholeImage, buf, 8);
  return MERR_NONE;
}
// Rows of the zoomed image by nearest sampling.
MERR_CODE Process(MCODEC_PLUGIN* p, uint8_t* planes[3], int32_t pitches[3], uint32_t* first, int32_t* lines) {
  const LineDecoder* d = Self(p);
  const int32_t n = *lines < int32_t(d->outSize[1]) ? *lines : int32_t(d->outSize[1]);
  for (int32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < d->outSize[0]; ++x)
      planes[0][y * pitches[0] + int32_t(x)] =
          Sample(x * kWidth / d->outSize[0], uint32_t(y) * kHeight / d->outSize[1]);
  if (first != nullptr) *first = 0;
  *lines = n;
  return MERR_NONE;
}

MERR_CODE CreateLineDecoder(QMCM_HANDLE, void** out) {
  return LineDecoder::Create(out, Open, GetProp, SetProp, Process);
}

TEST(OneCallDecodeGeneric, CopiesOnlyTheZoomedRowsBytes) {
  QMCM_HANDLE mgr = nullptr;
  QMCM_Create(nullptr, &mgr);
  QMCM_RegisterEx(mgr, kLineDecoderId, MCODEC_CLASS_DECODER, 2, 3, CreateLineDecoder);
  uint8_t soi[16] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0};
  MStream* s = MStreamOpenFromMemoryBlock(soi, sizeof soi);
  MCODEC_HANDLE h = nullptr;
  ASSERT_EQ(MCodec_DecodeCreate(mgr, s, kLineDecoderId, &h), MERR_NONE);
  // Zoom 0.5: a 10 x 5 image; the region's last rows and right edge are
  // those of the image, and the caller's pitch is wider than a row.
  const MCODEC_RECT region{4, 2, 20, 10};
  const uint32_t pitch = 32;
  std::vector<uint8_t> out(pitch * 4, 0xEE);
  ASSERT_EQ(MCodec_DecodeData(h, &region, out.data(), pitch, 0.5), MERR_NONE);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < pitch; ++x) {
      const uint8_t want = x < 8 ? Sample((2 + x) * 2, (1 + y) * 2) : 0xEE;
      EXPECT_EQ(out[y * pitch + x], want) << "x " << x << " y " << y;
    }
  EXPECT_EQ(MCodec_DecodeData(h, &region, out.data(), pitch, 2.0), MERR_BAD_STATE);
  MCodec_Destroy(h);
  MStreamClose(s);
  QMCM_Destroy(mgr);
}

}  // namespace
