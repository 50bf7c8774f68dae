// The record behind an MStream handle and the memory-stream callbacks
// that the stream calls dispatch to.
#pragma once

#include "platform/mstream.h"

namespace opta_stream {

constexpr int64_t kKindFile = 1;
constexpr int64_t kKindMemory = 2;
constexpr int64_t kFlagsGrowing = 0x1001;
constexpr int64_t kFlagsFixed = 0;

// One chunk of a growing memory stream; its data follow the node.
struct ChunkNode {
  int64_t length;
  ChunkNode* next;
};

// Head of a growing stream's chunk list. The first node and its data
// follow the head in the same heap block.
struct ChunkList {
  ChunkNode* first;
  ChunkNode* current;
};

inline uint8_t* ChunkData(ChunkNode* node) { return reinterpret_cast<uint8_t*>(node + 1); }

}  // namespace opta_stream

struct _tag_MStream {
  uint8_t* data;            // file: the FILE*; memory: current chunk's data
  int64_t kind;             // 1 file, 2 memory
  int64_t chunk_length;     // bytes in the current chunk (fixed: block length)
  int64_t offset;           // position inside the current chunk
  int64_t flags;            // 0x1001 growing, 0 fixed
  opta_stream::ChunkList* chunks;  // growing: the list head; fixed: null
  int64_t logical_size;     // bytes of valid data
  int64_t capacity;         // sum of the chunk lengths
};

namespace opta_stream {

// Memory-stream operations (kind 2).
MStream* QMStreamMemOpen(void* block, int64_t size);
uint64_t QMStreamMemRead(MStream* s, void* buf, uint64_t n);
uint64_t QMStreamMemWrite(MStream* s, const void* buf, uint64_t n);
int32_t QMStreamMemSeek(MStream* s, int16_t origin, int64_t offset);
int64_t QMStreamMemTell(const MStream* s);
int64_t QMStreamMemGetSize(const MStream* s);
void QMStreamMemSetPos(MStream* s, int64_t target);
int32_t QMStreamMemClose(MStream* s);

}  // namespace opta_stream
