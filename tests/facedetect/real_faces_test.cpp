// End to end through the embedded face tables: the detector driver, created
// as the selection engine creates it, on real frontal photos it was never
// trained on (CMU head-and-shoulder photos looking straight ahead), upright
// and turned by quarter and half turns. Grey photos go in as NV21 with a
// skin-toned chroma, since the driver scans only where the chroma looks
// like skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/test_data.h"
#include "grey_photo.h"
#include "facedetect/qfd_face_detector.h"
#include "platform/mmem.h"

namespace {

// Faces the driver may report on the 16 held-out face-free scenes in all
// (the tables report 1 there; the first trained ones reported 28).
constexpr int32_t kMaxSceneFalsePositives = 6;
// Held-out GENKI-4K crops (of 40) and LFW photos (of 30) found, and found
// with code 1 (the tables find 38 and 37 of the GENKI-4K crops, 29 and 29
// of the LFW photos).
constexpr int32_t kMinGenkiFound = 32, kMinGenkiCode1 = 30;
constexpr int32_t kMinLfwFound = 26, kMinLfwCode1 = 26;
// Photos of the four CMU people the yaw tables never trained on, looking
// left or right (of 32), found and found with the yaw code 13 (the tables
// find 28 and 28).
constexpr int32_t kMinTurnedFound = 24, kMinTurnedCode13 = 22;

using grey_photo::Grey;
using grey_photo::Turn;

Grey DecodeGrey(const std::string& path) { return grey_photo::DecodeGrey(path, true); }

bool LoadPgm(const std::string& path, Grey* g) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (!(f >> magic >> g->w >> g->h >> maxval) || magic != "P5" || maxval < 1 || maxval > 255 || g->w <= 0 || g->h <= 0 ||
      g->w > 4096 || g->h > 4096)
    return false;
  f.get();
  g->px.resize(static_cast<size_t>(g->w) * g->h);
  f.read(reinterpret_cast<char*>(g->px.data()), static_cast<std::streamsize>(g->px.size()));
  if (!f) return false;
  // These photos use less than the full 8-bit range; stretch them to it.
  for (uint8_t& p : g->px) p = static_cast<uint8_t>(std::min(255, p * 255 / maxval));
  return true;
}

struct Face {
  MRECT rect;
  int32_t code;
};

// The rotation class of an orientation code; 0 for 0 and 13 (no class).
int32_t ClassOf(int32_t code) {
  static const int32_t kClass[14] = {0, 1, 2, 3, 4, 1, 2, 2, 4, 4, 3, 3, 1, 0};
  return code >= 0 && code <= 13 ? kClass[code] : -1;
}

// One call of a new engine (8, 16, 10) on the photo; the faces it reports.
std::vector<Face> Detect(Grey g, uint8_t u, uint8_t v) {
  std::vector<uint8_t> buffer(48 << 20);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  EXPECT_NE(pool, nullptr);
  const int64_t free_before = GetMaxAllocMemSize(pool);
  QFD_ENGINE engine = nullptr;
  std::vector<Face> out;
  EXPECT_EQ(QFD_InitialFaceEngine(pool, &engine, 8, 16, 10), 0u);
  grey_photo::Nv21View view(g, u, v);
  MRECT rects[10];
  int32_t orient[10], score[10], nb[10];
  QFD_FACERES res{rects, 0, orient, score, nb};
  int32_t refresh = 8;
  EXPECT_EQ(QFD_StillImageFaceDetection(pool, engine, &view.img, &res, nullptr, nullptr, 0, &refresh), 0u);
  for (int32_t i = 0; i < res.i32FaceCount && i < 10; ++i) out.push_back({rects[i], orient[i]});
  EXPECT_EQ(QFD_UninitialFaceEngine(pool, engine), 0u);
  EXPECT_EQ(GetMaxAllocMemSize(pool), free_before);
  MMemMgrDestroy(pool);
  return out;
}

// Whether a reported face is the photo's one face: 20 to 100 pixels wide
// and centred in the middle three fifths.
bool InMiddle(const Face& f, const Grey& g) {
  const int32_t side = f.rect.right - f.rect.left + 1;
  const int32_t cx = (f.rect.left + f.rect.right) / 2, cy = (f.rect.top + f.rect.bottom) / 2;
  return side >= 20 && side <= 100 && cx > g.w / 5 && cx < 4 * g.w / 5 && cy > g.h / 5 && cy < 4 * g.h / 5;
}

const char* const kPeople[] = {"an2i", "at33", "boland", "bpm",   "ch4f", "cheyer", "choon",
                               "danieln", "glickman", "karyadi", "kawamura", "kk49", "megak", "mitchell",
                               "night",  "phoebe", "saavik", "steffi", "sz24", "tammo"};

