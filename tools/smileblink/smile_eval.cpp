// Evaluation of the smile detector on held-out faces: every held-out
// photo that prepare_smile_faces.py collected is zoomed and padded as for
// training, the library's face detector finds the face, and the real
// smile detector (QSSD_*, created as the selection engine creates it, on
// a 409,600-byte pool) judges it. Prints the confusion of the smile values
// 0 / 30 / 80 against the labels (not smiling, smiling; ordinary and big
// smiles where teacher labels say which) and the balanced accuracy of
// smiling against not smiling. Faces the face detector reports as half
// profiles (code 13) are skipped by the smile detector; they are judged
// here a second time as upright (code 1) and reported apart.
//
//   smile_eval DATA_DIR [level 1] [OUT_DIR]
//     DATA_DIR: prepare_smile_faces.py's faces.u8 / faces.tsv (64 x 64
//     photos, or the side in faces.side with a face box per photo, as its
//     LFW validation set has)
//     SMILE_TABLE_DIR=<trainer work dir> reads smile26.bin, smile27.bin,
//     smile28.bin, smile30.bin, kid.bin, state.bin and yaw.bin from there
//     in place of the compiled-in tables (those absent stay compiled-in).
//     OUT_DIR: writes each judged canvas as <n>.pgm and list.txt (file,
//     face left top right bottom, smile label, big-smile label, value as
//     upright, set/name, detector code, value with that code (-1 for a
//     half profile)) for opencv_smile_baseline.py.
//     SMILE_EVAL_SPLIT=train judges the training faces (=valid only their
//     validation part), SMILE_EVAL_SET=genki (or ssd) one set alone,
//     SMILE_EVAL_THREADS=n runs n threads (4); SMILE_STATE_SHIFT=d
//     adds d to every margin of a state table read from SMILE_TABLE_DIR.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cascade_boosting.h"
#include "cascade_tables.h"
#include "platform/mmem.h"
#include "smile_patch_maker.h"
#include "smileblink/qsmbd_detectors.h"

