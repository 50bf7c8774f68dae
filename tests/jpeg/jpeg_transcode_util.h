// Transcoding helpers for the tests: re-code a JPEG's coefficients
// through an encoder created from the library's decoder, in one request
// or in requests of a few MCUs.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jpeg/qjl_jpeg_encoder.h"
#include "jpeg_test_util.h"
#include "platform/mstream.h"

namespace jpeg_test {

struct Transcoded {
  qjlJpgResult result = JPG_OK;
  std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> MemoryStreamBytes(MStream* s) {
  std::vector<uint8_t> out(static_cast<size_t>(MStreamGetSize(s)));
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  if (!out.empty()) MStreamRead(s, out.data(), out.size());
  return out;
}

// mcusPerRequest 0: the whole image in one request.
inline Transcoded Transcode(const std::vector<uint8_t>& src, uint32_t mode, uint32_t mcusPerRequest = 0) {
  Transcoded t;
  DecoderOnMemory dec(src);
  if (dec.result() != JPG_OK) {
    t.result = dec.result();
    return t;
  }
  MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
  qjlJpgEncoder e = nullptr;
  t.result = qjlJpgEncoderCreateFromDecoder(&e, dec.get(), out, mode);
  if (t.result == JPG_OK) {
    uint32_t grid[2] = {};
    qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8);
    const uint64_t total = uint64_t(grid[0]) * grid[1];
    for (uint64_t done = 0; done < total && t.result == JPG_OK;) {
      const uint64_t n = mcusPerRequest == 0 ? total : std::min<uint64_t>(mcusPerRequest, total - done);
      qjlJpgEncMcuRequest q{QJL_ENC_MCU_DECODER, int32_t(n), uint32_t(done % grid[0]), uint32_t(done / grid[0]),
                            dec.get()};
      t.result = qjlJpgEncoderWriteMCUs(e, &q);
      done += n;
    }
    const qjlJpgResult end = qjlJpgEncoderDestroy(e);
    if (t.result == JPG_OK) t.result = end;
  }
  t.bytes = MemoryStreamBytes(out);
  MStreamClose(out);
  return t;
}

inline std::vector<std::string> JpegFiles(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* ent = readdir(d)) {
    const std::string n = ent->d_name;
    if (n.size() > 4 && (n.substr(n.size() - 4) == ".jpg" || n.substr(n.size() - 4) == ".JPG"))
      names.push_back(dir + "/" + n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace jpeg_test
