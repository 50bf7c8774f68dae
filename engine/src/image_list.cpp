// A doubly linked list of engine images with a walking cursor; every node
// holds its own clone of the image and, optionally, a copy of width x height
// extra bytes.
#include "engine/engine_images.h"

#include <cstring>

namespace {

// Keeps images in a doubly linked list that owns everything its nodes point to. Both insert
// functions go through AppendNode, which clones the image and links the node at the tail. Readers
// share one cursor, pCurrent: a setter places it at either end, and each get call returns the
// current node's pointers and then steps forward or backward. Removal and teardown unlink or step
// past a node before FreeNode releases it. The caller passes the memory pool to every call that
// allocates or frees.
MERR_CODE AppendNode(QOD_IMAGE_LINK* list, const QSVL_OFFSCREEN* image, const uint8_t* extra, const MRECT* rect,
                     uint32_t tag1, uint32_t tag2, MMEM_POOL pool, bool setCurrentOnFirst) {
  if (list == nullptr || image == nullptr) return MERR_INVALID_PARAM;
  QOD_IMAGE_NODE* node = static_cast<QOD_IMAGE_NODE*>(MMemAlloc(pool, sizeof(QOD_IMAGE_NODE)));
  if (node == nullptr) return MERR_NO_MEMORY;
  // Zeroing gives the node null links and a null pExtra, which stays null when no extra bytes are
  // passed.
  std::memset(node, 0, sizeof *node);
  MERR_CODE rc = ImagePreprocess_CloneImageROI_QOD(&node->pImage, image, rect, pool);
  if (rc != MERR_NONE) {
    MMemFree(pool, node);
    return rc;
  }
  if (extra != nullptr) {
    // The size comes from the source image, not from rect, so extra must hold one byte per pixel
    // of the whole image even for a cropped clone. A 640 x 480 image copies 307200 bytes.
    const uint64_t bytes = static_cast<uint64_t>(image->i32Width) * static_cast<uint64_t>(image->i32Height);
    node->pExtra = static_cast<uint8_t*>(MMemAlloc(pool, bytes));
    if (node->pExtra == nullptr) {
      // The node is not linked yet, so undoing the two earlier allocations leaves the list exactly
      // as it was.
      ImagePreprocess_FreeImage_QOD(&node->pImage, pool);
      MMemFree(pool, node);
      return MERR_NO_MEMORY;
    }
    std::memcpy(node->pExtra, extra, static_cast<size_t>(bytes));
  }
  node->u32Tag1 = tag1;
  node->u32Tag2 = tag2;
  if (list->pFirst == nullptr) {
    list->pFirst = list->pLast = node;
    // Only the ROI insert places the cursor on the first node. After plain inserts into a fresh
    // list, a setter must run before the get calls return anything.
    if (setCurrentOnFirst) list->pCurrent = node;
  } else {
    // The old tail is linked in both directions before pLast is overwritten, since pLast is the
    // only route to it here.
    node->pPrev = list->pLast;
    list->pLast->pNext = node;
    list->pLast = node;
  }
  list->lCount += 1;
  return MERR_NONE;
}

// Does not touch the neighbours' links, the cursor or lCount; callers settle those themselves. The
// pool must be the one the node was inserted with.
void FreeNode(QOD_IMAGE_NODE* node, MMEM_POOL pool) {
  MMemFree(pool, node->pExtra);
  ImagePreprocess_FreeImage_QOD(&node->pImage, pool);
  MMemFree(pool, node);
}

}  // namespace

