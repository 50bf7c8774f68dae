// Makes the benchmark bursts: frames cut with ffmpeg from the shared clips
// as NV21, their thumbnails (area scaling, as a camera makes them), JPEG
// files through libjpeg-turbo with an EXIF APP1 holding the thumbnail and
// an APP4 "zqbd" block holding the blur record that the library's own
// scorer measures on the full frame. Test-only: nothing here is product.
#include "road_bursts.h"

#include "scorer/qopc_scorer.h"

#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace road_bench {
namespace {

namespace fs = std::filesystem;

// Bumped whenever the way a burst is made changes, so old caches are remade.
constexpr const char* kCacheStamp = "road-bursts 1";

// Builds each burst once and keeps it in a cache directory. RoadBursts runs MakeSource for each
// plan; that returns the cached set if LoadCached accepts it, and otherwise cuts frames and
// thumbnails with ffmpeg, measures the blur record, encodes both pictures and joins them in
// AssemblePhoto. The "complete" stamp is written last, so a directory left half made is not taken
// for a finished one. Failures travel as empty vectors or false up to MakeSource, which turns them
// into a reason on the source.
struct SourcePlan {
  const char* name;
  const char* input;  // relative to the data directory
  // ffmpeg input options and filter selecting kMaxBurst frames
  const char* inputOptions;
  // Start of the filter chain, to which CutFrames may append a scale step. "null" passes frames
  // through unchanged; between(n,140,159) includes both ends, giving 20 frames. Its commas are
  // escaped because ffmpeg would otherwise read them as separators between filters.
  const char* select;
  int width, height;
  int thumbWidth, thumbHeight;
};

// Twenty frames of each clip: the speaker looks into the camera around
// frame 146 (blinks included); the street is hand-held, without faces.
constexpr SourcePlan kPlans[] = {
    {"street", "bursts/street_frames_320x240/frame_%06d.jpg", "-start_number 100", "null", 320, 240, 160, 120},
    {"faces", "bursts/talking_head_640x360.mp4", "", "select=between(n\\,140\\,159)", 640, 360, 160, 90},
};

// Luma plus VU rows, with odd sizes rounded up to whole pairs: 320x240 gives 76,800 + 38,400 =
// 115,200 bytes, and 5x3 gives 15 + 6 * 2 = 27.
size_t Nv21Size(int w, int h) { return static_cast<size_t>(w) * h + static_cast<size_t>((w + 1) / 2 * 2) * ((h + 1) / 2); }

// Reads `count` NV21 frames of w x h from ffmpeg; empty on any failure.
std::vector<Nv21Image> CutFrames(const std::string& input, const SourcePlan& p, int w, int h, bool scale) {
  std::string filter = p.select;
  if (scale) filter += ",scale=" + std::to_string(w) + ":" + std::to_string(h) + ":flags=area";
  // The single quotes keep the shell away from the backslashes and brackets in the filter. "-vsync
  // 0" passes frames on as they come, without repeats to fill the gap that select leaves.
  const std::string cmd = std::string("ffmpeg -nostdin -loglevel error ") + p.inputOptions + " -i '" + input +
                          "' -vf '" + filter + "' -vsync 0 -frames:v " + std::to_string(kMaxBurst) +
                          " -f rawvideo -pix_fmt nv21 - 2>/dev/null";
  std::vector<Nv21Image> frames;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return frames;
  const size_t size = Nv21Size(w, h);
  for (int i = 0; i < kMaxBurst; ++i) {
    Nv21Image img;
    img.width = w;
    img.height = h;
    img.bytes.resize(size);
    // A short read means that ffmpeg ended early; the partial frame is dropped.
    if (std::fread(img.bytes.data(), 1, size, pipe) != size) break;
    frames.push_back(std::move(img));
  }
  // pclose stands first so that it runs in every case and waits for ffmpeg. A failed exit or fewer
  // than 20 frames discards the lot, so callers see a full burst or nothing.
  if (pclose(pipe) != 0 || frames.size() != static_cast<size_t>(kMaxBurst)) frames.clear();
  return frames;
}

// Returns an empty record on any failure, which MakeSource rejects by its size. The bytes are
// copied out before the scorer is released.
std::vector<uint8_t> BlurRecord(const Nv21Image& f) {
  const QSVL_OFFSCREEN img = Nv21Descriptor(f);
  std::vector<uint8_t> out;
  QOPC_HANDLE scorer = nullptr;
  if (QOPC_Init(nullptr, &scorer) != MERR_NONE) return out;
  QOPC_BUFFER rec{};
  if (QOPC_DetectBlur(scorer, &img, &rec) == MERR_NONE && rec.data != nullptr && rec.size > 0)
    out.assign(rec.data, rec.data + rec.size);
  QOPC_Uninit(&scorer);
  return out;
}

// Baseline 4:2:0 JPEG of an NV21 image at quality 85.
std::vector<uint8_t> EncodeJpeg(const Nv21Image& f) {
  const int cw = (f.width + 1) / 2, ch = (f.height + 1) / 2;
  std::vector<uint8_t> u(static_cast<size_t>(cw) * ch), v(u.size());
  const uint8_t* vu = f.bytes.data() + static_cast<size_t>(f.width) * f.height;
  // Splits the VU pairs into the separate planes that the encoder takes: k = 1 reads V from byte 2
  // and U from byte 3.
  for (size_t k = 0; k < u.size(); ++k) {
    v[k] = vu[2 * k];
    u[k] = vu[2 * k + 1];
  }
  const unsigned char* planes[3] = {f.bytes.data(), u.data(), v.data()};
  const int strides[3] = {f.width, cw, cw};
  std::vector<uint8_t> out;
  tjhandle tj = tjInitCompress();
  if (tj == nullptr) return out;
  // With a null buffer TurboJPEG allocates the output itself, so it has to be released with
  // tjFree.
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  if (tjCompressFromYUVPlanes(tj, planes, f.width, strides, f.height, TJSAMP_420, &buf, &size, 85, 0) == 0)
    out.assign(buf, buf + size);
  tjFree(buf);
  tjDestroy(tj);
  return out;
}

// High byte first, so 0x0112 becomes 01 12. JPEG segment lengths and the "MM" form of TIFF both
// use this order, so one helper serves both.
void Put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(static_cast<uint8_t>(v >> 8));
  o.push_back(static_cast<uint8_t>(v));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  Put16(o, v >> 16);
  Put16(o, v & 0xFFFF);
}
// Writes one 12-byte IFD entry: tag, type, a count of 1 and the value. A SHORT of 6 fills the
// value field as 00 06 00 00.
void PutEntry(std::vector<uint8_t>& o, uint16_t tag, uint16_t type, uint32_t value) {
  Put16(o, tag);
  Put16(o, type);
  Put32(o, 1);
  if (type == 3) {  // SHORT: left-justified in the value field
    Put16(o, value);
    Put16(o, 0);
  } else {
    Put32(o, value);
  }
}

