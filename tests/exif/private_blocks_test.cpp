// The ext-EXIF trailer, the private APP2 blocks and the KLVM block: the
// byte layouts, the round trips, and the rule that the trailer and the
// KLVM block never hide each other.
#include <gtest/gtest.h>

#include <cstring>

#include "exif/mexif.h"
#include "exif/mexif_jpeg_segments.h"
#include "exif/mexif_private_blocks.h"
#include "exif_write_support.h"

namespace {

using exif_test::Bytes;
using exif_test::GrowingStream;
using exif_test::TinyJpeg;

Bytes Trailer(uint32_t dataSize, uint8_t fill) { return exif_test::TrailerBytes(dataSize, fill); }
Bytes Klvm(const Bytes& f1, const Bytes& f2) { return exif_test::KlvmBytes(f1, f2); }

// The four bytes after 'QM' are a big-endian length: 10 in the empty trailer, two less than its 12
// bytes. A trailer can be replaced by a smaller one, and a refused write leaves the file as it
// was.
TEST(ExtExifTrailer, LayoutReplaceAndRefusals) {
  const Bytes fresh = Trailer(0, 0);
  const Bytes expected = {0x01, 0x00, 0x00, 0x01, 'Q', 'M', 0, 0, 0, 0x0A, 0xFF, 0xEA};
  EXPECT_EQ(fresh, expected);

  Bytes file = TinyJpeg(8, 8);
  const Bytes t300 = Trailer(300, 0x11), t100 = Trailer(100, 0x22);
  GrowingStream s(file);
  ASSERT_EQ(MeAddExtExifToJpegFile(s.get(), t300.data(), static_cast<uint32_t>(t300.size())), 0u);
  const size_t withTrailer = s.Contents().size();
  ASSERT_EQ(MeAddExtExifToJpegFile(s.get(), t100.data(), static_cast<uint32_t>(t100.size())), 0u);
  const Bytes after = s.Contents();
  ASSERT_EQ(after.size(), withTrailer);
  // The file keeps its length when 300 data bytes give way to 100. The 200 bytes left over become
  // 0xFF filler in front of the new trailer, which therefore still ends where the file ends.
  EXPECT_EQ(Bytes(after.begin() + file.size(), after.begin() + file.size() + 200), Bytes(200, 0xFF));
  MEXIF_EXTINFO* rec = nullptr;
  ASSERT_EQ(MeGetExtExifInfo(s.get(), &rec), 0u);
  uint32_t n = 4, size = 0;
  ASSERT_EQ(MeGetExtExifFieldData(rec, QME_EXIF_EXT_DATA_SIZE, &size, &n), 0u);
  EXPECT_EQ(size, 100u);
  const uint32_t more = 101;
  EXPECT_EQ(MeSetExtExifFieldData(rec, QME_EXIF_EXT_DATA_SIZE, &more, 4), 2u) << "larger than the data held";
  // Null data with length 0 resets the size field to 0, whereas a size above the 100 bytes held
  // was refused just before.
  EXPECT_EQ(MeSetExtExifFieldData(rec, QME_EXIF_EXT_DATA_SIZE, nullptr, 0), 0u);
  ASSERT_EQ(MeGetExtExifFieldData(rec, QME_EXIF_EXT_DATA_SIZE, &size, &n), 0u);
  EXPECT_EQ(size, 0u);
  MeFreeExtExifInfo(rec);

  Bytes odd = file;
  // A single stray byte after the image is enough for the write to be refused.
  odd.push_back(0x00);
  GrowingStream o(odd);
  EXPECT_EQ(MeAddExtExifToJpegFile(o.get(), t100.data(), static_cast<uint32_t>(t100.size())), 0x1006u);
  EXPECT_EQ(o.Contents(), odd);
  // A forged length that runs before the file's start.
  Bytes forged = file;
  // The length reads 0x7F000000, far more than the few bytes in the file. `rec` still holds the
  // freed record's address, so the null check shows that the reader clears it on failure.
  const Bytes tail = {0, 0, 0, 0, 'Q', 'M', 0x7F, 0, 0, 0, 0xFF, 0xEA};
  forged.insert(forged.end(), tail.begin(), tail.end());
  GrowingStream f(forged);
  EXPECT_NE(MeGetExtExifInfo(f.get(), &rec), 0u);
  EXPECT_EQ(rec, nullptr);
}

// Data too long for one segment are split, 70000 into 65514 and 4486, because a JPEG segment's
// length field has only 16 bits. Reserved room gets a segment of its own: 100 bytes of data in a
// total of 1000 give segments of 100 and 900.
TEST(PrivateApp2Blocks, SegmentsReserveAndReadBack) {
  struct Case {
    uint32_t size, total;
    std::vector<uint32_t> chunks;
  };
  for (const Case& c : {Case{70000, 70000, {65514, 4486}}, Case{100, 1000, {100, 900}}}) {
    const Bytes data(c.size, 0x5C);
    // Exactly the room needed, 22 bytes of overhead for each segment plus the total: 70044 and
    // 1044 bytes. The last check in the loop shows that one byte less is refused.
    Bytes dest(22 * c.chunks.size() + c.total);
    ASSERT_EQ(MeWriteExifApp2(dest.data(), static_cast<uint32_t>(dest.size()), 2, data.data(), c.size, c.total), 0u);
    size_t p = 0;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      // The big-endian length field leaves out the two marker bytes, so it is the chunk plus 20,
      // for example 120 for a chunk of 100.
      EXPECT_EQ((dest[p + 2] << 8 | dest[p + 3]) - 20u, c.chunks[i]);
      EXPECT_EQ(dest[p + 20], i);
      EXPECT_EQ(dest[p + 14], i == 0 || c.size == c.total ? 2 : 0) << "reserve segments carry index 0";
      p += 22 + c.chunks[i];
    }
    ASSERT_EQ(p, dest.size());
    uint8_t* back = nullptr;
    uint32_t size = 0, total = 0;
    ASSERT_EQ(MeReadExifApp2(dest.data(), static_cast<uint32_t>(dest.size()), 2, &back, &size, &total), 0u);
    // Only the 100 real bytes come back in the reserve case, while the total still reports 1000.
    // The buffer is the caller's to release with MeFreeExifData.
    EXPECT_EQ(Bytes(back, back + size), data);
    EXPECT_EQ(total, c.total);
    MeFreeExifData(back);
    EXPECT_EQ(MeReadExifApp2(dest.data(), static_cast<uint32_t>(dest.size()), 3, &back, &size, &total), 3u);
    EXPECT_EQ(MeWriteExifApp2(dest.data(), static_cast<uint32_t>(dest.size()) - 1, 2, data.data(), c.size, c.total),
              2u);
  }
}