extern "C" {

MERR_CODE ImagePreprocess_InsertImageToLink_QOD(QOD_IMAGE_LINK* list, const QSVL_OFFSCREEN* image,
                                                const uint8_t* extra, uint32_t tag1, uint32_t tag2,
                                                MMEM_POOL pool) {
  return AppendNode(list, image, extra, nullptr, tag1, tag2, pool, false);
}

MERR_CODE ImagePreprocess_InsertImageToLinkROI_QOD(QOD_IMAGE_LINK* list, const QSVL_OFFSCREEN* image,
                                                   const uint8_t* extra, const MRECT* rect, uint32_t tag1,
                                                   uint32_t tag2, MMEM_POOL pool) {
  return AppendNode(list, image, extra, rect, tag1, tag2, pool, true);
}

MERR_CODE ImagePreprocess_SetCurrentImageToFirstOne_QOD(QOD_IMAGE_LINK* list) {
  if (list == nullptr) return MERR_INVALID_PARAM;
  list->pCurrent = list->pFirst;
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_SetCurrentImageToLastOne_QOD(QOD_IMAGE_LINK* list) {
  if (list == nullptr) return MERR_INVALID_PARAM;
  list->pCurrent = list->pLast;
  return MERR_NONE;
}

// Returns 1 while there is a node and 0 once the cursor is null. The pointers handed out still
// belong to the node and die with it. The third parameter is ignored.
int32_t ImagePreprocess_GetCurrentImage_QOD(QOD_IMAGE_LINK* list, QSVL_OFFSCREEN** image, void*,
                                            uint8_t** extra) {
  if (list == nullptr || list->pCurrent == nullptr) return 0;
  QOD_IMAGE_NODE* node = list->pCurrent;
  if (image) *image = node->pImage;
  if (extra) *extra = node->pExtra;
  list->pCurrent = node->pNext;
  return 1;
}

// Walks toward the head. A finished forward walk leaves the cursor null, so set it to the last
// node before walking back.
int32_t ImagePreprocess_GetCurrentImageINV_QOD(QOD_IMAGE_LINK* list, QSVL_OFFSCREEN** image, uint64_t* tags,
                                               uint8_t** extra) {
  if (list == nullptr || list->pCurrent == nullptr) return 0;
  QOD_IMAGE_NODE* node = list->pCurrent;
  if (image) *image = node->pImage;
  // Tag 2 fills the high half: tag1 = 5 and tag2 = 2 give 0x200000005.
  if (tags) *tags = (static_cast<uint64_t>(node->u32Tag2) << 32) | node->u32Tag1;
  if (extra) *extra = node->pExtra;
  list->pCurrent = node->pPrev;
  return 1;
}

MERR_CODE ImagePreprocess_RemoveFirstImage_QOD(QOD_IMAGE_LINK* list, MMEM_POOL pool) {
  if (list == nullptr || list->pFirst == nullptr) return MERR_NONE;
  QOD_IMAGE_NODE* node = list->pFirst;
  list->pFirst = node->pNext;
  if (list->pFirst) list->pFirst->pPrev = nullptr;
  else list->pLast = nullptr;
  // The cursor returns to the new head even if it stood further along, so a walk in progress
  // starts over.
  list->pCurrent = list->pFirst;
  FreeNode(node, pool);
  list->lCount -= 1;
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_RemoveLastImage_QOD(QOD_IMAGE_LINK* list, MMEM_POOL pool) {
  if (list == nullptr || list->pLast == nullptr) return MERR_NONE;
  QOD_IMAGE_NODE* node = list->pLast;
  // Unlike removal at the front, this drops the cursor only if it points at the doomed node;
  // elsewhere it keeps its place.
  if (list->pCurrent == node) list->pCurrent = nullptr;
  list->pLast = node->pPrev;
  if (list->pLast) {
    list->pLast->pNext = nullptr;
  } else {
    list->pFirst = nullptr;
    list->pCurrent = nullptr;
  }
  FreeNode(node, pool);
  list->lCount -= 1;
  return MERR_NONE;
}

void ImagePreprocess_FreeImageLink_QOD(QOD_IMAGE_LINK* list, MMEM_POOL pool) {
  if (list == nullptr) return;
  QOD_IMAGE_NODE* node = list->pFirst;
  while (node != nullptr) {
    // The link must be read before FreeNode releases the node that holds it.
    QOD_IMAGE_NODE* next = node->pNext;
    FreeNode(node, pool);
    node = next;
  }
  list->lCount = 0;
  // Clearing the pointers leaves an empty list that can be filled again; the list struct itself is
  // not freed.
  list->pFirst = list->pCurrent = list->pLast = nullptr;
}

}  // extern "C"
