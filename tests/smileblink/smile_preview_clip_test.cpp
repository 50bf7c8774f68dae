// The smile preview on a real stream: every frame of the talking-head clip
// (cut with ffmpeg), its faces found by the library's face detector, goes
// through one preview engine, and the same faces through the still-image
// call of a second engine. The speaker (the upright face of the highest
// score) must stay the same tracked face from frame to frame. The preview
// searches one pass over part of the scales per frame, so its smile value
// lags the still-image value when the speaker starts or stops smiling:
// they agree in 81.6 % of the frames where the speaker is found (set
// SMILE_PREVIEW_TRACE to see each frame), and the test keeps that level.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "netpbm_image.h"
#include "platform/qsvl_offscreen.h"
#include "qfd_frame_faces.h"
#include "smile_engine.h"
#include "smileblink/qsmbd_detectors.h"
#include "test_data.h"

namespace {

constexpr int kFrames = 275;
constexpr double kWantedAgreement = 0.8;

bool SameRect(const MRECT& a, const MRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The entry of the preview's track that holds the face, -1 when none does.
int32_t EntryOf(const qsmbd::SmileTrack& t, const MRECT& face) {
  for (int32_t j = 0; j < t.tracked; ++j)
    if (SameRect(t.faces[j], face)) return j;
  return -1;
}

struct Engines {
  explicit Engines(uint32_t kid) {
    QSSD_PARAM p{12, 1, kid};
    ok = QSSD_InitSmileEngine_ForTarmin(nullptr, &preview, &p) == MERR_NONE &&
         QSSD_InitSmileEngine_ForTarmin(nullptr, &still, &p) == MERR_NONE;
  }
  ~Engines() {
    if (preview) QSSD_UninitSmileEngine_ForTarmin(preview);
    if (still) QSSD_UninitSmileEngine_ForTarmin(still);
  }
  void* preview = nullptr;
  void* still = nullptr;
  bool ok = false;
};

TEST(SmilePreviewClip, SpeakerKeepsItsIdentityAndAgreesWithTheStillDetector) {
  OPTA_REQUIRE_DATA("bursts/talking_head_640x360.mp4");
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  char dir[] = "/tmp/smile_preview_clip_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string cmd = "ffmpeg -loglevel error -i '" +
                          opta_test::DataPath("bursts/talking_head_640x360.mp4") +
                          "' -vf format=gray -vsync 0 '" + dir + "/f%03d.pgm'";
  const bool cut = std::system(cmd.c_str()) == 0;

  smileblink_tools::FrameFaceFinder finder;
  // The children's pass off: with it on, a face without a smile found
  // spends three of every twelve frames on the children's cascade alone,
  // which the still-image call runs beside the smile cascade (73.6 %
  // agreement then).
  Engines e(0);
  ASSERT_TRUE(e.ok);
  const qsmbd::SmileTrack& track = *static_cast<qsmbd::SmileEngine*>(e.preview)->track;
  int found = 0, agreeing = 0, followed = 0, pairs = 0, smiles = 0;
  MRECT previous{};
  bool previousFound = false;
  for (int frame = 1; cut && frame <= kFrames; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%03d.pgm", frame);
    const std::string path = std::string(dir) + name;
    smileblink_tools::NetpbmImage picture;
    const bool read = smileblink_tools::ReadNetpbm(path, &picture);
    std::remove(path.c_str());
    if (!read) break;
    const int32_t n = finder.Run(picture.luma, picture.vu, picture.width, picture.width & ~1,
                                 picture.height & ~1);
    int32_t speaker = -1;
    std::vector<MRECT> rects;
    std::vector<uint32_t> codes;
    for (int32_t i = 0; i < n; ++i) {
      rects.push_back(finder.rects[i]);
      codes.push_back(static_cast<uint32_t>(finder.orient[i]));
      if (finder.orient[i] == 1 && (speaker < 0 || finder.score[i] > finder.score[speaker])) speaker = i;
    }
    if (speaker < 0) {
      previousFound = false;
      if (n > 0) {
        // Other faces still go through the preview.
        QSVL_OFFSCREEN img{QSVL_FORMAT_GRAY, picture.width, picture.height,
                           {picture.luma.data()}, {picture.width}};
        QSMBD_FACEINPUT faces{rects.data(), codes.data(), static_cast<uint32_t>(n)};
        QSMBD_RESULT out{};
        ASSERT_EQ(QSSD_SmileDetect_ForTarmin(e.preview, &img, &faces, &out, nullptr, nullptr), MERR_NONE);
      }
      continue;
    }
    QSVL_OFFSCREEN img{QSVL_FORMAT_GRAY, picture.width, picture.height, {picture.luma.data()},
                       {picture.width}};
    QSMBD_FACEINPUT faces{rects.data(), codes.data(), static_cast<uint32_t>(n)};
    QSMBD_RESULT still{}, preview{};
    ASSERT_EQ(QSSD_SmileDetect_STATICIMG_ForTarmin(e.still, &img, &faces, &still, nullptr, nullptr),
              MERR_NONE);
    const int stillValue = still.pi32Values[speaker];
    ASSERT_EQ(QSSD_SmileDetect_ForTarmin(e.preview, &img, &faces, &preview, nullptr, nullptr),
              MERR_NONE);
    const int previewValue = preview.pi32Values[speaker];
    if (std::getenv("SMILE_PREVIEW_TRACE"))
      std::printf("frame %d: still %d preview %d pass %d mask %d\n", frame, stillValue, previewValue,
                  static_cast<qsmbd::SmileEngine*>(e.preview)->config->pass,
                  static_cast<qsmbd::SmileEngine*>(e.preview)->config->scaleMask);
    ++found;
    agreeing += previewValue == stillValue;
    smiles += stillValue != 0;
    const int32_t entry = EntryOf(track, rects[speaker]);
    if (previousFound) {
      // Kept identity: the speaker's box overlaps its tracked box of the
      // frame before, the speaker is stored, and no other tracked entry
      // claims the speaker.
      ++pairs;
      int32_t claiming = 0;
      for (int32_t j = 0; j < track.tracked; ++j)
        claiming += qsmbd::QSMBD_isValidOverlapping(track.faces[j], rects[speaker]);
      followed += qsmbd::QSMBD_isValidOverlapping(previous, rects[speaker]) && entry >= 0 && claiming == 1;
    }
    previous = rects[speaker];
    previousFound = entry >= 0;
  }
  rmdir(dir);
  if (!cut) GTEST_SKIP() << "ffmpeg could not cut the clip";
  const double agreement = found ? double(agreeing) / found : 0;
  std::printf("speaker found in %d frames, %d with a smile; preview agrees with the still "
              "detector in %d (%.1f %%); identity kept in %d of %d consecutive pairs\n",
              found, smiles, agreeing, 100 * agreement, followed, pairs);
  RecordProperty("agreement_percent", std::to_string(100 * agreement));
  EXPECT_GE(found, 100);
  EXPECT_GE(agreement, kWantedAgreement);
  EXPECT_EQ(followed, pairs);
}

}  // namespace
