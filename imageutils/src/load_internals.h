/* Pieces shared by the loaders: the GIF frame record, a guard that puts a
   caller's stream position back, a decoder handle owner, and scanline
   delivery into a bitmap. */
#ifndef OPTASNAP_IMAGEUTILS_LOAD_INTERNALS_H
#define OPTASNAP_IMAGEUTILS_LOAD_INTERNALS_H

#include "codec/mcodec.h"
#include "imageutils/mbitmap.h"
#include "platform/mstream.h"

namespace opta_imageutils {

// The frame record of a GIF decoder (48 bytes): placement at its start,
// the line-by-line flag at byte 24 and the transparency flag at byte 32.
struct FrameRecord {
  uint16_t left, top, width, height;
  uint8_t reserved[16];
  uint64_t lineByLine;
  uint64_t transparent;
  uint64_t reserved2;
};
static_assert(sizeof(FrameRecord) == 48, "the frame record is 48 bytes");

// Remembers a caller's stream position and puts it back on every exit.
class StreamPosition {
 public:
  explicit StreamPosition(MStream* s) : stream_(s), pos_(s != nullptr ? MStreamTell(s) : 0) {}
  ~StreamPosition() {
    if (stream_ != nullptr) MStreamSeek(stream_, 0, pos_);
  }
  StreamPosition(const StreamPosition&) = delete;
  StreamPosition& operator=(const StreamPosition&) = delete;

 private:
  MStream* stream_;
  int64_t pos_;
};

class Decoder {
 public:
  Decoder() = default;
  ~Decoder() {
    if (handle_ != nullptr) MCodec_Destroy(handle_);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  MERR_CODE Create(QMCM_HANDLE manager, MStream* stream) {
    return MCodec_DecodeCreate(manager, stream, 0, &handle_);
  }
  MERR_CODE Get(uint32_t id, void* buffer, int32_t size) {
    return MCodec_GetProp(handle_, id, buffer, size);
  }
  MERR_CODE Set(uint32_t id, const void* buffer, int32_t size) {
    return MCodec_SetProp(handle_, id, const_cast<void*>(buffer), size);
  }
  MCODEC_HANDLE handle() const { return handle_; }

 private:
  MCODEC_HANDLE handle_ = nullptr;
};

// Where one delivery pass puts the decoder's rows.
struct Delivery {
  int32_t left = 0, top = 0;     // placement in the target (from a GIF frame)
  int32_t width = 0, height = 0;  // rows and columns the decoder delivers
  bool lineByLine = false;
  bool overlay = false;  // rows are 0x37000777 and laid over the target's pixels
};

// One pass: straight into the target's planes (no line flag, no offset),
// or row by row through a one-row buffer copied (or laid) at (left, top)
// of plane 0; rows and columns outside the target are dropped.
MERR_CODE Deliver(Decoder* dec, MBITMAP* target, const Delivery& d);

// Lays width pixels of a 0x37000777 row over a row of targetCode: 0, or 2
// for a target code it cannot take.
MERR_CODE LayOverRow(const uint8_t* src, uint8_t* dst, uint32_t targetCode, int64_t width);

// Steps every loader takes first: argument and type checks (fileType 0 is
// detected), decoder creation on the rewound stream, the alpha option,
// the bitmap's size and planes completed from the image (*allocated tells
// whether planes were allocated here), and the output size (with the
// JPEG zoom region). Planes allocated here are released on failure.
MERR_CODE BeginLoad(QMCM_HANDLE manager, MStream* stream, uint32_t* fileType, MBITMAP* bitmap,
                    bool withAlpha, uint32_t alpha, Decoder* dec, bool* allocated);

// Per-type decoder settings: PNG reads its pass count, sets the
// transparent index 0xFF and reads back the size it will deliver; BMP
// sets index 0 and its decode option. 3 for a delivered size out of range.
MERR_CODE ApplyTypeSettings(Decoder* dec, uint32_t fileType, uint32_t* passes,
                            MCODEC_SIZE* delivered);

// A GIF frame's placement, size and line-by-line flag into d.
MERR_CODE ReadFrame(Decoder* dec, Delivery* d, FrameRecord* frame);

// Plane 0 and the chroma planes filled with 0xFF bytes.
void FillWithFF(const MBITMAP* bm);

bool IsYuvTarget(uint32_t code);

}  // namespace opta_imageutils

#endif
