// MIDec direct mode over the JPEG plug-in and the raw-bitmap source:
// region, zoom, rotation and flip bands of real photos against one
// whole-image decode at the same reduction followed by one post-process
// conversion; the region's rotation rule; band placement and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "codec/mbitmap_source.h"
#include "codec/midec.h"
#include "codec/mcolor_ids.h"
#include "codec/mimg_info.h"
#include "fake_palette_decoder.h"
#include "fake_planar_decoder.h"
#include "jpeg_plugin_manager.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "postprocess/mpp_process.h"
#include "test_data.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Compares what MIDec delivers in bands with a reference built in one go: the JPEG plug-in decodes
// the whole photo, one post-process conversion scales, turns and recolours it, and the matching
// crop must agree byte for byte. Further tests feed raw bitmaps, count decoded pixels through a
// wrapper plug-in, and drive fake decoders registered for BMP. Properties are set on a handle
// before rows are requested, and the handle is destroyed before the stream beneath it is closed.
// Photo tests skip themselves when the shared data is absent.
constexpr uint32_t kI420 = 0x50001811u;
constexpr uint32_t kNv21 = 0x70000002u;
// The reference conversion and the MIDec handles for photos must use the same resample mode, or
// scaled pixels would differ.
constexpr uint32_t kNearest = 1;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using Manager = codec_test::JpegPluginManager;

// A picture in three planes (NV21: plane 2 the VU rows, plane 1 = VU + 1).
struct Picture {
  uint32_t code = 0;
  int32_t w = 0, h = 0;
  Bytes planes[3];
  int32_t pitches[3] = {0, 0, 0};
  // These point into planes, so a copied Picture still addresses the buffers of the original,
  // which has to outlive the copy. Returning a Picture by value is fine, since moving a vector
  // keeps its buffer.
  uint8_t* ptr[3] = {nullptr, nullptr, nullptr};

  Picture(uint32_t c, int32_t width, int32_t height) : code(c), w(width), h(height) {
    pitches[0] = w;
    planes[0].assign(static_cast<size_t>(w) * h, 0);
    if (code == kNv21) {
      // A VU row holds whole pairs, so an odd width rounds up: a 5 x 3 picture gets a chroma pitch
      // of 6 and two chroma rows.
      pitches[1] = pitches[2] = w + (w & 1);
      // The extra byte is there for plane 1, which starts one byte in: a last row of full pitch
      // counted from there still ends inside the buffer.
      planes[2].assign(static_cast<size_t>(pitches[2]) * ((h + 1) / 2) + 1, 0);
      ptr[2] = planes[2].data();
      ptr[1] = ptr[2] + 1;
    } else {
      for (int k = 1; k < 3; ++k) {
        pitches[k] = (w + 1) / 2;
        planes[k].assign(static_cast<size_t>(pitches[k]) * ((h + 1) / 2), 0);
        ptr[k] = planes[k].data();
      }
    }
    ptr[0] = planes[0].data();
  }
  // Luma and chroma bytes of rows [top, bottom) and columns [left, right).
  Bytes Crop(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    // The result is all luma rows followed by the chroma rows, without padding, so crops from
    // pictures of different pitch can be compared directly. An I420 picture yields luma alone.
    Bytes out;
    for (int32_t y = top; y < bottom; ++y)
      out.insert(out.end(), ptr[0] + y * pitches[0] + left, ptr[0] + y * pitches[0] + right);
    // Chroma bounds widen to whole 2 x 2 blocks. Columns 3 to 7 and rows 1 to 4 take VU bytes 2 to
    // 8 of chroma rows 0 and 1.
    if (code == kNv21) {
      for (int32_t y = top / 2; y < (bottom + 1) / 2; ++y)
        out.insert(out.end(), ptr[2] + y * pitches[2] + (left & ~1), ptr[2] + y * pitches[2] + right + (right & 1));
    }
    return out;
  }
};

