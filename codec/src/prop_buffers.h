// Property buffers of the handles: answering a value of an exact size and
// reading a 32-bit value.
#ifndef OPTASNAP_CODEC_SRC_PROP_BUFFERS_H
#define OPTASNAP_CODEC_SRC_PROP_BUFFERS_H

#include <cstring>

#include "platform/merror.h"

namespace opta_codec {

// 0 with the value copied; 2 for a null buffer or a size other than n.
inline MERR_CODE PutProp(void* buffer, int32_t size, const void* value, int32_t n) {
  if (buffer == nullptr || size != n) return MERR_INVALID_PARAM;
  std::memcpy(buffer, value, static_cast<size_t>(n));
  return MERR_NONE;
}

inline uint32_t ReadU32(const void* buffer) {
  uint32_t v;
  std::memcpy(&v, buffer, 4);
  return v;
}

}  // namespace opta_codec

#endif