namespace {

using namespace smileblink_tools;

constexpr int kPad = 40;

struct FileTables {
  std::map<std::string, std::vector<uint32_t>> words;
};

FileTables& Files() {
  static FileTables t;
  return t;
}

qsmbd::CascadeTableBytes FromFiles(const char* name) {
  const auto it = Files().words.find(name);
  if (it != Files().words.end()) return {it->second.data(), static_cast<uint32_t>(it->second.size() * 4)};
  return qsmbd::QSMBD_TrainedCascadeTable(name);
}

void LoadFileTables(const std::string& dir) {
  const std::pair<const char*, const char*> names[] = {
      {qsmbd::kTableSmile26, "smile26"}, {qsmbd::kTableSmile27, "smile27"}, {qsmbd::kTableSmile28, "smile28"},
      {qsmbd::kTableSmile30, "smile30"}, {qsmbd::kTableKidSmile, "kid"},    {qsmbd::kTableSmileState, "state"},
      {qsmbd::kTableYawMouth, "yaw"}};
  for (const auto& n : names) {
    const auto bytes = ReadFile(dir + "/" + n.second + ".bin");
    if (bytes.empty()) continue;
    std::vector<uint32_t> w(bytes.size() / 4);
    std::memcpy(w.data(), bytes.data(), w.size() * 4);
    // SMILE_STATE_SHIFT moves every state margin by that much (the first
    // feature's lookup values), to choose the state table's shift.
    const char* shift = std::getenv("SMILE_STATE_SHIFT");
    if (shift && std::strcmp(n.second, "state") == 0 && w.size() > 5) {
      const size_t lut = 5 + 15 + 2 * static_cast<size_t>(w[5]);
      const int32_t d = std::atoi(shift);
      for (size_t k = 0; k < 48 && lut + k < w.size(); ++k) w[lut + k] += static_cast<uint32_t>(d);
    }
    Files().words[n.first] = std::move(w);
    std::printf("table %s from %s/%s.bin\n", n.first, dir.c_str(), n.second);
  }
  qsmbd::QSMBD_SetCascadeTableSource(FromFiles);
}

struct Judged {
  bool found = false;
  uint32_t code = 0;
  MRECT face{0, 0, 0, 0};
  int32_t value = -1;  // smile value as the selection engine takes it
  MERR_CODE status = 0;
};

int32_t Judge(MMEM_POOL pool, const std::vector<uint8_t>& canvas, int n, const MRECT& face, uint32_t code,
              int32_t level, MERR_CODE* status) {
  std::vector<uint8_t> chroma;
  QSVL_OFFSCREEN img = GreyAsSkinNv21(canvas.data(), n, n, &chroma);
  void* engine = nullptr;
  QSSD_PARAM param{sizeof(QSSD_PARAM), static_cast<uint32_t>(level), 1};
  *status = QSSD_InitSmileEngine_ForTarmin(pool, &engine, &param);
  if (*status != 0) return -1;
  MRECT rect = face;
  uint32_t orient = code;
  QSMBD_FACEINPUT in{&rect, &orient, 1};
  QSMBD_RESULT res{};
  *status = QSSD_SmileDetect_STATICIMG_ForTarmin(engine, &img, &in, &res, nullptr, nullptr);
  int32_t value = 0;
  if (*status == 0 && res.i32FoundCount > 0 && res.pi32Values[0] != -1) value = res.pi32Values[0];
  QSSD_UninitSmileEngine_ForTarmin(engine);
  return value;
}

struct Confusion {
  int n[3][3] = {};  // truth: 0 no smile, 1 ordinary smile (or smile), 2 big smile; value 0/30/80
  void Add(int truth, int32_t value) { ++n[truth][value == 80 ? 2 : value == 30 ? 1 : 0]; }
  void Print(const char* title) const {
    std::printf("%s\n  truth \\ value      0     30     80\n", title);
    const char* rows[3] = {"no smile      ", "smile         ", "big smile     "};
    for (int t = 0; t < 3; ++t)
      std::printf("  %s %6d %6d %6d\n", rows[t], n[t][0], n[t][1], n[t][2]);
    const double neg = n[0][0] + n[0][1] + n[0][2];
    const double pos = n[1][0] + n[1][1] + n[1][2] + n[2][0] + n[2][1] + n[2][2];
    const double tnr = neg ? n[0][0] / neg : 0;
    const double tpr = pos ? (pos - n[1][0] - n[2][0]) / pos : 0;
    std::printf("  smiling found %.3f, not smiling kept at 0 %.3f, balanced accuracy %.3f\n", tpr, tnr,
                (tpr + tnr) / 2);
    const double o = n[1][1] + n[1][2], b = n[2][1] + n[2][2];
    if (b > 0 && o > 0)
      std::printf("  found ordinary smiles at 30 %.3f, found big smiles at 80 %.3f\n", n[1][1] / o, n[2][2] / b);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DATA_DIR [level] [OUT_DIR]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const int32_t level = argc > 2 ? std::atoi(argv[2]) : 1;
  const std::string outDir = argc > 3 ? argv[3] : "";
  if (const char* t = std::getenv("SMILE_TABLE_DIR")) LoadFileTables(t);
  // SMILE_EVAL_SPLIT=train judges the training faces instead (to choose
  // settings without looking at the held-out faces).
  const char* split = std::getenv("SMILE_EVAL_SPLIT");
  const bool validSplit = split && std::strcmp(split, "valid") == 0;
  const bool trainSplit = validSplit || (split && std::strcmp(split, "train") == 0);
  const char* threadsEnv = std::getenv("SMILE_EVAL_THREADS");
  const int threadCount = threadsEnv ? std::max(1, std::atoi(threadsEnv)) : 4;
  const char* onlySet = std::getenv("SMILE_EVAL_SET");  // genki or ssd alone
  const std::vector<uint8_t> faces = ReadFile(dir + "/faces.u8");
  // Photo side (faces.side, 64 unless given); photos up to 128 pixels are zoomed
  // twice as for training, larger ones are used as they are.
  int kSide = 64;
  {
    std::ifstream f(dir + "/faces.side");
    f >> kSide;
    if (kSide < 16 || kSide > 1024) kSide = 64;
  }
  const int kZoom = kSide <= 128 ? 2 : 1;
  struct Row {
    size_t index;
    std::string set, name;
    int smile, big = -1;
    bool hasBox = false;
    MRECT box{0, 0, 0, 0};
  };
  std::vector<Row> rows;
  {
    std::ifstream f(dir + "/faces.tsv");
    for (std::string l; std::getline(f, l);) {
      std::istringstream in(l);
      Row r;
      double yaw;
      int held;
      if (!(in >> r.index >> r.set >> r.name >> r.smile >> yaw >> held) || (held == 1) == trainSplit ||
          (validSplit && held != 2) || (onlySet && r.set != onlySet))
        continue;
      double x, y, w, h;
      if (in >> x >> y >> w >> h) {
        r.hasBox = true;
        r.box = {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + w),
                 static_cast<int32_t>(y + h)};
      }
      rows.push_back(r);
    }
    std::map<std::string, int> big;
    std::ifstream t(dir + "/teacher.tsv");
    for (std::string l; std::getline(t, l);) {
      std::istringstream in(l);
      std::string set, name;
      int b, child;
      if (in >> set >> name >> b >> child) big[set + "/" + name] = b;
    }
    for (auto& r : rows) {
      const auto it = big.find(r.set + "/" + r.name);
      if (it != big.end()) r.big = it->second;
    }
  }
  std::vector<Judged> judged(rows.size()), asUpright(rows.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  std::atomic<int> errors{0};
  std::vector<std::vector<uint8_t>> canvases(outDir.empty() ? 0 : rows.size());
  for (int t = 0; t < threadCount; ++t)
    threads.emplace_back([&] {
      PatchMaker maker;
      std::vector<uint8_t> buffer(409600);
      for (size_t i; (i = next.fetch_add(1)) < rows.size();) {
        FacePatches p;
        if (!maker.Make(faces.data() + rows[i].index * kSide * kSide, kSide, kZoom, kPad, &p,
                        rows[i].hasBox ? &rows[i].box : nullptr))
          continue;
        const int n = kSide * kZoom + 2 * kPad;
        MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
        Judged& j = judged[i];
        j.found = true;
        j.code = p.code;
        j.face = p.face;
        if (p.code >= 1 && p.code <= 12) j.value = Judge(pool, maker.canvas(), n, p.face, p.code, level, &j.status);
        asUpright[i] = j;
        asUpright[i].value = Judge(pool, maker.canvas(), n, p.face, 1, level, &asUpright[i].status);
        if (j.status != 0 || asUpright[i].status != 0) ++errors;
        if (!outDir.empty()) canvases[i] = maker.canvas();
        MMemMgrDestroy(pool);
      }
    });
  for (auto& th : threads) th.join();
  Confusion withCode, upright;
  size_t missed = 0, profile = 0;
  std::ofstream list;
  if (!outDir.empty()) list.open(outDir + "/list.txt");
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!judged[i].found) {
      ++missed;
      continue;
    }
    const int truth = rows[i].smile ? (rows[i].big == 1 ? 2 : 1) : 0;
    if (judged[i].code >= 1 && judged[i].code <= 12) withCode.Add(truth, judged[i].value);
    else ++profile;
    upright.Add(truth, asUpright[i].value);
    if (!outDir.empty()) {
      const int n = kSide * kZoom + 2 * kPad;
      const std::string file = std::to_string(i) + ".pgm";
      std::ofstream pgm(outDir + "/" + file, std::ios::binary);
      pgm << "P5\n" << n << ' ' << n << "\n255\n";
      pgm.write(reinterpret_cast<const char*>(canvases[i].data()), static_cast<std::streamsize>(canvases[i].size()));
      const MRECT& f = judged[i].face;
      list << file << ' ' << f.left << ' ' << f.top << ' ' << f.right << ' ' << f.bottom << ' ' << rows[i].smile
           << ' ' << rows[i].big << ' ' << asUpright[i].value << ' ' << rows[i].set << '/' << rows[i].name
           << ' ' << judged[i].code << ' ' << judged[i].value << '\n';
    }
  }
  std::printf(validSplit ? "%zu validation faces: %zu without a detected face, %zu reported as half profiles, %d errors\n"
              : trainSplit ? "%zu training faces: %zu without a detected face, %zu reported as half profiles, %d errors\n"
                         : "%zu held-out faces: %zu without a detected face, %zu reported as half profiles, %d errors\n",
              rows.size(), missed, profile, errors.load());
  withCode.Print("faces detected with codes 1-12, judged with their code:");
  upright.Print("every detected face judged as upright (code 1):");
  return errors.load() ? 1 : 0;
}