// The whole photo at reduction k, straight from the plug-in.
Picture DecodeWhole(const Bytes& jpeg, uint32_t k) {
  Manager m;
  MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), static_cast<int64_t>(jpeg.size()));
  void* obj = nullptr;
  MDecoder_QJL2Create(m.h, &obj);
  MCODEC_PLUGIN* p = static_cast<MCODEC_PLUGIN*>(obj);
  EXPECT_EQ(p->pVtbl->Open(p, s), 0u);
  uint32_t wh[2] = {0, 0};
  p->pVtbl->GetProp(p, MCODEC_PROP_IMAGE_SIZE, wh, 8);
  MCODEC_RECT whole{0, 0, static_cast<int32_t>(wh[0]), static_cast<int32_t>(wh[1])};
  p->pVtbl->SetProp(p, MCODEC_PROP_REGION, &whole, 16);
  // Reduced sizes round up: 227 x 149 at reduction 2 gives 114 x 75.
  uint32_t out[2] = {(wh[0] + k - 1) / k, (wh[1] + k - 1) / k};
  EXPECT_EQ(p->pVtbl->SetProp(p, MCODEC_PROP_OUTPUT_SIZE, out, 8), 0u);
  // Plane sizes and pitches are asked for after the output size is set, and they replace the ones
  // the Picture constructor worked out, because the plug-in decides its own row layout.
  uint32_t sizes[3], pitches[3];
  p->pVtbl->GetProp(p, MCODEC_PROP_PLANE_SIZES, sizes, 12);
  p->pVtbl->GetProp(p, MCODEC_PROP_PLANE_PITCHES, pitches, 12);
  Picture pic(kI420, static_cast<int32_t>(out[0]), static_cast<int32_t>(out[1]));
  for (int i = 0; i < 3; ++i) {
    pic.planes[i].assign(sizes[i], 0);
    pic.ptr[i] = pic.planes[i].data();
    pic.pitches[i] = static_cast<int32_t>(pitches[i]);
  }
  uint32_t first = 0;
  int32_t lines = 0;
  EXPECT_EQ(p->pVtbl->Process(p, pic.ptr, pic.pitches, &first, &lines), 0u);
  // The plug-in was opened on this stream, so it is destroyed first.
  p->pVtbl->Destroy(p);
  MStreamClose(s);
  return pic;
}

// The turn picks a base code and the flip is XORed into it, which lets the two combine. An angle
// other than 90, 180 or 270 counts as no turn.
uint32_t Orientation(uint32_t angle, uint32_t flip) {
  uint32_t o = angle == 90 ? 3u : angle == 180 ? 6u : angle == 270 ? 5u : 0u;
  if (flip == 1) o ^= MPP_ORIENT_MIRROR;
  if (flip == 2) o ^= MPP_ORIENT_FLIP;
  return o;
}

// One post-process conversion of the whole source into the whole output.
Picture Convert(const Picture& src, uint32_t code, int32_t ow, int32_t oh, uint32_t angle, uint32_t flip) {
  // The output size is the one after the turn, so callers swap width and height themselves for 90
  // and 270 degrees.
  Picture out(code, ow, oh);
  MPP_IMAGEINFO d{code, ow, oh, nullptr}, s{src.code, src.w, src.h, nullptr};
  MPP_PARAM param{};
  param.dwResample = kNearest;
  param.dwOrientation = Orientation(angle, flip);
  param.dwBlockMode = MPP_BLOCK_AUTO;
  param.dwAlpha = 255;
  MPP_HANDLE mpp = nullptr;
  EXPECT_EQ(MPPCreate(&d, &s, &param, &mpp), 0u);
  // MPProcess takes a modifiable pointer array, which a const Picture cannot supply, hence the
  // local copy.
  uint8_t* sp[3] = {src.ptr[0], src.ptr[1], src.ptr[2]};
  EXPECT_EQ(MPProcess(mpp, out.ptr, nullptr, out.pitches, sp, src.pitches), 0u);
  MPPDestroy(mpp);
  return out;
}

struct BandCase {
  const char* file;
  // This must agree with the sizes: 480 to 240 is 2 and 480 to 60 is 8, while 480 to 300 stays at
  // 1 and leaves the rest to the resampler.
  uint32_t k;             // the reduction the output size calls for
  int32_t ow, oh;         // output size before the turn
  uint32_t angle, flip;
  MCODEC_RECT region;     // after the turn; empty: the whole output
  int32_t bandRows;
};

// A failed ASSERT returns from this helper only; the calling test is marked as failed but runs on.
void Set(MIDEC_HANDLE h, uint32_t id, uint32_t v) { ASSERT_EQ(MIDec_SetProp(h, id, &v, 4), 0u) << std::hex << id; }