// Each photo holds one face near its middle, 40 to 70 pixels wide. A
// reported face counts for it when its rectangle is 20 to 100 pixels wide
// and centred in the middle three fifths; it must then carry a code of the
// turn's own rotation class or the half-profile code 13, never a code of
// another class (the turning sense of the codes).
TEST(FaceDetectorRealFaces, FrontalPhotosAtEveryQuarterTurnWithTheirCodes) {
  OPTA_REQUIRE_DATA("faces/cmu_pose");
  const struct {
    int turns;
    int32_t cls;
  } cases[] = {{0, 1}, {1, 2}, {3, 3}, {2, 4}};
  for (const auto& c : cases) {
    int32_t photos = 0, found = 0, own_code = 0;
    for (const char* who : kPeople) {
      Grey g;
      if (!LoadPgm(opta_test::DataPath(std::string("faces/cmu_pose/") + who + "_straight_neutral_open.pgm"), &g))
        continue;
      ++photos;
      const Grey t = c.turns ? Turn(g, c.turns) : g;
      bool hit = false, own = false;
      for (const Face& f : Detect(t, 110, 155)) {
        if (!InMiddle(f, t)) continue;
        EXPECT_TRUE(ClassOf(f.code) == c.cls || f.code == 13)
            << who << " turned " << c.turns << ": code " << f.code << " is not of class " << c.cls;
        hit = true;
        own = own || ClassOf(f.code) == c.cls;
      }
      found += hit;
      own_code += own;
    }
    ASSERT_GT(photos, 10);
    EXPECT_GE(found * 10, photos * 9) << "turn " << c.turns << ": " << found << " of " << photos;
    // Class codes proper (not only 13) for most faces at every turn.
    EXPECT_GE(own_code * 5, photos * 4) << "turn " << c.turns << ": " << own_code << " of " << photos;
  }
}

// The same rule for photos turned 45 to 80 degrees to the side: the
// people the yaw tables hold out, every left and right photo, as they are.
TEST(FaceDetectorRealFaces, TurnedPhotosOfHeldOutPeopleGetTheYawCode) {
  OPTA_REQUIRE_DATA("faces/cmu_pose");
  const char* const kHeldOut[] = {"an2i", "glickman", "steffi", "tammo"};
  const char* const kPoses[] = {"left", "right"};
  const char* const kLooks[] = {"angry_open", "angry_sunglasses", "neutral_open", "neutral_sunglasses"};
  int32_t photos = 0, found = 0, yaw = 0;
  for (const char* who : kHeldOut)
    for (const char* pose : kPoses)
      for (const char* look : kLooks) {
        Grey g;
        if (!LoadPgm(opta_test::DataPath(std::string("faces/cmu_pose/") + who + "_" + pose + "_" + look + ".pgm"), &g))
          continue;
        ++photos;
        bool hit = false, code13 = false;
        for (const Face& f : Detect(g, 110, 155)) {
          if (!InMiddle(f, g)) continue;
          EXPECT_TRUE(ClassOf(f.code) == 1 || f.code == 13) << who << " " << pose << " " << look << ": code " << f.code;
          hit = true;
          code13 = code13 || f.code == 13;
        }
        found += hit;
        yaw += code13;
      }
  ASSERT_EQ(photos, 32);
  EXPECT_GE(found, kMinTurnedFound) << found << " of " << photos;
  EXPECT_GE(yaw, kMinTurnedCode13) << yaw << " of " << photos << " with code 13";
}

// Face-free scenes the cascades never saw in training (every fifth scene
// of the negatives is held out), with the skin gate open everywhere: what
// the driver reports there is false positives.
TEST(FaceDetectorRealFaces, FewFalsePositivesOnHeldOutScenes) {
  OPTA_REQUIRE_DATA("faces/negatives");
  const char* const kScenes[] = {"114740", "122715", "125974", "15003",  "16141",  "169486",
                                 "1771177", "1823000", "1835012", "1946843", "1979564", "1988286",
                                 "205864", "208634", "2144799", "2237744"};
  int32_t scenes = 0, reported = 0;
  std::string where;
  for (const char* name : kScenes) {
    const Grey g = DecodeGrey(opta_test::DataPath(std::string("faces/negatives/") + name + ".jpg"));
    ASSERT_GT(g.w, 0) << name;
    ++scenes;
    const size_t n = Detect(g, 110, 155).size();
    reported += static_cast<int32_t>(n);
    if (n) where += std::string(" ") + name + ":" + std::to_string(n);
  }
  EXPECT_EQ(scenes, 16);
  EXPECT_LE(reported, kMaxSceneFalsePositives) << "faces reported on face-free scenes:" << where;
}

