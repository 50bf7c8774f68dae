// Partition of a sequence into equivalence classes under a caller's
// predicate: union-find with union by rank and path compression over a
// node sequence kept in a child storage.
#include "qf_base.h"

namespace qsmbd {

namespace {

// A null parent marks a root, so a node starts out as a class of its own.
qfPartitionNode* FindRoot(qfPartitionNode* node) {
  while (node->parent) node = node->parent;
  return node;
}

// Hangs each node on the path directly under root, which must be the root of node's own tree: its
// null parent ends the loop.
void Compress(qfPartitionNode* node, qfPartitionNode* root) {
  while (node->parent) {
    qfPartitionNode* next = node->parent;
    node->parent = root;
    node = next;
  }
}

}  // namespace

int32_t QSMBD_qfPartitionSeq(const qfSeq* seq, qfMemStorage* storage, qfSeq** labels,
                             qfPredicate predicate, void* userArg, int32_t isSet,
                             MMEM_POOL pool) {
  if (!labels) return 0;
  *labels = nullptr;
  if (!seq || !predicate) return 0;
  // The labels outlive the call in this storage, by default that of the input sequence.
  if (!storage) storage = seq->storage;
  if (!storage) return 0;

  qfMemStorage* temp = QSMBD_qfCreateChildMemStorage(storage, pool);
  if (!temp) return 0;
  int32_t classes = 0;
  qfSeq* nodes = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(qfPartitionNode), temp, pool);
  qfSeq* result = nullptr;
  bool ok = nodes != nullptr;

  if (ok) {
    qfSeqWriter writer;
    qfSeqReader reader;
    QSMBD_qfStartAppendToSeq(nodes, &writer);
    QSMBD_qfStartReadSeq(seq, &reader);
    for (int32_t i = 0; i < seq->total && ok; ++i) {
      // Nodes point at the elements in place, so seq must not change while the partition runs.
      qfPartitionNode node{nullptr, reader.ptr, 0};
      // In a set, a negative first word marks a free slot; its null element keeps it out of every
      // comparison and gives it label -1.
      if (isSet && *reinterpret_cast<const int32_t*>(reader.ptr) < 0) node.element = nullptr;
      ok = QSMBD_qfWriteSeqElem(&writer, &node, pool) != 0;
      QSMBD_qfNextSeqElem(&reader);
    }
    QSMBD_qfEndWriteSeq(&writer);
  }

  if (ok) {
    const int32_t n = nodes->total;
    qfSeqReader ri;
    QSMBD_qfStartReadSeq(nodes, &ri);
    for (int32_t i = 0; i < n; ++i, QSMBD_qfNextSeqElem(&ri)) {
      qfPartitionNode* a = reinterpret_cast<qfPartitionNode*>(ri.ptr);
      if (!a->element) continue;
      qfPartitionNode* root = FindRoot(a);
      qfSeqReader rj;
      QSMBD_qfStartReadSeq(nodes, &rj);
      // Runs over all ordered pairs, so a match in either direction joins two elements. Classes
      // are transitive: if 1 matches 2 and 2 matches 3, all three share one even when 1 and 3 do
      // not match.
      for (int32_t j = 0; j < n; ++j, QSMBD_qfNextSeqElem(&rj)) {
        qfPartitionNode* b = reinterpret_cast<qfPartitionNode*>(rj.ptr);
        if (b == a || !b->element) continue;
        if (!predicate(a->element, b->element, userArg)) continue;
        qfPartitionNode* root2 = FindRoot(b);
        if (root2 == root) continue;
        if (root2->rank < root->rank) {
          root2->parent = root;
        } else {
          // On equal ranks root2 wins and its rank grows by one. root must follow the merge, as
          // the rest of the row relies on it being a's current root.
          root->parent = root2;
          if (root2->rank == root->rank) root2->rank++;
          root = root2;
        }
        Compress(b, root);
        Compress(a, root);
      }
    }

    result = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(int32_t), storage, pool);
    ok = result != nullptr;
    QSMBD_qfStartReadSeq(nodes, &ri);
    for (int32_t i = 0; i < n && ok; ++i, QSMBD_qfNextSeqElem(&ri)) {
      qfPartitionNode* a = reinterpret_cast<qfPartitionNode*>(ri.ptr);
      int32_t label = -1;
      if (a->element) {
        qfPartitionNode* root = FindRoot(a);
        // Merging is over, so a root's rank is reused for its class index, stored inverted: a
        // negative value means already numbered. Indexes follow first appearance: if elements 0
        // and 2 match and 1 is alone, the labels are 0, 1, 0 and the result is 2.
        if (root->rank >= 0) root->rank = ~(classes++);
        label = ~root->rank;
      }
      ok = QSMBD_qfSeqPush(result, &label, pool) != nullptr;
    }
  }

  // The nodes go with the child storage on success and failure alike.
  QSMBD_qfReleaseMemStorage(&temp, pool);
  if (!ok) return 0;  // out of memory: no classes, no label sequence
  *labels = result;
  // An empty input also returns 0 but sets *labels to an empty sequence, whereas a failure leaves
  // it null.
  return classes;
}

}  // namespace qsmbd