TEST(KlvmBlock, SmallFieldsSurviveAndTheFooterIsChecked) {
  const Bytes f1 = {1, 2, 3}, f2(10, 9);
  const Bytes block = Klvm(f1, f2);
  // The 13 is the data of both fields, 3 + 10 bytes.
  ASSERT_EQ(block.size(), 16u + 24u + 13u);
  MEKLVM_INFO* rec = nullptr;
  ASSERT_EQ(MeCreateKLVMInfo(&rec, block.data(), static_cast<uint32_t>(block.size())), 0u);
  uint32_t size = 0;
  ASSERT_EQ(MeGetKLVMFieldData(rec, MEKLVM_FIELD_1, nullptr, &size), 0u);
  ASSERT_EQ(size, 3u);
  uint8_t small[2];
  size = 2;
  EXPECT_EQ(MeGetKLVMFieldData(rec, MEKLVM_FIELD_1, small, &size), 2u) << "caller's buffer too small";
  MeDestoryKLVMInfo(rec);

  const Bytes file = TinyJpeg(8, 8);
  GrowingStream s(file);
  ASSERT_EQ(MeAddedKLVMTOStream(s.get(), block.data(), static_cast<uint32_t>(block.size())), 0u);
  Bytes after = s.Contents();
  // The 20 extra bytes are the footer: the block's first 16 bytes again and a 4-byte little-endian
  // distance, as the forged one below is built.
  ASSERT_EQ(after.size(), file.size() + block.size() + 20);
  uint32_t offset = 0;
  ASSERT_EQ(MeFindKLVMFooter(s.get(), &offset), 0u);
  EXPECT_EQ(offset, file.size());
  // Seven data bytes fewer than the first block (6 against 13). The file does not shrink, yet
  // reading returns exactly the shorter block without any filler.
  const Bytes shorter = Klvm({}, Bytes(6, 1));
  ASSERT_EQ(MeAddedKLVMTOStream(s.get(), shorter.data(), static_cast<uint32_t>(shorter.size())), 0u);
  EXPECT_EQ(s.Contents().size(), after.size()) << "a shorter block keeps the file's length";
  uint8_t* read = nullptr;
  ASSERT_EQ(MeReadKLVMFormStream(s.get(), &read, &size), 0u);
  EXPECT_EQ(Bytes(read, read + size), shorter);
  MeFreeExifData(read);

  // The two claims on the end of the file: neither hides the other.
  const Bytes t = Trailer(20, 3);
  // Taken again because the shorter block has changed the file since the last copy.
  after = s.Contents();
  EXPECT_EQ(MeAddExtExifToJpegFile(s.get(), t.data(), static_cast<uint32_t>(t.size())), 3u);
  EXPECT_EQ(s.Contents(), after);
  GrowingStream withTrailer(file);
  ASSERT_EQ(MeAddExtExifToJpegFile(withTrailer.get(), t.data(), static_cast<uint32_t>(t.size())), 0u);
  const Bytes trailed = withTrailer.Contents();
  EXPECT_EQ(MeAddedKLVMTOStream(withTrailer.get(), block.data(), static_cast<uint32_t>(block.size())), 3u);
  EXPECT_EQ(withTrailer.Contents(), trailed);

  // A forged footer whose distance points into the image is no footer.
  Bytes forged = file;
  forged.insert(forged.end(), block.begin(), block.begin() + 16);
  // The 4 accounts for the distance field still to be appended, so the value exceeds the finished
  // file's length by 100 and no block can start there. The writer refuses such a file too, and
  // does not append a second footer.
  const uint32_t far = static_cast<uint32_t>(forged.size() + 4 + 100);
  for (int i = 0; i < 4; ++i) forged.push_back(static_cast<uint8_t>(far >> (8 * i)));
  GrowingStream g(forged);
  EXPECT_EQ(MeFindKLVMFooter(g.get(), &offset), 3u);
  EXPECT_EQ(MeAddedKLVMTOStream(g.get(), block.data(), static_cast<uint32_t>(block.size())), 3u);
  EXPECT_EQ(g.Contents(), forged);
}

}  // namespace
