// Turns the six trained upright cascades into the detector's ten tables:
// copies the bases under their table names, derives the negative-angle
// tables (yaw -60, roll -30) by mirroring, and validates every table (the
// mirrors against their bases) before writing it.
//
//   face_model_export TRAINED_DIR MODELS_DIR
// TRAINED_DIR holds {sparse,haar}_{frontal,yaw60,roll30}.bin from the trainer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cascade_tables.h"

namespace {
using namespace facedetect_tables;

std::vector<uint8_t> Load(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool Save(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

bool Check(const char* name, const TableReport& r, int32_t stages) {
  if (!r.ok || r.stages != stages) {
    std::fprintf(stderr, "%s: %s (stages %d, want %d)\n", name, r.ok ? "wrong stage count" : r.error.c_str(),
                 r.stages, stages);
    return false;
  }
  std::printf("%-36s %7zu bytes, %2d stages, %4lld features\n", name, r.walked, r.stages,
              static_cast<long long>(r.features));
  return true;
}

// One upright base and, when `mirror` names one, its mirrored table.
bool Haar(const std::string& in, const std::string& out, const char* name, const char* mirror, int32_t stages) {
  const std::vector<uint8_t> t = Load(in);
  HaarCascadeSpec spec;
  TableReport r;
  if (!ReadHaarTable(t.data(), t.size(), nullptr, 0, &spec, &r) || !Check(name, r, stages)) return false;
  if (!Save(out + "/" + name + ".bin", t)) return false;
  if (!mirror) return true;
  const std::vector<uint8_t> m = WriteHaarTable(MirrorHaarCascade(spec), true);
  return Check(mirror, ValidateHaarTable(m.data(), m.size(), t.data(), t.size()), stages) &&
         Save(out + "/" + mirror + ".bin", m);
}

// The scan's score scale: lookup tables (saturating at +-32767) and
// thresholds multiplied by k, so that a face's mean stage margin >> 10
// clears the fill-up's score of 101 while the decisions stay the same up to
// rounding and the few saturated entries.
void ScaleScores(SparseCascadeSpec* spec, double k) {
  for (SparseStageSpec& st : spec->stages) {
    st.threshold = static_cast<int32_t>(std::lround(st.threshold * k));
    for (SparseFeatureSpec& f : st.features)
      for (int16_t& v : f.lut) v = static_cast<int16_t>(std::max(-32767L, std::min(32767L, std::lround(v * k))));
  }
}

bool Sparse(const std::string& in, const std::string& out, const char* name, const char* mirror, int32_t stages,
            double score_scale) {
  std::vector<uint8_t> t = Load(in);
  SparseCascadeSpec spec;
  TableReport r;
  if (!ReadSparseTable(t.data(), t.size(), nullptr, 0, &spec, &r) || !Check(name, r, stages)) return false;
  ScaleScores(&spec, score_scale);
  t = WriteSparseTable(spec);
  if (!Save(out + "/" + name + ".bin", t)) return false;
  if (!mirror) return true;
  const std::vector<uint8_t> m = WriteSparseTable(MirrorSparseCascade(spec), true);
  return Check(mirror, ValidateSparseTable(m.data(), m.size(), t.data(), t.size()), stages) &&
         Save(out + "/" + mirror + ".bin", m);
}
// Trained at 16384 per log-odds unit, accepted frontal faces score about 88
// on average; 1.6 brings them to about 140.
constexpr double kScanScoreScale = 1.6;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "--some")) {
    std::fprintf(stderr, "usage: %s TRAINED_DIR MODELS_DIR [--some]\n", argv[0]);
    return 2;
  }
  // With --some, cascades not trained yet are left out (for a look at the
  // finished ones); without it all six must be there.
  const std::string in = argv[1], out = argv[2];
  const bool some = argc == 4;
  auto there = [&](const char* f) { return !some || std::ifstream(in + "/" + f).good(); };
  bool ok = true;
  if (there("haar_frontal.bin"))
    ok = Haar(in + "/haar_frontal.bin", out, "qfFaceModelTable_smallface", nullptr, 14) && ok;
  if (there("haar_yaw60.bin"))
    ok = Haar(in + "/haar_yaw60.bin", out, "qfFaceModelTableyaw60_smallface", "qfFaceModelTableyawn60_smallface", 14) && ok;
  if (there("haar_roll30.bin"))
    ok = Haar(in + "/haar_roll30.bin", out, "qfFaceModelTableRoll30_smallface", "qfFaceModelTableRolln30_smallface", 13) && ok;
  if (there("sparse_frontal.bin"))
    ok = Sparse(in + "/sparse_frontal.bin", out, "qfSmallFaceSparseModelTable", nullptr, 12, kScanScoreScale) && ok;
  if (there("sparse_yaw60.bin"))
    ok = Sparse(in + "/sparse_yaw60.bin", out, "qfSmallFaceSparseModelTableyaw60", "qfSmallFaceSparseModelTableyawn60", 13, kScanScoreScale) && ok;
  if (there("sparse_roll30.bin"))
    ok = Sparse(in + "/sparse_roll30.bin", out, "qfSmallFaceSparseModelTableRoll30", "qfSmallFaceSparseModelTableRolln30", 12, kScanScoreScale) && ok;
  return ok ? 0 : 1;
}
