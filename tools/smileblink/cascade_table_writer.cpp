// Serialisation, validation and array export of cascade tables.
#include "cascade_table_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace smileblink_tools {

namespace {

// Appends the low byte first by shifting, whatever the host's byte order: 0x01020304 becomes 04 03
// 02 01. Signed fields are cast to uint32_t by the callers and cast back when read.
void PutWord(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Inverse of PutWord. It reads single bytes, so p needs no alignment.
uint32_t GetWord(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// A rectangle in window pixels, used by the reader to test that a feature stays inside the window.
struct Box {
  int x, y, w, h;
};

// Rectangles the classifiers sum for a feature.
int Boxes(const CascadeFeature& f, Box* b) {
  // Fills one or two entries, so b must have room for two, and returns how many. Kind 6 turns its
  // second box to h x w; the default case serves kind 12.
  const int w = f.w, h = f.h;
  switch (f.kind) {
    case 0: b[0] = {f.x1, f.y1, 2 * w, h}; return 1;
    case 1: b[0] = {f.x1, f.y1, w, 2 * h}; return 1;
    case 2: b[0] = {f.x1, f.y1, 3 * w, h}; return 1;
    case 3: b[0] = {f.x1, f.y1, w, 3 * h}; return 1;
    case 4: b[0] = {f.x1, f.y1, 2 * w, 2 * h}; return 1;
    case 5: b[0] = {f.x1, f.y1, w, h}; b[1] = {f.x2, f.y2, w, h}; return 2;
    case 6: b[0] = {f.x1, f.y1, w, h}; b[1] = {f.x2, f.y2, h, w}; return 2;
    case 7: b[0] = {f.x1, f.y1, 3 * w, h}; b[1] = {f.x2, f.y2, w, h}; return 2;
    case 8: b[0] = {f.x1, f.y1, w, 3 * h}; b[1] = {f.x2, f.y2, w, h}; return 2;
    case 9: b[0] = {f.x1, f.y1, 4 * w, h}; b[1] = {f.x2, f.y2, w, h}; return 2;
    case 10: b[0] = {f.x1, f.y1, w, 4 * h}; b[1] = {f.x2, f.y2, w, h}; return 2;
    case 11: b[0] = {f.x1, f.y1, 2 * w, h}; b[1] = {f.x2, f.y2, w, h}; return 2;
    default: b[0] = {f.x1, f.y1, w, 2 * h}; b[1] = {f.x2, f.y2, w, h}; return 2;
  }
}

// Decodes a geometry record back into fields (the classifiers' packing).
void FieldsFromRecord(int kind, const uint8_t* g, CascadeFeature* f) {
  switch (kind) {
    case 0: case 1: case 4:
      f->x1 = g[0]; f->y1 = g[1]; f->x2 = f->y2 = 0; f->w = g[6]; f->h = g[7]; break;
    case 2:
      // Kinds 2 and 3 store the corner of the middle third, so one width or height is taken off:
      // g[4] = 7 with w = 3 gives x1 = 4. A malformed record can turn negative here, which the
      // reader's field check rejects.
      f->x1 = g[4] - g[6]; f->y1 = g[5]; f->x2 = f->y2 = 0; f->w = g[6]; f->h = g[7]; break;
    case 3:
      f->x1 = g[4]; f->y1 = g[5] - g[7]; f->x2 = f->y2 = 0; f->w = g[6]; f->h = g[7]; break;
    case 5: case 6:
      f->x1 = g[0]; f->y1 = g[1]; f->w = g[2]; f->h = g[3]; f->x2 = g[4]; f->y2 = g[5]; break;
    case 7: case 9: case 11:
      // The record holds one y for both rectangles of these kinds; the default case likewise
      // shares one x for kinds 8, 10 and 12.
      f->x1 = g[0]; f->y1 = f->y2 = g[1]; f->x2 = g[4]; f->w = g[6]; f->h = g[7]; break;
    default:
      f->x1 = f->x2 = g[0]; f->y1 = g[1]; f->y2 = g[5]; f->w = g[6]; f->h = g[7]; break;
  }
}

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

// FieldsFromRecord must stay the exact inverse of this layout, and bytes a kind does not use stay
// 0. Kinds 5 and 6 keep their size in bytes 2 and 3, while the others use 6 and 7.
std::array<uint8_t, 8> GeometryRecord(const CascadeFeature& f) {
  std::array<uint8_t, 8> g{};
  auto b = [](int v) { return static_cast<uint8_t>(v); };
  switch (f.kind) {
    case 0: case 1: case 4:
      g[0] = b(f.x1); g[1] = b(f.y1); g[6] = b(f.w); g[7] = b(f.h); break;
    case 2:
      g[4] = b(f.x1 + f.w); g[5] = b(f.y1); g[6] = b(f.w); g[7] = b(f.h); break;
    case 3:
      g[4] = b(f.x1); g[5] = b(f.y1 + f.h); g[6] = b(f.w); g[7] = b(f.h); break;
    case 5: case 6:
      g[0] = b(f.x1); g[1] = b(f.y1); g[2] = b(f.w); g[3] = b(f.h); g[4] = b(f.x2); g[5] = b(f.y2); break;
    case 7: case 9: case 11:
      g[0] = b(f.x1); g[1] = b(f.y1); g[4] = b(f.x2); g[6] = b(f.w); g[7] = b(f.h); break;
    default:
      g[0] = b(f.x1); g[1] = b(f.y1); g[5] = b(f.y2); g[6] = b(f.w); g[7] = b(f.h); break;
  }
  return g;
}

std::vector<uint8_t> WriteCascadeTable(const CascadeTable& table) {
  std::vector<uint8_t> out;
  // The total stands in the header ahead of the stages, so it is counted first; the reader
  // compares it with the sum over the stages.
  size_t features = 0;
  for (const CascadeStage& s : table.stages) features += s.features.size();
  PutWord(out, table.sizeWord);
  PutWord(out, static_cast<uint32_t>(table.stages.size()));
  PutWord(out, static_cast<uint32_t>(features));
  PutWord(out, table.width);
  PutWord(out, table.height);
  for (const CascadeStage& s : table.stages) {
    // No feature's kind is written, only the count of each kind, so the order is what lets the
    // reader assign kinds. Bin pairs, lookup tables and geometry all follow this one sorted copy,
    // which keeps entry i of each array on the same feature.
    std::vector<CascadeFeature> fs = s.features;
    std::stable_sort(fs.begin(), fs.end(),
                     [](const CascadeFeature& a, const CascadeFeature& b) { return a.kind < b.kind; });
    uint32_t counts[kKinds] = {};
    for (const CascadeFeature& f : fs) counts[f.kind]++;
    // The stage header is 4 + 13 * 4 + 4 = 60 bytes, and each feature then adds 8 + 192 + 8 = 208.
    PutWord(out, static_cast<uint32_t>(fs.size()));
    for (uint32_t c : counts) PutWord(out, c);
    PutWord(out, static_cast<uint32_t>(s.threshold));
    for (const CascadeFeature& f : fs) {
      PutWord(out, static_cast<uint32_t>(f.offset));
      PutWord(out, static_cast<uint32_t>(f.scale));
    }
    for (const CascadeFeature& f : fs)
      for (int32_t v : f.lut) PutWord(out, static_cast<uint32_t>(v));
    for (const CascadeFeature& f : fs) {
      const std::array<uint8_t, 8> g = GeometryRecord(f);
      out.insert(out.end(), g.begin(), g.end());
    }
  }
  return out;
}

// Builds a local table and moves it to *out only after the last check, so a failure leaves *out as
// it was. A null out just validates.
bool ReadCascadeTable(const uint8_t* data, size_t size, CascadeTable* out, std::string* error) {
  if (!data || size < 20) return Fail(error, "shorter than the 20-byte header");
  CascadeTable t;
  t.sizeWord = GetWord(data);
  const uint32_t stages = GetWord(data + 4);
  const uint32_t features = GetWord(data + 8);
  t.width = GetWord(data + 12);
  t.height = GetWord(data + 16);
  if (t.width < 3 || t.height < 3 || t.width > 32 || t.height > 32)
    return Fail(error, "window size outside 3..32");
  size_t pos = 20;
  uint64_t seen = 0;
  for (uint32_t s = 0; s < stages; ++s) {
    // The subtraction cannot go below zero: pos starts at 20, which size has been checked to
    // reach, and later advances only over bytes already found present.
    if (size - pos < 60) return Fail(error, "stage " + std::to_string(s) + " header runs past the end");
    const uint32_t n = GetWord(data + pos);
    // Dividing the remaining bytes avoids an overflow in 208 * n and bounds the resize below: with
    // 500 bytes left, (500 - 60) / 208 allows 2 features.
    if (n > (size - pos - 60) / 208) return Fail(error, "stage " + std::to_string(s) + " features run past the end");
    uint64_t kinds = 0;
    CascadeStage st;
    st.threshold = static_cast<int32_t>(GetWord(data + pos + 56));
    st.features.resize(n);
    size_t f = 0;
    for (int k = 0; k < kKinds; ++k) {
      const uint32_t c = GetWord(data + pos + 4 + 4 * k);
      // Summed in 64 bits and tested before the fill loop, so huge counts cannot wrap and f never
      // runs past the n features.
      kinds += c;
      if (kinds > n) return Fail(error, "stage " + std::to_string(s) + " kind counts exceed its feature count");
      for (uint32_t j = 0; j < c; ++j) st.features[f++].kind = k;
    }
    if (kinds != n) return Fail(error, "stage " + std::to_string(s) + " kind counts do not add up");
    const uint8_t* bins = data + pos + 60;
    // The arrays lie one after another: 8n bytes of bin pairs, then 192n of lookup values, which
    // puts the geometry at 200n.
    const uint8_t* luts = bins + 8 * static_cast<size_t>(n);
    const uint8_t* geom = bins + 200 * static_cast<size_t>(n);
    for (size_t i = 0; i < n; ++i) {
      CascadeFeature& cf = st.features[i];
      cf.offset = static_cast<int32_t>(GetWord(bins + 8 * i));
      cf.scale = static_cast<int32_t>(GetWord(bins + 8 * i + 4));
      for (int b = 0; b < kBins; ++b) cf.lut[b] = static_cast<int32_t>(GetWord(luts + 192 * i + 4 * b));
      FieldsFromRecord(cf.kind, geom + 8 * i, &cf);
      // These limits come before the box test, so its sums stay small and no corner is negative.
      const int fields[6] = {cf.x1, cf.x2, cf.y1, cf.y2, cf.w, cf.h};
      for (int v : fields)
        if (v < 0 || v > 31)
          return Fail(error, "stage " + std::to_string(s) + " feature " + std::to_string(i) + " field outside 0..31");
      if (cf.w < 1 || cf.h < 1)
        return Fail(error, "stage " + std::to_string(s) + " feature " + std::to_string(i) + " empty rectangle");
      // A box may end exactly on the window's edge: x = 20 with width 4 fits a window 24 wide, x =
      // 21 does not.
      Box boxes[2];
      const int nb = Boxes(cf, boxes);
      for (int b = 0; b < nb; ++b)
        if (boxes[b].x + boxes[b].w > static_cast<int>(t.width) || boxes[b].y + boxes[b].h > static_cast<int>(t.height))
          return Fail(error, "stage " + std::to_string(s) + " feature " + std::to_string(i) + " leaves the window");
    }
    seen += n;
    pos += 60 + 208 * static_cast<size_t>(n);
    t.stages.push_back(std::move(st));
  }
  if (seen != features) return Fail(error, "feature count does not match the stages");
  // Bytes left over after the last stage make the table invalid too.
  if (pos != size) return Fail(error, "table is " + std::to_string(size) + " bytes, stages end at " + std::to_string(pos));
  if (out) *out = std::move(t);
  return true;
}

std::string CascadeTableAsArray(const std::vector<uint8_t>& bytes, const std::string& name) {
  std::string s = "// Cascade table, " + std::to_string(bytes.size()) + " bytes.\n";
  // The word count rounds up, so 10 bytes need 3 words.
  s += "alignas(4) const uint32_t " + name + "[" + std::to_string((bytes.size() + 3) / 4) + "] = {";
  char buf[32];
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t v = 0;
    // The first byte goes into the low bits, so 01 02 03 04 prints as 0x04030201 and a
    // little-endian machine holds the original bytes again. Bytes missing from the last word stay
    // 0.
    for (size_t k = 0; k < 4 && i + k < bytes.size(); ++k) v |= static_cast<uint32_t>(bytes[i + k]) << (8 * k);
    std::snprintf(buf, sizeof buf, "%s0x%08Xu,", (i / 4) % 8 == 0 ? "\n    " : " ", v);
    s += buf;
  }
  s += "\n};\n";
  return s;
}

}  // namespace smileblink_tools
