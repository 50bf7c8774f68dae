// Saving bitmaps as JPEG files (every input layout, judged by djpeg and
// identify and compared with the picture), the quality and argument rules,
// path saves that leave the old file alone until the new one is complete,
// the band-by-band decoder and encoder handles against one-call loads and
// saves, and the band encoder for callers that split the work.
#include <gtest/gtest.h>

#include <cstring>

#include "imageutils/mdutils_load.h"
#include "imageutils/mdutils_save.h"
#include "save_support.h"

namespace {

using namespace save_test;

constexpr uint32_t kBgr24 = 0x16000777u, kRgb24 = 0x16001777u, kNv21 = 0x70000002u,
                   kI420 = 0x50001811u, kI422H = 0x50001810u, kGrey = 0x64001000u,
                   kRgb565 = 0x15000454u;

// The status goes to res and the return value is whatever reached the stream, so a caller must
// check res before it trusts the bytes. File type 2 is the JPEG that the tests below decode.
Bytes SaveToBytes(CodecManager& m, MBITMAP* bm, int32_t quality, uint32_t format, MERR_CODE* res) {
  MemStream out;
  *res = MdBitmapSaveEx(m.h, out.s, 2, bm, quality, format);
  return out.bytes();
}

// Each layout has its own floor because some lose part of the picture before the encoder sees it:
// the subsampled ones drop chroma detail and the 16-bit one drops colour bits. One shared limit
// would have to be as loose as the worst of them.
struct Layout {
  uint32_t code;
  double minPsnr;  // against the 24-bit picture the bitmap was made from
};

TEST(BitmapSave, EveryInputLayoutWritesACleanJpegOfThePicture) {
  CodecManager m;
  const Layout layouts[] = {{kBgr24, 34}, {kRgb24, 34}, {kNv21, 32}, {kI420, 32},
                            {kI422H, 32}, {kRgb565, 30}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.code);
    // The 24-bit bitmap is the reference, and the second bitmap holds the same picture in the
    // layout under test. Both sides are odd and leave partial 16-pixel blocks (97 = 6 x 16 + 1, 61
    // = 3 x 16 + 13), so the edge padding of the encoder is exercised too.
    Bitmap bgr(kBgr24, 97, 61);
    PaintBgr(bgr.get());
    Bitmap bm(l.code, 97, 61);
    Paint(m.h, bm.get());
    MERR_CODE res;
    const Bytes jpg = SaveToBytes(m, bm.get(), 90, l.code, &res);
    ASSERT_EQ(res, 0u);
    const Rgb decoded = JudgeJpeg(jpg, 97, 61);
    EXPECT_GT(Psnr(decoded, FromBgr(bgr.bm)), l.minPsnr);
  }
}

TEST(BitmapSave, AnotherFileFormatIsMadeFromTheBitmapsOwnPixels) {
  // A colour bitmap saved as a grey file: one component, the picture's luma.
  CodecManager m;
  Bitmap bgr(kBgr24, 64, 48);
  PaintBgr(bgr.get());
  MERR_CODE res;
  const Bytes jpg = SaveToBytes(m, bgr.get(), 90, kGrey, &res);
  ASSERT_EQ(res, 0u);
  const Rgb decoded = JudgeJpeg(jpg, 64, 48);
  ASSERT_EQ(decoded.channels, 1);
  Bitmap grey(kGrey, 64, 48);
  // The expected luma comes from the library's own converter, so this checks that saving to
  // another format agrees with converting first, apart from JPEG loss.
  ASSERT_EQ(MdBitmapColorConvert(m.h, bgr.get(), grey.get()), 0u);
  Rgb expected{64, 48, 1, PlaneBytes(grey.bm)};
  EXPECT_GT(Psnr(decoded, expected), 36);
}

