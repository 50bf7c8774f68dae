// MakerNotes through a write: the bytes a MakerNote's own offsets reach
// beyond itself (a preview directory and its image) come along at
// offsets that keep them valid, and a MakerNote that could only be
// moved while its offsets may count from the TIFF header refuses the
// write, leaving the file as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exif/mexif.h"
#include "exif/mexif_writer.h"
#include "exif_fixture_builder.h"
#include "exif_oracle_support.h"
#include "exif_write_support.h"
#include "test_data.h"

namespace {

using exif_test::Bytes;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
void Entry(Bytes& b, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  Put16(b, tag);
  Put16(b, type);
  Put32(b, count);
  Put32(b, value);
}
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

constexpr uint32_t kMakerNoteAt = 56;  // right after the fixture's directories
const Bytes kPreview = {0xFF, 0xD8, 'p', 'r', 'e', 'v', 'i', 'e', 'w', 0xFF, 0xD9};

// A MakerNote with one directory entry pointing past its own end: at a
// preview directory (start and length of a preview image) that the file
// stores after it. Self-contained: the Nikon form with its own TIFF
// header, offsets from there; else a plain directory whose offsets count
// from the APP1's TIFF header.
struct Fixture {
  Bytes jpeg;
  Bytes beyond;  // the bytes after the MakerNote that it reaches
};

Fixture MakeFixture(bool selfContained) {
  Bytes note;
  uint32_t base = 0;
  if (selfContained) {
    note = {'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    base = kMakerNoteAt + 10;
  }
  const uint32_t noteSize = (selfContained ? 18 : 0) + 2 + 12 + 4;
  const uint32_t previewIfd = kMakerNoteAt + noteSize - base;  // directly after the MakerNote
  Put16(note, 1);
  Entry(note, 0x0011, 4, 1, previewIfd);
  Put32(note, 0);
  EXPECT_EQ(note.size(), noteSize);
  Bytes beyond;
  Put16(beyond, 2);
  Entry(beyond, 0x0201, 4, 1, previewIfd + 2 + 24 + 4);
  Entry(beyond, 0x0202, 4, 1, static_cast<uint32_t>(kPreview.size()));
  Put32(beyond, 0);
  beyond.insert(beyond.end(), kPreview.begin(), kPreview.end());

  exif_test::TiffBuilder t;
  t.Text(exif_test::kExif, 0x927C, std::string(note.begin(), note.end()), 7);
  // An entry the reader keeps nothing of, whose data lie right behind
  // the MakerNote's.
  t.Text(exif_test::kExif, 0xC000, std::string(beyond.begin(), beyond.end()), 7);
  Bytes payload = t.Build();
  EXPECT_EQ(std::memcmp(payload.data() + kMakerNoteAt, note.data(), note.size()), 0);
  return {exif_test::JpegWith({exif_test::ExifApp1(payload)}), beyond};
}

// The TIFF block of the file's EXIF APP1.
const uint8_t* Tiff(const Bytes& jpeg) {
  for (size_t i = 0; i + 10 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xE1 && std::memcmp(&jpeg[i + 4], "Exif\0\0", 6) == 0) return &jpeg[i + 10];
  }
  return nullptr;
}

// Sets the tags (a long Software text grows IFD0 past the MakerNote's
// offset when `grow`), writes the APP1 in place.
MERR_CODE Write(exif_test::GrowingStream& s, bool grow) {
  MEXIF_HANDLE h = nullptr;
  if (MExif_Create(nullptr, &h) != 0) return 1;
  MERR_CODE r = MExif_InitFromStream(h, s.get());
  const uint16_t orientation = 6;
  if (r == 0) r = MExif_SetFieldData(h, 0x0112, &orientation, 2);
  const std::string software(grow ? 120 : 4, 's');
  if (r == 0) r = MExif_SetFieldData(h, 0x0131, software.data(), static_cast<int32_t>(software.size()));
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  if (r == 0) r = MExif_LockExifData(h, &bytes, &size);
  if (r == 0) r = MExif_AddExifToJpegFile(s.get(), bytes, size);
  MExif_UnLockExifData(h);
  MExif_Destroy(h);
  return r;
}

// The MakerNote of the written file and where its preview image lies.
struct Found {
  uint32_t noteAt = 0;
  Bytes preview;
};
Found FollowPreview(const Bytes& jpeg, bool selfContained) {
  Found f;
  MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), static_cast<int64_t>(jpeg.size()));
  MEXIF_INFO* rec = nullptr;
  if (MeGetExifInfo(s, &rec, 1) == 0) f.noteAt = rec->MakerNoteOffset;
  MeFreeExifInfo(rec);
  MStreamClose(s);
  const uint8_t* tiff = Tiff(jpeg);
  if (tiff == nullptr || f.noteAt == 0) return f;
  const uint32_t base = selfContained ? f.noteAt + 10 : 0;
  const uint8_t* ifd = tiff + f.noteAt + (selfContained ? 18 : 0);
  const uint8_t* preview = tiff + base + Get32(ifd + 2 + 8);
  if (preview[0] != 2 || preview[2] != 0x01 || preview[3] != 0x02) return f;
  const uint32_t start = Get32(preview + 2 + 8), length = Get32(preview + 14 + 8);
  f.preview.assign(tiff + base + start, tiff + base + start + length);
  return f;
}

