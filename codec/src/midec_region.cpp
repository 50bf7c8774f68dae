// The MIDec direct mode: one call delivers a band of the output region,
// decoded by the plug-in at the best reduction into a band slot and then
// converted, scaled, turned and flipped by the post-process library. Two
// slots let vertically or horizontally adjacent bands reuse the source
// pixels they share.
#include <cstring>
#include <initializer_list>

#include "codec/mcolor_ids.h"
#include "codec/mdpp_wrapper.h"
#include "codec/mimg_info.h"
#include "midec_context.h"
#include "platform/mmem.h"
#include "tight_chroma.h"

namespace opta_codec {

namespace {

// Produces one band of the output per call. ScanlinesRegion sets the plug-in's reduction, asks the
// post-process library which source pixels the band needs, sizes a slot for them, has DecodeBand
// fill it and lets the library write the caller's planes. After a success the two slots change
// roles, so the next call finds the last band's pixels under the previous index. Rectangles live
// in three spaces: output pixels, the plug-in's reduced pixels and full-image pixels, with Scaled
// leading from the second to the third. OpenDirect must have set sizes, layouts and slot indices
// before the first band.
constexpr int32_t kSmallOutput = 16;       // below this a JPEG is decoded at full size
constexpr int32_t kYuvRowAlign = 16;       // slot pitch of planar sources
constexpr uint32_t kResampleNearest = 1;   // resample modes of the settings
constexpr uint32_t kResampleBilinear = 2;
constexpr uint32_t kResampleAuto = 8;
constexpr uint32_t kOpaqueAlpha = 255;

// Rounds up for a non-negative a and a positive b: 17 over 8 becomes 24 / 8, which is 3.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

int32_t Width(const MCODEC_RECT& r) { return r.right - r.left; }
int32_t Height(const MCODEC_RECT& r) { return r.bottom - r.top; }

// Marks the class of codes whose two chroma channels share one interleaved plane.
bool SemiPlanar(uint32_t code) { return (code >> 28) == 7; }

// Output width and height as the decoded image sees them.
MCODEC_SIZE UnturnedOutput(MIDEC_HANDLE h) {
  if (ModeExchanges(h->rotationMode)) return MCODEC_SIZE{h->outputSize.height, h->outputSize.width};
  return h->outputSize;
}

// Picks the strongest reduction that still covers the output both ways, so the later scaling step
// only has to shrink. For a 1600 by 1200 crop and a 300 by 200 output, 8 fails since 300 * 8
// exceeds 1600, and 4 fits with 1200 and 800.
uint32_t JpegReduction(MIDEC_HANDLE h, MCODEC_SIZE out) {
  if (h->fileType == MD_FILETYPE_MBITMAP) return 1;
  if (out.width < kSmallOutput || out.height < kSmallOutput) return 1;
  // d = max(fx, fy), compared against 1/8, 1/4 and 1/2 without division.
  const int64_t cw = Width(h->crop), ch = Height(h->crop);
  auto atMost = [&](int64_t num, int64_t den) {
    return static_cast<int64_t>(out.width) * den <= cw * num &&
           static_cast<int64_t>(out.height) * den <= ch * num;
  };
  if (atMost(1, 8)) return 8;
  if (atMost(1, 4)) return 4;
  if (atMost(1, 2)) return 2;
  return 1;
}

MERR_CODE SetupDecodeScale(MIDEC_HANDLE h) {
  MCODEC_PLUGIN* p = h->plugin;
  const MCODEC_SIZE out = UnturnedOutput(h);
  if (h->componentId == MCODEC_COMPID_EXTENDED ||
      (h->fileType != MD_FILETYPE_JPEG && h->fileType != MD_FILETYPE_MBITMAP)) {
    // This plug-in is asked for the unturned output size itself, so the decoded size equals it and
    // ResolveResample finds no scaling left to do.
    uint32_t wh[2] = {out.width, out.height};
    p->pVtbl->SetProp(p, MCODEC_PROP_OUTPUT_SIZE, wh, 8);
    h->decodeSize = out;
    h->bandFactorX = out.width > 0 ? h->imageSize.width / out.width : 1;
    h->bandFactorY = out.height > 0 ? h->imageSize.height / out.height : 1;
    // When the output is larger than the image the integer ratio is 0, and Scaled would then
    // multiply each edge to nothing.
    if (h->bandFactorX == 0) h->bandFactorX = 1;
    if (h->bandFactorY == 0) h->bandFactorY = 1;
    h->scaledCrop = MCODEC_RECT{0, 0, static_cast<int32_t>(out.width), static_cast<int32_t>(out.height)};
    return MERR_NONE;
  }
  const uint32_t k = JpegReduction(h, out);
  MCODEC_RECT whole{0, 0, static_cast<int32_t>(h->imageSize.width), static_cast<int32_t>(h->imageSize.height)};
  // An earlier band left its own part set as the plug-in's region, so the whole image is put back
  // before the output size is set.
  MERR_CODE res = p->pVtbl->SetProp(p, MCODEC_PROP_REGION, &whole, 16);
  // Reduced sizes round up, so that a partial last block still counts: 1001 pixels at k = 4 give
  // 251.
  uint32_t wh[2] = {static_cast<uint32_t>(CeilDiv(h->imageSize.width, k)),
                    static_cast<uint32_t>(CeilDiv(h->imageSize.height, k))};
  // The raw-bitmap source only answers its own size, which k = 1 gives.
  if (res == MERR_NONE) res = p->pVtbl->SetProp(p, MCODEC_PROP_OUTPUT_SIZE, wh, 8);
  if (res != MERR_NONE) return res;
  const MCODEC_RECT& c = h->crop;
  // The crop is rounded outward. At k = 4 the edges 10 and 101 become 2 and 26, so the decoded
  // width is 24.
  h->scaledCrop = MCODEC_RECT{c.left / static_cast<int32_t>(k), c.top / static_cast<int32_t>(k),
                              static_cast<int32_t>(CeilDiv(c.right, k)), static_cast<int32_t>(CeilDiv(c.bottom, k))};
  h->decodeSize = MCODEC_SIZE{static_cast<uint32_t>(Width(h->scaledCrop)), static_cast<uint32_t>(Height(h->scaledCrop))};
  h->bandFactorX = h->bandFactorY = k;
  return MERR_NONE;
}

// Orientation word of the post-process library for the angle and flip.
uint32_t Orientation(uint32_t angle, uint32_t flip) {
  uint32_t o = 0;
  if (angle == 90) o = MPP_ORIENT_TRANSPOSE | MPP_ORIENT_MIRROR;
  if (angle == 180) o = MPP_ORIENT_MIRROR | MPP_ORIENT_FLIP;
  if (angle == 270) o = MPP_ORIENT_TRANSPOSE | MPP_ORIENT_FLIP;
  // The exclusive-or lets a flip cancel a bit that the angle has set: 180 with flip 1 leaves only
  // MPP_ORIENT_FLIP, the same as flip 2 without a turn.
  if (flip == 1) o ^= MPP_ORIENT_MIRROR;
  if (flip == 2) o ^= MPP_ORIENT_FLIP;
  return o;
}

uint32_t ResolveResample(MIDEC_HANDLE h) {
  const MCODEC_SIZE out = UnturnedOutput(h);
  // With equal sizes there is nothing to interpolate, so this overrides the caller's setting.
  if (out.width == h->decodeSize.width && out.height == h->decodeSize.height) return kResampleNearest;
  if (h->resample != kResampleAuto) return h->resample;
  // Auto chooses bilinear when the output has fewer than 80 percent of the decoded pixels. From
  // 1000 by 1000, an output of 700 by 1000 is bilinear and one of 900 by 1000 is nearest.
  return static_cast<int64_t>(out.width) * out.height * 10 <
                 static_cast<int64_t>(h->decodeSize.width) * h->decodeSize.height * 8
             ? kResampleBilinear
             : kResampleNearest;
}

int32_t EvenUp(int32_t v) { return v + (v & 1); }
// 7 becomes 6, but 1 stays 1, so a side cannot shrink to nothing.
int32_t EvenDown(int32_t v) { return v > 1 ? v & ~1 : v; }

MERR_CODE CreatePP(MIDEC_HANDLE h, MDPPWRAPPER** wrapper, MPP_HANDLE* mpp) {
  MPP_IMAGEINFO dst{h->outputColor, static_cast<int32_t>(h->outputSize.width),
                    static_cast<int32_t>(h->outputSize.height), nullptr};
  MPP_IMAGEINFO src{h->sourceColor, static_cast<int32_t>(h->decodeSize.width),
                    static_cast<int32_t>(h->decodeSize.height), nullptr};
  // Once the image is turned or flipped, subsampled sides are made even. The output rounds up, and
  // the source rounds down so that it stays inside the decoded pixels.
  if (h->angle != 0 || h->flip != 0) {
    if (h->outputLayout.hFactor == 2) dst.lWidth = EvenUp(dst.lWidth);
    if (h->outputLayout.vFactor == 2) dst.lHeight = EvenUp(dst.lHeight);
    if (h->sourceLayout.hFactor == 2) src.lWidth = EvenDown(src.lWidth);
    if (h->sourceLayout.vFactor == 2) src.lHeight = EvenDown(src.lHeight);
  }
  MPP_PARAM param{};
  param.dwResample = ResolveResample(h);
  param.dwOrientation = Orientation(h->angle, h->flip);
  param.dwBlockMode = MPP_BLOCK_AUTO;
  param.dwAlpha = h->alphaSet ? h->alpha : kOpaqueAlpha;
  return MdPPWrapperCreateEx(h->manager, wrapper, &dst, &src, &param, mpp);
}

// Slot geometry for a rectangle of the source colour.
void SlotGeometry(MIDEC_HANDLE h, const MCODEC_RECT& r, MIDecSlot* s, int32_t alignX, int32_t alignY) {
  const MIDecLayout& l = h->sourceLayout;
  const int32_t w = static_cast<int32_t>(CeilDiv(Width(r), alignX) * alignX);
  // The rows are rounded up to 16, then a further alignY rows are added: a height of 20 with
  // alignY 8 gives 32 + 8 = 40.
  const int32_t rows = static_cast<int32_t>(CeilDiv(Height(r), kYuvRowAlign) * kYuvRowAlign) +
                       static_cast<int32_t>(alignY);
  const bool rgb = (h->sourceColor >> 28) == 1 || (h->sourceColor >> 28) == 3;
  // A packed row is padded to whole 4-byte words: 5 pixels of 24 bits are 120 bits, which gives 16
  // bytes. A planar luma row is padded to 16 bytes, so 101 becomes 112.
  const int32_t pitch0 = rgb ? static_cast<int32_t>(((static_cast<int64_t>(w) * l.bits + 31) >> 5) * 4)
                             : static_cast<int32_t>(CeilDiv(w, kYuvRowAlign) * kYuvRowAlign);
  s->pitches[0] = pitch0;
  s->sizes[0] = pitch0 * rows;
  s->sizes[1] = s->sizes[2] = 0;
  s->pitches[1] = s->pitches[2] = 0;
  if (SemiPlanar(h->sourceColor)) {
    s->pitches[1] = s->pitches[2] = pitch0;
    // Both chroma channels are counted here, in one plane with the luma pitch and half the rows;
    // sizes[2] stays 0.
    s->sizes[1] = pitch0 * static_cast<int32_t>(CeilDiv(rows, 2));
  } else if (l.planes == 3) {
    for (int k = 1; k < 3; ++k) {
      // The chroma pitch comes from the padded luma pitch, not from the width, so both planes keep
      // the same padding in proportion.
      s->pitches[k] = pitch0 / static_cast<int32_t>(l.hFactor);
      s->sizes[k] = s->pitches[k] * static_cast<int32_t>(CeilDiv(rows, l.vFactor));
    }
  }
}

MERR_CODE SizeSlot(MIDEC_HANDLE h, MIDecSlot* s, const MCODEC_RECT& r) {
  int32_t align[2] = {1, 1};
  MCODEC_PLUGIN* p = h->plugin;
  // A plug-in that gives no alignment, or one below 1, is treated as having none. A zero would end
  // up as the divisor in CeilDiv.
  if (p->pVtbl->GetProp(p, MIDEC_PROP_ALIGNMENT, align, 8) != MERR_NONE) align[0] = align[1] = 1;
  if (align[0] < 1) align[0] = 1;
  if (align[1] < 1) align[1] = 1;
  SlotGeometry(h, r, s, align[0], align[1]);
  const int64_t total = static_cast<int64_t>(s->sizes[0]) + s->sizes[1] + s->sizes[2];
  if (total > INT32_MAX) return MERR_NO_MEMORY;
  // A block that is large enough is kept from band to band. When it must grow, the old one is
  // freed first and its pixels are not carried over.
  if (s->block == nullptr || s->capacity < total) {
    MMgrFree(h->mgr, s->block);
    // Reset before the allocation, so that a failure leaves an empty slot instead of a capacity
    // for a block that is gone.
    s->capacity = 0;
    s->filled = false;
    s->block = static_cast<uint8_t*>(MMgrAlloc(h->mgr, static_cast<uint32_t>(total)));
    if (s->block == nullptr) return MERR_NO_MEMORY;
    s->capacity = static_cast<int32_t>(total);
  }
  s->planes[0] = s->block;
  s->planes[1] = s->planes[2] = nullptr;
  if (SemiPlanar(h->sourceColor)) {
    uint8_t* chroma = s->block + s->sizes[0];
    // Both chroma pointers enter the same interleaved plane one byte apart, and a code ending in 2
    // puts plane 2 first.
    const bool nv21 = (h->sourceColor & 0xFu) == 2;
    s->planes[nv21 ? 2 : 1] = chroma;
    s->planes[nv21 ? 1 : 2] = chroma + 1;
  } else if (h->sourceLayout.planes == 3) {
    s->planes[1] = s->block + s->sizes[0];
    s->planes[2] = s->planes[1] + s->sizes[1];
  }
  s->rect = r;
  return MERR_NONE;
}

// Slot plane pointers moved to the slot's pixel (x, y), relative to its
// rectangle; the chroma planes by their factors.
void PlanesAt(MIDEC_HANDLE h, const MIDecSlot& s, int32_t x, int32_t y, uint8_t* out[3]) {
  const MIDecLayout& l = h->sourceLayout;
  const int64_t bytes = l.bits / 8;
  out[0] = s.planes[0] + static_cast<int64_t>(y) * s.pitches[0] + x * bytes;
  out[1] = out[2] = nullptr;
  if (SemiPlanar(h->sourceColor)) {
    // One chroma pair serves two pixels across and two rows, so x is made even to land on the
    // start of a pair: x = 5, y = 3 is byte 4 of chroma row 1.
    for (int k = 1; k < 3; ++k)
      out[k] = s.planes[k] + static_cast<int64_t>(y / 2) * s.pitches[k] + (x & ~1);
  } else if (l.planes == 3) {
    // Each offset is divided by its factor on its own: with factors of 2, x = 5 and y = 3 point at
    // sample 2 of chroma row 1.
    for (int k = 1; k < 3; ++k)
      out[k] = s.planes[k] + static_cast<int64_t>(y / static_cast<int32_t>(l.vFactor)) * s.pitches[k] +
               (x / static_cast<int32_t>(l.hFactor)) * bytes;
  }
}

// Goes from reduced to full-image pixels. The clamp undoes the earlier rounding up: at factor 4
// the right edge 251 becomes 1004 and is cut to an image width of 1001.
MCODEC_RECT Scaled(MIDEC_HANDLE h, const MCODEC_RECT& r) {
  const int32_t kx = static_cast<int32_t>(h->bandFactorX), ky = static_cast<int32_t>(h->bandFactorY);
  const int32_t W = static_cast<int32_t>(h->imageSize.width), H = static_cast<int32_t>(h->imageSize.height);
  auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
  return MCODEC_RECT{clamp(r.left * kx, W), clamp(r.top * ky, H), clamp(r.right * kx, W), clamp(r.bottom * ky, H)};
}

// Asks a block-based plug-in for the rectangle and reads the region it
// will deliver, in its output pixels.
MERR_CODE PlanRegion(MIDEC_HANDLE h, const MCODEC_RECT& r, MCODEC_RECT* delivered) {
  MCODEC_PLUGIN* p = h->plugin;
  MCODEC_RECT full = Scaled(h, r);
  MERR_CODE res = p->pVtbl->SetProp(p, MCODEC_PROP_REGION, &full, 16);
  // The plug-in may settle on another rectangle than the one asked for, so callers have to compare
  // or size by the answer.
  if (res == MERR_NONE) res = p->pVtbl->GetProp(p, MCODEC_PROP_REGION, delivered, 16);
  return res;
}

// One Process call is expected to fill the whole region planned before it. The row and line count
// are fixed at 0 and 1, and what the plug-in leaves in them is not read.
MERR_CODE Decode(MIDEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3]) {
  uint32_t first = 0;
  int32_t lines = 1;
  return h->plugin->pVtbl->Process(h->plugin, planes, pitches, &first, &lines);
}

bool Intersect(const MCODEC_RECT& a, const MCODEC_RECT& b, MCODEC_RECT* out) {
  *out = MCODEC_RECT{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                     a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  // Right and bottom are exclusive, so rectangles that merely touch do not intersect. The output
  // is written either way.
  return out->right > out->left && out->bottom > out->top;
}

// The part of the new rectangle the previous one does not hold, when the
// two share both edges across and overlap along one direction without
// either containing the other there.
bool RestOutside(const MCODEC_RECT& prev, const MCODEC_RECT& next, MCODEC_RECT* rest) {
  MCODEC_RECT inter;
  // A band that starts exactly where the last one ended shares no pixels with it and is decoded
  // whole.
  if (!Intersect(prev, next, &inter)) return false;
  *rest = next;
  if (prev.left == next.left && prev.right == next.right) {
    // Moving down: with rows 0 to 64 held and rows 48 to 112 wanted, only 64 to 112 remain to be
    // decoded.
    if (next.top > prev.top && next.top < prev.bottom && next.bottom > prev.bottom) {
      rest->top = prev.bottom;
      return true;
    }
    // Moving up: with rows 64 to 128 held and rows 32 to 96 wanted, only 32 to 64 remain.
    if (next.top < prev.top && next.bottom > prev.top && next.bottom < prev.bottom) {
      rest->bottom = prev.top;
      return true;
    }
    // Here the row ranges are equal, one holds the other within shared or inner edges, or the move
    // leaves no simple rest, so the caller decodes the full rectangle.
    return false;
  }
  if (prev.top == next.top && prev.bottom == next.bottom) {
    if (next.left > prev.left && next.left < prev.right && next.right > prev.right) {
      rest->left = prev.right;
      return true;
    }
    if (next.left < prev.left && next.right > prev.left && next.right < prev.right) {
      rest->right = prev.left;
      return true;
    }
  }
  return false;
}

// Copies the rectangle r (plug-in output pixels) between two slots.
void CopyBetweenSlots(MIDEC_HANDLE h, const MIDecSlot& from, MIDecSlot* to, const MCODEC_RECT& r) {
  uint8_t* src[3];
  uint8_t* dst[3];
  PlanesAt(h, from, r.left - from.rect.left, r.top - from.rect.top, src);
  PlanesAt(h, *to, r.left - to->rect.left, r.top - to->rect.top, dst);
  const MIDecLayout& l = h->sourceLayout;
  const int32_t bytes = static_cast<int32_t>(l.bits / 8);
  // Each side steps by its own pitch, since slots sized for different rectangles can have
  // different pitches.
  for (int32_t y = 0; y < Height(r); ++y)
    std::memcpy(dst[0] + static_cast<int64_t>(y) * to->pitches[0], src[0] + static_cast<int64_t>(y) * from.pitches[0],
                static_cast<size_t>(Width(r) * bytes));
  // Packed sources end here. Semi-planar ones do not get this far, because CacheableEdges refuses
  // them.
  if (l.planes != 3) return;
  // The divisions leave no remainder: the edges of r come from the two slot rectangles, which
  // CacheableEdges has checked.
  const int32_t rows = Height(r) / static_cast<int32_t>(l.vFactor);
  const int32_t cols = Width(r) / static_cast<int32_t>(l.hFactor);
  for (int k = 1; k < 3; ++k) {
    for (int32_t y = 0; y < rows; ++y)
      std::memcpy(dst[k] + static_cast<int64_t>(y) * to->pitches[k], src[k] + static_cast<int64_t>(y) * from.pitches[k],
                  static_cast<size_t>(cols * bytes));
  }
}

// Whether the cache can serve a planar or packed source at these edges:
// every chroma offset must fall on a whole sample.
bool CacheableEdges(MIDEC_HANDLE h, const MCODEC_RECT& a, const MCODEC_RECT& b) {
  if (SemiPlanar(h->sourceColor)) return false;
  const int32_t hf = static_cast<int32_t>(h->sourceLayout.hFactor), vf = static_cast<int32_t>(h->sourceLayout.vFactor);
  for (int32_t v : {a.left, a.right, b.left, b.right})
    if (v % hf != 0) return false;
  for (int32_t v : {a.top, a.bottom, b.top, b.bottom})
    if (v % vf != 0) return false;
  return true;
}

// Decodes the slot's rectangle, reusing what the previous slot holds.
MERR_CODE DecodeBand(MIDEC_HANDLE h, MIDecSlot* slot) {
  MIDecSlot& prev = h->slots[h->previous];
  MCODEC_RECT rest;
  // Reuse needs a previous slot with valid pixels, an overlap that leaves one simple rectangle,
  // and edges on whole chroma samples.
  if (prev.filled && RestOutside(prev.rect, slot->rect, &rest) && CacheableEdges(h, prev.rect, slot->rect)) {
    MCODEC_RECT inter;
    Intersect(prev.rect, slot->rect, &inter);
    MCODEC_RECT delivered;
    MERR_CODE res = PlanRegion(h, rest, &delivered);
    MCODEC_RECT within;
    // The shortcut is taken only if the delivered region lies wholly inside the slot's rectangle;
    // otherwise the plug-in would write outside the slot's planes.
    if (res == MERR_NONE && Intersect(delivered, slot->rect, &within) && within.left == delivered.left &&
        within.top == delivered.top && within.right == delivered.right && within.bottom == delivered.bottom &&
        CacheableEdges(h, delivered, slot->rect)) {
      // The copy comes before the decode, so where the delivered region reaches into the shared
      // part the fresh pixels win.
      CopyBetweenSlots(h, prev, slot, inter);
      uint8_t* planes[3];
      PlanesAt(h, *slot, delivered.left - slot->rect.left, delivered.top - slot->rect.top, planes);
      res = Decode(h, planes, slot->pitches);
      slot->filled = res == MERR_NONE;
      return res;
    }
    if (res != MERR_NONE) return res;
  }
  MCODEC_RECT again;
  // This is also reached when the partial plan did not fit. The plug-in then still holds that
  // partial region, so the full rectangle has to be planned again.
  MERR_CODE res = PlanRegion(h, slot->rect, &again);
  if (res == MERR_NONE) res = Decode(h, slot->planes, slot->pitches);
  slot->filled = res == MERR_NONE;
  return res;
}

// Aligns a source rectangle outward to the source's chroma factors,
// inside the decoded image.
MCODEC_RECT AlignToChroma(MIDEC_HANDLE h, MCODEC_RECT r) {
  const int32_t hf = static_cast<int32_t>(h->sourceLayout.hFactor), vf = static_cast<int32_t>(h->sourceLayout.vFactor);
  const int32_t W = h->scaledCrop.right, H = h->scaledCrop.bottom;
  // With a factor of 2 the edges 5 and 7 move out to 4 and 8.
  r.left -= r.left % hf;
  r.top -= r.top % vf;
  r.right = static_cast<int32_t>(CeilDiv(r.right, hf) * hf);
  r.bottom = static_cast<int32_t>(CeilDiv(r.bottom, vf) * vf);
  // At the border the image wins over the alignment, so the last edge can stay odd.
  if (r.right > W) r.right = W;
  if (r.bottom > H) r.bottom = H;
  return r;
}

}  // namespace

// These are the modes that MIDec_RotateFlipToMode gives for 90 and 270, with or without a flip.
bool ModeExchanges(uint32_t mode) { return mode == 3 || mode == 5 || mode == 6 || mode == 7; }

bool DescribeCode(uint32_t code, MIDecLayout* l) {
  uint32_t planes = 0, hf = 1, vf = 1, bits = 0;
  // The caller's layout is written only on success.
  if (MdUtilsFormatColorID(code, &hf, &vf, &bits, &planes) != MERR_NONE) return false;
  *l = MIDecLayout{planes, hf, vf, bits};
  return true;
}

MERR_CODE OpenDirect(MIDEC_HANDLE h) {
  MCODEC_PLUGIN* p = h->plugin;
  p->pVtbl->GetComponentID(p, &h->componentId);
  uint32_t old = 0;
  MERR_CODE res = p->pVtbl->GetProp(p, MCODEC_PROP_SOURCE_COLOR, &old, 4);
  if (res != MERR_NONE) return res;
  // Output colour starts equal to the source colour, so nothing is converted until the colour
  // property is set.
  h->sourceColor = h->outputColor = MdUtilsOldColorID2New(old);
  if (!DescribeCode(h->sourceColor, &h->sourceLayout)) return MERR_UNSUPPORTED;
  h->outputLayout = h->sourceLayout;
  uint32_t wh[2] = {0, 0};
  res = p->pVtbl->GetProp(p, MCODEC_PROP_IMAGE_SIZE, wh, 8);
  if (res != MERR_NONE) return res;
  // Sizes are later held as signed rectangle edges and used as divisors, so zero and values above
  // INT32_MAX are refused.
  if (wh[0] == 0 || wh[1] == 0 || wh[0] > INT32_MAX || wh[1] > INT32_MAX) return MERR_UNSUPPORTED;
  uint32_t kind = 0;
  // A plug-in that does not answer counts as not block-based, and partial regions are then
  // refused.
  h->blockBased = p->pVtbl->GetProp(p, MCODEC_PROP_PLUGIN_KIND, &kind, 4) == MERR_NONE && kind == 4;
  h->imageSize = MCODEC_SIZE{wh[0], wh[1]};
  h->crop = MCODEC_RECT{0, 0, static_cast<int32_t>(wh[0]), static_cast<int32_t>(wh[1])};
  h->outputSize = h->imageSize;
  h->region = h->crop;
  h->angle = h->flip = 0;
  h->rotationMode = 0;
  // The two indices must differ, because DecodeBand fills one slot while it reads the other.
  h->current = 0;
  h->previous = 1;
  return MERR_NONE;
}

void FreeSlots(MIDEC_HANDLE h) {
  for (MIDecSlot& s : h->slots) {
    MMgrFree(h->mgr, s.block);
    // Clearing the slot drops both the pointer and the filled flag, so a second call has nothing
    // to free and no stale pixels can be reused.
    s = MIDecSlot{};
  }
}

MERR_CODE ScanlinesRegion(MIDEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], uint32_t firstRow,
                          int32_t* lines) {
  const MCODEC_RECT& R = h->region;
  if (R.left < 0 || R.top < 0 || R.right > static_cast<int32_t>(h->outputSize.width) ||
      R.bottom > static_cast<int32_t>(h->outputSize.height) || Width(R) <= 0 || Height(R) <= 0)
    return MERR_BAD_STATE;
  if (planes == nullptr || pitches == nullptr || lines == nullptr || *lines <= 0) return MERR_INVALID_PARAM;
  MERR_CODE res = SetupDecodeScale(h);
  if (res != MERR_NONE) return res;
  int32_t top = R.top;
  // A request for exactly the region's height means the whole region, and firstRow is then
  // ignored.
  if (*lines != Height(R)) {
    const int64_t wanted = static_cast<int64_t>(R.top) + firstRow;
    // A first row past the end is pulled back to the last row instead of being refused.
    top = wanted >= R.bottom ? R.bottom - 1 : static_cast<int32_t>(wanted);
  }
  // The band is cut at the region's end: in a region of 100 rows, 16 lines from row 96 give rows
  // 96 to 100, and *lines comes back as 4.
  const int32_t bottom = static_cast<int64_t>(top) + *lines < R.bottom ? top + *lines : R.bottom;
  MRECT band{R.left, top, R.right, bottom};

  MDPPWRAPPER* wrapper = nullptr;
  MPP_HANDLE mpp = nullptr;
  res = CreatePP(h, &wrapper, &mpp);
  MRECT source{0, 0, 0, 0};
  if (res == MERR_NONE) res = MPPAlign(mpp, &band, &source);
  // The library counts source pixels from the corner of the scaled crop; adding that corner gives
  // the plug-in's output pixels, in which slots are kept.
  MCODEC_RECT S = AlignToChroma(h, MCODEC_RECT{source.left + h->scaledCrop.left, source.top + h->scaledCrop.top,
                                               source.right + h->scaledCrop.left, source.bottom + h->scaledCrop.top});
  MCODEC_RECT delivered = S;
  // Such a plug-in delivers only the whole picture, so a band that needs less cannot be served.
  if (res == MERR_NONE && !h->blockBased) {
    const MCODEC_RECT whole{0, 0, static_cast<int32_t>(h->decodeSize.width), static_cast<int32_t>(h->decodeSize.height)};
    if (S.left != whole.left || S.top != whole.top || S.right != whole.right || S.bottom != whole.bottom)
      res = MERR_INVALID_PARAM;
  } else if (res == MERR_NONE) {
    // This first plan only finds out what will be delivered, so that the slot can be sized for it.
    // DecodeBand plans again for the part it really decodes.
    res = PlanRegion(h, S, &delivered);
  }
  MIDecSlot& slot = h->slots[h->current];
  if (res == MERR_NONE) res = SizeSlot(h, &slot, delivered);
  if (res == MERR_NONE) res = DecodeBand(h, &slot);
  if (res == MERR_NONE) {
    uint8_t* origin[3];
    // The library wants the address of the crop's corner, not of the slot. For a slot starting at
    // row 64 the offset is -64 rows, so the pointer lies before the block and the band's own
    // position leads back into it.
    PlanesAt(h, slot, h->scaledCrop.left - slot.rect.left, h->scaledCrop.top - slot.rect.top, origin);
    const MPOINT at{band.left, band.top};
    // The caller's planes may be sized exactly for the band.
    const MIDecLayout& l = h->outputLayout;
    // Chroma factors count only for three separate planes; semi-planar output is marked by the
    // last field.
    const ChromaShape shape{l.planes == 3 ? static_cast<int32_t>(l.hFactor) : 1,
                            l.planes == 3 ? static_cast<int32_t>(l.vFactor) : 1, SemiPlanar(h->outputColor)};
    TightChroma tight;
    res = tight.Prepare(shape, band, band, planes, pitches);
    // The library writes to the planes and pitches that tight supplies, and Finish runs only after
    // that has succeeded.
    if (res == MERR_NONE) res = MPProcessEx(mpp, tight.Planes(), &at, &band, tight.Pitches(), origin, slot.pitches);
    if (res == MERR_NONE) tight.Finish();
  }
  // Reached on success and on failure alike, since no step after CreatePP returns early.
  MdPPWrapperDestroy(wrapper);
  if (res == MERR_NONE) {
    // The slot just filled becomes the previous one, and the next band overwrites the older of the
    // two.
    const uint32_t t = h->current;
    h->current = h->previous;
    h->previous = t;
    *lines = bottom - top;
  } else {
    // A failed band offers nothing for reuse. The indices stay as they are, so a retry fills this
    // slot and can still draw on the other.
    slot.filled = false;
  }
  return res;
}

}  // namespace opta_codec
