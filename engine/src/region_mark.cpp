// The region-mark toolkit: a scanline flood fill that writes each region's
// label into the mask itself (255 marks unvisited foreground), records up
// to 256 regions with their boxes and areas, sorts them by area and finds
// their centres.
#include "engine/change_masks.h"

#include <algorithm>
#include <cstring>

namespace {

// More than kMaxLabels, so the entries array cannot overflow.
constexpr int32_t kEntries = 256;
// Labels are single mask bytes and 255 marks unvisited foreground, so
// regions after the 254th cannot carry a label of their own.
constexpr int32_t kMaxLabels = 254;

// Header, x values and y values share one block, 4 bytes per seed, so a single MMemFree releases
// the whole stack.
TSeedStack* NewStack(MMEM_POOL pool, int32_t capacity) {
  const uint64_t bytes = sizeof(TSeedStack) + uint64_t{4} * static_cast<uint32_t>(capacity);
  TSeedStack* s = static_cast<TSeedStack*>(MMemAlloc(pool, bytes));
  if (s == nullptr) return nullptr;
  s->x = reinterpret_cast<uint16_t*>(s + 1);
  s->y = s->x + capacity;
  s->count = 0;
  s->capacity = capacity;
  return s;
}

// Pushes a seed, doubling the stack when it is full; false when it cannot.
bool Push(TRegionMark* m, int32_t x, int32_t y) {
  TSeedStack* s = m->seeds;
  if (s->count == s->capacity) {
    // Stops the doubling while the capacity still fits in an int32_t.
    if (s->capacity > (1 << 28)) return false;
    TSeedStack* bigger = NewStack(m->pool, s->capacity * 2);
    if (bigger == nullptr) return false;
    std::memcpy(bigger->x, s->x, sizeof(uint16_t) * s->count);
    std::memcpy(bigger->y, s->y, sizeof(uint16_t) * s->count);
    bigger->count = s->count;
    MMemFree(m->pool, s);
    // Growing replaces m->seeds, so a pointer to the old stack taken before a Push must not be
    // used after it.
    m->seeds = s = bigger;
  }
  s->x[s->count] = static_cast<uint16_t>(x);
  s->y[s->count] = static_cast<uint16_t>(y);
  s->count++;
  return true;
}

}  // namespace

extern "C" {

// Allocates the seed stack, then the mark with its entries placed right behind it. Returns null if
// either fails, with nothing left allocated.
TRegionMark* ImagePreprocess_CreateRegionMark(MMEM_POOL pool, int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > 65535 || height > 65535) return nullptr;
  // Small planes go by their sides and large ones by their area: 64 x 48 gives 576 seeds against
  // 192, while 640 x 480 gives 19200 against 4608.
  const int64_t n = std::max<int64_t>((int64_t{width} + height + 32) * 4, (int64_t{width} * height) / 16);
  TSeedStack* seeds = NewStack(pool, static_cast<int32_t>(n));
  if (seeds == nullptr) return nullptr;
  TRegionMark* m = static_cast<TRegionMark*>(MMemAlloc(pool, sizeof(TRegionMark) + sizeof(TRegionMarkItem) * kEntries));
  if (m == nullptr) {
    MMemFree(pool, seeds);
    return nullptr;
  }
  std::memset(m, 0, sizeof *m);
  m->seeds = seeds;
  m->entries = reinterpret_cast<TRegionMarkItem*>(m + 1);
  m->capacity = kEntries;
  // Push allocates larger stacks from this pool, so FreeRegionMark has to be given the same one.
  m->pool = pool;
  return m;
}

void ImagePreprocess__FreeRegionMark(MMEM_POOL pool, TRegionMark* mark) {
  if (mark == nullptr) return;
  // The stack goes first, since its pointer is read from the mark; it may be a larger one than
  // Create allocated.
  MMemFree(pool, mark->seeds);
  MMemFree(pool, mark);
}

// Replaces one value by another inside rect, whose right and bottom edges are exclusive. The rect
// is clipped to the plane, and a null rect means all of it.
void ImagePreprocess_ResetMaskValue(uint8_t* plane, int32_t pitch, int32_t width, int32_t height, uint8_t from,
                                    uint8_t to, const MRECT* rect) {
  if (plane == nullptr) return;
  const MRECT r = rect ? *rect : MRECT{0, 0, width, height};
  for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, height); ++y)
    for (int32_t x = std::max(r.left, 0); x < std::min(r.right, width); ++x) {
      uint8_t& p = plane[int64_t{y} * pitch + x];
      if (p == from) p = to;
    }
}

