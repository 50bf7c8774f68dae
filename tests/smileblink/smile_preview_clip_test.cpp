// The smile preview on a real stream: every frame of the talking-head clip
// (cut with ffmpeg), its faces found by the library's face detector, goes
// through one preview engine, and the same faces through the still-image
// call of a second engine, with the children's pass off and on. The
// speaker (the upright face of the highest score) must stay the same
// tracked face from frame to frame.
//
// The preview searches one pass over part of the scales per frame, while
// the still-image value of this speaker changes from frame to frame (35
// times in 125 frames) and comes as often from the turned-face passes, or
// from windows of several scales grouped together, as from the smile
// pass. So the two agree in 81.6 % of the frames with the children's pass
// off and 73.6 % with it on (the children's cascade finds nothing in this
// clip, and a face without a result spends three of every twelve frames
// on it); every disagreement is a frame whose pass and scales, searched
// alone, do not give the still-image value. Two figures show that this is
// the schedule and nothing else: once the still-image value has held for
// the speaker's three previous frames, the preview agrees in 56 of 56 and
// 55 of 56 frames; and the preview's own search over every pass and scale
// of a frame agrees with the still-image call in 124 of 125 frames (the
// one left: the still call decides on its first five windows, the preview
// groups from three). Set SMILE_PREVIEW_TRACE to see each frame.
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

using namespace qsmbd;

constexpr int kFrames = 275;
// The still-image value must have held this many frames of the speaker.
constexpr int kSteadyFrames = 3;
constexpr double kWantedSteadyAgreement = 0.95;
constexpr double kWantedFullSearchAgreement = 0.95;
constexpr int32_t kEveryScale = (1 << kSmileScales) - 1;

