// The blink step on real faces with trained eye tables: every face of a
// face list (lines "<image> <left> <top> <right> <bottom> <label>", grey PGM
// or colour PPM judged on its luma, as tools/smileblink/video_eye_states.py
// measure writes WORK/measure/list.txt) through QSBD_BlinkDetect, one face a
// call; the time is per face. The list comes from OPTA_BLINK_FACE_LIST; the
// benchmark skips without it. BM_BlinkRealFaces/0 runs the compiled-in
// tables; with OPTA_BLINK_TABLE_DIR (closed.bin and open.bin, a trainer's
// work folder) BM_BlinkRealFaces/1 runs those on the same faces, so two
// table pairs are timed in one run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cascade_tables.h"
#include "netpbm_image.h"
#include "platform/mmem.h"
#include "smileblink/qsmbd_detectors.h"

namespace {

struct Face {
  smileblink_tools::NetpbmImage image;
  MRECT box{};
};

const std::vector<Face>& Faces() {
  static std::vector<Face> faces;
  static bool read = false;
  if (read) return faces;
  read = true;
  const char* list = std::getenv("OPTA_BLINK_FACE_LIST");
  if (!list) return faces;
  std::ifstream in(list);
  std::string line;
  // At most 400 faces: enough for a stable time per face.
  while (faces.size() < 400 && std::getline(in, line)) {
    std::istringstream f(line);
    std::string path;
    Face face;
    if (!(f >> path >> face.box.left >> face.box.top >> face.box.right >> face.box.bottom)) continue;
    if (!smileblink_tools::ReadNetpbm(path, &face.image)) continue;
    faces.push_back(std::move(face));
  }
  return faces;
}

std::vector<uint32_t> ReadWords(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> words(bytes.size() / 4);
  if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

qsmbd::CascadeTableBytes DirTables(const char* name) {
  static const char* dir = std::getenv("OPTA_BLINK_TABLE_DIR");
  static const std::vector<uint32_t> open = dir ? ReadWords(std::string(dir) + "/open.bin") : std::vector<uint32_t>();
  static const std::vector<uint32_t> closed =
      dir ? ReadWords(std::string(dir) + "/closed.bin") : std::vector<uint32_t>();
  if (std::strcmp(name, qsmbd::kTableEyeOpen) == 0) return {open.data(), static_cast<uint32_t>(open.size() * 4)};
  if (std::strcmp(name, qsmbd::kTableEyeClose) == 0)
    return {closed.data(), static_cast<uint32_t>(closed.size() * 4)};
  return qsmbd::QSMBD_TrainedCascadeTable(name);
}

void BM_BlinkRealFaces(benchmark::State& state) {
  const std::vector<Face>& faces = Faces();
  if (faces.empty()) {
    state.SkipWithError("no faces: set OPTA_BLINK_FACE_LIST to a face list");
    return;
  }
  const bool fromDir = state.range(0) == 1;
  if (fromDir && !std::getenv("OPTA_BLINK_TABLE_DIR")) {
    state.SkipWithError("no table folder: set OPTA_BLINK_TABLE_DIR");
    return;
  }
  qsmbd::QSMBD_SetCascadeTableSource(fromDir ? DirTables : nullptr);
  std::vector<uint8_t> buffer(409600);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  void* engine = nullptr;
  if (QSBD_InitBlinkEngine_ForTarmin(pool, &engine) != MERR_NONE) {
    state.SkipWithError("blink engine creation");
  } else {
    size_t k = 0;
    for (auto _ : state) {
      const Face& f = faces[k++ % faces.size()];
      QSVL_OFFSCREEN img{};
      img.u32PixelArrayFormat = QSVL_FORMAT_GRAY;
      img.i32Width = f.image.width;
      img.i32Height = f.image.height;
      img.ppu8Plane[0] = const_cast<uint8_t*>(f.image.luma.data());
      img.pi32Pitch[0] = f.image.width;
      MRECT box = f.box;
      uint32_t code = 1;
      QSMBD_FACEINPUT in{&box, &code, 1};
      QSMBD_RESULT out{};
      benchmark::DoNotOptimize(QSBD_BlinkDetect_ForTarmin(engine, &img, &in, &out, nullptr, nullptr));
    }
    QSBD_UninitBlinkEngine_ForTarmin(engine);
  }
  MMemMgrDestroy(pool);
  qsmbd::QSMBD_SetCascadeTableSource(nullptr);
}
BENCHMARK(BM_BlinkRealFaces)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
