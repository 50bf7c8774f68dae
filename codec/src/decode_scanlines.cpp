// The plain step of the decoding pipeline: plug-in rows straight into the
// caller's planes, or through the colour converter line by line or block
// by block, with palettes, interlace passes, ICO masks and the chroma
// tables.
#include "mcodec_context.h"
#include "platform/mmem.h"

namespace opta_codec {

namespace {

// Brings decoded rows from the plug-in to the caller. Without a converter the plug-in writes
// straight into the caller's planes; with one, it fills the handle's band, which is then converted
// one row at a time or as a whole block. PrepareBand chooses between these modes and sizes the
// band, and ConvertBand calls it whenever buffersReady is false. Chroma tables are applied on the
// direct and block paths, and handles in region mode are passed to DecodeRegion instead.
constexpr int32_t kKeepBandBytes = 0x8000;

bool IsPlanarYuvCode(uint32_t code) {
  // Bit 0x1000 is ignored, so 0x50000811 and 0x50001811 both match.
  switch (code & ~0x1000u) {
    case 0x50000811u: case 0x50000810u: case 0x50000801u: case 0x50000800u:
      return true;
    default:
      return false;
  }
}

// Adds the chroma tables (indexed by the co-sited luma byte) to planes 1
// and 2 of planar YUV rows.
MERR_CODE AdjustChroma(MCODEC_HANDLE h, uint8_t* planes[3], const int32_t pitches[3],
                       int32_t rows) {
  const uint32_t c = h->sourceColor;
  // A colour outside these four, or a handle without tables, is not an error: the rows simply stay
  // as decoded.
  if (c != 15 && c != 19 && c != 20 && c != 21) return MERR_NONE;
  if (h->chromaTableU == nullptr && h->chromaTableV == nullptr) return MERR_NONE;
  if (!IsPlanarYuvCode(MdUtilsOldColorID2New(c))) return MERR_NONE;
  MCODEC_RECT region{};
  const MERR_CODE res = PluginGetProp(h, MCODEC_PROP_REGION, &region, 16);
  if (res != MERR_NONE) return res;
  uint32_t hf = 1, vf = 1;
  MdUtilsFormatOldColorID(c, &hf, &vf, nullptr, nullptr);
  const int32_t width = region.right - region.left;
  const int32_t samples = width / static_cast<int32_t>(hf);
  // Each step covers the vf luma rows that share one chroma row. With both factors 2, chroma
  // sample 3 of row 1 takes its table index from luma column 6 of row 2.
  for (int32_t y = 0; y < rows; y += static_cast<int32_t>(vf)) {
    const uint8_t* luma = planes[0] + static_cast<int64_t>(y) * pitches[0];
    const int64_t crow = y / static_cast<int32_t>(vf);
    for (int k = 1; k <= 2; ++k) {
      const int32_t* table = k == 1 ? h->chromaTableU : h->chromaTableV;
      // Either table may be missing on its own; its plane is then left unchanged.
      if (table == nullptr) continue;
      uint8_t* chroma = planes[k] + crow * pitches[k];
      for (int32_t i = 0; i < samples; ++i) {
        // Table entries are signed offsets, so the sum is formed in 32 bits and clamped: 250 + 10
        // is stored as 255 and 5 - 10 as 0.
        int32_t v = chroma[i] + table[luma[i * static_cast<int32_t>(hf)]];
        chroma[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return MERR_NONE;
}

}  // namespace

MERR_CODE PrepareBand(MCODEC_HANDLE h, int32_t lines) {
  uint32_t kind = 0;
  // Block mode needs a decoder handle and a plug-in that reports the block kind. If that property
  // cannot be read, the handle falls back to row mode rather than failing.
  const bool block = h->isDecoder != 0 &&
                     PluginGetProp(h, MCODEC_PROP_PLUGIN_KIND, &kind, 4) == MERR_NONE &&
                     kind == MCODEC_PLUGIN_KIND_BLOCK;
  h->blockMode = block;
  int64_t sizes[3] = {0, 0, 0};
  int32_t pitches[3] = {0, 0, 0};
  if (block) {
    MCODEC_RECT region{};
    uint32_t planeSizes[3] = {}, planePitches[3] = {};
    MERR_CODE res = PluginGetProp(h, MCODEC_PROP_REGION, &region, 16);
    if (res == MERR_NONE) res = PluginGetProp(h, MCODEC_PROP_PLANE_SIZES, planeSizes, 12);
    if (res == MERR_NONE) res = PluginGetProp(h, MCODEC_PROP_PLANE_PITCHES, planePitches, 12);
    if (res != MERR_NONE) return res;
    // In block mode the plug-in's current region replaces workSize, and ConvertBand later uses
    // that size as the conversion rectangle.
    h->workSize = MCODEC_SIZE{static_cast<uint32_t>(region.right - region.left),
                              static_cast<uint32_t>(region.bottom - region.top)};
    for (int k = 0; k < 3; ++k) {
      sizes[k] = planeSizes[k];
      pitches[k] = static_cast<int32_t>(planePitches[k]);
    }
  } else {
    const uint32_t bits = MdUtilsGetColorDepth(h->sourceColor);
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which gives 8
    // words or 32 bytes.
    pitches[0] = static_cast<int32_t>(((static_cast<int64_t>(h->workSize.width) * bits + 31) >> 5) * 4);
    sizes[0] = static_cast<int64_t>(pitches[0]) * (h->isDecoder != 0 ? lines : 1);
  }
  const int64_t total = sizes[0] + sizes[1] + sizes[2];
  // The upper limit keeps the total within bandCapacity, a signed 32-bit value.
  if (total <= 0 || total > 0x7FFFFFFF) return MERR_UNSUPPORTED;
  // A band that is already large enough is reused without clearing. On a failed allocation the
  // capacity drops to 0 along with the null pointer, so the two stay in step.
  if (h->band[0] == nullptr || total > h->bandCapacity) {
    MMgrFree(h->mgr, h->band[0]);
    h->band[0] = static_cast<uint8_t*>(MMgrAlloc(h->mgr, static_cast<uint32_t>(total)));
    h->bandCapacity = h->band[0] != nullptr ? static_cast<int32_t>(total) : 0;
    if (h->band[0] == nullptr) return MERR_NO_MEMORY;
    MMemSet(h->band[0], 0, total);
  }
  // All three planes are slices of one allocation, so only band[0] may be freed. In row mode the
  // other two sizes are 0, and both pointers sit at the end of plane 0.
  h->band[1] = h->band[0] + sizes[0];
  h->band[2] = h->band[1] + sizes[1];
  for (int k = 0; k < 3; ++k) h->bandPitches[k] = pitches[k];
  // The one-row mask is allocated once and kept, with rows padded to 32 bits: a width of 33 gives
  // 8 bytes.
  if (h->fileType == 2048 && h->mask[0] == nullptr) {
    const int32_t maskPitch = static_cast<int32_t>(((h->workSize.width + 31) >> 5) * 4);
    h->mask[0] = static_cast<uint8_t*>(MMgrAlloc(h->mgr, static_cast<uint32_t>(maskPitch)));
    if (h->mask[0] == nullptr) return MERR_NO_MEMORY;
    MMemSet(h->mask[0], 0, maskPitch);
    h->maskPitches[0] = maskPitch;
  }
  h->buffersReady = true;
  return MERR_NONE;
}

namespace {

void InstallPalette(MCODEC_HANDLE h) {
  // Runs once until the flag is cleared elsewhere. With no palette available yet the flag stays
  // false, so the next band tries again.
  if (h->paletteInstalled) return;
  const bool frame = h->framePalette != nullptr;
  const uint8_t* pal = frame ? h->framePalette : h->globalPalette;
  if (pal == nullptr) return;
  // The transparency settings go in before the palette because MdSetPallette works them into its
  // copy as it is made. A frame palette takes precedence over the global one.
  if (frame || h->fileType == 4) {
    MCC_SetbTransColorGif(h->converter, h->frameTransparency ? 1 : 0);
    if (h->frameTransparency) MCC_SetdwTransColorGif(h->converter, h->frameTransIndex);
  }
  MCC_SetPalette(h->converter, pal, nullptr);
  h->paletteInstalled = true;
}

}  // namespace

// On success in row mode *lines equals the count asked for. If a row fails, the error returns at
// once and *lines is untouched, though earlier rows may already be in the caller's plane.
MERR_CODE ConvertBand(MCODEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], uint32_t* firstRow,
                      int32_t* lines) {
  if (h->plugin == nullptr) return MERR_BAD_STATE;
  MCODEC_PLUGIN* p = h->plugin;
  uint32_t first = 0;
  if (firstRow == nullptr) firstRow = &first;
  if (h->converter == nullptr) {
    MERR_CODE res = p->pVtbl->Process(p, planes, pitches, firstRow, lines);
    if (res != MERR_NONE) return res;
    return AdjustChroma(h, planes, pitches, *lines);
  }
  InstallPalette(h);
  const int32_t wanted = *lines;
  if (!h->buffersReady) {
    MERR_CODE res = PrepareBand(h, 1);
    if (res != MERR_NONE) return res;
  }
  if (!h->blockMode) {
    uint8_t* dst[3] = {planes[0], planes[1], planes[2]};
    int32_t done = 0;
    for (; done < wanted; ++done) {
      // Clearing the row keeps pixels of the previous one from showing through where the plug-in
      // leaves bytes unwritten.
      MMemSet(h->band[0], 0, h->bandPitches[0]);
      int32_t one = 1;
      MERR_CODE res = p->pVtbl->Process(p, h->band, h->bandPitches, firstRow, &one);
      if (res != MERR_NONE) return res;
      // Row 0 marks the start of an interlace pass. When it comes up with the counter at 1, the
      // converter changes to its fill function, and it stays there for the following passes.
      if (h->interlaced && *firstRow == 0) {
        if (h->interlacePass == 1) MCC_SetFillMode(h->converter, 1);
        ++h->interlacePass;
      }
      const MCC_RECT rect{0, 0, static_cast<int32_t>(h->workSize.width), one};
      if (h->fileType == 2048 && h->outputColor == 37) {
        PluginGetProp(h, 0x1602u, h->mask[0], 8);
        res = MCC_Process_ICO(h->converter, dst, &rect, pitches, nullptr, h->band, h->bandPitches,
                              h->mask, h->maskPitches);
      } else {
        res = MCC_Process(h->converter, dst, &rect, pitches, nullptr, h->band, h->bandPitches);
      }
      if (res != MERR_NONE) return res;
      dst[0] += pitches[0];
    }
    *lines = done;
    return MERR_NONE;
  }
  MERR_CODE res = p->pVtbl->Process(p, h->band, h->bandPitches, firstRow, lines);
  if (res != MERR_NONE) return res;
  // This must precede the conversion, since the tables work on the source's luma and chroma bytes.
  res = AdjustChroma(h, h->band, h->bandPitches, *lines);
  if (res != MERR_NONE) return res;
  const MCC_RECT rect{0, 0, static_cast<int32_t>(h->workSize.width),
                      static_cast<int32_t>(h->workSize.height)};
  res = MCC_Process(h->converter, planes, &rect, pitches, nullptr, h->band, h->bandPitches);
  if (res != MERR_NONE) return res;
  // Bands above 32768 bytes are released after each block and smaller ones kept for reuse.
  // Clearing buffersReady makes the next call run PrepareBand again, which picks up the plug-in's
  // new region and plane sizes.
  if (h->bandCapacity > kKeepBandBytes) FreeBand(h);
  h->buffersReady = false;
  return MERR_NONE;
}

}  // namespace opta_codec

MERR_CODE MCodec_DecodeScanlines(MCODEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3],
                                 uint32_t* firstRow, int32_t* lines) {
  if (h == nullptr || planes == nullptr || pitches == nullptr || lines == nullptr)
    return MERR_INVALID_PARAM;
  if (h->plugin == nullptr) return MERR_BAD_STATE;
  // The region path does not receive firstRow, so a caller's value there is neither read nor
  // updated.
  if (h->regionMode) return opta_codec::DecodeRegion(h, planes, pitches, lines);
  return opta_codec::ConvertBand(h, planes, pitches, firstRow, lines);
}
