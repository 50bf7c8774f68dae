// Union-find partition of a sequence into the classes of the transitive
// closure of a predicate (rank union with path compression).
#include <cstdint>
#include <cstring>

#include "qf_storage.h"

namespace facedetect {

namespace {
// Sorts the elements of a sequence into classes, where a chain of predicate matches puts two
// elements in one class. fpqf_qfPartitionSeq makes a node per element in temporary storage, joins
// the trees of matching pairs with Root and Compress, then writes one class number per element to
// a sequence in the owner's storage. The predicate runs on ordered pairs, so the cost grows with
// the square of the length.
struct PartitionNode {  // 24 bytes
  PartitionNode* parent;
  const void* element;
  int32_t rank;
};

PartitionNode* Root(PartitionNode* n) {
  while (n->parent) n = n->parent;
  return n;
}

void Compress(PartitionNode* n, PartitionNode* root) {
  while (n->parent) {
    // Saved first, because the next line overwrites the link the walk follows.
    PartitionNode* next = n->parent;
    n->parent = root;
    n = next;
  }
  // The root itself keeps its null parent.
}
}  // namespace

int fpqf_qfPartitionSeq(MMEM_POOL pool, qfSeq* seq, qfMemStorage* storage, qfSeq** labels,
                        qfPartitionPredicate predicate, void* user_data, int32_t is_set) {
  if (!labels || !seq || !predicate) return 0;
  // The labels are made in this storage, so they outlive the temporary nodes.
  qfMemStorage* owner = storage ? storage : seq->storage;
  qfMemStorage* temp = fpqf_qfCreateChildMemStorage(owner, pool);
  if (!temp) return 0;
  int classes = 0;
  qfSeq* nodes = fpqf_qfCreateSeq(0, sizeof(qfSeq), sizeof(PartitionNode), temp, pool);
  qfSeq* out = nullptr;
  const int32_t total = seq->total;
  bool ok = nodes != nullptr;
  for (int32_t i = 0; ok && i < total; ++i) {
    const uint8_t* e = fpqf_qfGetSeqElem(seq, i, nullptr);
    PartitionNode node{nullptr, e, 0};
    if (is_set) {
      int32_t first_word;
      std::memcpy(&first_word, e, sizeof(first_word));
      // A negative first word marks an unused set slot. Its node stays, so labels keep the
      // sequence's indices, and it gets label -1.
      if (first_word < 0) node.element = nullptr;
    }
    ok = fpqf_qfSeqPush(nodes, &node, pool) != nullptr;
  }
  if (ok) {
    for (int32_t i = 0; i < total; ++i) {
      PartitionNode* a = reinterpret_cast<PartitionNode*>(fpqf_qfGetSeqElem(nodes, i, nullptr));
      if (!a->element) continue;
      // Starts at 0, not i + 1, so a predicate that holds in one direction only still joins the
      // pair.
      for (int32_t j = 0; j < total; ++j) {
        if (j == i) continue;
        PartitionNode* b = reinterpret_cast<PartitionNode*>(fpqf_qfGetSeqElem(nodes, j, nullptr));
        if (!b->element || !predicate(a->element, b->element, user_data)) continue;
        PartitionNode* ra = Root(a);
        PartitionNode* rb = Root(b);
        if (ra == rb) continue;
        PartitionNode* root;
        // The lower rank goes under the higher, which keeps the trees shallow; only a tie raises a
        // rank.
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
    out = fpqf_qfCreateSeq(0, sizeof(qfSeq), sizeof(int32_t), owner, pool);
    ok = out != nullptr;
    // Roots are numbered at their first appearance; a root's rank then
    // holds the complement of its class number.
    for (int32_t i = 0; ok && i < total; ++i) {
      PartitionNode* n = reinterpret_cast<PartitionNode*>(fpqf_qfGetSeqElem(nodes, i, nullptr));
      int32_t label = -1;
      if (n->element) {
        PartitionNode* r = Root(n);
        // Ranks are never negative during the joins, so a negative one means already numbered:
        // class 0 is stored as -1, class 1 as -2. If the first two of three elements match, the
        // labels are 0, 0, 1.
        if (r->rank >= 0) r->rank = ~classes++;
        label = ~r->rank;
      }
      ok = fpqf_qfSeqPush(out, &label, pool) != nullptr;
    }
  }
  fpqf_qfReleaseMemStorage(&temp, pool);
  // On failure *labels is not written. An empty sequence also returns 0, but sets it to an empty
  // sequence.
  if (!ok) return 0;
  *labels = out;
  return classes;
}

}  // namespace facedetect
