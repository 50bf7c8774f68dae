// MStream calls: open, dispatch by kind (libc file or memory), and the
// stream-to-stream copy. Stream records always come from the libc heap.
#include "stream_record.h"
#include "wide_path.h"

#include <cstdio>
#include <cstdlib>

using namespace opta_stream;

namespace {

constexpr uint64_t kCopyBuffer = 131072;

FILE* FileOf(MStream* s) { return reinterpret_cast<FILE*>(s->data); }

const char* ModeText(uint16_t mode) {
  switch (mode) {
    case MSTREAM_MODE_WRITE: return "wb";
    case MSTREAM_MODE_APPEND: return "ab";
    case MSTREAM_MODE_READ_PLUS: return "rb+";
    case MSTREAM_MODE_WRITE_PLUS: return "wb+";
    case MSTREAM_MODE_APPEND_PLUS: return "ab+";
    default: return "rb";
  }
}

int WhenceOf(int16_t origin) {
  switch (origin) {
    case MSTREAM_SEEK_END: return SEEK_END;
    case MSTREAM_SEEK_CURRENT: return SEEK_CUR;
    default: return SEEK_SET;
  }
}

bool IsFile(const MStream* s) { return s != nullptr && s->kind == kKindFile; }
bool IsMemory(const MStream* s) { return s != nullptr && s->kind == kKindMemory; }

}  // namespace

extern "C" {

MStream* MStreamOpenFromFileS(const char* path, uint16_t mode) {
  if (path == nullptr) return nullptr;
  FILE* f = std::fopen(path, ModeText(mode));
  if (f == nullptr) return nullptr;
  auto* s = static_cast<MStream*>(std::calloc(1, sizeof(MStream)));
  if (s == nullptr) {
    std::fclose(f);
    return nullptr;
  }
  s->data = reinterpret_cast<uint8_t*>(f);
  s->kind = kKindFile;
  return s;
}

MStream* MStreamOpenFromFileW(const uint16_t* path, uint16_t mode) {
  char narrow[opta_text::kPathBytes];
  if (!opta_text::WidePathToUtf8(path, narrow)) return nullptr;
  return MStreamOpenFromFileS(narrow, mode);
}

MStream* MStreamOpenFromMemoryBlock(void* block, int64_t size) { return QMStreamMemOpen(block, size); }

int32_t MStreamClose(MStream* s) {
  if (IsFile(s)) {
    int rc = std::fclose(FileOf(s));
    std::free(s);
    return rc == 0 ? 1 : 0;
  }
  if (IsMemory(s)) return QMStreamMemClose(s);
  return 0;
}

uint64_t MStreamRead(MStream* s, void* buf, uint64_t n) {
  if (buf == nullptr) return 0;
  if (IsFile(s)) return std::fread(buf, 1, n, FileOf(s));
  if (IsMemory(s)) return QMStreamMemRead(s, buf, n);
  return 0;
}

uint64_t MStreamWrite(MStream* s, const void* buf, uint64_t n) {
  if (buf == nullptr) return 0;
  if (IsFile(s)) return std::fwrite(buf, 1, n, FileOf(s));
  if (IsMemory(s)) return QMStreamMemWrite(s, buf, n);
  return 0;
}

int32_t MStreamSeek(MStream* s, int16_t origin, int64_t offset) {
  if (IsFile(s)) return std::fseek(FileOf(s), static_cast<long>(offset), WhenceOf(origin)) == 0 ? 0 : 1;
  if (IsMemory(s)) return QMStreamMemSeek(s, origin, offset);
  return 0;
}

int64_t MStreamTell(MStream* s) {
  if (IsFile(s)) return std::ftell(FileOf(s));
  if (IsMemory(s)) return QMStreamMemTell(s);
  return 0;
}

int64_t MStreamGetSize(MStream* s) {
  if (IsFile(s)) {
    FILE* f = FileOf(s);
    long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return end;
  }
  if (IsMemory(s)) return QMStreamMemGetSize(s);
  return 0;
}

int32_t MStreamFlush(MStream* s) {
  if (IsFile(s)) return std::fflush(FileOf(s)) == 0 ? 1 : 0;
  if (IsMemory(s)) return 1;
  return 0;
}

int64_t MStreamSetSize(MStream* s, int64_t size) {
  if (IsFile(s)) return -1;
  if (!IsMemory(s)) return 0;
  if (s->logical_size > size) s->logical_size = size < 0 ? 0 : size;
  return s->logical_size;
}

int64_t MStreamCopy(MStream* src, MStream* dst, int64_t n) {
  if (src == nullptr || dst == nullptr || n < 1) return 0;
  auto* buf = static_cast<uint8_t*>(std::malloc(kCopyBuffer));
  if (buf == nullptr) return 0;
  uint64_t total = static_cast<uint64_t>(n);
  uint64_t written = 0;
  uint64_t chunk = kCopyBuffer;
  while (written < total) {
    uint64_t want = total - written;
    if (want > chunk) want = chunk;
    uint64_t got = MStreamRead(src, buf, want);
    if (got == 0) break;
    uint64_t put = MStreamWrite(dst, buf, got);
    written += put;
    if (put != got) break;
    chunk = got;  // the next round asks no more than this one read
  }
  std::free(buf);
  return static_cast<int64_t>(written);
}

}  // extern "C"