bool SameRect(const MRECT& a, const MRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The entry of the preview's track that holds the face, -1 when none does.
int32_t EntryOf(const SmileTrack& t, const MRECT& face) {
  for (int32_t j = 0; j < t.tracked; ++j)
    if (SameRect(t.faces[j], face)) return j;
  return -1;
}

void* NewEngine(uint32_t kid) {
  void* h = nullptr;
  QSSD_PARAM p{12, 1, kid};
  return QSSD_InitSmileEngine_ForTarmin(nullptr, &h, &p) == MERR_NONE ? h : nullptr;
}

// The preview's own search of the face over every scale of every pass in
// its order, nothing carried: the value of the first pass that finds a
// group, 0 when none does.
int32_t FullSearchValue(void* engine, const QSVL_OFFSCREEN& img, const MRECT& face, uint32_t code) {
  SmileEngine* e = static_cast<SmileEngine*>(engine);
  for (int32_t pass = kPassSmile; pass < kPassCount; ++pass) {
    if (pass == kPassKidSmile && !e->config->kidSwitch) continue;
    QSMBD_qfClearMemStorage(e->storage, e->pool);
    e->config->pass = pass;
    e->config->scheduleCounter = 0;
    e->config->scaleMask = kEveryScale;
    e->track->carriedCount[kWorkingEntry] = 0;
    e->track->resultCount[kWorkingEntry] = 0;
    int32_t value = 0;
    PreviewPassOutcome o;
    if (SearchPreviewPass(e, &img, face, code, &value, nullptr, nullptr, &o) != MERR_NONE) return -1;
    if (o.found && o.found->total > 0) return value;
  }
  return 0;
}

// One children's-switch setting: its engines and what was counted.
struct ClipCase {
  ClipCase(uint32_t k, double wanted) : kid(k), wantedAgreement(wanted) {}
  uint32_t kid;
  double wantedAgreement;  // of every frame with the speaker
  void* preview = nullptr;
  void* still = nullptr;
  void* probe = nullptr;
  std::vector<int> stillValues;  // of the speaker's frames so far
  int found = 0, agreeing = 0, steady = 0, steadyAgreeing = 0, fullAgreeing = 0;
  int followed = 0, pairs = 0;
  MRECT previous{};
  bool previousFound = false;

  bool Open() {
    preview = NewEngine(kid);
    still = NewEngine(kid);
    probe = NewEngine(kid);
    return preview && still && probe;
  }
  void Close() {
    for (void* h : {preview, still, probe})
      if (h) QSSD_UninitSmileEngine_ForTarmin(h);
  }
};

void RunFrame(ClipCase* c, int frame, QSVL_OFFSCREEN img, std::vector<MRECT>& rects,
              std::vector<uint32_t>& codes, int32_t speaker) {
  QSMBD_FACEINPUT faces{rects.data(), codes.data(), static_cast<uint32_t>(rects.size())};
  QSMBD_RESULT still{}, preview{};
  if (speaker < 0) {
    // Other faces still go through the preview.
    c->previousFound = false;
    ASSERT_EQ(QSSD_SmileDetect_ForTarmin(c->preview, &img, &faces, &preview, nullptr, nullptr),
              MERR_NONE);
    return;
  }
  ASSERT_EQ(QSSD_SmileDetect_STATICIMG_ForTarmin(c->still, &img, &faces, &still, nullptr, nullptr),
            MERR_NONE);
  const int stillValue = still.pi32Values[speaker];
  ASSERT_EQ(QSSD_SmileDetect_ForTarmin(c->preview, &img, &faces, &preview, nullptr, nullptr),
            MERR_NONE);
  const int previewValue = preview.pi32Values[speaker];
  const int fullValue = FullSearchValue(c->probe, img, rects[speaker], codes[speaker]);
  const SmileTrack& track = *static_cast<SmileEngine*>(c->preview)->track;
  const int32_t entry = EntryOf(track, rects[speaker]);
  if (std::getenv("SMILE_PREVIEW_TRACE"))
    std::printf("kid %u frame %d: still %d preview %d full search %d; next pass %d counter %d\n",
                c->kid, frame, stillValue, previewValue, fullValue,
                entry >= 0 ? track.pass[entry] : -1, entry >= 0 ? track.counter[entry] : -1);
  ++c->found;
  c->agreeing += previewValue == stillValue;
  c->fullAgreeing += fullValue == stillValue;
  const size_t seen = c->stillValues.size();
  bool held = seen >= kSteadyFrames;
  for (size_t d = 1; held && d <= kSteadyFrames; ++d) held = c->stillValues[seen - d] == stillValue;
  c->steady += held;
  c->steadyAgreeing += held && previewValue == stillValue;
  c->stillValues.push_back(stillValue);
  if (c->previousFound) {
    // Kept identity: the speaker's box overlaps its tracked box of the
    // frame before, the speaker is stored, and no other tracked entry
    // claims the speaker.
    ++c->pairs;
    int32_t claiming = 0;
    for (int32_t j = 0; j < track.tracked; ++j)
      claiming += QSMBD_isValidOverlapping(track.faces[j], rects[speaker]);
    c->followed += QSMBD_isValidOverlapping(c->previous, rects[speaker]) && entry >= 0 && claiming == 1;
  }
  c->previous = rects[speaker];
  c->previousFound = entry >= 0;
}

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
  ClipCase cases[] = {{0, 0.81}, {1, 0.73}};
  bool opened = true;
  for (ClipCase& c : cases) opened = c.Open() && opened;
  for (int frame = 1; opened && cut && frame <= kFrames; ++frame) {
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
    if (n <= 0) {
      for (ClipCase& c : cases) c.previousFound = false;
      continue;
    }
    const QSVL_OFFSCREEN img{QSVL_FORMAT_GRAY, picture.width, picture.height,
                             {picture.luma.data()}, {picture.width}};
    for (ClipCase& c : cases) {
      RunFrame(&c, frame, img, rects, codes, speaker);
      if (HasFatalFailure()) break;
    }
    if (HasFatalFailure()) break;
  }
  for (ClipCase& c : cases) c.Close();
  rmdir(dir);
  ASSERT_TRUE(opened);
  if (!cut) GTEST_SKIP() << "ffmpeg could not cut the clip";
  for (const ClipCase& c : cases) {
    const auto share = [](int part, int whole) { return whole ? double(part) / whole : 0.0; };
    const double agreement = share(c.agreeing, c.found);
    std::printf("children's pass %s: speaker found in %d frames; preview agrees with the still "
                "detector in %d (%.1f %%), in %d of %d frames whose still value held %d frames, "
                "its search over every pass and scale in %d; identity kept in %d of %d pairs\n",
                c.kid ? "on" : "off", c.found, c.agreeing, 100 * agreement, c.steadyAgreeing,
                c.steady, kSteadyFrames, c.fullAgreeing, c.followed, c.pairs);
    RecordProperty(c.kid ? "agreement_percent_kid_on" : "agreement_percent",
                   std::to_string(100 * agreement));
    EXPECT_GE(c.found, 100);
    EXPECT_GE(c.steady, 40) << c.kid;
    EXPECT_GE(agreement, c.wantedAgreement) << c.kid;
    EXPECT_GE(share(c.steadyAgreeing, c.steady), kWantedSteadyAgreement) << c.kid;
    EXPECT_GE(share(c.fullAgreeing, c.found), kWantedFullSearchAgreement) << c.kid;
    EXPECT_EQ(c.followed, c.pairs) << c.kid;
  }
}

}  // namespace