TEST(MIDecDirect, BandsOfPhotosMatchOneWholeConversion) {
  const std::string canon = opta_test::DataPath("exif/Canon_PowerShot_S40.jpg");  // 480 x 360, 4:2:0
  const std::string odd = opta_test::DataPath("jpeg/basic/testorig.jpg");         // 227 x 149
  if (!opta_test::PathExists(canon) || !opta_test::PathExists(odd)) GTEST_SKIP() << "shared data absent";
  const std::vector<BandCase> cases = {
      {"exif/Canon_PowerShot_S40.jpg", 2, 240, 180, 0, 0, {}, 180},        // half: reduction 2, one band
      {"exif/Canon_PowerShot_S40.jpg", 2, 240, 180, 0, 0, {}, 16},         // bands of 16 rows
      {"exif/Canon_PowerShot_S40.jpg", 2, 240, 180, 90, 0, {}, 16},        // quarter turn
      {"exif/Canon_PowerShot_S40.jpg", 2, 240, 180, 180, 0, {}, 32},
      {"exif/Canon_PowerShot_S40.jpg", 2, 240, 180, 270, 0, {}, 64},
      {"exif/Canon_PowerShot_S40.jpg", 4, 120, 90, 0, 1, {}, 30},          // mirror
      {"exif/Canon_PowerShot_S40.jpg", 4, 120, 90, 0, 2, {}, 30},          // upside down
      {"exif/Canon_PowerShot_S40.jpg", 2, 240, 180, 90, 1, {}, 40},        // turn and mirror
      {"exif/Canon_PowerShot_S40.jpg", 1, 480, 360, 0, 0, {64, 32, 320, 224}, 16},  // crop
      {"exif/Canon_PowerShot_S40.jpg", 1, 300, 200, 0, 0, {20, 40, 200, 160}, 24},  // zoom and crop
      {"exif/Canon_PowerShot_S40.jpg", 8, 60, 44, 270, 2, {}, 60},
      {"jpeg/basic/testorig.jpg", 1, 226, 148, 0, 0, {}, 16},
      {"jpeg/basic/testorig.jpg", 1, 226, 148, 180, 0, {10, 20, 110, 80}, 12},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " " << c.ow << "x" << c.oh << " turn " << c.angle << " flip "
                                      << c.flip << " bands " << c.bandRows);
    const Bytes jpeg = ReadFile(opta_test::DataPath(c.file));
    Manager m;
    MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), static_cast<int64_t>(jpeg.size()));
    MIDEC_HANDLE h = nullptr;
    ASSERT_EQ(MIDec_Create(m.h, s, 0, &h), 0u);
    uint32_t size[2] = {static_cast<uint32_t>(c.ow), static_cast<uint32_t>(c.oh)};
    // The output size is given in the axes before the turn, so it is set before the rotation. The
    // region is set after it, in turned axes, because a later change of rotation would turn the
    // region as well.
    ASSERT_EQ(MIDec_SetProp(h, MCODEC_PROP_OUTPUT_SIZE, size, 8), 0u);
    Set(h, MIDEC_PROP_RESAMPLE, kNearest);
    Set(h, MCODEC_PROP_COLOR, kNv21);
    Set(h, MIDEC_PROP_ROTATION, c.angle);
    Set(h, MIDEC_PROP_FLIP, c.flip);
    const bool turned = c.angle == 90 || c.angle == 270;
    const int32_t ow = turned ? c.oh : c.ow, oh = turned ? c.ow : c.oh;
    MCODEC_RECT region = c.region;
    // A right edge of 0 marks a case without a region and stands for the whole turned output.
    if (region.right == 0) region = MCODEC_RECT{0, 0, ow, oh};
    ASSERT_EQ(MIDec_SetProp(h, MIDEC_PROP_OUTPUT_REGION, &region, 16), 0u);

    const Picture whole = DecodeWhole(jpeg, c.k);
    // The copy shares its pixels with whole; only the width and height change below, so pitches
    // and pointers stay valid.
    Picture src = whole;
    if (c.angle != 0 || c.flip != 0) {
      // The photo of 480 x 360 at reduction 8 is 60 x 45, and the 45 becomes 44 here. The test
      // against 1 keeps a one-pixel side from shrinking to nothing.
      src.w -= src.w > 1 ? (src.w & 1) : 0;  // odd sizes of a 4:2:0 source round down when turned
      src.h -= src.h > 1 ? (src.h & 1) : 0;
    }
    const Picture want = Convert(src, kNv21, ow, oh, c.angle, c.flip);
    const int32_t rw = region.right - region.left;
    for (int32_t top = 0; top < region.bottom - region.top; top += c.bandRows) {
      // The last band takes what is left: 180 rows in bands of 16 make eleven full bands and one
      // of 4.
      const int32_t rows = std::min(c.bandRows, region.bottom - region.top - top);
      Picture band(kNv21, rw, rows);
      // The first row counts from the top of the region, not of the image, which is why the
      // expected crop adds region.top.
      uint32_t first = static_cast<uint32_t>(top);
      int32_t lines = rows;
      ASSERT_EQ(MIDec_Scanlines(h, band.ptr, band.pitches, &first, &lines), 0u) << top;
      ASSERT_EQ(lines, rows);
      // The cases keep region corners and band heights even. An odd start would make two
      // neighbouring bands share a chroma row, and the crops would no longer line up.
      ASSERT_EQ(band.Crop(0, 0, rw, rows),
                want.Crop(region.left, region.top + top, region.right, region.top + top + rows))
          << "band at " << top;
    }
    MIDec_Destroy(h);
    MStreamClose(s);
  }
}

