// Builds small EXIF payloads and JPEG files for the EXIF reader tests:
// a TIFF structure with IFD0, the Exif, GPS and Interoperability IFDs and
// IFD1, in either byte order, with hostile entries where a test wants
// them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace exif_test {

using Bytes = std::vector<uint8_t>;

// Appends byte by byte (g++ 12 misreads the bounds of vector::insert
// into a freshly built vector at -O2).
inline void Append(Bytes& to, const Bytes& from) {
  to.reserve(to.size() + from.size());
  for (uint8_t b : from) to.push_back(b);
}

enum Dir { kIfd0 = 0, kExif = 1, kGps = 2, kInterop = 3, kIfd1 = 4 };

class TiffBuilder {
 public:
  explicit TiffBuilder(bool little = true) : little_(little) {}

  void Short(int dir, uint16_t tag, std::vector<uint32_t> values) {
    Bytes b;
    for (uint32_t v : values) Put16(b, v);
    Add(dir, tag, 3, static_cast<uint32_t>(values.size()), b);
  }
  void Long(int dir, uint16_t tag, std::vector<uint32_t> values) {
    Bytes b;
    for (uint32_t v : values) Put32(b, v);
    Add(dir, tag, 4, static_cast<uint32_t>(values.size()), b);
  }
  void Rational(int dir, uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> values, uint16_t type = 5) {
    Bytes b;
    for (auto& v : values) {
      Put32(b, v.first);
      Put32(b, v.second);
    }
    Add(dir, tag, type, static_cast<uint32_t>(values.size()), b);
  }
  // ASCII (2), BYTE (1) or UNDEFINED (7) bytes as given.
  void Text(int dir, uint16_t tag, const std::string& bytes, uint16_t type = 2) {
    Add(dir, tag, type, static_cast<uint32_t>(bytes.size()), Bytes(bytes.begin(), bytes.end()));
  }
  // An entry written as it stands: count and value field unchecked.
  void Raw(int dir, uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField) {
    Entry e{tag, type, count, {}, true, valueField};
    dirs_[dir].push_back(e);
  }
  // IFD1's JPEG thumbnail, with JPEGInterchangeFormat(Length).
  void Thumbnail(const Bytes& jpeg, bool withLength = true) {
    thumbnail_ = jpeg;
    thumbLength_ = withLength;
  }
  // Where IFD1's next pointer in IFD0 goes, overriding the layout.
  void ForceIfd1Offset(uint32_t offset) { forceIfd1_ = true; ifd1Offset_ = offset; }

  // The APP1 payload: TIFF header, directories, then their data.
  Bytes Build() const;

 private:
  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    Bytes data;
    bool raw = false;
    uint32_t valueField = 0;
  };
  void Add(int dir, uint16_t tag, uint16_t type, uint32_t count, const Bytes& data) {
    dirs_[dir].push_back(Entry{tag, type, count, data});
  }
  void Put16(Bytes& b, uint32_t v) const {
    if (little_) { b.push_back(v & 0xFF); b.push_back((v >> 8) & 0xFF); }
    else { b.push_back((v >> 8) & 0xFF); b.push_back(v & 0xFF); }
  }
  void Put32(Bytes& b, uint32_t v) const {
    if (little_) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF); }
    else { for (int i = 3; i >= 0; --i) b.push_back((v >> (8 * i)) & 0xFF); }
  }
  void Set32(Bytes& b, size_t pos, uint32_t v) const {
    Bytes t;
    Put32(t, v);
    for (int i = 0; i < 4; ++i) b[pos + i] = t[i];
  }

  bool little_;
  std::vector<Entry> dirs_[5];
  Bytes thumbnail_;
  bool thumbLength_ = true;
  bool forceIfd1_ = false;
  uint32_t ifd1Offset_ = 0;
};

