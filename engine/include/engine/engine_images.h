/* The selection engine's working images: plane layouts of the pixel
   formats, creation, copies, crops and clones of QSVL_OFFSCREEN images in a
   memory pool, a doubly linked image list, and the integer up-scale. */
#ifndef OPTASNAP_ENGINE_ENGINE_IMAGES_H
#define OPTASNAP_ENGINE_ENGINE_IMAGES_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/qdk_geometry.h"

/* A node of an image list; the image and the extra bytes are owned copies. */
typedef struct __tag_QOD_IMAGE_NODE {
  QSVL_OFFSCREEN* pImage;
  uint8_t* pExtra;
  uint32_t u32Tag1;
  uint32_t u32Tag2;
  struct __tag_QOD_IMAGE_NODE* pNext;
  struct __tag_QOD_IMAGE_NODE* pPrev;
} QOD_IMAGE_NODE;

typedef struct __tag_QOD_IMAGE_LINK {
  int64_t lCount;
  QOD_IMAGE_NODE* pFirst;
  QOD_IMAGE_NODE* pCurrent;
  QOD_IMAGE_NODE* pLast;
} QOD_IMAGE_LINK;

OPTA_EXTERN_C_BEGIN

/* Layout: sets format, size and pitches (unused ones 0) and the plane
   heights; 2 for null or negative sizes, 3 for an unsupported format. */
OPTA_API MERR_CODE ImagePreprocess_CalcImageLayout_QOD(QSVL_OFFSCREEN* image, int32_t width,
                                                       int32_t height, uint32_t format,
                                                       uint32_t heights[3]);
OPTA_API MERR_CODE ImagePreprocess_GetPlaneInfo_QOD(const QSVL_OFFSCREEN* image, uint32_t heights[3],
                                                    uint32_t reserved[3], uint32_t* planes);
/* 1 when 0 <= left <= right <= w and 0 <= top <= bottom <= h. */
OPTA_API int32_t ImagePreprocess_IsRectInImage_QOD(const MRECT* rect, int32_t width, int32_t height);

OPTA_API MERR_CODE ImagePreprocess_CreateImage_QOD(QSVL_OFFSCREEN** out, int32_t width, int32_t height,
                                                   uint32_t format, MMEM_POOL pool);
OPTA_API MERR_CODE ImagePreprocess_SetImage_QOD(QSVL_OFFSCREEN* image, int32_t width, int32_t height,
                                                uint32_t format, uint8_t* planes[4],
                                                int32_t pitches[4]);
OPTA_API void ImagePreprocess_FreeImage_QOD(QSVL_OFFSCREEN** image, MMEM_POOL pool);
OPTA_API void ImagePreprocess_FreeImageData_QOD(QSVL_OFFSCREEN* image, MMEM_POOL pool);

/* Rectangles have exclusive right and bottom; null means the whole image. */
OPTA_API MERR_CODE ImagePreprocess_CopyImageROI_QOD(QSVL_OFFSCREEN* dst, const MRECT* dstRect,
                                                    const QSVL_OFFSCREEN* src, const MRECT* srcRect);
OPTA_API MERR_CODE ImagePreprocess_CopyImage_QOD(QSVL_OFFSCREEN* dst, const QSVL_OFFSCREEN* src);
OPTA_API MERR_CODE ImagePreprocess_CopyImageROIOddRect_QOD(QSVL_OFFSCREEN* dst, const MRECT* dstRect,
                                                           const QSVL_OFFSCREEN* src,
                                                           const MRECT* srcRect);
OPTA_API MERR_CODE ImagePreprocess_CropImage_QOD(QSVL_OFFSCREEN* image, const MRECT* rect);
OPTA_API MERR_CODE ImagePreprocess_CloneImage_QOD(QSVL_OFFSCREEN** out, const QSVL_OFFSCREEN* src,
                                                  MMEM_POOL pool);
OPTA_API MERR_CODE ImagePreprocess_CloneImageROI_QOD(QSVL_OFFSCREEN** out, const QSVL_OFFSCREEN* src,
                                                     const MRECT* rect, MMEM_POOL pool);
OPTA_API int32_t ImagePreprocess_IsImageEqual_QOD(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b);

/* Image list. */
OPTA_API MERR_CODE ImagePreprocess_InsertImageToLink_QOD(QOD_IMAGE_LINK* list, const QSVL_OFFSCREEN* image,
                                                         const uint8_t* extra, uint32_t tag1,
                                                         uint32_t tag2, MMEM_POOL pool);
OPTA_API MERR_CODE ImagePreprocess_InsertImageToLinkROI_QOD(QOD_IMAGE_LINK* list,
                                                            const QSVL_OFFSCREEN* image,
                                                            const uint8_t* extra, const MRECT* rect,
                                                            uint32_t tag1, uint32_t tag2,
                                                            MMEM_POOL pool);
OPTA_API MERR_CODE ImagePreprocess_SetCurrentImageToFirstOne_QOD(QOD_IMAGE_LINK* list);
OPTA_API MERR_CODE ImagePreprocess_SetCurrentImageToLastOne_QOD(QOD_IMAGE_LINK* list);
/* 1 with the current node's image and extra, current moving on; 0 at the end. */
OPTA_API int32_t ImagePreprocess_GetCurrentImage_QOD(QOD_IMAGE_LINK* list, QSVL_OFFSCREEN** image,
                                                     void* unused, uint8_t** extra);
OPTA_API int32_t ImagePreprocess_GetCurrentImageINV_QOD(QOD_IMAGE_LINK* list, QSVL_OFFSCREEN** image,
                                                        uint64_t* tags, uint8_t** extra);
OPTA_API MERR_CODE ImagePreprocess_RemoveFirstImage_QOD(QOD_IMAGE_LINK* list, MMEM_POOL pool);
OPTA_API MERR_CODE ImagePreprocess_RemoveLastImage_QOD(QOD_IMAGE_LINK* list, MMEM_POOL pool);
OPTA_API void ImagePreprocess_FreeImageLink_QOD(QOD_IMAGE_LINK* list, MMEM_POOL pool);

/* Integer up-scale of a 0x604 image into an NV21 or NV12 image. */
OPTA_API MERR_CODE ImagePreprocess_UpScaleImage(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, int32_t k);

OPTA_EXTERN_C_END

#endif