TEST(BitmapSave, QualityAndArgumentRules) {
  CodecManager m;
  Bitmap bm(kI420, 32, 32);
  Paint(m.h, bm.get());
  // Each save in a comparison writes to its own variable, because the order in which the two
  // arguments are evaluated is not fixed.
  MERR_CODE r1, r3;
  // Quality 1 is encoded as 3.
  EXPECT_EQ(SaveToBytes(m, bm.get(), 1, kI420, &r1), SaveToBytes(m, bm.get(), 3, kI420, &r3));
  EXPECT_EQ(r1, 0u);
  EXPECT_NE(SaveToBytes(m, bm.get(), 3, kI420, &r3), SaveToBytes(m, bm.get(), 90, kI420, &r1));

  MemStream out;
  EXPECT_EQ(MdBitmapSaveEx(m.h, out.s, 2, bm.get(), 101, kI420), 2u);
  EXPECT_EQ(MdBitmapSaveEx(m.h, out.s, 2, bm.get(), -1, kI420), 2u);
  EXPECT_EQ(MdBitmapSave(m.h, out.s, 4, bm.get()), 3u);   // GIF
  EXPECT_EQ(MdBitmapSave(m.h, out.s, 32, bm.get()), 3u);  // WBMP
  // A file type of 0 is answered with 2, like a null argument, while the GIF and WBMP types above
  // get 3.
  EXPECT_EQ(MdBitmapSave(m.h, out.s, 0, bm.get()), 2u);
  EXPECT_EQ(MdBitmapSave(nullptr, out.s, 2, bm.get()), 2u);
  EXPECT_EQ(MdBitmapSave(m.h, nullptr, 2, bm.get()), 2u);
  EXPECT_EQ(MdBitmapSave(m.h, out.s, 2, nullptr), 2u);
  // Format and size are valid here and just the plane pointers are null, so the refusal can only
  // come from the missing pixels.
  MBITMAP empty{kI420, 32, 32, {0, 0, 0}, {nullptr, nullptr, nullptr}};
  EXPECT_EQ(MdBitmapSave(m.h, out.s, 2, &empty), 2u);
  // No BMP encoder is registered: a listed failure, nothing written.
  EXPECT_NE(MdBitmapSave(m.h, out.s, 1, bm.get()), 0u);
  // The same stream was passed to the refused calls above, so an empty stream shows that none of
  // them wrote a byte before failing.
  EXPECT_EQ(MStreamGetSize(out.s), 0);
  // Without any encoder the lookup fails; the code is narrowed to the list.
  CodecManager decoderOnly(false);
  EXPECT_EQ(MdBitmapSave(decoderOnly.h, out.s, 2, bm.get()), 2u);
}

// Each test starts with a three-byte file at the target path. Its content is no JPEG, so a
// replaced, truncated or half-written file differs from it. If SetUp cannot write the file, the
// fatal assertion keeps the test body from running.
class PathSave : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = TempPath("saved.jpg");
    ASSERT_TRUE(WriteFile(path_, old_));
  }
  void TearDown() override { std::remove(path_.c_str()); }
  // The temporary has the target's name with .partial added. The check relies on ReadFile giving
  // empty bytes for a file that does not exist.
  bool PartialLeft() const { return !ReadFile(path_ + ".partial").empty(); }
  std::string path_;
  const Bytes old_{'o', 'l', 'd'};
};

TEST_F(PathSave, ReplacesTheFileWithTheSameBytesAsAStreamSave) {
  CodecManager m;
  Bitmap bm(kNv21, 40, 30);
  Paint(m.h, bm.get());
  ASSERT_EQ(MdBitmapSave2(m.h, path_.c_str(), 2, bm.get()), 0u);
  MemStream out;
  ASSERT_EQ(MdBitmapSave(m.h, out.s, 2, bm.get()), 0u);
  // Neither call names a quality or a format, so both use the library's defaults and can be
  // compared byte for byte.
  EXPECT_EQ(ReadFile(path_), out.bytes());
  EXPECT_FALSE(PartialLeft());
}

