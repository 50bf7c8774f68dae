// Binary morphology of change maps, in place: the 4-neighbour erosions and
// dilations keep the pixels they change under a marker value until the
// scan is over, so every pixel is judged by the map as the call found it;
// the radius-K variants measure city-block distances in the map's own
// bytes with one forward and one backward pass.
#include "engine/binary_morphology.h"

#include "map_rows.h"

#include <algorithm>
#include <cstring>

namespace opta_engine {

namespace {

constexpr uint8_t kSet = 255;
constexpr uint8_t kErodeMark = 254;   // lost, still set for its neighbours
constexpr uint8_t kDilateMark = 1;    // gained, not yet set for its neighbours
constexpr int32_t kErodeMarkerStep = 60;
constexpr int32_t kDistanceCap = 254;
constexpr int32_t kFar = 255;  // beyond every distance of the window
constexpr int32_t kMaxRadius = 250;
constexpr int32_t kMaxMaskRadius = 253;

bool MapUsable(const uint8_t* map, int32_t pitch, int32_t width, int32_t height) {
  return map != nullptr && width >= 1 && height >= 1 && pitch >= width;
}

// A view of a map with its pitch.
struct Map {
  uint8_t* data;
  size_t pitch;
  int32_t w, h;
  uint8_t* row(int32_t y) const { return data + static_cast<size_t>(y) * pitch; }
};

// Calls visit(value) for each 4-neighbour of (x, y) inside the map; stops
// and returns true as soon as visit does.
template <class Visit>
bool AnyNeighbour(const uint8_t* data, size_t pitch, int32_t w, int32_t h, int32_t x, int32_t y, Visit visit) {
  const uint8_t* p = data + static_cast<size_t>(y) * pitch + x;
  return (x > 0 && visit(p[-1])) || (x + 1 < w && visit(p[1])) || (y > 0 && visit(*(p - pitch))) ||
         (y + 1 < h && visit(*(p + pitch)));
}

bool IsCorner(const Map& m, int32_t x, int32_t y) {
  return (x == 0 || x == m.w - 1) && (y == 0 || y == m.h - 1);
}

// Every byte equal to from becomes to.
void Replace(const Map& m, uint8_t from, uint8_t to) {
  for (int32_t y = 0; y < m.h; ++y) {
    uint8_t* r = m.row(y);
    for (int32_t x = 0; x < m.w; ++x)
      if (r[x] == from) r[x] = to;
  }
}

// Marks with kDilateMark every 0 pixel that has a set 4-neighbour; a
// neighbour is set when above the mark, so the marks do not spread.
void MarkDilation(const Map& m) {
  for (int32_t y = 0; y < m.h; ++y) {
    uint8_t* r = m.row(y);
    for (int32_t x = 0; x < m.w; ++x)
      if (r[x] == 0 && AnyNeighbour(m.data, m.pitch, m.w, m.h, x, y, [](uint8_t v) { return v > kDilateMark; }))
        r[x] = kDilateMark;
  }
}

// City-block distance of every pixel of the measured class to the other
// class, in place, capped at kDistanceCap; the other class reads 0. The
// outside of the map reads `outside`.
void DistanceTransform(const Map& m, bool measureSet, int32_t outside) {
  for (int32_t y = 0; y < m.h; ++y) {
    uint8_t* r = m.row(y);
    const uint8_t* up = y > 0 ? m.row(y - 1) : nullptr;
    for (int32_t x = 0; x < m.w; ++x) {
      if ((r[x] != 0) != measureSet) {
        r[x] = 0;
        continue;
      }
      const int32_t u = up ? up[x] : outside, l = x > 0 ? r[x - 1] : outside;
      r[x] = static_cast<uint8_t>(std::min({kDistanceCap, u + 1, l + 1}));
    }
  }
  for (int32_t y = m.h - 1; y >= 0; --y) {
    uint8_t* r = m.row(y);
    const uint8_t* down = y + 1 < m.h ? m.row(y + 1) : nullptr;
    for (int32_t x = m.w - 1; x >= 0; --x) {
      if (r[x] == 0) continue;
      const int32_t d = down ? down[x] : outside, rt = x + 1 < m.w ? r[x + 1] : outside;
      r[x] = static_cast<uint8_t>(std::min({int32_t{r[x]}, d + 1, rt + 1}));
    }
  }
}

// Distance of each window pixel to the nearest non-zero pixel of the
// window (non-zero pixels 0, unreached ones kFar), in place.
void WindowDistance(uint8_t* map, size_t pitch, const MRECT& win) {
  for (int32_t y = win.top; y < win.bottom; ++y) {
    uint8_t* r = map + static_cast<size_t>(y) * pitch;
    const uint8_t* up = y > win.top ? r - pitch : nullptr;
    for (int32_t x = win.left; x < win.right; ++x) {
      if (r[x] != 0) {
        r[x] = 0;
        continue;
      }
      int32_t d = kFar;
      if (x > win.left) d = std::min(d, r[x - 1] + 1);
      if (up) d = std::min(d, up[x] + 1);
      r[x] = static_cast<uint8_t>(d > kDistanceCap ? kFar : d);
    }
  }
  for (int32_t y = win.bottom - 1; y >= win.top; --y) {
    uint8_t* r = map + static_cast<size_t>(y) * pitch;
    const uint8_t* down = y + 1 < win.bottom ? r + pitch : nullptr;
    for (int32_t x = win.right - 1; x >= win.left; --x) {
      int32_t d = r[x];
      if (x + 1 < win.right) d = std::min(d, r[x + 1] + 1);
      if (down) d = std::min(d, down[x] + 1);
      r[x] = static_cast<uint8_t>(d);
    }
  }
}

}  // namespace

}  // namespace opta_engine

