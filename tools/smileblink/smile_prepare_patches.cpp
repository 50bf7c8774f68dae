// Cuts the smile trainer's mouth patches from the faces that
// prepare_smile_faces.py collected: every 64 x 64 face photo is zoomed
// to 128 x 128 and padded into a 208 x 208 mid-grey canvas, the library's face detector finds the face and
// the smile detector's own crop code cuts the patches of its three crop
// modes (smile_patch_maker.h). Photos where the detector finds no face
// overlapping the photo are skipped and counted; faces it reports as half
// profiles (code 13) are cut upright and counted by code.
//
//   smile_prepare_patches DATA_DIR [threads] [zoom 2] [pad 40] [priority 8]
//     reads DATA_DIR/faces.u8 and faces.tsv; writes DATA_DIR/patches.u8
//     (per kept face the three 48 x 38 patches of crop modes 0, 1, 2) and
//     DATA_DIR/patches.tsv (the face's faces.tsv fields, then the
//     detector's orientation code, face rectangle left top right bottom,
//     x y w h of the three crops and the mouth's centre x, y and width in
//     the canvas, from where each set's aligned photos hold the mouth,
//     then the zoom and the padding from photo to canvas)
//   SMILE_AUGMENT=k also presents every training photo (not the held-out
//     ones) k more times, each a seeded random variant (RandomVariant:
//     another scale, a small turn and shift, contrast, brightness, blur,
//     noise) on a canvas of the same side, so the face detector's
//     rectangles and the mouth crops vary as between real photos. A
//     variant's row follows its photo's, with the same faces.tsv fields;
//     its zoom column holds the variant's scale, its padding 0, and five
//     more columns its turn, shift x and y, the canvas side and the
//     photo side, from which the teacher's mouth is mapped onto it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cascade_boosting.h"
#include "smile_patch_maker.h"

namespace {

constexpr int kSide = 64;

}  // namespace

int main(int argc, char** argv) {
  using namespace smileblink_tools;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DATA_DIR [threads]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
  const int zoom = argc > 3 ? std::atoi(argv[3]) : 2;
  const int pad = argc > 4 ? std::atoi(argv[4]) : 40;
  const int priority = argc > 5 ? std::atoi(argv[5]) : 8;
  const std::vector<uint8_t> faces = ReadFile(dir + "/faces.u8");
  std::vector<std::string> lines;
  {
    std::ifstream f(dir + "/faces.tsv");
    for (std::string l; std::getline(f, l);)
      if (!l.empty()) lines.push_back(l);
  }
  const size_t n = lines.size();
  if (n == 0 || faces.size() != n * kSide * kSide) {
    std::fprintf(stderr, "faces.u8 and faces.tsv do not match in %s\n", dir.c_str());
    return 1;
  }
  const char* augmentEnv = std::getenv("SMILE_AUGMENT");
  const size_t variants = augmentEnv ? static_cast<size_t>(std::clamp(std::atoi(augmentEnv), 0, 16)) : 0;
  const size_t per = 1 + variants;
  const int canvasSide = kSide * zoom + 2 * pad;
  // Held-out photos (faces.tsv's sixth field 1) get no variants.
  std::vector<char> heldOut(n, 0);
  for (size_t i = 0; i < n; ++i) {
    std::istringstream in(lines[i]);
    std::string index, set, name, smile, yaw;
    int held = 0;
    in >> index >> set >> name >> smile >> yaw >> held;
    heldOut[i] = held == 1;
  }
  std::vector<FacePatches> out(n * per);
  std::vector<PhotoVariant> variant(n * per);
  std::vector<std::thread> pool;
  std::atomic<size_t> next{0};
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      PatchMaker maker;
      maker.SetPriority(priority);
      for (size_t j; (j = next.fetch_add(1)) < n * per;) {
        const size_t i = j / per, k = j % per;
        const uint8_t* photo = faces.data() + i * kSide * kSide;
        if (k == 0) {
          maker.Make(photo, kSide, zoom, pad, &out[j]);
        } else if (!heldOut[i]) {
          variant[j] = RandomVariant(static_cast<uint32_t>(i * 7919 + k * 104729 + 12345));
          maker.MakeVariant(photo, kSide, canvasSide, variant[j], &out[j]);
        }
      }
    });
  for (auto& th : pool) th.join();
  std::vector<uint8_t> bytes;
  std::ofstream tsv(dir + "/patches.tsv");
  size_t missed = 0, noPatch = 0, kept = 0, variantsKept = 0;
  std::vector<size_t> codes(14, 0);
  for (size_t j = 0; j < n * per; ++j) {
    const size_t i = j / per;
    const bool isVariant = j % per != 0;
    if (isVariant && heldOut[i]) continue;
    const FacePatches& p = out[j];
    if (!p.found) {
      ++missed;
      continue;
    }
    ++codes[std::min<uint32_t>(p.code, 13)];
    if (p.code < 1 || p.code > 13 || !p.made[0]) {
      ++noPatch;
      continue;
    }
    for (int m = 0; m < kCropModes; ++m) bytes.insert(bytes.end(), p.patch[m], p.patch[m] + kPatchBytes);
    tsv << lines[i] << '\t' << p.code << '\t' << p.face.left << '\t' << p.face.top << '\t' << p.face.right
        << '\t' << p.face.bottom;
    for (int m = 0; m < kCropModes; ++m)
      for (int k = 0; k < 4; ++k) tsv << '\t' << p.crop[m][k];
    // Where the set's aligned photos hold the mouth, in canvas pixels.
    const bool genki = lines[i].find("\tgenki\t") != std::string::npos;
    const double mx = 32.0, my = genki ? 49.0 : 50.0, mw = genki ? 20.0 : 24.0;
    if (isVariant) {
      const PhotoVariant& v = variant[j];
      double cx, cy;
      PhotoToCanvas(v, kSide, canvasSide, mx, my, &cx, &cy);
      tsv << '\t' << cx << '\t' << cy << '\t' << mw * v.scale << '\t' << v.scale << "\t0\t" << v.angle << '\t'
          << v.shiftX << '\t' << v.shiftY << '\t' << canvasSide << '\t' << kSide << '\n';
      ++variantsKept;
      continue;
    }
    tsv << '\t' << pad + mx * zoom << '\t' << pad + my * zoom << '\t' << mw * zoom << '\t' << zoom << '\t'
        << pad << '\n';
    ++kept;
  }
  if (!WriteFile(dir + "/patches.u8", bytes)) return 1;
  std::printf("%zu faces: %zu kept, %zu variants kept, %zu without a detected face, %zu without a patch\n", n,
              kept, variantsKept, missed, noPatch);
  for (int c = 1; c <= 13; ++c)
    if (codes[static_cast<size_t>(c)]) std::printf("  code %d: %zu\n", c, codes[static_cast<size_t>(c)]);
  return 0;
}
