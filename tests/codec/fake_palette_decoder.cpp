// Test-only palette decoder plug-in: one row per Process call.
#include "fake_palette_decoder.h"

#include <algorithm>
#include <cstring>

#include "codec/mcodec_props.h"
#include "codec/mcolor_ids.h"

namespace fake {

// Serves one stored palette image through a plug-in table, one packed row per Process call. The
// image sits in a single static object that GetProp and Process both read, so it has to be filled
// before decoding. An instance holds just its table and the next row number. CreatePalette wires
// the table; from then on calls arrive through base.pVtbl.
PaletteImage& PaletteShared() {
  static PaletteImage image;
  return image;
}

namespace {

// base must stay the first member: the callbacks cast an MCODEC_PLUGIN pointer straight back to
// this type.
struct PalettePlugin {
  MCODEC_PLUGIN base;
  MCODEC_PLUGIN_VTBL vtbl;
  uint32_t row;
};

// Rounds up to whole bytes with no further padding: 5 pixels at 4 bits are 20 bits, so 3 bytes.
uint32_t RowBytes(const PaletteImage& im) { return (im.width * MdUtilsGetColorDepth(im.id) + 7) / 8; }

MERR_CODE GetProp(MCODEC_PLUGIN*, uint32_t id, void* buf, int32_t size) {
  const PaletteImage& im = PaletteShared();
  // Derived from the colour depth, not from palette.size(); a depth of 4 gives 16.
  const uint32_t count = 1u << MdUtilsGetColorDepth(im.id);
  const uint32_t wh[2] = {im.width, im.height};
  switch (id) {
    case MCODEC_PROP_IMAGE_SIZE: std::memcpy(buf, wh, 8); return MERR_NONE;
    case MCODEC_PROP_SOURCE_COLOR: std::memcpy(buf, &im.id, 4); return MERR_NONE;
    case MCODEC_PROP_PALETTE_COUNT: std::memcpy(buf, &count, 4); return MERR_NONE;
    case MCODEC_PROP_PALETTE:
      std::memcpy(buf, im.palette.data(), std::min<size_t>(static_cast<size_t>(size), im.palette.size()));
      return MERR_NONE;
    default: return MERR_UNSUPPORTED;
  }
}

MERR_CODE Process(MCODEC_PLUGIN* obj, uint8_t* planes[3], int32_t*, uint32_t* first, int32_t* lines) {
  PalettePlugin* self = reinterpret_cast<PalettePlugin*>(obj);
  const PaletteImage& im = PaletteShared();
  // The row number never goes back, so a call after the last row fails, as does the first call on
  // an image of height 0.
  if (self->row >= im.height) return MERR_FAILED;
  std::memcpy(planes[0], im.rows.data() + self->row * RowBytes(im), RowBytes(im));
  *first = self->row++;
  *lines = 1;
  return MERR_NONE;
}

}  // namespace

MERR_CODE CreatePalette(QMCM_HANDLE, void** out) {
  PalettePlugin* p = new PalettePlugin{};
  p->vtbl.Open = [](MCODEC_PLUGIN*, void*) { return MERR_NONE; };
  p->vtbl.Destroy = [](MCODEC_PLUGIN* obj) {
    delete reinterpret_cast<PalettePlugin*>(obj);
    return MERR_NONE;
  };
  p->vtbl.GetComponentID = [](MCODEC_PLUGIN*, uint32_t* id) {
    *id = kPaletteDecoderId;
    return MERR_NONE;
  };
  p->vtbl.GetVersion = [](MCODEC_PLUGIN*, uint32_t*, uint32_t*, uint32_t*, char*, uint32_t) { return MERR_NONE; };
  p->vtbl.GetProp = GetProp;
  // Rows come in the palette's own layout only.
  p->vtbl.SetProp = [](MCODEC_PLUGIN*, uint32_t id, void*, int32_t) {
    return id == MCODEC_PROP_COLOR ? MERR_UNSUPPORTED : MERR_NONE;
  };
  p->vtbl.Process = Process;
  // The table lives inside the object, so the single delete in Destroy ends both.
  p->base.pVtbl = &p->vtbl;
  *out = p;
  return MERR_NONE;
}

}  // namespace fake
