// Band-wise drivers of the JPEG decoder under fuzzing: file bytes through
// the crop loader, the crop re-encoder, the stepwise loader (a load ended
// between steps included) and the re-encoding to a byte budget.
#include <cstddef>
#include <cstdint>

#include "codec/mcodec_plugin.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "imageutils/mdutils_save.h"
#include "imageutils/mdutils_stepwise.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "jpeg/qjl2_encoder_plugin.h"

namespace {

// Leaves the result of MdBitmapAlloc unreported, so a user has to test bm.pPlane[0] before using
// the planes. The destructor frees them on each way out of the enclosing function.
struct Bitmap {
  MBITMAP bm;
  Bitmap(uint32_t code, int32_t w, int32_t h) : bm{code, w, h, {0, 0, 0}, {}} { MdBitmapAlloc(&bm); }
  ~Bitmap() { MdBitmapFree(&bm); }
};

void Crops(QMCM_HANDLE mgr, MStream* s, int32_t w, int32_t h) {
  // Division binds tighter than |, so both left and top come out odd. For 100 x 70 the rectangle
  // is 21, 11, 75, 47. At w = 1 left is 1 and right is 0, which the next line turns into the whole
  // image.
  MRECT r{w / 5 | 1, h / 7 | 1, w - (w / 4 | 1) , h - (h / 3 | 1)};
  if (r.right <= r.left || r.bottom <= r.top) r = MRECT{0, 0, w, h};
  // The loaders may move the edges of the rectangle they are given, so each call gets a fresh copy
  // of r.
  MRECT q = r;
  MBITMAP bm{0x70000002u, 0, 0, {0, 0, 0}, {}};
  MdBitmapLoadFilewithCrop(mgr, s, w, h, &q, &bm);
  MdBitmapFree(&bm);
  MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
  q = r;
  MdBitmapJpgFileCrop(mgr, s, w, h, &q, 2, out);
  MStreamClose(out);
}

void Stepwise(QMCM_HANDLE mgr, MStream* s, int32_t w, int32_t h, bool endEarly) {
  Bitmap target(0x15000454u, w, h);
  if (target.bm.pPlane[0] == nullptr) return;
  MDBITMAP_LOAD_CONTEXT c = nullptr;
  uint32_t steps = 0;
  // Sets entry 0 to 5 and leaves the other 255 at zero.
  const int32_t table[256] = {5};
  if (MdBitmapLoadStartExWithUVOffsetTable(mgr, s, 2, &target.bm, 8, 2, &c, &steps, 1, table,
                                           nullptr) != 0)
    return;
  for (uint32_t i = 0; i < steps; ++i) {
    // Leaves after exactly one step and goes on to MdBitmapLoadEnd with work outstanding; a load
    // of a single step runs to its end instead.
    if (endEarly && i == 1) break;
    if (MdBitmapLoadDoStep(c) != 0) return;  // the failing step ended the load
  }
  MdBitmapLoadEnd(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QMCM_HANDLE mgr = nullptr;
  if (QMCM_Create(nullptr, &mgr) != 0) return 0;
  QMCM_RegisterEx(mgr, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, MCODEC_SUBTYPE_JPEG,
                  MCODEC_PRIORITY_DEFAULT, MDecoder_QJL2Create);
  QMCM_RegisterEx(mgr, MCODEC_COMPID_JPEG_ENCODER, MCODEC_CLASS_ENCODER, MCODEC_SUBTYPE_JPEG,
                  MCODEC_PRIORITY_DEFAULT, MEncoder_QJL2Create);
  MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
  MD_IMGFILE_INFO info{};
  // Sizes stay small so that a run spends its time on the bytes.
  if (s != nullptr && MdGetImgFileInfo(mgr, s, &info) == 0 && info.dwFileType == 2 &&
      info.dwWidth >= 1 && info.dwHeight >= 1 && info.dwWidth <= 1024 && info.dwHeight <= 1024) {
    const int32_t w = static_cast<int32_t>(info.dwWidth), h = static_cast<int32_t>(info.dwHeight);
    Crops(mgr, s, w, h);
    // Halving and adding one keeps a size of at least 1: a 1 x 1 image asks for 1 x 1 again, a 100
    // x 70 one for 51 x 24.
    Crops(mgr, s, w / 2 + 1, h / 3 + 1);
    Stepwise(mgr, s, w / 2 + 1, h / 2 + 1, false);
    Stepwise(mgr, s, 33, 40, true);
    MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
    // The byte budget follows the input length, so a one-byte change of input length can move it,
    // and short inputs give very tight budgets.
    MdFileResizeStream(mgr, s, w / 2 + 1, h / 2 + 1, static_cast<uint32_t>(size / 2), out);
    MStreamClose(out);
  }
  if (s != nullptr) MStreamClose(s);
  QMCM_Destroy(mgr);
  return 0;
}