// A plug-in in front of the JPEG one that adds up the pixels it is asked
// to decode.
struct CountingPlugin {
  // This has to stay the first member: the library holds only a pointer to it, and Counting()
  // casts that pointer back to the whole struct.
  MCODEC_PLUGIN base;
  MCODEC_PLUGIN* inner;
  int64_t decodedPixels = 0;
  int calls = 0;
  MCODEC_PLUGIN_VTBL vtbl{};
};

CountingPlugin* Counting(MCODEC_PLUGIN* p) { return reinterpret_cast<CountingPlugin*>(p); }

CountingPlugin MakeCounting(MCODEC_PLUGIN* inner) {
  // The table pointer stays null because the struct is returned by value; the caller points it at
  // the table once the object has its final address.
  CountingPlugin c{{nullptr}, inner, 0, 0, {}};
  // Entries not replaced below remain the inner plug-in's functions and expect the inner object,
  // not the wrapper. The test therefore opens and destroys the inner plug-in directly.
  c.vtbl = *inner->pVtbl;
  // The replacements capture nothing, as only such lambdas convert to the plain function pointers
  // of the table.
  c.vtbl.GetComponentID = [](MCODEC_PLUGIN* p, uint32_t* id) { return Counting(p)->inner->pVtbl->GetComponentID(Counting(p)->inner, id); };
  c.vtbl.GetProp = [](MCODEC_PLUGIN* p, uint32_t id, void* b, int32_t n) { return Counting(p)->inner->pVtbl->GetProp(Counting(p)->inner, id, b, n); };
  c.vtbl.SetProp = [](MCODEC_PLUGIN* p, uint32_t id, void* b, int32_t n) { return Counting(p)->inner->pVtbl->SetProp(Counting(p)->inner, id, b, n); };
  c.vtbl.Process = [](MCODEC_PLUGIN* p, uint8_t* planes[3], int32_t pitches[3], uint32_t* first, int32_t* lines) {
    CountingPlugin* c = Counting(p);
    MCODEC_RECT r{};
    // The region is read at the moment of decoding, so the sum reflects what each Process call was
    // asked for, including any widening to blocks.
    c->inner->pVtbl->GetProp(c->inner, MCODEC_PROP_REGION, &r, 16);
    c->decodedPixels += static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
    ++c->calls;
    return c->inner->pVtbl->Process(c->inner, planes, pitches, first, lines);
  };
  return c;
}

TEST(MIDecDirect, AdjacentBandsReuseTheirOverlap) {
  const std::string path = opta_test::DataPath("exif/Canon_PowerShot_S40.jpg");
  if (!opta_test::PathExists(path)) GTEST_SKIP() << "shared data absent";
  const Bytes jpeg = ReadFile(path);
  Manager m;
  MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), static_cast<int64_t>(jpeg.size()));
  void* obj = nullptr;
  ASSERT_EQ(MDecoder_QJL2Create(m.h, &obj), 0u);
  MCODEC_PLUGIN* inner = static_cast<MCODEC_PLUGIN*>(obj);
  ASSERT_EQ(inner->pVtbl->Open(inner, s), 0u);
  CountingPlugin counting = MakeCounting(inner);
  // Must come before the wrapper is handed over, since its first use goes through this pointer.
  counting.base.pVtbl = &counting.vtbl;
  MIDEC_HANDLE h = nullptr;
  ASSERT_EQ(MIDec_CreateWithCodec(m.h, MD_FILETYPE_JPEG, &counting.base, &h), 0u);
  Set(h, MIDEC_PROP_RESAMPLE, kNearest);
  Set(h, MCODEC_PROP_COLOR, kNv21);
  Set(h, MIDEC_PROP_ROTATION, 90);  // output 360 x 480: bands are columns of the photo
  const Picture want = Convert(DecodeWhole(jpeg, 1), kNv21, 360, 480, 90, 0);
  // Output row n is photo column n after a quarter turn, so stepping down the output walks the
  // photo from left to right.
  for (int32_t top = 0; top < 480; top += 24) {
    Picture band(kNv21, 360, 24);
    uint32_t first = static_cast<uint32_t>(top);
    int32_t lines = 24;
    ASSERT_EQ(MIDec_Scanlines(h, band.ptr, band.pitches, &first, &lines), 0u);
    ASSERT_EQ(band.Crop(0, 0, 360, 24), want.Crop(0, top, 360, top + 24)) << top;
  }
  // Each band needs 24 columns of the photo, widened to the 16-pixel
  // blocks (32 or 48); the part the previous band holds is not decoded
  // again, so every block column is decoded once.
  EXPECT_EQ(counting.calls, 20);
  // The sum equals the photo's area exactly once, 172800 pixels. Decoding an overlap a second time
  // would raise it.
  EXPECT_EQ(counting.decodedPixels, int64_t{480} * 360);
  MIDec_Destroy(h);
  inner->pVtbl->Destroy(inner);
  MStreamClose(s);
}

