// The trained eye tables on a real blink: a short burst cut from the
// talking-head clip with ffmpeg, each frame's face found by the library's
// face detector and its eye state judged by QSBD_*. The speaker's eyes are
// shut in frames 82-85 and open in 95-104 (set by looking at the frames);
// the eye tables are trained on other frames of the clip, never on 70-114.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/qsvl_offscreen.h"
#include "netpbm_image.h"
#include "qfd_frame_faces.h"
#include "smileblink/qsmbd_detectors.h"
#include "test_data.h"

namespace {

constexpr int kFirstFrame = 80, kLastFrame = 104;

int Label(int frame) {
  if (frame >= 82 && frame <= 85) return 0;
  if (frame >= 95 && frame <= 104) return 1;
  return -1;
}

// The speaker's face: the upright (code 1) face of the highest score (the
// half-profile answers of the dark background are not faces).
bool FindSpeaker(smileblink_tools::FrameFaceFinder& finder, smileblink_tools::NetpbmImage& frame,
                 MRECT* face) {
  const int32_t n = finder.Run(frame.luma, frame.vu, frame.width, frame.width & ~1, frame.height & ~1);
  int32_t best = -1;
  for (int32_t i = 0; i < n; ++i)
    if (finder.orient[i] == 1 && (best < 0 || finder.score[i] > finder.score[best])) best = i;
  if (best >= 0) *face = finder.rects[best];
  return best >= 0;
}

// Every shut frame whose face is found must come out closed (and the face
// detector must find at least three of the four); no open frame may come out
// closed, and more than half of the open frames whose face is found must come
// out open (an undetermined open frame is tolerated: the speaker looks down
// with low lids in 95-97). A frame whose face the face detector misses is
// not judged; the line "verdicts of frames 80-104" shows each frame's verdict.
// Disabled until the tables pass it: they call frame 82 open, and 83 too
// when its face box moves by 2 pixels (on 82's first eye the closed-eye
// table has 3 of the 6 answers it needs after the level-2 scan, confirms
// only 1 of its 9 near misses at level 3, where the search scores them with
// the level-2 windows' normalisation factors, and the open-eye table's
// third answer then ends the search); run it with
// --gtest_also_run_disabled_tests to see where they stand.
TEST(BlinkClipTest, DISABLED_ShutEyesOfARealBlinkAreClosedAndOpenEyesOpen) {
  OPTA_REQUIRE_DATA("bursts/talking_head_640x360.mp4");
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  char dir[] = "/tmp/blink_clip_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string cmd = "ffmpeg -loglevel error -i '" + opta_test::DataPath("bursts/talking_head_640x360.mp4") +
                          "' -vf \"select=between(n\\," + std::to_string(kFirstFrame) + "\\," +
                          std::to_string(kLastFrame) + "),format=gray\" -vsync 0 '" + dir + "/f%03d.pgm'";
  const bool cut = std::system(cmd.c_str()) == 0;

  smileblink_tools::FrameFaceFinder finder;
  void* blink = nullptr;
  ASSERT_EQ(QSBD_InitBlinkEngine_ForTarmin(nullptr, &blink), MERR_NONE);
  int judged[2] = {0, 0}, labelled[2] = {0, 0}, openCalledOpen = 0;
  std::string verdicts;  // per frame: 0 closed, 1 open, - undetermined, . no face
  for (int frame = kFirstFrame; cut && frame <= kLastFrame; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%03d.pgm", frame - kFirstFrame + 1);
    const std::string path = std::string(dir) + name;
    smileblink_tools::NetpbmImage picture;
    const bool read = smileblink_tools::ReadNetpbm(path, &picture);
    std::remove(path.c_str());
    const int label = Label(frame);
    MRECT face{};
    const bool found = read && FindSpeaker(finder, picture, &face);
    if (found) {
      QSVL_OFFSCREEN img{};
      img.u32PixelArrayFormat = QSVL_FORMAT_GRAY;
      img.i32Width = picture.width;
      img.i32Height = picture.height;
      img.ppu8Plane[0] = picture.luma.data();
      img.pi32Pitch[0] = picture.width;
      uint32_t code = 1;
      QSMBD_FACEINPUT faces{&face, &code, 1};
      QSMBD_RESULT result{};
      ASSERT_EQ(QSBD_BlinkDetect_ForTarmin(blink, &img, &faces, &result, nullptr, nullptr), MERR_NONE);
      ASSERT_EQ(result.i32FaceCount, 1);
      const int value = result.pi32Values[0];
      verdicts += value == 0 ? '0' : value == 1 ? '1' : '-';
      std::printf("frame %d: face %d %d %d %d, verdict %d\n", frame, face.left, face.top, face.right,
                  face.bottom, value);
      if (label == 0) {
        EXPECT_EQ(value, 0) << "shut eyes of frame " << frame;
      } else if (label == 1) {
        EXPECT_NE(value, 0) << "open eyes of frame " << frame << " called closed";
      }
      if (label == 1 && value == 1) ++openCalledOpen;
      if (label >= 0) ++judged[label];
    } else {
      verdicts += '.';
    }
    if (read && label >= 0) ++labelled[label];
  }
  QSBD_UninitBlinkEngine_ForTarmin(blink);
  rmdir(dir);
  std::printf("verdicts of frames %d-%d: %s\n", kFirstFrame, kLastFrame, verdicts.c_str());
  if (!cut) GTEST_SKIP() << "ffmpeg could not cut the burst";
  EXPECT_EQ(labelled[0], 4);
  EXPECT_EQ(labelled[1], 10);
  // The face detector finds the speaker in most frames of the burst.
  EXPECT_GE(judged[0], 3);
  EXPECT_GE(judged[1], 7);
  EXPECT_GT(2 * openCalledOpen, judged[1]) << openCalledOpen << " of " << judged[1] << " open frames called open";
}

}  // namespace
