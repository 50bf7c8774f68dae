// The reach of a MakerNote: its directory (and the preview directory it
// may point at) read by the known header forms, every value and image
// range taken as far as it lies inside the TIFF block.
#include "maker_note_reach.h"

#include <algorithm>
#include <cstring>

namespace opta_exif {
namespace {

constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kMaxEntries = 512;
constexpr uint16_t kTagPreviewIfd = 0x0011;
constexpr uint16_t kTagImageStart = 0x0201;
constexpr uint16_t kTagImageLength = 0x0202;
constexpr uint16_t kTypeIfd = 13;

uint32_t TypeSize(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case kTypeIfd: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

// One header form: the MakerNote starts with `prefix`; its directory
// lies `ifdAt` bytes in (or, with a TIFF header there, where that header
// says); offsets count from `baseAt` bytes in, or from the APP1's TIFF
// header when the form is not self-contained.
struct Form {
  const char* prefix;
  uint32_t prefixSize;
  uint32_t ifdAt;
  bool tiffHeader;     // a TIFF header at ifdAt names the byte order and the directory
  bool selfContained;
  uint32_t baseAt;
};

constexpr Form kForms[] = {
    {"Nikon\0\x02", 7, 10, true, true, 10},
    {"FUJIFILM", 8, 8, false, true, 0},  // the u32 at 8 is the directory offset
    {"OLYMP\0", 6, 8, false, false, 0},
    {"Panasonic\0\0\0", 12, 12, false, false, 0},
    {"", 0, 0, false, false, 0},  // a plain directory at the start
};

class Reader {
 public:
  Reader(const uint8_t* tiff, uint64_t size, bool little) : p_(tiff), size_(size), little_(little) {}
  bool Fits(uint64_t at, uint64_t n) const { return at <= size_ && n <= size_ - at; }
  uint16_t U16(uint64_t at) const {
    return little_ ? static_cast<uint16_t>(p_[at] | (p_[at + 1] << 8)) : static_cast<uint16_t>((p_[at] << 8) | p_[at + 1]);
  }
  uint32_t U32(uint64_t at) const {
    const uint8_t* q = p_ + at;
    return little_ ? (uint32_t{q[0]} | (uint32_t{q[1]} << 8) | (uint32_t{q[2]} << 16) | (uint32_t{q[3]} << 24))
                   : ((uint32_t{q[0]} << 24) | (uint32_t{q[1]} << 16) | (uint32_t{q[2]} << 8) | uint32_t{q[3]});
  }
  void SetLittle(bool little) { little_ = little; }
  uint64_t Size() const { return size_; }

 private:
  const uint8_t* p_;
  uint64_t size_;
  bool little_;
};

// A directory that looks like one: a count of entries that fit, with
// known types. false leaves *end alone.
bool PlausibleIfd(const Reader& r, uint64_t at, uint32_t* count) {
  if (!r.Fits(at, 2)) return false;
  const uint32_t n = r.U16(at);
  if (n == 0 || n > kMaxEntries || !r.Fits(at + 2, uint64_t{n} * kEntrySize)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (TypeSize(r.U16(at + 2 + uint64_t{i} * kEntrySize + 2)) == 0) return false;
  }
  *count = n;
  return true;
}

// Walks the directory at `at` (offsets from `base`), widening *end by
// every value and image range it names; descends into the preview
// directory once.
void Walk(const Reader& r, uint64_t base, uint64_t at, bool descend, uint64_t* end) {
  // The directory's bytes are kept as far as the block holds them, even
  // when they make no sense as one: a reader then finds what it found.
  if (!r.Fits(at, 2)) return;
  *end = std::max(*end, std::min(at + 2 + uint64_t{r.U16(at)} * kEntrySize + 4, r.Size()));
  uint32_t n = 0;
  if (!PlausibleIfd(r, at, &n)) return;
  uint64_t imageStart = 0, imageLength = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t e = at + 2 + uint64_t{i} * kEntrySize;
    const uint16_t tag = r.U16(e);
    const uint16_t type = r.U16(e + 2);
    const uint64_t bytes = uint64_t{r.U32(e + 4)} * TypeSize(type);
    const uint32_t value = r.U32(e + 8);
    if (bytes > 4 && r.Fits(base + value, bytes)) *end = std::max(*end, base + value + bytes);
    if (bytes == 4 && tag == kTagImageStart) imageStart = base + value;
    if (bytes == 4 && tag == kTagImageLength) imageLength = value;
    if (descend && bytes == 4 && (tag == kTagPreviewIfd || type == kTypeIfd)) Walk(r, base, base + value, false, end);
  }
  if (imageStart != 0 && imageLength != 0) {
    // An image the file cut short is kept as far as the block holds it.
    if (imageStart < r.Size()) *end = std::max(*end, std::min(imageStart + imageLength, r.Size()));
  }
}

}  // namespace

MakerNoteReach FindMakerNoteReach(const uint8_t* tiff, uint64_t tiffSize, uint64_t at, uint64_t size, bool little) {
  MakerNoteReach reach{at + size, false};
  if (tiff == nullptr || at > tiffSize || size > tiffSize - at) return reach;
  Reader r(tiff, tiffSize, little);
  for (const Form& f : kForms) {
    if (size < f.ifdAt + 2 || std::memcmp(tiff + at, f.prefix, f.prefixSize) != 0) continue;
    uint64_t base = f.selfContained ? at + f.baseAt : 0;
    uint64_t ifd = at + f.ifdAt;
    if (f.tiffHeader) {
      if (size < f.ifdAt + 8) continue;
      const uint8_t* h = tiff + ifd;
      if (!((h[0] == 'I' && h[1] == 'I') || (h[0] == 'M' && h[1] == 'M'))) continue;
      r.SetLittle(h[0] == 'I');
      ifd = base + r.U32(ifd + 4);
    } else if (f.selfContained) {
      if (size < f.ifdAt + 4) continue;
      ifd = base + r.U32(ifd);
    }
    uint32_t n = 0;
    if (!PlausibleIfd(r, ifd, &n)) {
      r.SetLittle(little);
      continue;
    }
    reach.selfContained = f.selfContained;
    Walk(r, base, ifd, true, &reach.end);
    reach.end = std::max(reach.end, at + size);
    return reach;
  }
  return reach;
}

}  // namespace opta_exif
