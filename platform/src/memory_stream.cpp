// Memory streams: a fixed stream over a caller's block, or a growing
// stream made of 16384-byte chunks that never moves its data. Positions
// are clamped to [0, logical size]; a fixed block reads and writes up to
// its own end.
#include "stream_record.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace opta_stream {

namespace {

constexpr int64_t kChunk = MSTREAM_MEM_CHUNK;

bool IsGrowing(const MStream* s) { return s->chunks != nullptr; }

// a + b without signed overflow.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
  if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
  return a + b;
}

void MakeCurrent(MStream* s, ChunkNode* node, int64_t offset) {
  s->chunks->current = node;
  s->data = ChunkData(node);
  s->chunk_length = node->length;
  s->offset = offset;
}

// Appends a new 16384-byte chunk after the current one; false when the
// heap has no room.
bool AddChunk(MStream* s) {
  auto* node = static_cast<ChunkNode*>(std::malloc(sizeof(ChunkNode) + kChunk));
  if (node == nullptr) return false;
  node->length = kChunk;
  node->next = s->chunks->current->next;
  s->chunks->current->next = node;
  s->capacity += kChunk;
  return true;
}

}  // namespace

MStream* QMStreamMemOpen(void* block, int64_t size) {
  if (block != nullptr && size < 0) return nullptr;
  auto* s = static_cast<MStream*>(std::calloc(1, sizeof(MStream)));
  if (s == nullptr) return nullptr;
  s->kind = kKindMemory;
  if (block != nullptr) {
    s->data = static_cast<uint8_t*>(block);
    s->chunk_length = size;
    s->logical_size = size;
    s->capacity = size;
    s->flags = kFlagsFixed;
    return s;
  }
  int64_t first = (size <= 0 || size > kChunk) ? kChunk : size;
  void* head = std::malloc(sizeof(ChunkList) + sizeof(ChunkNode) + static_cast<size_t>(first));
  if (head == nullptr) {
    std::free(s);
    return nullptr;
  }
  s->chunks = static_cast<ChunkList*>(head);
  auto* node = reinterpret_cast<ChunkNode*>(s->chunks + 1);
  node->length = first;
  node->next = nullptr;
  s->chunks->first = node;
  MakeCurrent(s, node, 0);
  s->flags = kFlagsGrowing;
  s->capacity = first;
  return s;
}

int64_t QMStreamMemTell(const MStream* s) {
  if (!IsGrowing(s)) return s->offset;
  if (s->chunks->first == nullptr) return 0;
  int64_t before = 0;
  for (const ChunkNode* n = s->chunks->first; n != nullptr && n != s->chunks->current; n = n->next)
    before += n->length;
  return before + s->offset;
}

int64_t QMStreamMemGetSize(const MStream* s) { return s->logical_size; }

void QMStreamMemSetPos(MStream* s, int64_t target) {
  int64_t pos = target < 0 ? 0 : target;
  if (pos > s->logical_size) pos = s->logical_size;
  if (!IsGrowing(s)) {
    s->offset = pos;
    return;
  }
  ChunkNode* node = s->chunks->first;
  // A position at a chunk's end stays in that chunk.
  while (node->length < pos && node->next != nullptr) {
    pos -= node->length;
    node = node->next;
  }
  if (pos > node->length) pos = node->length;
  MakeCurrent(s, node, pos);
}

int32_t QMStreamMemSeek(MStream* s, int16_t origin, int64_t offset) {
  switch (origin) {
    case MSTREAM_SEEK_BEGIN: QMStreamMemSetPos(s, offset); return 0;
    case MSTREAM_SEEK_END: QMStreamMemSetPos(s, SaturatingAdd(s->logical_size, offset)); return 0;
    case MSTREAM_SEEK_CURRENT: QMStreamMemSetPos(s, SaturatingAdd(QMStreamMemTell(s), offset)); return 0;
    default: return 1;
  }
}

uint64_t QMStreamMemRead(MStream* s, void* buf, uint64_t n) {
  if (buf == nullptr || n == 0) return 0;
  if (IsGrowing(s)) {
    int64_t left = s->logical_size - QMStreamMemTell(s);
    if (left <= 0) return 0;
    if (n > static_cast<uint64_t>(left)) n = static_cast<uint64_t>(left);
  }
  auto* out = static_cast<uint8_t*>(buf);
  uint64_t done = 0;
  while (done < n) {
    int64_t room = s->chunk_length - s->offset;
    if (room < 1) {
      if (!IsGrowing(s) || s->chunks->current->next == nullptr) break;
      MakeCurrent(s, s->chunks->current->next, 0);
      continue;
    }
    uint64_t take = n - done;
    if (take > static_cast<uint64_t>(room)) take = static_cast<uint64_t>(room);
    std::memcpy(out + done, s->data + s->offset, take);
    s->offset += static_cast<int64_t>(take);
    done += take;
  }
  return done;
}

uint64_t QMStreamMemWrite(MStream* s, const void* buf, uint64_t n) {
  if (buf == nullptr) return 0;
  auto* in = static_cast<const uint8_t*>(buf);
  uint64_t done = 0;
  while (done < n) {
    int64_t room = s->chunk_length - s->offset;
    if (room < 1) {
      if (!IsGrowing(s)) break;  // a fixed block ends the write short
      if (s->chunks->current->next == nullptr && !AddChunk(s)) break;
      MakeCurrent(s, s->chunks->current->next, 0);
      continue;
    }
    uint64_t put = n - done;
    if (put > static_cast<uint64_t>(room)) put = static_cast<uint64_t>(room);
    std::memcpy(s->data + s->offset, in + done, put);
    s->offset += static_cast<int64_t>(put);
    done += put;
  }
  int64_t pos = QMStreamMemTell(s);
  if (pos > s->logical_size) s->logical_size = pos;
  return done;
}

int32_t QMStreamMemClose(MStream* s) {
  if (IsGrowing(s)) {
    // The first node lives in the head block; the later ones are their own.
    ChunkNode* n = s->chunks->first != nullptr ? s->chunks->first->next : nullptr;
    while (n != nullptr) {
      ChunkNode* next = n->next;
      std::free(n);
      n = next;
    }
    std::free(s->chunks);
  }
  std::free(s);
  return 1;
}

}  // namespace opta_stream
