// Evaluation of the trained eye tables: the window-level confusion on
// held-out eye windows, and the blink detector's verdicts (QSBD_*) on
// faces of grey images, with their confusion against the labels.
//
// Usage:
//   smileblink_eval windows <open.u8> <closed.u8>
//       24 x 17 windows (prepare_eye_windows.py); each is judged as the
//       detector judges a window: closed stages 1-2 gate, the open table at
//       (2, 2), then closed stages 3 on.
//   smileblink_eval blink <list>
//       lines "<image> <left> <top> <right> <bottom> <label>" (grey PGM, or
//       colour PPM judged on its luma), label 1 open, 0 closed, 2 half open
//       (any other value: unlabelled); prints each verdict (1 open,
//       0 closed, -1 undetermined) and the confusion.
//   smileblink_eval depth <windows.u8>
//       for each 24 x 17 window, how many stages of each table it passes:
//       "<closed stages> <open stages>" (the open count only when the
//       closed table's first two stages pass), to see where a table
//       rejects a given eye.
//   smileblink_eval blink-closed-only <list>
//       the same with an open-eye table that rejects every window: how
//       often the closed-eye table alone finds a closed eye.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qsvl_offscreen.h"
#include "cascade_table_writer.h"
#include "netpbm_image.h"
#include "cascade_tables.h"
#include "cascade_window_eval.h"
#include "qf_numeric.h"
#include "smileblink/qsmbd_detectors.h"