// A camera-style file: SOI, APP1 "Exif" (IFD0 with the orientation, IFD1
// pointing at the thumbnail), APP4 "zqbd" with the blur record, then the
// main image's own segments. Empty when a segment would not fit.
std::vector<uint8_t> AssemblePhoto(const std::vector<uint8_t>& main, const std::vector<uint8_t>& thumb,
                                   const std::vector<uint8_t>& blur) {
  std::vector<uint8_t> tiff = {'M', 'M', 0, 42};
  Put32(tiff, 8);
  // Offsets count from the "MM" header, not from the start of the file. IFD0 starts at 8 and takes
  // a 2-byte count, one 12-byte entry and a 4-byte link, which puts IFD1 at 26.
  const uint32_t ifd1 = 8 + 2 + 12 + 4;
  Put16(tiff, 1);
  PutEntry(tiff, 0x0112, 3, 1);  // orientation: upright
  Put32(tiff, ifd1);
  // 26 + 2 + 36 + 4 = 68, the first byte after IFD1. Adding an entry means changing this sum and
  // the entry count together, or the thumbnail is no longer where the tag says.
  const uint32_t thumbOffset = ifd1 + 2 + 3 * 12 + 4;
  Put16(tiff, 3);
  PutEntry(tiff, 0x0103, 3, 6);  // compression: JPEG
  PutEntry(tiff, 0x0201, 4, thumbOffset);
  PutEntry(tiff, 0x0202, 4, static_cast<uint32_t>(thumb.size()));
  Put32(tiff, 0);
  tiff.insert(tiff.end(), thumb.begin(), thumb.end());

  // A segment length includes its own two bytes but not the marker. A 16-byte blur record makes
  // APP4 2 + 4 + 2 + 16 = 24.
  const size_t app1Length = 2 + 6 + tiff.size();
  const size_t app4Length = 2 + 4 + 2 + blur.size();
  // Lengths have 16 bits, which limits the thumbnail to 65,535 - 8 - 68 = 65,459 bytes. The main
  // image must begin with SOI because its first two bytes are dropped below; an empty one from a
  // failed encode stops here too.
  if (app1Length > 0xFFFF || app4Length > 0xFFFF || main.size() < 4 || main[0] != 0xFF || main[1] != 0xD8)
    return {};
  std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE1};
  Put16(out, static_cast<uint32_t>(app1Length));
  out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), {0xFF, 0xE4});
  Put16(out, static_cast<uint32_t>(app4Length));
  out.insert(out.end(), {'z', 'q', 'b', 'd'});
  Put16(out, static_cast<uint32_t>(blur.size()));
  out.insert(out.end(), blur.begin(), blur.end());
  out.insert(out.end(), main.begin() + 2, main.end());
  return out;
}