TEST_F(PathSave, AFailedSaveLeavesTheOldFile) {
  CodecManager m;
  Bitmap bm(kNv21, 40, 30);
  MBITMAP noPlanes{kNv21, 40, 30, {0, 0, 0}, {nullptr, nullptr, nullptr}};
  EXPECT_EQ(MdBitmapSave2(m.h, path_.c_str(), 4, bm.get()), 3u);
  EXPECT_EQ(MdBitmapSave2(m.h, path_.c_str(), 2, &noPlanes), 2u);
  EXPECT_EQ(MdBitmapSaveEx2(m.h, path_.c_str(), 2, bm.get(), 101, kNv21), 2u);
  // One look after three failures is enough: if any of them had touched the target, the old
  // content would be gone.
  EXPECT_EQ(ReadFile(path_), old_);
  EXPECT_FALSE(PartialLeft());
  const std::string nowhere = ::testing::TempDir() + "no_such_folder/x.jpg";
  // The folder does not exist, so no file can be created there. This gives a code of its own,
  // apart from the argument errors above.
  EXPECT_EQ(MdBitmapSave2(m.h, nowhere.c_str(), 2, bm.get()), 0x1007u);
}

struct BandCase {
  uint32_t code;
  int32_t outW, outH;  // 0: the image's size
  int32_t bandRows;
};

TEST(DecoderHandle, BandsEqualOneLoadOfTheSameSize) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 150, 101);
  // The cases cover full size, about half size, a reduction that differs by axis (120 of 150
  // columns, 90 of 101 rows) and a band height of 7 that matches no JPEG block size.
  const BandCase cases[] = {{kNv21, 0, 0, 16}, {kBgr24, 0, 0, 16}, {kBgr24, 75, 50, 16},
                            {kI420, 120, 90, 32}, {kRgb565, 0, 0, 7}};
  for (const BandCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << std::dec << " " << c.outW << "x"
                                    << c.outH << " bands of " << c.bandRows);
    MemStream src(jpg);
    // The stream is parked away from its start on purpose. Decoding must still find the picture
    // from byte 0, and Destroy must put the position back to 7, which is checked after the loop.
    MStreamSeek(src.s, MSTREAM_SEEK_BEGIN, 7);
    const MDUTILS_SIZE size{c.outW, c.outH};
    MDDECODER_HANDLE dec = nullptr;
    // File type 0 leaves it to the decoder to recognise the data, and a null size asks for the
    // picture's own size.
    ASSERT_EQ(MdDecoder_Create(m.h, src.s, 0, c.outW ? &size : nullptr, c.code, &dec), 0u);
    const int32_t W = c.outW ? c.outW : 150, H = c.outH ? c.outH : 101;
    Bitmap whole(c.code, W, H);
    Bitmap band(c.code, W, c.bandRows);
    int32_t calls = 0;
    for (int32_t y = 0; y < H; y += c.bandRows, ++calls) {
      ASSERT_EQ(MdDecoder_Scanlines(dec, band.get()), 0u);
      // The band keeps its full height on the last call, so only the rows that belong to the
      // picture are copied. With 101 rows and bands of 16, the seventh band starts at row 96 and
      // gives 5 rows.
      PutRows(band.bm, std::min(c.bandRows, H - y), whole.get(), y);
    }
    // This is the row count divided by the band height, rounded up: 101 rows in bands of 7 need 15
    // calls.
    EXPECT_EQ(calls, (H + c.bandRows - 1) / c.bandRows);
    EXPECT_EQ(MdDecoder_Scanlines(dec, band.get()), 2u);  // no rows remain
    ASSERT_EQ(MdDecoder_Destroy(dec), 0u);
    EXPECT_EQ(MStreamTell(src.s), 7);

    Bitmap oneCall(c.code, W, H);
    MStreamSeek(src.s, MSTREAM_SEEK_BEGIN, 0);
    ASSERT_EQ(MdBitmapLoad(m.h, src.s, 2, oneCall.get()), 0u);
    // Equality is exact, so scaling and chroma handling must carry over from band to band. A
    // decoder that started afresh at each band would differ at the seams.
    EXPECT_EQ(PlaneBytes(whole.bm), PlaneBytes(oneCall.bm));
  }
}

