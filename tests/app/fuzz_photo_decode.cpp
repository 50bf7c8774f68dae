// libFuzzer target: one photo's road through the photo decoder as a
// request runs it. The input becomes a file; CPhotoDecode decodes its
// EXIF thumbnail to NV21 and reads its blur record from the file's
// "zqbd" block or, for every other input, from a side file holding the
// same bytes. CExifData's read side then runs over the bytes in memory.
#include "exif_thumbnail_reader.h"
#include "init_parameter.h"
#include "photo_decode.h"
#include "platform/mmem.h"
#include "platform/mstream.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The input's file, one per fuzzing process, removed at exit.
struct PhotoFile {
  std::string path = "/tmp/opta_fuzz_photo_" + std::to_string(getpid()) + ".jpg";
  ~PhotoFile() { std::remove(path.c_str()); }
};

const std::string& PhotoPath() {
  static const PhotoFile file;
  return file.path;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

void DecodeOnePhoto(bool blurFromJpeg) {
  std::string path = PhotoPath();
  std::string side = path;
  char* paths[1] = {&path[0]};
  char* sides[1] = {&side[0]};
  opta_app::tag_INIT_PARAMETER rec{};
  rec.m_lPhotoCount = 1;
  rec.m_ppInputPath = paths;
  rec.m_ppBinOutPath = sides;
  rec.m_bReadBlurFromJPG = blurFromJpeg ? 1 : 0;
  rec.mModeSelect = opta_app::kModeJpegPaths;
  opta_app::CPhotoDecode decoder;
  if (decoder.Init(&rec) != MERR_NONE) return;
  // The thread body on this thread: the decoder's own threads add nothing
  // to what the fuzzer sees and cost a thread start per input.
  decoder.Decode(0);
  // What the request driver releases after every request, failed or not.
  MMemFree(nullptr, decoder.Images()[0].ppu8Plane[0]);
  MMemFree(nullptr, decoder.BlurData()[0].pBuf);
  decoder.Uninit();
}

void ReadExifInMemory(const uint8_t* data, size_t size) {
  static uint8_t empty = 0;
  MStream* s = MStreamOpenFromMemoryBlock(size > 0 ? const_cast<uint8_t*>(data) : &empty,
                                          static_cast<int64_t>(size));
  if (s == nullptr) return;
  QMCM_HANDLE manager = opta_app::createQMCM();
  {
    opta_app::CExifData exif;
    if (exif.Init(manager) == MERR_NONE && exif.GetExifData(s) == MERR_NONE) {
      long w = 0, h = 0, degree = 0;
      exif.GetImgInfo(&w, &h, &degree);
    }
  }
  if (manager != nullptr) opta_app::destroyQMCM(manager);
  MStreamClose(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteFile(PhotoPath(), data, size)) return 0;
  DecodeOnePhoto(size % 2 == 0);
  ReadExifInMemory(data, size);
  return 0;
}