bool WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// An empty file counts as success, so callers check the size themselves.
bool ReadFile(const fs::path& p, std::vector<uint8_t>& bytes) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

std::string Name(const char* stem, int i, const char* ext) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s_%02d.%s", stem, i, ext);
  return buf;
}

// May leave s partly filled when it returns false; MakeSource clears the photos before it
// rebuilds.
bool LoadCached(const fs::path& dir, const SourcePlan& p, BurstSource& s) {
  std::vector<uint8_t> stamp;
  if (!ReadFile(dir / "complete", stamp) || std::string(stamp.begin(), stamp.end()) != kCacheStamp) return false;
  s.photos.assign(kMaxBurst, BurstPhoto{});
  for (int i = 0; i < kMaxBurst; ++i) {
    BurstPhoto& ph = s.photos[i];
    ph.jpegPath = (dir / Name("photo", i, "jpg")).string();
    // The sizes come from the plan, so cached frames of another byte size fail the check below.
    // The JPEG is only checked for existence.
    ph.frame = {p.width, p.height, {}};
    ph.thumbnail = {p.thumbWidth, p.thumbHeight, {}};
    if (!fs::exists(ph.jpegPath) || !ReadFile(dir / Name("frame", i, "nv21"), ph.frame.bytes) ||
        !ReadFile(dir / Name("thumb", i, "nv21"), ph.thumbnail.bytes) ||
        !ReadFile(dir / Name("blur", i, "bin"), ph.blur) ||
        ph.frame.bytes.size() != Nv21Size(p.width, p.height) ||
        ph.thumbnail.bytes.size() != Nv21Size(p.thumbWidth, p.thumbHeight) || ph.blur.size() != 16)
      return false;
  }
  return true;
}