TEST(DecoderHandle, Refusals) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 48, 32);
  MemStream src(jpg);
  // The handle starts as a non-null value, so the null found after the first refusal proves that
  // Create cleared it.
  MDDECODER_HANDLE dec = reinterpret_cast<MDDECODER_HANDLE>(&m);
  EXPECT_EQ(MdDecoder_Create(m.h, src.s, 2, nullptr, 0, &dec), 2u);
  EXPECT_EQ(dec, nullptr);
  EXPECT_EQ(MdDecoder_Create(m.h, src.s, 1, nullptr, kNv21, &dec), 2u);  // not JPEG
  const MDUTILS_SIZE zero{0, 10};
  EXPECT_EQ(MdDecoder_Create(m.h, src.s, 2, &zero, kNv21, &dec), 2u);
  MemStream text(Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  EXPECT_EQ(MdDecoder_Create(m.h, text.s, 0, nullptr, kNv21, &dec), 2u);
  ASSERT_EQ(MdDecoder_Create(m.h, src.s, 2, nullptr, kNv21, &dec), 0u);
  Bitmap wrongWidth(kNv21, 40, 16), wrongFormat(kBgr24, 48, 16);
  EXPECT_EQ(MdDecoder_Scanlines(dec, wrongWidth.get()), 2u);
  EXPECT_EQ(MdDecoder_Scanlines(dec, wrongFormat.get()), 2u);
  EXPECT_EQ(MdDecoder_Scanlines(dec, nullptr), 2u);
  EXPECT_EQ(MdDecoder_Destroy(dec), 0u);
  // A null decoder is accepted, unlike a null encoder, which is refused with 2.
  EXPECT_EQ(MdDecoder_Destroy(nullptr), 0u);
}

TEST(EncoderHandle, BandsWriteTheBytesOfOneSaveAtQuality85) {
  CodecManager m;
  for (uint32_t code : {kI420, kBgr24, kNv21}) {
    SCOPED_TRACE(code);
    Bitmap bm(code, 70, 100);
    Paint(m.h, bm.get());
    MemStream banded;
    const MDUTILS_SIZE size{70, 100};
    MDENCODER_HANDLE enc = nullptr;
    ASSERT_EQ(MdEncoder_Create(m.h, banded.s, 2, &size, code, &enc), 0u);
    uint32_t vf = 1;
    // vf receives the vertical chroma subsampling. It is needed to find the chroma rows of a band
    // and starts at 1 for formats without subsampling.
    MdUtilsFormatColorID(code, nullptr, &vf, nullptr, nullptr);
    // Six bands of 16 rows, then a last band of 20 rows of which 4 remain.
    for (int32_t y = 0; y < 100; y += 16) {
      // The copied header still points into the planes of bm, which remains their owner. Only the
      // copy's height and pointers change, so nothing here is allocated or freed.
      MBITMAP band = bm.bm;
      band.lHeight = y < 96 ? 16 : 20;
      // For the band at row 32 the luma pointer moves 32 rows and, with vf 2, the chroma pointers
      // 16. Steps of 16 keep that division exact.
      band.pPlane[0] += y * band.lPitch[0];
      for (int k = 1; k < 3; ++k)
        if (band.pPlane[k] != nullptr) band.pPlane[k] += y / int32_t(vf) * band.lPitch[k];
      ASSERT_EQ(MdEncoder_Scanlines(enc, &band), 0u) << y;
    }
    EXPECT_EQ(MdEncoder_Scanlines(enc, bm.get()), 2u);  // every row written
    ASSERT_EQ(MdEncoder_Destroy(enc), 0u);
    MemStream whole;
    // MdEncoder_Create takes no quality, so the reference save has to name 85 for the bytes to
    // match.
    ASSERT_EQ(MdBitmapSaveEx(m.h, whole.s, 2, bm.get(), 85, code), 0u);
    EXPECT_EQ(banded.bytes(), whole.bytes());
    JudgeJpeg(banded.bytes(), 70, 100);
  }
}