int32_t ImagePreprocess_MarkRegionAll(TRegionMark* m, uint8_t* plane, int32_t pitch, int32_t width, int32_t height,
                                      uint8_t value, const MRECT* rect, int32_t connectivity, int32_t minArea) {
  if (m == nullptr || plane == nullptr || m->seeds == nullptr) return 0;
  // The plane is remembered, not copied: CalcRegionCenter reads the labels from it later, so it
  // must stay alive with its labels intact.
  m->image = plane;
  m->pitch = pitch;
  m->width = width;
  m->height = height;
  m->count = 0;
  const MRECT raw = rect ? *rect : MRECT{0, 0, width, height};
  const int32_t x0 = std::max(raw.left, 0), y0 = std::max(raw.top, 0);
  // x1 and y1 are inclusive. The cap at 65536 keeps the highest coordinate at 65535, the most a
  // 16-bit seed can hold.
  const int32_t x1 = std::min(std::min(raw.right, width), 65536) - 1, y1 = std::min(std::min(raw.bottom, height), 65536) - 1;
  if (x0 > x1 || y0 > y1) return 0;
  // Foreground of any other value is first turned into 255, the mark the fill looks for.
  if (value < 255) ImagePreprocess_ResetMaskValue(plane, pitch, width, height, value, 255, &raw);
  auto P = [&](int32_t x, int32_t y) -> uint8_t& { return plane[int64_t{y} * pitch + x]; };
  const bool eight = connectivity == 8;
  for (int32_t sy = y0; sy <= y1; ++sy)
    for (int32_t sx = x0; sx <= x1; ++sx) {
      if (P(sx, sy) != 255) continue;
      // Once 254 regions are recorded, later ones are erased (filled with 0).
      const uint8_t label = m->count < kMaxLabels ? static_cast<uint8_t>(m->count + 1) : 0;
      TRegionMarkItem item{sx, sx, sy, sy, label, 0, 0, 0};
      m->seeds->count = 0;
      Push(m, sx, sy);
      while (m->seeds->count > 0) {
        m->seeds->count--;
        const int32_t x = m->seeds->x[m->seeds->count], y = m->seeds->y[m->seeds->count];
        // A pixel can be queued from more than one span, so the seed may have been filled since it
        // was pushed.
        if (P(x, y) != 255) continue;
        int32_t b = x;
        while (b + 1 <= x1 && P(b + 1, y) == 255) ++b;
        int32_t a = x;
        while (a - 1 >= x0 && P(a - 1, y) == 255) --a;
        // Writing the label at once is what marks the span as visited and keeps the fill from
        // returning to it.
        for (int32_t k = a; k <= b; ++k) P(k, y) = label;
        item.area += b - a + 1;
        item.minX = std::min(item.minX, a);
        item.maxX = std::max(item.maxX, b);
        item.minY = std::min(item.minY, y);
        item.maxY = std::max(item.maxY, y);
        const int32_t lo = eight ? std::max(a - 1, x0) : a, hi = eight ? std::min(b + 1, x1) : b;
        for (int32_t ny : {y - 1, y + 1}) {
          if (ny < y0 || ny > y1) continue;
          // Pushes one seed per stretch of unvisited pixels, at its last pixel within reach. With
          // lo 2 and hi 9, and 255 at 2 to 4 and 7 to 12, the seeds are 4 and 9; popping 9 then
          // extends the span to 12.
          for (int32_t k = lo; k <= hi; ++k)
            if (P(k, ny) == 255 && (k == hi || P(k + 1, ny) != 255)) Push(m, k, ny);
        }
      }
      // The area must exceed minArea, so a minimum of 10 keeps regions from 11 pixels up. A
      // rejected region is erased and its label goes to the next one, as count has not moved;
      // comparing with the label spares other regions inside the same box.
      if (label != 0 && item.area > minArea) {
        m->entries[m->count++] = item;
      } else if (label != 0) {
        for (int32_t y = item.minY; y <= item.maxY; ++y)
          for (int32_t x = item.minX; x <= item.maxX; ++x)
            if (P(x, y) == label) P(x, y) = 0;
      }
    }
  return m->count;
}

// A partial selection sort: the first n places receive the largest areas in falling order, and the
// rest are left unsorted. Areas 5, 9, 7 with n 1 become 9, 5, 7. Each label travels with its
// entry, so afterwards entry i need not carry label i + 1.
int32_t ImagePreprocess_ResortRegionByArea(TRegionMark* m, int32_t n) {
  if (m == nullptr) return 0;
  const int32_t k = std::min(n, m->count);
  for (int32_t i = 0; i < k; ++i) {
    int32_t best = -1;
    for (int32_t j = i + 1; j < m->count; ++j)
      if (best < 0 || m->entries[j].area > m->entries[best].area) best = j;
    if (best >= 0 && m->entries[best].area > m->entries[i].area) std::swap(m->entries[i], m->entries[best]);
  }
  return std::max(k, 0);
}

// Averages the coordinates of the pixels in the entry's box that still carry its label, rounding
// down: x values 2, 3 and 3 give 2. Returns the region count, or 0 for a bad index.
int32_t ImagePreprocess_CalcRegionCenter(TRegionMark* m, int32_t index) {
  if (m == nullptr || m->image == nullptr || index < 0 || index >= m->count) return 0;
  TRegionMarkItem& e = m->entries[index];
  e.centreX = e.centreY = 0;
  if (e.minY > e.maxY) return m->count;
  int64_t sx = 0, sy = 0, n = 0;
  for (int32_t y = std::max(e.minY, 0); y <= std::min(e.maxY, m->height - 1); ++y)
    for (int32_t x = std::max(e.minX, 0); x <= std::min(e.maxX, m->width - 1); ++x)
      if (m->image[int64_t{y} * m->pitch + x] == static_cast<uint8_t>(e.label)) {
        sx += x;
        sy += y;
        ++n;
      }
  // The lower bound of 1 avoids dividing by zero when no pixel carries the label any more; the
  // centre is then (0, 0).
  e.centreX = static_cast<int32_t>(sx / std::max<int64_t>(n, 1));
  e.centreY = static_cast<int32_t>(sy / std::max<int64_t>(n, 1));
  return m->count;
}

int32_t ImagePreprocess_CalcRegionCenterAll(TRegionMark* m) {
  if (m == nullptr) return 0;
  for (int32_t i = 0; i < m->count; ++i) ImagePreprocess_CalcRegionCenter(m, i);
  return m->count;
}

}  // extern "C"