namespace {

using smileblink_tools::CascadeTable;

// Tables read from SMILEBLINK_TABLE_DIR (closed.bin, open.bin: a trainer's
// work folder) in place of the compiled-in ones, when that is set.
std::vector<uint32_t>& FileTable(const char* name) {
  static std::vector<uint32_t> open, closed;
  std::vector<uint32_t>& words = std::strcmp(name, qsmbd::kTableEyeOpen) == 0 ? open : closed;
  const char* dir = std::getenv("SMILEBLINK_TABLE_DIR");
  if (words.empty() && dir) {
    std::ifstream f(std::string(dir) + (&words == &open ? "/open.bin" : "/closed.bin"), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    words.resize(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
  }
  return words;
}

qsmbd::CascadeTableBytes EyeTable(const char* name) {
  if (std::getenv("SMILEBLINK_TABLE_DIR") &&
      (std::strcmp(name, qsmbd::kTableEyeOpen) == 0 || std::strcmp(name, qsmbd::kTableEyeClose) == 0)) {
    std::vector<uint32_t>& w = FileTable(name);
    return {w.data(), static_cast<uint32_t>(w.size() * 4)};
  }
  return qsmbd::QSMBD_TrainedCascadeTable(name);
}

bool LoadTable(const char* name, CascadeTable* t) {
  const qsmbd::CascadeTableBytes b = EyeTable(name);
  std::string why;
  if (!b.words || !smileblink_tools::ReadCascadeTable(reinterpret_cast<const uint8_t*>(b.words), b.size, t, &why)) {
    std::fprintf(stderr, "%s: %s\n", name, b.words ? why.c_str() : "not compiled in");
    return false;
  }
  return true;
}

// Passes stages [first, last) of t on the w x h part at (ox, oy) of a
// 24 x 17 window, with the eye detector's halved integral.
bool Passes(const CascadeTable& t, size_t first, size_t last, const uint8_t* win, int ox, int oy) {
  const int w = static_cast<int>(t.width), h = static_cast<int>(t.height);
  uint8_t sub[24 * 17];
  for (int y = 0; y < h; ++y) std::memcpy(sub + y * w, win + (y + oy) * 24 + ox, w);
  static uint16_t sum[20 * 64];
  static int32_t sq[18 * 64];
  qsmbd::QSMBD_IntegralImage_8u16u_32s_C1R_Compress(sub, w, sum, 128, sq, 256, {w, h});
  const int R = 64;
  int32_t s = static_cast<uint16_t>(sum[R + 1] - sum[R + w - 1] - sum[(h - 1) * R + 1] + sum[(h - 1) * R + w - 1]);
  const int32_t q = qsmbd::Wrap32(static_cast<uint32_t>(sq[R + 1]) - static_cast<uint32_t>(sq[R + w - 1]) -
                                  static_cast<uint32_t>(sq[(h - 1) * R + 1]) +
                                  static_cast<uint32_t>(sq[(h - 1) * R + w - 1]));
  const int32_t factor = qsmbd::NormalisationFactor((w - 2) * (h - 2), 2 * s, q);
  if (factor == 0) return false;
  for (size_t k = first; k < last && k < t.stages.size(); ++k) {
    int64_t total = 0;
    for (const auto& f : t.stages[k].features) {
      const auto g = smileblink_tools::GeometryRecord(f);
      const uint32_t word = qsmbd::PackGeometry(f.kind, g.data());
      total += f.lut[qsmbd::WindowFeatureBin<true>(f.kind, word, sum, f.offset, f.scale, factor)];
    }
    if (total <= t.stages[k].threshold) return false;
  }
  return true;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

int Windows(const char* openPath, const char* closedPath) {
  CascadeTable open, closed;
  if (!LoadTable(qsmbd::kTableEyeOpen, &open) || !LoadTable(qsmbd::kTableEyeClose, &closed)) return 1;
  const char* names[2] = {"open", "closed"};
  const char* paths[2] = {openPath, closedPath};
  std::printf("window-level: truth -> open-only / closed-only / both / neither\n");
  for (int c = 0; c < 2; ++c) {
    const std::vector<uint8_t> bytes = ReadFile(paths[c]);
    const size_t n = bytes.size() / (24 * 17);
    size_t o = 0, z = 0, both = 0, none = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* w = bytes.data() + i * 24 * 17;
      const bool gate = Passes(closed, 0, 2, w, 0, 0);
      const bool isOpen = gate && Passes(open, 0, open.stages.size(), w, 2, 2);
      const bool isClosed = gate && Passes(closed, 2, closed.stages.size(), w, 0, 0);
      if (isOpen && isClosed) ++both;
      else if (isOpen) ++o;
      else if (isClosed) ++z;
      else ++none;
    }
    std::printf("  %-6s n=%zu: %zu / %zu / %zu / %zu\n", names[c], n, o, z, both, none);
  }
  return 0;
}

// Number of stages of t (from the first) the window passes.
size_t Depth(const CascadeTable& t, const uint8_t* win, int ox, int oy) {
  size_t k = 0;
  while (k < t.stages.size() && Passes(t, k, k + 1, win, ox, oy)) ++k;
  return k;
}

int Depths(const char* path) {
  CascadeTable open, closed;
  if (!LoadTable(qsmbd::kTableEyeOpen, &open) || !LoadTable(qsmbd::kTableEyeClose, &closed)) return 1;
  const std::vector<uint8_t> bytes = ReadFile(path);
  for (size_t i = 0; i + 24 * 17 <= bytes.size(); i += 24 * 17) {
    const size_t c = Depth(closed, bytes.data() + i, 0, 0);
    std::printf("%zu %zu\n", c, c >= 2 ? Depth(open, bytes.data() + i, 2, 2) : 0);
  }
  return 0;
}

// A one-stage open-eye table that rejects every window, for judging the
// closed-eye table alone ("blink-closed-only").
std::vector<uint32_t>& RejectingOpenTable() {
  static std::vector<uint32_t> words;
  if (words.empty()) {
    CascadeTable t;
    t.width = 19;
    t.height = 12;
    t.stages.resize(1);
    t.stages[0].threshold = 0;
    t.stages[0].features.resize(1);
    t.stages[0].features[0].w = 8;
    t.stages[0].features[0].h = 10;
    const std::vector<uint8_t> bytes = smileblink_tools::WriteCascadeTable(t);
    words.resize(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
  }
  return words;
}

qsmbd::CascadeTableBytes WithoutOpen(const char* name) {
  if (std::strcmp(name, qsmbd::kTableEyeOpen) == 0)
    return {RejectingOpenTable().data(), static_cast<uint32_t>(RejectingOpenTable().size() * 4)};
  return EyeTable(name);
}

int Blink(const char* listPath) {
  void* engine = nullptr;
  if (QSBD_InitBlinkEngine_ForTarmin(nullptr, &engine) != MERR_NONE) {
    std::fprintf(stderr, "blink engine does not start (tables missing?)\n");
    return 1;
  }
  // confusion[truth][verdict]: truth 0 closed, 1 open, 2 half open; verdict
  // 0 closed, 1 open, 2 undetermined
  long confusion[3][3] = {};
  std::ifstream list(listPath);
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream in(line);
    std::string path;
    MRECT face{};
    int label = -1;
    if (!(in >> path >> face.left >> face.top >> face.right >> face.bottom >> label)) continue;
    smileblink_tools::NetpbmImage image;
    if (!smileblink_tools::ReadNetpbm(path, &image)) {
      std::fprintf(stderr, "%s: not a PGM or PPM image\n", path.c_str());
      continue;
    }
    const int w = image.width, h = image.height;
    std::vector<uint8_t>& px = image.luma;
    QSVL_OFFSCREEN img{};
    img.u32PixelArrayFormat = QSVL_FORMAT_GRAY;
    img.i32Width = w;
    img.i32Height = h;
    img.ppu8Plane[0] = px.data();
    img.pi32Pitch[0] = w;
    uint32_t orient = 1;
    QSMBD_FACEINPUT faces{&face, &orient, 1};
    QSMBD_RESULT result{};
    const MERR_CODE st = QSBD_BlinkDetect_ForTarmin(engine, &img, &faces, &result, nullptr, nullptr);
    const int value = st == MERR_NONE && result.i32FaceCount > 0 ? result.pi32Values[0] : -2;
    if (value >= -1) {
      const MRECT& r = result.prtResults[0];
      std::printf("%s %d %d eye %d %d %d %d\n", path.c_str(), label, value, r.left, r.top, r.right, r.bottom);
    } else {
      std::printf("%s %d %d\n", path.c_str(), label, value);
    }
    if (label >= 0 && label <= 2 && value >= -1) confusion[label][value == 0 ? 0 : value == 1 ? 1 : 2]++;
  }
  QSBD_UninitBlinkEngine_ForTarmin(engine);
  std::printf("truth -> closed / open / undetermined\n");
  std::printf("  closed: %ld / %ld / %ld\n", confusion[0][0], confusion[0][1], confusion[0][2]);
  std::printf("  open:   %ld / %ld / %ld\n", confusion[1][0], confusion[1][1], confusion[1][2]);
  if (confusion[2][0] + confusion[2][1] + confusion[2][2] > 0)
    std::printf("  half:   %ld / %ld / %ld\n", confusion[2][0], confusion[2][1], confusion[2][2]);
  const double rc = confusion[0][0] / double(std::max(1L, confusion[0][0] + confusion[0][1]));
  const double ro = confusion[1][1] / double(std::max(1L, confusion[1][0] + confusion[1][1]));
  const long all = confusion[0][0] + confusion[0][1] + confusion[0][2] + confusion[1][0] + confusion[1][1] + confusion[1][2];
  std::printf("balanced accuracy (determined faces) %.3f, undetermined %.3f\n", 0.5 * (rc + ro),
              (confusion[0][2] + confusion[1][2]) / double(std::max(1L, all)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("SMILEBLINK_TABLE_DIR")) {
    FileTable(qsmbd::kTableEyeOpen);
    FileTable(qsmbd::kTableEyeClose);
    qsmbd::QSMBD_SetCascadeTableSource(EyeTable);
  }
  if (argc == 4 && std::strcmp(argv[1], "windows") == 0) return Windows(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "blink") == 0) return Blink(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "depth") == 0) return Depths(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "blink-closed-only") == 0) {
    RejectingOpenTable();
    qsmbd::QSMBD_SetCascadeTableSource(WithoutOpen);
    return Blink(argv[2]);
  }
  std::fprintf(stderr, "usage: %s windows <open.u8> <closed.u8> | blink <list>\n", argv[0]);
  return 2;
}