TEST(EncoderHandle, OnlyTheLastBandMayBeShort) {
  CodecManager m;
  Bitmap bm(kI420, 64, 100);
  MemStream out;
  const MDUTILS_SIZE size{64, 100};
  MDENCODER_HANDLE enc = nullptr;
  ASSERT_EQ(MdEncoder_Create(m.h, out.s, 2, &size, kI420, &enc), 0u);
  MBITMAP band = bm.bm;
  band.lHeight = 20;
  // A height of 20 was accepted at the end of the picture in the test above. Here 100 rows are
  // still due, and the same height is refused with 3.
  EXPECT_EQ(MdEncoder_Scanlines(enc, &band), 3u);
  // Each wrong field is put right before the next is spoilt, so every refusal has a single cause.
  band.lHeight = 16;
  band.lWidth = 60;
  EXPECT_EQ(MdEncoder_Scanlines(enc, &band), 2u);
  band.lWidth = 64;
  band.dwPixelArrayFormat = kNv21;
  EXPECT_EQ(MdEncoder_Scanlines(enc, &band), 2u);
  EXPECT_EQ(MdEncoder_Destroy(enc), 0u);
  EXPECT_EQ(MdEncoder_Destroy(nullptr), 2u);
  EXPECT_EQ(MdEncoder_Create(m.h, out.s, 4, &size, kI420, &enc), 3u);
  // enc still held the value of the destroyed handle, so null here shows that a failed Create
  // resets it.
  EXPECT_EQ(enc, nullptr);
  EXPECT_EQ(MdEncoder_Create(m.h, out.s, 2, nullptr, kI420, &enc), 2u);
  EXPECT_EQ(MdEncoder_Create(m.h, out.s, 0, &size, kI420, &enc), 2u);
}

TEST(MultiThreadEncoder, PartsAndTheirJoin) {
  CodecManager m;
  MDMULTITHREAD_ENCODER enc = nullptr;
  EXPECT_EQ(MdMultiThread_CreateEncoder(64, 48, 1, 90, &enc), 2u);
  EXPECT_EQ(MdMultiThread_CreateEncoder(64, 48, 2, 101, &enc), 2u);
  EXPECT_EQ(MdMultiThread_CreateEncoder(64, 48, 2, -1, &enc), 2u);
  EXPECT_EQ(MdMultiThread_CreateEncoder(64, 48, 2, 90, nullptr), 2u);
  ASSERT_EQ(MdMultiThread_CreateEncoder(64, 48, 2, 90, &enc), 0u);

  Bitmap bm(kI420, 64, 96);
  Paint(m.h, bm.get());
  // The lower half of a 96-row picture as a 64 x 48 part.
  uint32_t first = 48, rows = 48;
  MemStream part;
  ASSERT_EQ(MdMultiThread_Encode(m.h, enc, part.s, bm.get(), &first, &rows), 0u);
  JudgeJpeg(part.bytes(), 64, 48);
  // Both requests leave the 96-row bitmap: 48 + 49 = 97 and 60 + 48 = 108.
  uint32_t tooMany = 49, late = 60;
  EXPECT_EQ(MdMultiThread_Encode(m.h, enc, part.s, bm.get(), &first, &tooMany), 2u);
  EXPECT_EQ(MdMultiThread_Encode(m.h, enc, part.s, bm.get(), &late, &rows), 2u);
  EXPECT_EQ(MdMultiThread_Encode(m.h, nullptr, part.s, bm.get(), &first, &rows), 2u);

  // Without a tail the part is copied whole, however long it is.
  MemStream joined, tail;
  ASSERT_EQ(MdMultiThread_AttachStream(enc, joined.s, part.s, nullptr), 0u);
  EXPECT_EQ(joined.bytes(), part.bytes());
  MemStream untouched;
  // An empty tail stream is not treated like a null one: the join is refused before anything is
  // written.
  EXPECT_EQ(MdMultiThread_AttachStream(enc, untouched.s, part.s, tail.s), 3u);
  EXPECT_EQ(MStreamGetSize(untouched.s), 0);
  EXPECT_EQ(MdMultiThread_AttachStream(enc, nullptr, part.s, nullptr), 2u);
  EXPECT_EQ(MdMultiThread_DestoryEncoder(enc), 0u);
  EXPECT_EQ(MdMultiThread_DestoryEncoder(nullptr), 2u);
}

}  // namespace