TEST(MIDecDirect, RegionTurnsWithTheImage) {
  Manager m;
  Bytes y(100 * 80, 7), vu(100 * 40, 9);
  // Plane 2 is the start of the VU rows and plane 1 the byte after it, the same layout Picture
  // uses. The bitmap only points at the two vectors.
  MBITMAP bm{kNv21, 100, 80, {100, 100, 100}, {y.data(), vu.data() + 1, vu.data()}};
  MIDEC_HANDLE h = nullptr;
  // For this file type the stream argument carries the address of the MBITMAP, hence the cast.
  ASSERT_EQ(MIDec_Create(m.h, reinterpret_cast<MStream*>(&bm), MD_FILETYPE_MBITMAP, &h), 0u);
  auto region = [&] {
    MCODEC_RECT r{};
    EXPECT_EQ(MIDec_GetProp(h, MIDEC_PROP_OUTPUT_REGION, &r, 16), 0u);
    return std::vector<int32_t>{r.left, r.top, r.right, r.bottom};
  };
  auto size = [&] {
    uint32_t wh[2] = {};
    EXPECT_EQ(MIDec_GetProp(h, MCODEC_PROP_OUTPUT_SIZE, wh, 8), 0u);
    return std::vector<uint32_t>{wh[0], wh[1]};
  };
  const MCODEC_RECT r{10, 20, 50, 40};
  ASSERT_EQ(MIDec_SetProp(h, MIDEC_PROP_OUTPUT_REGION, const_cast<MCODEC_RECT*>(&r), 16), 0u);
  Set(h, MIDEC_PROP_ROTATION, 0);
  EXPECT_EQ(region(), (std::vector<int32_t>{10, 20, 50, 40}));
  Set(h, MIDEC_PROP_ROTATION, 180);
  // A half turn measures from the opposite edges: in 100 x 80, left is 100 - 50 = 50 and top is 80
  // - 40 = 40.
  EXPECT_EQ(region(), (std::vector<int32_t>{50, 40, 90, 60}));
  // The region is set again while the rotation is still 180. The next result shows that a new
  // angle turns the region as it was last set, not by the difference from the angle in force.
  ASSERT_EQ(MIDec_SetProp(h, MIDEC_PROP_OUTPUT_REGION, const_cast<MCODEC_RECT*>(&r), 16), 0u);
  Set(h, MIDEC_PROP_ROTATION, 90);
  // Columns come from the old rows and rows from the old columns: left is 80 - 40 = 40, right is
  // 80 - 20 = 60, and 10 to 50 carry over as top and bottom.
  EXPECT_EQ(region(), (std::vector<int32_t>{40, 10, 60, 50}));
  EXPECT_EQ(size(), (std::vector<uint32_t>{80, 100}));
  uint32_t bad = 45;
  EXPECT_EQ(MIDec_SetProp(h, MIDEC_PROP_ROTATION, &bad, 4), MERR_INVALID_PARAM);
  bad = 3;
  EXPECT_EQ(MIDec_SetProp(h, MIDEC_PROP_FLIP, &bad, 4), MERR_INVALID_PARAM);
  uint32_t flip = 0;
  // The flip can be set but not read back.
  EXPECT_EQ(MIDec_GetProp(h, MIDEC_PROP_FLIP, &flip, 4), MERR_UNSUPPORTED);
  // A region touching the right and bottom edges is accepted, one pixel
  // beyond is not.
  const MCODEC_RECT edge{0, 0, 80, 100}, beyond{0, 0, 81, 100};
  EXPECT_EQ(MIDec_SetProp(h, MIDEC_PROP_OUTPUT_REGION, const_cast<MCODEC_RECT*>(&edge), 16), 0u);
  EXPECT_EQ(MIDec_SetProp(h, MIDEC_PROP_OUTPUT_REGION, const_cast<MCODEC_RECT*>(&beyond), 16), MERR_INVALID_PARAM);
  // These numbers are a different coding from Orientation() above. A quarter turn with a mirror
  // and a three-quarter turn upside down give the same picture, so both map to 6.
  EXPECT_EQ(MIDec_RotateFlipToMode(90, 1), 6u);
  EXPECT_EQ(MIDec_RotateFlipToMode(180, 2), 1u);
  EXPECT_EQ(MIDec_RotateFlipToMode(270, 2), 6u);
  MIDec_Destroy(h);
  EXPECT_EQ(MIDec_Destroy(nullptr), 0u);
}