inline Bytes TiffBuilder::Build() const {
  std::vector<Entry> dirs[5];
  for (int d = 0; d < 5; ++d) dirs[d] = dirs_[d];
  // Pointer entries to the sub-directories that have entries.
  if (!dirs[kInterop].empty()) dirs[kExif].push_back(Entry{0xA005, 4, 1, Bytes(4)});
  if (!dirs[kExif].empty()) dirs[kIfd0].push_back(Entry{0x8769, 4, 1, Bytes(4)});
  if (!dirs[kGps].empty()) dirs[kIfd0].push_back(Entry{0x8825, 4, 1, Bytes(4)});
  if (!thumbnail_.empty()) {
    dirs[kIfd1].push_back(Entry{0x0201, 4, 1, Bytes(4)});
    if (thumbLength_) {
      Bytes len;
      Put32(len, static_cast<uint32_t>(thumbnail_.size()));
      dirs[kIfd1].push_back(Entry{0x0202, 4, 1, len});
    }
  }
  const int order[5] = {kIfd0, kExif, kInterop, kGps, kIfd1};
  uint32_t dirOffset[5] = {0, 0, 0, 0, 0};
  uint32_t pos = 8;
  for (int d : order) {
    if (d != kIfd0 && dirs[d].empty()) continue;
    dirOffset[d] = pos;
    pos += 2 + 12 * static_cast<uint32_t>(dirs[d].size()) + 4;
  }
  Bytes out;
  out.push_back(little_ ? 'I' : 'M');
  out.push_back(little_ ? 'I' : 'M');
  Put16(out, 42);
  Put32(out, 8);
  Bytes data;
  const uint32_t dataStart = pos;
  const uint32_t thumbOffset = dataStart;
  data = thumbnail_;
  for (int d : order) {
    if (d != kIfd0 && dirs[d].empty()) continue;
    Put16(out, static_cast<uint32_t>(dirs[d].size()));
    for (const Entry& e : dirs[d]) {
      Put16(out, e.tag);
      Put16(out, e.type);
      Put32(out, e.count);
      if (e.raw) {
        Put32(out, e.valueField);
        continue;
      }
      uint32_t pointer = 0;
      bool isPointer = true;
      if (e.tag == 0xA005 && d == kExif) pointer = dirOffset[kInterop];
      else if (e.tag == 0x8769 && d == kIfd0) pointer = dirOffset[kExif];
      else if (e.tag == 0x8825 && d == kIfd0) pointer = dirOffset[kGps];
      else if (e.tag == 0x0201 && d == kIfd1 && !thumbnail_.empty()) pointer = thumbOffset;
      else isPointer = false;
      if (isPointer) {
        Put32(out, pointer);
      } else if (e.data.size() <= 4) {
        Bytes v = e.data;
        v.resize(4, 0);
        Append(out, v);
      } else {
        Put32(out, dataStart + static_cast<uint32_t>(data.size()));
        data.insert(data.end(), e.data.begin(), e.data.end());
      }
    }
    uint32_t next = 0;
    if (d == kIfd0) next = forceIfd1_ ? ifd1Offset_ : dirOffset[kIfd1];
    Put32(out, next);
  }
  Append(out, data);
  return out;
}

// A JPEG header around a payload: SOI, APP1 "Exif\0\0" + payload, a DQT
// stub, a SOF0 of the given size, SOS and EOI.
inline Bytes Segment(uint8_t marker, const Bytes& payload) {
  Bytes s(payload.size() + 4);
  s[0] = 0xFF;
  s[1] = marker;
  s[2] = static_cast<uint8_t>((payload.size() + 2) >> 8);
  s[3] = static_cast<uint8_t>((payload.size() + 2) & 0xFF);
  for (size_t i = 0; i < payload.size(); ++i) s[4 + i] = payload[i];
  return s;
}

inline Bytes Sof(uint8_t marker, uint16_t width, uint16_t height, uint8_t components) {
  Bytes p = {8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height & 0xFF),
             static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width & 0xFF), components};
  for (uint8_t c = 0; c < components; ++c) {
    p.push_back(c + 1);
    p.push_back(0x11);
    p.push_back(0);
  }
  return Segment(marker, p);
}

inline Bytes ExifApp1(const Bytes& payload) {
  Bytes p = {'E', 'x', 'i', 'f', 0, 0};
  Append(p, payload);
  return Segment(0xE1, p);
}

// A small frame-only JPEG (no entropy data): enough for the SOF readers.
inline Bytes TinyJpeg(uint16_t width, uint16_t height, uint8_t sof = 0xC0, uint8_t components = 3) {
  Bytes j = {0xFF, 0xD8};
  Bytes dqt = Segment(0xDB, Bytes(65, 1));
  Append(j, dqt);
  Bytes f = Sof(sof, width, height, components);
  Append(j, f);
  Bytes sos = Segment(0xDA, {1, 1, 0, 0, 63, 0});
  Append(j, sos);
  j.push_back(0xFF);
  j.push_back(0xD9);
  return j;
}

// SOI, then the given segments, then the rest of a tiny JPEG.
inline Bytes JpegWith(const std::vector<Bytes>& segments) {
  Bytes j = {0xFF, 0xD8};
  for (const Bytes& s : segments) Append(j, s);
  Bytes rest = TinyJpeg(8, 8);
  Append(j, Bytes(rest.begin() + 2, rest.end()));
  return j;
}

}  // namespace exif_test