// A tight face crop the way the smile and eye tools hand it over: enlarged
// twice (pixel doubling) and padded by its own side in its mean grey.
Grey PadCrop(const Grey& c) {
  Grey g;
  g.w = 6 * c.w;
  g.h = 6 * c.h;
  int64_t sum = 0;
  for (uint8_t p : c.px) sum += p;
  g.px.assign(static_cast<size_t>(g.w) * g.h, static_cast<uint8_t>(sum / std::max<int64_t>(1, c.px.size())));
  for (int32_t y = 0; y < 2 * c.h; ++y)
    for (int32_t x = 0; x < 2 * c.w; ++x)
      g.px[static_cast<size_t>(y + 2 * c.h) * g.w + x + 2 * c.w] = c.px[static_cast<size_t>(y / 2) * c.w + x / 2];
  return g;
}

// Held-out frontal faces in the style of the smile and eye training sets,
// which the tables were trained on other photos of: GENKI-4K crops (every
// fifth number, |yaw| and |pitch| at most 0.35 rad, |roll| at most 0.25)
// padded as above, and whole 250 x 250 LFW photos of people no table trained
// on (every sixth photo in sorted order). A face counts when a rectangle
// 0.4 to 1.5 times the crop's side (LFW: 50 to 190 pixels) is centred within
// a quarter side of its middle, and with code 1 when that rectangle has it.
TEST(FaceDetectorRealFaces, HeldOutGenkiAndLfwFacesUpright) {
  OPTA_REQUIRE_DATA("smile/genki4k/labels.txt");
  OPTA_REQUIRE_DATA("faces/lfw");
  std::vector<std::string> genki, lfw;
  {
    std::ifstream labels(opta_test::DataPath("smile/genki4k/labels.txt"));
    std::string line;
    for (int n = 1; std::getline(labels, line) && genki.size() < 40; ++n) {
      std::istringstream ls(line);
      double smile = 0, yaw = 0, pitch = 0, roll = 0;
      if (!(ls >> smile >> yaw >> pitch >> roll) || n % 5 != 0 || std::fabs(yaw) > 0.35 || std::fabs(pitch) > 0.35 ||
          std::fabs(roll) > 0.25)
        continue;
      char name[32];
      std::snprintf(name, sizeof(name), "file%04d.jpg", n);
      const std::string path = opta_test::DataPath(std::string("smile/genki4k/") + (smile > 0.5 ? "1/" : "0/") + name);
      if (opta_test::PathExists(path)) genki.push_back(path);
    }
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(opta_test::DataPath("faces/lfw")))
      if (e.path().extension() == ".jpg") all.push_back(e.path().string());
    std::sort(all.begin(), all.end());
    for (size_t i = 0; i < all.size() && lfw.size() < 30; i += 6) lfw.push_back(all[i]);
  }
  const struct {
    const char* name;
    const std::vector<std::string>* files;
    bool pad;
    int32_t min_found, min_code1;
  } cases[] = {{"GENKI-4K", &genki, true, kMinGenkiFound, kMinGenkiCode1},
               {"LFW", &lfw, false, kMinLfwFound, kMinLfwCode1}};
  for (const auto& c : cases) {
    int32_t photos = 0, found = 0, code1 = 0;
    for (const std::string& path : *c.files) {
      const Grey photo = DecodeGrey(path);
      ASSERT_GT(photo.w, 0) << path;
      const Grey g = c.pad ? PadCrop(photo) : photo;
      const double side = c.pad ? 2.0 * photo.w : 120.0, mid_x = g.w / 2.0, mid_y = g.h / 2.0;
      ++photos;
      bool hit = false, one = false;
      for (const Face& f : Detect(g, 110, 155)) {
        const double w = f.rect.right - f.rect.left + 1.0;
        const double cx = (f.rect.left + f.rect.right + 1.0) / 2, cy = (f.rect.top + f.rect.bottom + 1.0) / 2;
        if (w < 0.4 * side || w > 1.5 * side || std::fabs(cx - mid_x) > side / 4 || std::fabs(cy - mid_y) > side / 4)
          continue;
        hit = true;
        one = one || f.code == 1;
      }
      found += hit;
      code1 += one;
    }
    EXPECT_EQ(photos, static_cast<int32_t>(c.files->size()));
    EXPECT_GE(photos, c.pad ? 40 : 30) << c.name;
    EXPECT_GE(found, c.min_found) << c.name << ": " << found << " of " << photos;
    EXPECT_GE(code1, c.min_code1) << c.name << ": " << code1 << " of " << photos << " with code 1";
  }
}

TEST(FaceDetectorRealFaces, NeutralChromaClosesTheSkinGate) {
  OPTA_REQUIRE_DATA("faces/cmu_pose");
  Grey g;
  ASSERT_TRUE(LoadPgm(opta_test::DataPath("faces/cmu_pose/an2i_straight_neutral_open.pgm"), &g));
  EXPECT_TRUE(Detect(g, 128, 128).empty());
}

}  // namespace