TEST(MakerNoteWrite, ReachedBytesStayValidPinnedOrMoved) {
  struct Case {
    bool selfContained, grow;
    MERR_CODE result;
    bool keepsOffset;
  } cases[] = {
      {true, false, MERR_NONE, true},   // the directories leave room: it stays, with what follows it
      {false, false, MERR_NONE, true},
      {true, true, MERR_NONE, false},   // moved, offsets from its own header still hold
      {false, true, MEXIF_ERR_MAKERNOTE_MOVED, true},  // cannot move: nothing written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.selfContained ? "self-contained" : "frame-relative") + (c.grow ? ", grown" : ""));
    const Fixture fx = MakeFixture(c.selfContained);
    exif_test::GrowingStream s(fx.jpeg);
    ASSERT_EQ(Write(s, c.grow), c.result);
    const Bytes after = s.Contents();
    if (c.result != MERR_NONE) {
      EXPECT_EQ(after, fx.jpeg);
      continue;
    }
    const Found f = FollowPreview(after, c.selfContained);
    EXPECT_EQ(f.noteAt == kMakerNoteAt, c.keepsOffset) << f.noteAt;
    EXPECT_EQ(f.preview, kPreview);
  }
}

// The camera file whose MakerNote points at a preview directory stored
// after it: the bytes there come through unchanged, at the same offsets.
TEST(MakerNoteWrite, NikonPreviewDirectorySurvives) {
  OPTA_REQUIRE_DATA("exif/Nikon_COOLPIX_P1.jpg");
  const Bytes original = exif_test::ReadFile(opta_test::DataPath("exif/Nikon_COOLPIX_P1.jpg"));
  MStream* in = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(original.data()), static_cast<int64_t>(original.size()));
  MEXIF_INFO* rec = nullptr;
  ASSERT_EQ(MeGetExifInfo(in, &rec, 1), 0u);
  MStreamClose(in);
  uint32_t noteSize = 0;
  ASSERT_EQ(MeGetExifFieldData(rec, 0x927C, nullptr, &noteSize), 0u);
  ASSERT_NE(rec->MakerNoteTail, nullptr);
  EXPECT_EQ(rec->MakerNoteSelfContained, 1u);
  const uint32_t at = rec->MakerNoteOffset, noteEnd = at + noteSize, tail = rec->MakerNoteTailSize;
  MeFreeExifInfo(rec);
  exif_test::GrowingStream s(original);
  ASSERT_EQ(Write(s, false), MERR_NONE);
  const Bytes after = s.Contents();
  const uint8_t* a = Tiff(original);
  const uint8_t* b = Tiff(after);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Bytes(a + at, a + noteEnd + tail), Bytes(b + at, b + noteEnd + tail));
}

}  // namespace
