// The detectors' support layer, shared by the face detector and the smile
// and blink detectors: 32-byte aligned blocks over a memory pool,
// block-chained memory storages (with child storages that borrow their
// blocks from a parent), growable sequences of fixed-size elements kept in
// a storage, the union-find partition of a sequence, the exact 64-bit
// integer square root and the table of squares of the integral images.
//
// The two subsystems lay out their sequence headers differently (the face
// detector's carries sequence-tree links), so the sequence operations are
// templates over the header type; each header has the fields total,
// elem_size, block_max, ptr, delta_elems, storage, free_blocks and first.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/mmem.h"

namespace facedetect {

constexpr uint32_t QF_STORAGE_SIGNATURE = 0x42890000u;
constexpr uint32_t QF_SEQ_SIGNATURE = 0x42990000u;
constexpr int32_t QF_STORAGE_BLOCK_SIZE = 8064;
// Storage allocations are aligned to this many bytes.
constexpr int32_t QF_STORAGE_ALIGN = 8;
// A sequence block's record, rounded up to the storage alignment.
constexpr int32_t QF_SEQ_BLOCK_HEADER = 32;

// A storage block: this link, then the block's data.
struct qfMemBlock {
  qfMemBlock* prev;
  qfMemBlock* next;
};
constexpr int32_t QF_MEM_BLOCK_HEADER = static_cast<int32_t>(sizeof(qfMemBlock));

struct qfMemStorage {
  uint32_t signature;
  qfMemBlock* bottom;   // first block
  qfMemBlock* top;      // current block
  qfMemStorage* parent;
  int32_t block_size;
  int32_t free_space;   // free bytes at the end of the top block
};

// Sequence blocks form a ring starting at the sequence's first block.
struct qfSeqBlock {
  qfSeqBlock* prev;
  qfSeqBlock* next;
  int32_t start_index;
  int32_t count;        // elements (bytes of capacity while on the free list)
  uint8_t* data;
};
static_assert(sizeof(qfSeqBlock) <= QF_SEQ_BLOCK_HEADER, "sequence block record");

// 32-byte aligned block from the pool (null pool: the heap); null above
// 0x40000000 bytes or when the pool is exhausted.
void* fpqf_qfAlloc(uint32_t size, MMEM_POOL pool);
// Frees a block of fpqf_qfAlloc and clears the caller's pointer; ignores a
// null variable, a null block and misaligned pointers.
void fpqf_qfFree(void** block, MMEM_POOL pool);

// Block size 8064 for a request below 1, else the request rounded up to 8;
// null above 0x40000000 or without memory.
qfMemStorage* fpqf_qfCreateMemStorage(int32_t block_size, MMEM_POOL pool);
qfMemStorage* fpqf_qfCreateChildMemStorage(qfMemStorage* parent, MMEM_POOL pool);
// 1 when the storage has a new top block, 0 without memory (nothing
// changes then). storage must not be null.
int fpqf_qfGoNextMemBlock(qfMemStorage* storage, MMEM_POOL pool);
// size bytes from the top block, or from the next one; null for a request
// larger than a block.
void* fpqf_qfMemStorageAlloc(qfMemStorage* storage, int32_t size, MMEM_POOL pool);
// Every block goes back to the parent's chain (child) or to the pool.
void fpqf_qfDestroyMemStorage(qfMemStorage* storage, MMEM_POOL pool);
// A child gives its blocks back; a root storage rewinds to its first block.
void fpqf_qfClearMemStorage(qfMemStorage* storage, MMEM_POOL pool);
// Destroys the storage, frees its record and clears the caller's pointer.
void fpqf_qfReleaseMemStorage(qfMemStorage** storage, MMEM_POOL pool);

// The largest r with r * r <= x (exact for every x).
uint64_t fpqf_qfSqrt64(uint64_t x);
// Entry i = i * i.
extern const uint32_t fpqf_qf8x32fSqrTab[256];

// Bytes of elements a sequence block can hold in a block of the storage.
inline int32_t qfSeqBlockSpace(const qfMemStorage* storage) {
  return (storage->block_size - QF_MEM_BLOCK_HEADER - QF_SEQ_BLOCK_HEADER) & ~(QF_STORAGE_ALIGN - 1);
}

// Elements per new block of a sequence: 1024 bytes' worth, fewer when that
// many do not fit in a block (0 when not even one does).
inline int32_t qfSeqDelta(const qfMemStorage* storage, int32_t elem_size) {
  const int32_t space = qfSeqBlockSpace(storage);
  const int32_t delta = 1024 / elem_size;
  return static_cast<int64_t>(delta) * elem_size > space ? space / elem_size : delta;
}

// A zeroed sequence header of header_size bytes from the storage, delta
// elements per new block; null without memory.
template <typename Seq>
Seq* qfNewSeq(uint16_t flags, int32_t header_size, int32_t elem_size, int32_t delta,
              qfMemStorage* storage, MMEM_POOL pool) {
  Seq* seq = static_cast<Seq*>(fpqf_qfMemStorageAlloc(storage, header_size, pool));
  if (!seq) return nullptr;
  std::memset(seq, 0, static_cast<size_t>(header_size));
  seq->flags = QF_SEQ_SIGNATURE | flags;
  seq->header_size = header_size;
  seq->elem_size = elem_size;
  seq->storage = storage;
  seq->delta_elems = delta;
  return seq;
}

// Gives the sequence room for at least one more element: a block from its
// free list, its last block extended in place when that ends where the
// storage's free space begins, or a new block of delta elements (or of all
// the top block has left when that holds max(1, delta / 3) elements).
// 1, or 0 without memory.
template <typename Seq>
int qfGrowSeq(Seq* seq, MMEM_POOL pool) {
  qfSeqBlock* block = seq->free_blocks;
  if (!block) {
    const int32_t elem_size = seq->elem_size;
    const int32_t delta = seq->delta_elems;
    qfMemStorage* storage = seq->storage;
    if (storage->top) {
      uint8_t* top_end = reinterpret_cast<uint8_t*>(storage->top) + storage->block_size;
      const uintptr_t storage_end = reinterpret_cast<uintptr_t>(top_end - storage->free_space);
      if (seq->block_max &&
          storage_end - reinterpret_cast<uintptr_t>(seq->block_max) < QF_STORAGE_ALIGN &&
          storage->free_space >= elem_size) {
        int32_t n = storage->free_space / elem_size;
        if (n > delta) n = delta;
        seq->block_max += n * elem_size;
        storage->free_space =
            static_cast<int32_t>(top_end - seq->block_max) & ~(QF_STORAGE_ALIGN - 1);
        return 1;
      }
    }
    int32_t bytes = elem_size * delta + QF_SEQ_BLOCK_HEADER;
    if (!storage->top || storage->free_space < bytes) {
      const int32_t small_elems = delta / 3 > 1 ? delta / 3 : 1;
      const int32_t small_bytes = small_elems * elem_size + QF_SEQ_BLOCK_HEADER;
      if (storage->top && storage->free_space >= small_bytes + QF_STORAGE_ALIGN) {
        bytes = (storage->free_space - QF_SEQ_BLOCK_HEADER) / elem_size * elem_size +
                QF_SEQ_BLOCK_HEADER;
      } else if (!fpqf_qfGoNextMemBlock(storage, pool)) {
        return 0;
      }
    }
    block = static_cast<qfSeqBlock*>(fpqf_qfMemStorageAlloc(storage, bytes, pool));
    if (!block) return 0;
    block->data = reinterpret_cast<uint8_t*>(block) + QF_SEQ_BLOCK_HEADER;
    block->count = bytes - QF_SEQ_BLOCK_HEADER;
    block->prev = block->next = nullptr;
  } else {
    seq->free_blocks = block->next;
  }
  if (!seq->first) {
    seq->first = block;
    block->prev = block->next = block;
  } else {
    block->prev = seq->first->prev;
    block->next = seq->first;
    block->prev->next = block;
    block->next->prev = block;
  }
  seq->ptr = block->data;
  seq->block_max = block->data + block->count;
  block->start_index = block == block->prev ? 0 : block->prev->start_index + block->prev->count;
  block->count = 0;
  return 1;
}

// Appends a copy of elem (left as it is when elem is null); the new
// element's address, or null when the sequence cannot grow.
template <typename Seq>
void* qfSeqPush(Seq* seq, const void* elem, MMEM_POOL pool) {
  if (!seq) return nullptr;
  if (seq->total == 0x7FFFFFFF) return nullptr;
  if (seq->ptr >= seq->block_max) {
    if (!qfGrowSeq(seq, pool)) return nullptr;
  }
  uint8_t* p = seq->ptr;
  if (elem) std::memcpy(p, elem, static_cast<size_t>(seq->elem_size));
  seq->first->prev->count++;
  seq->total++;
  seq->ptr += seq->elem_size;
  return p;
}

// Element at index (a negative index counts from the end), null outside
// the sequence; its block through out_block when that is given.
template <typename Seq>
uint8_t* qfGetSeqElem(const Seq* seq, int32_t index, qfSeqBlock** out_block) {
  if (!seq) return nullptr;
  const int32_t total = seq->total;
  if (index < 0) index += total;
  if (index < 0 || index >= total) return nullptr;
  qfSeqBlock* b = seq->first;
  while (index >= b->count) {
    index -= b->count;
    b = b->next;
  }
  if (out_block) *out_block = b;
  return b->data + static_cast<int64_t>(index) * seq->elem_size;
}

// Nonzero when a and b belong to one class.
typedef int (*qfPartitionPredicate)(const void* a, const void* b, void* user_data);

// Union-find node of the partition, one per element.
struct qfPartitionNode {
  qfPartitionNode* parent;
  const void* element;  // null for an excluded element
  int32_t rank;
};

namespace partition_detail {
inline qfPartitionNode* Root(qfPartitionNode* n) {
  while (n->parent) n = n->parent;
  return n;
}

// Points every node on the path from n at root (the root keeps its null
// parent).
inline void Compress(qfPartitionNode* n, qfPartitionNode* root) {
  while (n->parent) {
    qfPartitionNode* next = n->parent;
    n->parent = root;
    n = next;
  }
}

// Visits the elements of a sequence in order, block by block.
template <typename Seq>
struct Cursor {
  const Seq* seq;
  qfSeqBlock* block;
  int32_t in_block;
  explicit Cursor(const Seq* s) : seq(s), block(s->first), in_block(0) {}
  uint8_t* Next() {
    while (in_block >= block->count) {
      block = block->next;
      in_block = 0;
    }
    return block->data + static_cast<int64_t>(in_block++) * seq->elem_size;
  }
};
}  // namespace partition_detail

// Groups the elements of seq into the classes of the transitive closure of
// predicate (evaluated on every ordered pair of distinct elements): the
// nodes live in a child of storage (or of the sequence's storage), and a
// new sequence of i32 labels in that storage receives one class number per
// element, numbered in order of each class's first member (-1 for an
// element excluded by is_set, whose first word is negative). The result is
// the number of classes, 0 with *labels untouched on a null argument or
// without memory.
template <typename Seq>
int qfPartitionSeq(const Seq* seq, qfMemStorage* storage, Seq** labels,
                   qfPartitionPredicate predicate, void* user_data, int32_t is_set,
                   MMEM_POOL pool) {
  using partition_detail::Compress;
  using partition_detail::Cursor;
  using partition_detail::Root;
  if (!labels || !seq || !predicate) return 0;
  qfMemStorage* owner = storage ? storage : seq->storage;
  qfMemStorage* temp = fpqf_qfCreateChildMemStorage(owner, pool);
  if (!temp) return 0;
  int classes = 0;
  const int32_t total = seq->total;
  const int32_t header = static_cast<int32_t>(sizeof(Seq));
  const int32_t node_size = static_cast<int32_t>(sizeof(qfPartitionNode));
  // A block too small for one node or label fails like a lack of memory.
  const int32_t node_delta = qfSeqDelta(temp, node_size);
  const int32_t label_delta = qfSeqDelta(owner, 4);
  Seq* nodes = node_delta < 1 ? nullptr : qfNewSeq<Seq>(0, header, node_size, node_delta, temp, pool);
  Seq* out = nullptr;
  bool ok = nodes != nullptr;
  if (ok && total > 0) {
    Cursor<Seq> elems(seq);
    for (int32_t i = 0; ok && i < total; ++i) {
      const uint8_t* e = elems.Next();
      qfPartitionNode node{nullptr, e, 0};
      if (is_set) {
        int32_t first_word;
        std::memcpy(&first_word, e, sizeof(first_word));
        if (first_word < 0) node.element = nullptr;
      }
      ok = qfSeqPush(nodes, &node, pool) != nullptr;
    }
  }
  if (ok) {
    if (total > 0) {
      Cursor<Seq> ci(nodes);
      for (int32_t i = 0; i < total; ++i) {
        qfPartitionNode* a = reinterpret_cast<qfPartitionNode*>(ci.Next());
        if (!a->element) continue;
        Cursor<Seq> cj(nodes);
        for (int32_t j = 0; j < total; ++j) {
          qfPartitionNode* b = reinterpret_cast<qfPartitionNode*>(cj.Next());
          if (j == i || !b->element || !predicate(a->element, b->element, user_data)) continue;
          qfPartitionNode* ra = Root(a);
          qfPartitionNode* rb = Root(b);
          if (ra == rb) continue;
          qfPartitionNode* root;
          if (ra->rank > rb->rank) {
            rb->parent = ra;
            root = ra;
          } else {
            ra->parent = rb;
            if (ra->rank == rb->rank) rb->rank++;
            root = rb;
          }
          Compress(a, root);
          Compress(b, root);
        }
      }
    }
    out = label_delta < 1 ? nullptr : qfNewSeq<Seq>(0, header, 4, label_delta, owner, pool);
    ok = out != nullptr;
    // Roots are numbered at their first appearance; a root's rank then
    // holds the complement of its class number.
    if (ok && total > 0) {
      Cursor<Seq> cn(nodes);
      for (int32_t i = 0; ok && i < total; ++i) {
        qfPartitionNode* n = reinterpret_cast<qfPartitionNode*>(cn.Next());
        int32_t label = -1;
        if (n->element) {
          qfPartitionNode* r = Root(n);
          if (r->rank >= 0) r->rank = ~classes++;
          label = ~r->rank;
        }
        ok = qfSeqPush(out, &label, pool) != nullptr;
      }
    }
  }
  fpqf_qfReleaseMemStorage(&temp, pool);
  if (!ok) return 0;
  *labels = out;
  return classes;
}

}  // namespace facedetect
