// Every face the detector reports on a fixed set of real frames, compared
// with a table recorded from the detector before its scan was tuned for
// speed: any change to the scan or the classifier's arithmetic that moves,
// drops, adds or rescores a face shows here. The frames are face-free
// scenes with LFW photos pasted in at two sizes, at the frame sizes the
// engine's thumbnails come in (and smaller ones that reach the framed
// levels), upright and turned by quarter and half turns, with the chroma
// open for skin everywhere. Each frame goes through one engine made as the
// selection engine makes it, three calls in a row (a full search, then
// tracking calls), as the engine's workers do on a burst.
//
// To record the table again (only from a detector whose results are known
// to be right): OPTA_RECORD_DETECTIONS=<file> facedetect_detections_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/test_data.h"
#include "grey_photo.h"
#include "facedetect/qfd_face_detector.h"
#include "platform/mmem.h"

namespace {

constexpr const char* kTable = "tests/facedetect/fixtures/detections_table.txt";
// The selection engine's detector settings and refresh interval.
constexpr int32_t kOrientPriority = 8, kScale = 16, kMaxFaces = 10, kRefresh = 8;
constexpr int32_t kCallsPerFrame = 3;
// A skin-toned chroma pair (U, V), opening the skin gate everywhere.
constexpr uint8_t kSkinU = 110, kSkinV = 155;

using grey_photo::Grey;
using grey_photo::Turn;

Grey DecodeGrey(const std::string& path) { return grey_photo::DecodeGrey(path, false); }

// Nearest-neighbour copy of `src` into the w x h rectangle at (x0, y0) of `dst`.
void PasteScaled(const Grey& src, Grey* dst, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t dx = x0 + x, dy = y0 + y;
      if (dx < 0 || dy < 0 || dx >= dst->w || dy >= dst->h) continue;
      dst->px[static_cast<size_t>(dy) * dst->w + dx] =
          src.px[static_cast<size_t>(y * src.h / h) * src.w + x * src.w / w];
    }
}

struct FrameCase {
  const char* scene;           // faces/negatives/<scene>.jpg
  const char* faces[2];        // faces/lfw/<name>.jpg
  int32_t w, h;                // frame size before the turn (even)
  int32_t turns;
};

const FrameCase kFrames[] = {
    {"114740", {"AJ_Cook_0001", "Aaron_Eckhart_0001"}, 640, 480, 0},
    {"122715", {"AJ_Lamas_0001", "AJ_Cook_0001"}, 640, 480, 1},
    {"125974", {"Alexander_Payne_0001", "Carlos_Beltran_0001"}, 640, 480, 2},
    {"15003", {"AJ_Cook_0001", "AJ_Lamas_0001"}, 640, 480, 3},
    {"16141", {"Aaron_Eckhart_0001", "AJ_Cook_0001"}, 640, 360, 0},
    {"169486", {"Carlos_Bianchi_0001", "Alexander_Payne_0001"}, 320, 240, 0},
    {"1771177", {"AJ_Cook_0001", "Aaron_Eckhart_0001"}, 352, 288, 1},
    {"1823000", {"AJ_Lamas_0001", "AJ_Cook_0001"}, 160, 120, 0},
    {"1835012", {"Carlos_Beltran_0001", "AJ_Lamas_0001"}, 96, 72, 2},
    {"1946843", {"AJ_Cook_0001", "AJ_Lamas_0001"}, 48, 40, 0},
};

// The frame of a case: the scene stretched over the frame, one face half the
// frame's height tall at the left and one a quarter of it at the right.
Grey ComposeFrame(const FrameCase& c) {
  const Grey scene = DecodeGrey(opta_test::DataPath(std::string("faces/negatives/") + c.scene + ".jpg"));
  Grey f;
  if (scene.w == 0) return f;
  f.w = c.w;
  f.h = c.h;
  f.px.assign(static_cast<size_t>(f.w) * f.h, 0);
  PasteScaled(scene, &f, 0, 0, f.w, f.h);
  const int32_t sides[2] = {f.h / 2, f.h / 4};
  const int32_t xs[2] = {f.w / 10, f.w * 6 / 10}, ys[2] = {f.h / 5, f.h / 2};
  for (int i = 0; i < 2; ++i) {
    const Grey face = DecodeGrey(opta_test::DataPath(std::string("faces/lfw/") + c.faces[i] + ".jpg"));
    if (face.w == 0) return Grey{};
    PasteScaled(face, &f, xs[i], ys[i], sides[i], sides[i]);
  }
  return Turn(f, c.turns);
}

// One line per reported face: frame, call, entry, rectangle, code, score
// and neighbour count.
std::string DetectAll(Grey g, size_t frame) {
  grey_photo::Nv21View view(g, kSkinU, kSkinV);
  std::vector<uint8_t> buffer(48 << 20);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  EXPECT_NE(pool, nullptr);
  QFD_ENGINE engine = nullptr;
  EXPECT_EQ(QFD_InitialFaceEngine(pool, &engine, kOrientPriority, kScale, kMaxFaces), 0u);
  std::ostringstream out;
  int32_t refresh = kRefresh;
  for (int32_t call = 0; call < kCallsPerFrame; ++call) {
    MRECT rects[kMaxFaces];
    int32_t orient[kMaxFaces], score[kMaxFaces], nb[kMaxFaces];
    QFD_FACERES res{rects, 0, orient, score, nb};
    EXPECT_EQ(QFD_StillImageFaceDetection(pool, engine, &view.img, &res, nullptr, nullptr, 0, &refresh), 0u);
    for (int32_t i = 0; i < std::min(res.i32FaceCount, kMaxFaces); ++i)
      out << frame << ' ' << call << ' ' << i << ' ' << rects[i].left << ' ' << rects[i].top << ' ' << rects[i].right
          << ' ' << rects[i].bottom << ' ' << orient[i] << ' ' << score[i] << ' ' << nb[i] << '\n';
  }
  EXPECT_EQ(QFD_UninitialFaceEngine(pool, engine), 0u);
  MMemMgrDestroy(pool);
  return out.str();
}

TEST(FaceDetectorDetections, EveryFaceOnTheFixedFramesAsRecorded) {
  OPTA_REQUIRE_DATA("faces/negatives");
  OPTA_REQUIRE_DATA("faces/lfw");
  std::string all;
  for (size_t i = 0; i < std::size(kFrames); ++i) {
    const Grey g = ComposeFrame(kFrames[i]);
    ASSERT_GT(g.w, 0) << "frame " << i;
    all += DetectAll(g, i);
  }
  if (const char* record = std::getenv("OPTA_RECORD_DETECTIONS")) {
    std::ofstream(record) << all;
    GTEST_SKIP() << "recorded the table to " << record;
  }
  std::ifstream f(opta_test::SourcePath(kTable));
  ASSERT_TRUE(f) << kTable;
  const std::string expected((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Line by line, so that a failure names the faces that differ.
  std::istringstream got_lines(all), want_lines(expected);
  std::string got, want;
  int32_t line = 0;
  while (true) {
    const bool g = static_cast<bool>(std::getline(got_lines, got));
    const bool w = static_cast<bool>(std::getline(want_lines, want));
    if (!g && !w) break;
    ++line;
    EXPECT_EQ(got, want) << "line " << line << " (frame call entry left top right bottom code score neighbours)";
    if (!g || !w) break;
  }
  EXPECT_GT(line, 20) << "the frames should hold faces";
}

}  // namespace
