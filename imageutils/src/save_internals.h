/* Pieces shared by the saving, cropping and re-encoding functions: their
   result lists, an encoder handle owner, a memory stream owner and the
   writer that puts a new file in place only once it is complete. */
#ifndef OPTASNAP_IMAGEUTILS_SAVE_INTERNALS_H
#define OPTASNAP_IMAGEUTILS_SAVE_INTERNALS_H

#include "codec/mcodec.h"
#include "platform/mstream.h"

namespace opta_imageutils {

constexpr int64_t kSaveResults[] = {2, 4, 3, 0x1007, 0x1004};
constexpr int64_t kResizeResults[] = {2, 4, 3, 0x1001, 0x1008, 0x1005, 0x1006, 0x1007};

// The two words after the colour in every encode info these functions fill.
constexpr uint32_t kEncodeInfoReserved = 1000;
constexpr int32_t kBandRows = 16;

class Encoder {
 public:
  Encoder() = default;
  ~Encoder() { Destroy(); }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  // The encode info {stream, width, height, colour, 1000, 1000}.
  MERR_CODE Create(QMCM_HANDLE manager, MStream* stream, uint32_t width, uint32_t height,
                   uint32_t colour, uint32_t fileType) {
    MCODEC_ENCODE_INFO info{stream, width, height, colour, {kEncodeInfoReserved, kEncodeInfoReserved}};
    return MCodec_EncodeCreate(manager, &info, fileType, 0, &handle_);
  }
  MERR_CODE Set(uint32_t id, const void* buffer, int32_t size) {
    return MCodec_SetProp(handle_, id, const_cast<void*>(buffer), size);
  }
  MERR_CODE Encode(uint8_t* const planes[3], const int32_t pitches[3], int32_t lines) {
    uint8_t* p[3] = {planes[0], planes[1], planes[2]};
    int32_t q[3] = {pitches[0], pitches[1], pitches[2]};
    return MCodec_EncodeScanlines(handle_, p, q, &lines);
  }
  // Ends the stream (the plug-in writes its last bytes when destroyed).
  void Destroy() {
    if (handle_ != nullptr) MCodec_Destroy(handle_);
    handle_ = nullptr;
  }
  MCODEC_HANDLE handle() const { return handle_; }

 private:
  MCODEC_HANDLE handle_ = nullptr;
};

// A growing memory stream of logical size 0, closed with its owner.
class MemoryStream {
 public:
  MemoryStream() : stream_(MStreamOpenFromMemoryBlock(nullptr, 4096)) {
    if (stream_ != nullptr) MStreamSetSize(stream_, 0);
  }
  ~MemoryStream() {
    if (stream_ != nullptr) MStreamClose(stream_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  MStream* get() const { return stream_; }

 private:
  MStream* stream_;
};

// Writes a new file at path through write(stream): the bytes go to a
// temporary file beside it, which replaces path only when write returned
// 0 and the file closed cleanly; otherwise the temporary is removed and
// path is left as it was. 0x1007 when the temporary cannot be opened,
// closed or renamed.
template <typename Write>
MERR_CODE WriteFileInPlace(const char* path, Write write);

// The temporary's name: path with a suffix (false when it does not fit).
bool TemporaryPath(const char* path, char* out, size_t size);
MERR_CODE FinishTemporary(MStream* stream, const char* temporary, const char* path, MERR_CODE res);

template <typename Write>
MERR_CODE WriteFileInPlace(const char* path, Write write) {
  char temporary[4096];
  if (!TemporaryPath(path, temporary, sizeof temporary)) return MERR_STREAM_WRITE;
  MStream* out = MStreamOpenFromFileS(temporary, MSTREAM_MODE_WRITE);
  if (out == nullptr) return MERR_STREAM_WRITE;
  return FinishTemporary(out, temporary, path, write(out));
}

}  // namespace opta_imageutils

#endif