TEST(MIDecDirect, BitmapSourceBandsAndPlacement) {
  const std::string path = opta_test::DataPath("exif/Canon_PowerShot_S40.jpg");
  if (!opta_test::PathExists(path)) GTEST_SKIP() << "shared data absent";
  // An NV21 bitmap of the photo; turned and cropped through MIDec and
  // through one conversion.
  const Picture nv21 = Convert(DecodeWhole(ReadFile(path), 2), kNv21, 240, 180, 0, 0);
  // The descriptor borrows the planes of nv21, which therefore has to live through all four
  // passes.
  MBITMAP bm{kNv21, 240, 180, {nv21.pitches[0], nv21.pitches[1], nv21.pitches[2]},
             {nv21.ptr[0], nv21.ptr[1], nv21.ptr[2]}};
  for (uint32_t angle : {0u, 90u, 180u, 270u}) {
    SCOPED_TRACE(angle);
    Manager m;
    MIDEC_HANDLE h = nullptr;
    ASSERT_EQ(MIDec_Create(m.h, reinterpret_cast<MStream*>(&bm), MD_FILETYPE_MBITMAP, &h), 0u);
    uint32_t code = 0;
    ASSERT_EQ(MIDec_GetProp(h, MCODEC_PROP_SOURCE_COLOR, &code, 4), 0u);
    EXPECT_EQ(code, kNv21);
    Set(h, MIDEC_PROP_ROTATION, angle);
    const bool turned = angle == 90 || angle == 270;
    const int32_t ow = turned ? 180 : 240, oh = turned ? 240 : 180;
    const Picture want = Convert(nv21, kNv21, ow, oh, angle, 0);
    // Right and bottom follow the turned size: {18, 30, 200, 160} when upright or at 180 degrees,
    // {18, 30, 140, 220} at 90 and 270.
    const MCODEC_RECT region{18, 30, ow - 40, oh - 20};
    ASSERT_EQ(MIDec_SetProp(h, MIDEC_PROP_OUTPUT_REGION, const_cast<MCODEC_RECT*>(&region), 16), 0u);
    const int32_t rw = region.right - region.left, rh = region.bottom - region.top;
    // The whole region at once starts at its top whatever the first row says.
    Picture band(kNv21, rw, rh);
    // The request covers the full region height, so this 50 must have no effect on the rows
    // returned.
    uint32_t first = 50;
    int32_t lines = rh;
    ASSERT_EQ(MIDec_Scanlines(h, band.ptr, band.pitches, &first, &lines), 0u);
    EXPECT_EQ(band.Crop(0, 0, rw, rh), want.Crop(region.left, region.top, region.right, region.bottom));
    // A first row beyond the region is clamped to its last row.
    Picture last(kNv21, rw, 2);
    first = 10000;
    lines = 2;
    ASSERT_EQ(MIDec_Scanlines(h, last.ptr, last.pitches, &first, &lines), 0u);
    // Two rows were requested, but after clamping only the last one remains, and the count reports
    // that.
    EXPECT_EQ(lines, 1);
    MIDec_Destroy(h);
  }
}

