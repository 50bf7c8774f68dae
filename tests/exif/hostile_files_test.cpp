// Broken and hostile files: the EXIF set's invalid/ and tests/ folders,
// the malformed JPEG set, and every camera file cut short at many
// points. Each must give a defined result through every reader (the
// sanitizer lane checks that no read leaves the data).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exif/mexif.h"
#include "exif/mexif_jpeg_segments.h"
#include "exif_oracle_support.h"
#include "exif_readers.h"
#include "platform/mmem.h"
#include "test_data.h"

namespace {

void ListJpegs(const std::string& dir, std::vector<std::string>* out) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    if (e->d_type == DT_DIR) ListJpegs(path, out);
    else if (name.size() > 4 && (name.find(".jpg") != std::string::npos || name.find(".jpeg") != std::string::npos)) out->push_back(path);
  }
  closedir(d);
  std::sort(out->begin(), out->end());
}

// Runs every reader over the bytes and the handle's getters; returns
// the handle's init result.
MERR_CODE ReadEverything(const std::vector<uint8_t>& bytes) {
  {
    static uint8_t empty = 0;
    MStream* s = MStreamOpenFromMemoryBlock(bytes.empty() ? &empty : const_cast<uint8_t*>(bytes.data()),
                                            static_cast<int64_t>(bytes.size()));
    uint8_t* data = nullptr;
    uint32_t size = 0;
    MeGetExifData(s, &data, &size);
    MeFreeExifData(data);
    data = nullptr;
    MeGetExternStreamData(s, &data, &size);
    MeFreeExifData(data);
    MEXIF_INFO* info = nullptr;
    MeGetExifInfo(s, &info, 1);
    MeFreeExifInfo(info);
    uint32_t w, h, bits, kind;
    for (int reader = 0; reader < 3; ++reader) {
      MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
      int64_t baseline;
      if (reader == 0) _GetInfoFromJpegStream(s, &w, &h, &bits, &kind);
      if (reader == 1) MeFindSofInfo(s, &w, &h, &bits, &baseline);
      if (reader == 2) MeFindSofInfoChecked(s, &w, &h, &bits, &baseline);
    }
    MStreamClose(s);
  }
  MEXIF_HANDLE h = nullptr;
  EXPECT_EQ(MExif_Create(nullptr, &h), 0u);
  const MERR_CODE r = exif_test::InitFromBytes(h, bytes);
  // Every field the handle or the record can answer.
  std::vector<uint8_t> buffer(70000);
  const uint32_t ids[] = {QME_EXIF_HAS_EXIF, QME_EXIF_THUMBNAIL_SIZE, QME_EXIF_COMPRESSED_THUMBNAIL,
                          QME_EXIF_EXTERN_DATA, QME_EXIF_INTEROP_INDEX, QME_EXIF_INTEROP_VERSION};
  for (uint32_t id : ids) {
    uint32_t size = 0;
    if (MExif_GetFieldData(h, id, nullptr, &size) == 0 && size <= buffer.size()) {
      MExif_GetFieldData(h, id, buffer.data(), &size);
    }
  }
  for (uint32_t tag = 0; tag < 0x10000; ++tag) {
    uint32_t size = 0;
    if (MExif_GetFieldData(h, tag, nullptr, &size) == 0 && size > 0) {
      EXPECT_LE(size, buffer.size());
      EXPECT_EQ(MExif_GetFieldData(h, tag, buffer.data(), &size), 0u) << tag;
    }
  }
  EXPECT_EQ(MExif_Destroy(h), 0u);
  return r;
}

}  // namespace

TEST(HostileFiles, BrokenExifAndMalformedJpegs) {
  OPTA_REQUIRE_DATA("exif/invalid");
  OPTA_REQUIRE_DATA("jpeg/malformed");
  std::vector<std::string> files;
  ListJpegs(opta_test::DataPath("exif/invalid"), &files);
  ListJpegs(opta_test::DataPath("exif/tests"), &files);
  ListJpegs(opta_test::DataPath("jpeg/malformed"), &files);
  ASSERT_GE(files.size(), 120u);
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    // The handle initialises (possibly empty) for any input.
    EXPECT_EQ(ReadEverything(exif_test::ReadFile(path)), 0u);
  }
}

TEST(HostileFiles, CameraFilesCutShort) {
  OPTA_REQUIRE_DATA("exif");
  std::vector<std::string> files;
  ListJpegs(opta_test::DataPath("exif"), &files);
  ASSERT_GE(files.size(), 88u);
  for (size_t i = 0; i < files.size(); i += 4) {
    SCOPED_TRACE(files[i]);
    const std::vector<uint8_t> full = exif_test::ReadFile(files[i]);
    // Cut points through the header, where the EXIF data lives.
    const size_t header = std::min<size_t>(full.size(), 70000);
    for (size_t cut = 0; cut < header; cut += 1 + cut / 3) {
      std::vector<uint8_t> part(full.begin(), full.begin() + cut);
      EXPECT_EQ(ReadEverything(part), 0u);
    }
  }
}