using namespace opta_engine;

extern "C" {

MERR_CODE ImagePreprocess_Erode_QAP(uint8_t* map, int32_t pitch, int32_t width, int32_t height) {
  if (!MapUsable(map, pitch, width, height)) return MERR_INVALID_PARAM;
  const Map m{map, static_cast<size_t>(pitch), width, height};
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* r = m.row(y);
    for (int32_t x = 0; x < width; ++x)
      if (r[x] == kSet && AnyNeighbour(map, m.pitch, width, height, x, y, [](uint8_t v) { return v == 0; }))
        r[x] = kErodeMark;
  }
  Replace(m, kErodeMark, 0);
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_Erode_QAP2(uint8_t* map, int32_t pitch, int32_t width, int32_t height, uint8_t level) {
  if (!MapUsable(map, pitch, width, height)) return MERR_INVALID_PARAM;
  const Map m{map, static_cast<size_t>(pitch), width, height};
  const uint8_t marker = static_cast<uint8_t>((level - kErodeMarkerStep) & 0xFF);
  auto unset = [marker](uint8_t v) { return v != kSet && v != marker; };
  // Lost corners keep the marker until the scan is over, then become 0.
  MPOINT lostCorners[4];
  int corners = 0;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* r = m.row(y);
    for (int32_t x = 0; x < width; ++x) {
      if (r[x] != kSet || !AnyNeighbour(map, m.pitch, width, height, x, y, unset)) continue;
      r[x] = marker;
      if (IsCorner(m, x, y) && corners < 4) lostCorners[corners++] = MPOINT{x, y};
    }
  }
  for (int k = 0; k < corners; ++k) m.row(lostCorners[k].y)[lostCorners[k].x] = 0;
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_Erode_OnePixel_QAP(const uint8_t* src, uint8_t* dst, int32_t pitch, int32_t width,
                                             int32_t height, uint8_t v) {
  if (!MapUsable(dst, pitch, width, height) || src == nullptr || src == dst) return MERR_INVALID_PARAM;
  const size_t p = static_cast<size_t>(pitch);
  for (int32_t y = 0; y < height; ++y) std::memcpy(dst + y * p, src + y * p, static_cast<size_t>(width));
  // The 3 x 3 cross: a pixel's neighbours are its four edge neighbours.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      if (src[y * p + x] != v) continue;
      int32_t sum = 0;
      AnyNeighbour(src, p, width, height, x, y, [&sum](uint8_t n) {
        sum += n;
        return false;
      });
      if (sum == 0) dst[y * p + x] = 0;
      else if (sum <= v) dst[y * p + x] = static_cast<uint8_t>(v >> 1);
    }
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_ReThreshold_QAP(uint8_t* map, int32_t pitch, int32_t width, int32_t height, int32_t t) {
  if (!MapUsable(map, pitch, width, height)) return MERR_INVALID_PARAM;
  const Map m{map, static_cast<size_t>(pitch), width, height};
  for (int32_t y = 0; y < height; ++y) {
    if (t < 0) std::memset(m.row(y), kSet, static_cast<size_t>(width));
    else if (t >= kSet) std::memset(m.row(y), 0, static_cast<size_t>(width));
    else ThresholdRow(m.row(y), width, static_cast<uint8_t>(t));
  }
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_ErodeK_QAP(uint8_t* map, int32_t pitch, int32_t width, int32_t height, int32_t K) {
  if (!MapUsable(map, pitch, width, height) || K < 0) return MERR_INVALID_PARAM;
  const Map m{map, static_cast<size_t>(pitch), width, height};
  DistanceTransform(m, true, 0);
  ImagePreprocess_ReThreshold_QAP(map, pitch, width, height, std::min(K, kMaxRadius));
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_DilateK_QAP(uint8_t* map, int32_t pitch, int32_t width, int32_t height, int32_t K) {
  if (!MapUsable(map, pitch, width, height) || K < 0) return MERR_INVALID_PARAM;
  const Map m{map, static_cast<size_t>(pitch), width, height};
  DistanceTransform(m, false, kDistanceCap);
  const uint8_t radius = static_cast<uint8_t>(std::min(K, kMaxRadius));
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* r = m.row(y);
    for (int32_t x = 0; x < width; ++x) r[x] = r[x] <= radius ? kSet : 0;
  }
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_Dilate_QAP(uint8_t* map, int32_t pitch, int32_t width, int32_t height) {
  return ImagePreprocess_Dilate_QAP2(map, pitch, width, height, kSet);
}

MERR_CODE ImagePreprocess_Dilate_QAP2(uint8_t* map, int32_t pitch, int32_t width, int32_t height, uint8_t value) {
  if (!MapUsable(map, pitch, width, height)) return MERR_INVALID_PARAM;
  const Map m{map, static_cast<size_t>(pitch), width, height};
  MarkDilation(m);
  Replace(m, kDilateMark, value);
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_Dilate_Ref_QAP(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                                         const uint8_t* ref) {
  if (!MapUsable(map, pitch, width, height) || ref == nullptr) return MERR_INVALID_PARAM;
  const Map m{map, static_cast<size_t>(pitch), width, height};
  MarkDilation(m);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* r = m.row(y);
    const uint8_t* g = ref + static_cast<size_t>(y) * m.pitch;
    for (int32_t x = 0; x < width; ++x)
      if (r[x] == kDilateMark && g[x] == 0) r[x] = kSet;
  }
  return MERR_NONE;
}

int32_t ImagePreprocess_dilateInMask(uint8_t* map, const uint8_t* mask, int32_t pitch, int32_t height, int32_t K,
                                     const MRECT* rect) {
  if (K < 1 || K > kMaxMaskRadius || !MapUsable(map, pitch, pitch, height) || mask == nullptr) return 0;
  const MRECT win = rect ? *rect : MRECT{0, 0, pitch, height};
  if (win.left < 0 || win.top < 0 || win.right > pitch || win.bottom > height || win.left >= win.right ||
      win.top >= win.bottom)
    return 0;
  const size_t p = static_cast<size_t>(pitch);
  WindowDistance(map, p, win);
  int32_t gained = 0;
  for (int32_t y = win.top; y < win.bottom; ++y) {
    uint8_t* r = map + y * p;
    const uint8_t* g = mask + y * p;
    for (int32_t x = win.left; x < win.right; ++x) {
      const bool inMask = g[x] != 0;
      const int32_t d = r[x];
      if (d > K || !inMask) {
        r[x] = 0;
        continue;
      }
      if (d >= 1) ++gained;
      r[x] = kSet;
    }
  }
  return gained;
}

}  // extern "C"