TEST(MIDecDirect, CreationFailuresAndErrors) {
  Manager m;
  MIDEC_HANDLE h = nullptr;
  EXPECT_EQ(MIDec_Create(nullptr, nullptr, 0, &h), MERR_INVALID_PARAM);
  EXPECT_EQ(MIDec_Create(m.h, nullptr, MD_FILETYPE_MBITMAP, nullptr), MERR_INVALID_PARAM);
  MBITMAP palette{0x44000000u, 4, 4, {4, 0, 0}, {nullptr, nullptr, nullptr}};
  EXPECT_EQ(MIDec_Create(m.h, reinterpret_cast<MStream*>(&palette), MD_FILETYPE_MBITMAP, &h), MERR_UNSUPPORTED);
  // The failed creation must leave the handle null.
  EXPECT_EQ(h, nullptr);
  void* obj = nullptr;
  ASSERT_EQ(MDecoder_MBitmapCreate(m.h, &obj), 0u);
  MCODEC_PLUGIN* p = static_cast<MCODEC_PLUGIN*>(obj);
  // The bitmap plug-in is refused under the PNG type, and the refusal leaves it with the caller,
  // who opens and uses it below.
  EXPECT_EQ(MIDec_CreateWithCodec(m.h, MD_FILETYPE_PNG, p, &h), MERR_UNSUPPORTED);
  Bytes y(64), vu(32);
  MBITMAP bm{kNv21, 8, 8, {8, 8, 8}, {y.data(), vu.data() + 1, vu.data()}};
  // A plug-in passed to MIDec_CreateWithCodec is opened by the caller beforehand, as in the
  // counting test.
  ASSERT_EQ(p->pVtbl->Open(p, &bm), 0u);
  ASSERT_EQ(MIDec_CreateWithCodec(m.h, MD_FILETYPE_MBITMAP, p, &h), 0u);
  Picture out(kNv21, 8, 8);
  // A request for zero rows is an error, whereas a null first row is accepted, as the later call
  // with 8 rows shows.
  int32_t lines = 0;
  EXPECT_EQ(MIDec_Scanlines(h, out.ptr, out.pitches, nullptr, &lines), MERR_INVALID_PARAM);
  uint32_t size[2] = {0, 8};
  EXPECT_EQ(MIDec_SetProp(h, MCODEC_PROP_OUTPUT_SIZE, size, 8), MERR_INVALID_PARAM);
  lines = 8;
  EXPECT_EQ(MIDec_Scanlines(h, out.ptr, out.pitches, nullptr, &lines), 0u);
  Bytes want(y);
  // Luma first, then the VU rows, to match the order Crop() produces.
  want.insert(want.end(), vu.begin(), vu.end());
  EXPECT_EQ(out.Crop(0, 0, 8, 8), want);
  MIDec_Destroy(h);  // the caller's plug-in stays
  EXPECT_EQ(p->pVtbl->Destroy(p), 0u);
}

TEST(MIDecWrapped, OtherTypesGoThroughMCodecWithCodes) {
  // The counters are shared between tests, so they are reset for the comparison at the end to
  // cover this test alone.
  fake::Shared() = fake::Stats();
  QMCM_HANDLE mgr = nullptr;
  ASSERT_EQ(QMCM_Create(nullptr, &mgr), 0u);
  ASSERT_EQ(QMCM_RegisterEx(mgr, 0x81001103u, MCODEC_CLASS_DECODER, MCodec_FileTypeToSubtype(MD_FILETYPE_BMP),
                            MCODEC_PRIORITY_DEFAULT, fake::CreatePlanar),
            0u);
  Bytes bytes = fake::StreamBytes();
  MStream* s = MStreamOpenFromMemoryBlock(bytes.data(), static_cast<int64_t>(bytes.size()));
  MIDEC_HANDLE h = nullptr;
  ASSERT_EQ(MIDec_Create(mgr, s, MD_FILETYPE_BMP, &h), 0u);
  uint32_t code = 0;
  ASSERT_EQ(MIDec_GetProp(h, MCODEC_PROP_SOURCE_COLOR, &code, 4), 0u);
  EXPECT_EQ(code, MdUtilsOldColorID2New(15));  // old ID 15 as its pixel-format code
  uint32_t nv21 = kNv21;
  EXPECT_EQ(MIDec_SetProp(h, MCODEC_PROP_COLOR, &nv21, 4), 0u);
  ASSERT_EQ(MIDec_GetProp(h, MCODEC_PROP_COLOR, &code, 4), 0u);
  EXPECT_EQ(code, kNv21);
  EXPECT_EQ(MIDec_Destroy(h), 0u);
  // Checked once the handle is gone: each fake decoder created along the way must have been
  // destroyed with it.
  EXPECT_EQ(fake::Shared().destroys, fake::Shared().creations);
  MStreamClose(s);
  QMCM_Destroy(mgr);
}

