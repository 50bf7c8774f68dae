// Stream adapter of the JPEG library: each operation goes to the caller's
// stream callback when one is given, else to the platform byte stream.
// A null stream handle makes every operation return 0 and do nothing.
#pragma once

#include "jpeg/qjl_jpeg.h"

namespace qjl {

uint32_t JpgStreamRead(void* stream, void* buffer, uint32_t size, qjlJpgStreamFn fn);
uint32_t JpgStreamWrite(void* stream, const void* buffer, uint32_t size, qjlJpgStreamFn fn);
// 0 on success.
int32_t JpgStreamSeek(void* stream, int32_t origin, uint32_t offset, qjlJpgStreamFn fn);
int64_t JpgStreamTell(void* stream, qjlJpgStreamFn fn);
void JpgStreamFlush(void* stream, qjlJpgStreamFn fn);

}  // namespace qjl