BurstSource MakeSource(const std::string& dataDir, const fs::path& cacheRoot, const SourcePlan& p) {
  BurstSource s;
  s.name = p.name;
  const fs::path dir = cacheRoot / p.name;
  if (LoadCached(dir, p, s)) {
    s.available = true;
    return s;
  }
  s.photos.clear();
  const std::string input = dataDir + "/" + p.input;
  // A numbered pattern such as frame_%06d.jpg is not a file itself, so its directory is looked for
  // instead.
  const fs::path probe =
      std::string(p.input).find('%') != std::string::npos ? fs::path(input).parent_path() : fs::path(input);
  if (!fs::exists(probe)) {
    s.reason = "no " + probe.string();
    return s;
  }
  std::vector<Nv21Image> frames = CutFrames(input, p, p.width, p.height, false);
  // The same selection runs a second time, so thumbnail i shows the same picture as frame i.
  std::vector<Nv21Image> thumbs = CutFrames(input, p, p.thumbWidth, p.thumbHeight, true);
  if (frames.empty() || thumbs.empty()) {
    s.reason = "ffmpeg could not cut " + std::to_string(kMaxBurst) + " frames from " + input;
    return s;
  }
  std::error_code ec;
  // Clears older files, the stamp among them, before new ones are written.
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  if (ec) {
    s.reason = "cannot create " + dir.string();
    return s;
  }
  for (int i = 0; i < kMaxBurst; ++i) {
    BurstPhoto ph;
    ph.frame = std::move(frames[i]);
    ph.thumbnail = std::move(thumbs[i]);
    ph.blur = BlurRecord(ph.frame);
    const std::vector<uint8_t> file = AssemblePhoto(EncodeJpeg(ph.frame), EncodeJpeg(ph.thumbnail), ph.blur);
    ph.jpegPath = (dir / Name("photo", i, "jpg")).string();
    if (ph.blur.size() != 16 || file.empty() || !WriteFile(ph.jpegPath, file) ||
        !WriteFile(dir / Name("frame", i, "nv21"), ph.frame.bytes) ||
        !WriteFile(dir / Name("thumb", i, "nv21"), ph.thumbnail.bytes) ||
        !WriteFile(dir / Name("blur", i, "bin"), ph.blur)) {
      s.reason = "cannot make photo " + std::to_string(i) + " under " + dir.string();
      s.photos.clear();
      return s;
    }
    s.photos.push_back(std::move(ph));
  }
  // Stored without a terminating zero, as LoadCached compares the whole content. If this write
  // fails, the burst is still usable now and is remade by the next process.
  WriteFile(dir / "complete", std::vector<uint8_t>(kCacheStamp, kCacheStamp + std::strlen(kCacheStamp)));
  s.available = true;
  return s;
}

}  // namespace

// The plane pointers borrow img.bytes, so the image must outlive the descriptor and must not be
// resized meanwhile. The const_cast is there because the descriptor has non-const pointers.
QSVL_OFFSCREEN Nv21Descriptor(const Nv21Image& img) {
  QSVL_OFFSCREEN f{};
  f.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  f.i32Width = img.width;
  f.i32Height = img.height;
  f.ppu8Plane[0] = const_cast<uint8_t*>(img.bytes.data());
  f.ppu8Plane[1] = const_cast<uint8_t*>(img.bytes.data()) + static_cast<size_t>(img.width) * img.height;
  f.pi32Pitch[0] = img.width;
  f.pi32Pitch[1] = (img.width + 1) / 2 * 2;
  return f;
}

const std::vector<BurstSource>& RoadBursts(const std::string& dataDir, const std::string& cacheDir) {
  // Initialised by the first call alone; later calls get the same bursts whatever directories they
  // pass.
  static const std::vector<BurstSource> sources = [&] {
    std::vector<BurstSource> out;
    for (const SourcePlan& p : kPlans) out.push_back(MakeSource(dataDir, cacheDir, p));
    return out;
  }();
  return sources;
}

}  // namespace road_bench