TEST(MIDecWrapped, PaletteRowsAreComposedIntoTheCanvas) {
  // The fake decoder takes its frame from this shared object, so the picture is filled in before a
  // decoder is created.
  fake::PaletteImage& im = fake::PaletteShared();
  im.id = 25;
  im.width = 6;
  im.height = 3;
  im.palette.assign(256 * 4, 0);
  // The cast wraps at 256. Entry 5 starts at byte 20 and holds 61, 64, 67, 70; four different
  // values make a wrong byte order visible.
  for (size_t i = 0; i < im.palette.size(); ++i) im.palette[i] = static_cast<uint8_t>(i * 3 + 1);
  im.rows = {5, 0, 7, 9, 2, 2,  // index 0 is the transparent one
             1, 3, 0, 4, 8, 8,
             6, 6, 6, 6, 6, 6};
  struct Case {
    uint32_t code, bytes;
    std::vector<int> order;  // palette entry bytes per canvas byte; -1 = 0xFF
  };
  const std::vector<Case> cases = {{0x37000777u, 4, {0, 1, 2, 3}}, {0x37005777u, 4, {3, 2, 1, 0}},
                                   {0x37001777u, 4, {2, 1, 0, -1}}, {0x16000777u, 3, {0, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Each case gets its own manager, so the fake decoder is registered once in each.
    Manager m;
    ASSERT_EQ(QMCM_RegisterEx(m.h, fake::kPaletteDecoderId, MCODEC_CLASS_DECODER, MCodec_FileTypeToSubtype(MD_FILETYPE_BMP),
                              MCODEC_PRIORITY_DEFAULT, fake::CreatePalette),
              0u);
    Bytes any(16, 0);
    MStream* s = MStreamOpenFromMemoryBlock(any.data(), 16);
    MIDEC_HANDLE h = nullptr;
    ASSERT_EQ(MIDec_Create(m.h, s, MD_FILETYPE_BMP, &h), 0u);
    uint32_t indices = MdUtilsOldColorID2New(25);
    ASSERT_EQ(MIDec_SetProp(h, MCODEC_PROP_COLOR, &indices, 4), 0u);
    // The frame is 6 x 3, so the last two columns and the third row have to be clipped. The pitch
    // has no padding, which means an unclipped pixel would land in the next row or past the
    // buffer.
    const uint32_t cw = 4, chh = 2, pitch = 4 * c.bytes;  // narrower and lower than the frame
    // The 0xEE fill shows which canvas bytes were left alone.
    Bytes pixels(pitch * chh, 0xEE);
    MIDEC_CANVAS canvas{c.code, cw, chh, pitch, {}, pixels.data()};
    ASSERT_EQ(MIDec_SetProp(h, MIDEC_PROP_CANVAS, &canvas, sizeof canvas), 0u);
    // All three frame rows are read although the canvas has two, to exercise the row below its
    // edge.
    for (int r = 0; r < 3; ++r) {
      Bytes line(6);
      uint8_t* planes[3] = {line.data(), nullptr, nullptr};
      int32_t pitches[3] = {6, 0, 0};
      uint32_t first = 0;
      int32_t lines = 1;
      // Composing into the canvas happens as a side effect of this call; the index row itself is
      // not compared.
      ASSERT_EQ(MIDec_Scanlines(h, planes, pitches, &first, &lines), 0u);
      // The row goes in as 0 each time and comes back as the row delivered, 0, 1 and then 2.
      EXPECT_EQ(first, static_cast<uint32_t>(r));
    }
    Bytes want(pitch * chh, 0xEE);
    for (uint32_t y = 0; y < chh; ++y) {
      for (uint32_t x = 0; x < cw; ++x) {
        // Frame rows are 6 indices apart, while canvas rows are pitch bytes apart.
        const uint8_t index = im.rows[y * 6 + x];
        // Transparent pixels keep the fill: here (1, 0) and (2, 1), counted as column and row.
        if (index == 0) continue;
        for (uint32_t k = 0; k < c.bytes; ++k) {
          const int from = c.order[k];
          // The first pixel has index 5, so the order {2, 1, 0, -1} gives 67, 64, 61, 255 and the
          // three-byte order gives 61, 64, 67.
          want[y * pitch + x * c.bytes + k] = from < 0 ? 0xFF : im.palette[index * 4 + static_cast<uint32_t>(from)];
        }
      }
    }
    EXPECT_EQ(pixels, want);
    MIDec_Destroy(h);
    MStreamClose(s);
  }
}

}  // namespace
