// Whole-stream copy used by the image utilities.
#include "imageutils/mdutils_transform.h"
#include "platform/mmem.h"

// Gathers MStreamGetSize bytes in one heap buffer and writes only after the last read, so a failed
// read writes nothing to the destination. With a null destination the source is still read in
// full; a size of 0 succeeds without writing.
MERR_CODE MdUtilCopyStream(MStream* source, MStream* destination) {
  if (source == nullptr) return MERR_INVALID_PARAM;
  if (MStreamSeek(source, 0, 0) != 0) return MERR_STREAM_SEEK;
  const int64_t size = MStreamGetSize(source);
  if (size < 0) return MERR_STREAM_READ;
  if (size == 0) return MERR_NONE;
  uint8_t* buffer = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(size)));
  if (buffer == nullptr) return MERR_NO_MEMORY;
  // A read that makes no progress ends the copy instead of looping.
  MERR_CODE res = MERR_NONE;
  uint64_t done = 0;
  while (done < static_cast<uint64_t>(size)) {
    // Reads may come up short: after 40 of 100 bytes, the next asks for 60.
    const uint64_t n = MStreamRead(source, buffer + done, static_cast<uint64_t>(size) - done);
    if (n == 0) {
      res = MERR_STREAM_READ;
      break;
    }
    done += n;
  }
  if (res == MERR_NONE && destination != nullptr &&
      MStreamWrite(destination, buffer, done) != done)
    res = MERR_STREAM_WRITE;
  MMemFree(nullptr, buffer);
  return res;
}
