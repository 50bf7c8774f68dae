/* Saving and re-encoding of the image utilities: MBITMAPs written as
   image files through the codec framework's encoders, band-by-band JPEG
   decoding and encoding handles, a rectangle of a scaled JPEG re-encoded
   into a new file or loaded into a bitmap, and JPEG encoding in bands for
   callers that split the work. A caller's stream is never closed. Path
   forms write a temporary file beside the destination and rename it over
   the destination only once it is complete. Rectangles are right/bottom
   exclusive. */
#ifndef OPTASNAP_IMAGEUTILS_MDUTILS_SAVE_H
#define OPTASNAP_IMAGEUTILS_MDUTILS_SAVE_H

#include "imageutils/mbitmap.h"
#include "platform/merror.h"
#include "platform/mstream.h"
#include "platform/qdk_geometry.h"
#include "platform/qmcm.h"

/* Output size of the band handles: {width, height}. */
typedef struct _tag_MDUTILS_SIZE {
  int32_t lWidth;
  int32_t lHeight;
} MDUTILS_SIZE;

typedef struct _tag_MDDECODER* MDDECODER_HANDLE;
typedef struct _tag_MDENCODER* MDENCODER_HANDLE;
typedef struct _tag_MDMULTITHREAD_ENCODER* MDMULTITHREAD_ENCODER;

OPTA_EXTERN_C_BEGIN

/* Writes the bitmap as a file of fileType holding pixelFormat (the bitmap
   supplies pixels in its own format; another pixelFormat is converted to
   first). JPEG quality 0..100 (below 3 taken as 3). GIF and WBMP: 3.
   0, 2, 4, 3, 0x1007 or 0x1004. */
OPTA_API MERR_CODE MdBitmapSaveEx(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                  MBITMAP* bitmap, int32_t quality, uint32_t pixelFormat);
/* Quality 90 and the bitmap's own format. */
OPTA_API MERR_CODE MdBitmapSave(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                MBITMAP* bitmap);
/* Path forms: 0x1007 when the destination cannot be written. */
OPTA_API MERR_CODE MdBitmapSaveEx2(QMCM_HANDLE manager, const char* path, uint32_t fileType,
                                   MBITMAP* bitmap, int32_t quality, uint32_t pixelFormat);
OPTA_API MERR_CODE MdBitmapSave2(QMCM_HANDLE manager, const char* path, uint32_t fileType,
                                 MBITMAP* bitmap);

/* A JPEG decoder that delivers the image scaled to size (null: the image's
   own size) in pixelFormat, band after band from the top. The stream
   position is restored at destroy. 0, 2, 4, 3, 0x1005, 0x1006, 0x1008. */
OPTA_API MERR_CODE MdDecoder_Create(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                    const MDUTILS_SIZE* size, uint32_t pixelFormat,
                                    MDDECODER_HANDLE* handle);
/* Fills the band (the handle's format and output width) with the next
   rows, as many as its height (fewer at the end). 2 when none remain. */
OPTA_API MERR_CODE MdDecoder_Scanlines(MDDECODER_HANDLE handle, MBITMAP* band);
/* Null: 0. */
OPTA_API MERR_CODE MdDecoder_Destroy(MDDECODER_HANDLE handle);

/* A JPEG encoder (quality 85) of size, taking bands of pixelFormat.
   0, 2, 4, 3, 0x1007 or 0x1004. */
OPTA_API MERR_CODE MdEncoder_Create(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                    const MDUTILS_SIZE* size, uint32_t pixelFormat,
                                    MDENCODER_HANDLE* handle);
/* Encodes the band's rows; a band whose height is not a multiple of 16 is
   accepted only as the last one (else 3). */
OPTA_API MERR_CODE MdEncoder_Scanlines(MDENCODER_HANDLE handle, MBITMAP* band);
/* Ends the file. Null: 2. */
OPTA_API MERR_CODE MdEncoder_Destroy(MDENCODER_HANDLE handle);

/* Re-encodes the rectangle of the source JPEG scaled to width x height as
   a file of outputType (1 BMP, 2 JPEG at quality 90, 8 PNG) on the
   destination. When all four coordinates are odd, right and bottom are
   lowered by one in the caller's rectangle. 0, 2, 4, 3, 0x1005, 0x1006,
   0x1008. */
OPTA_API MERR_CODE MdBitmapJpgFileCrop(QMCM_HANDLE manager, MStream* source, int32_t width,
                                       int32_t height, MRECT* rect, uint32_t outputType,
                                       MStream* destination);
/* Path form: 0x1006 when the source does not open, 0x1007 when the
   destination cannot be written; results are not narrowed. */
OPTA_API MERR_CODE MdBitmapJpgFileCrop2(QMCM_HANDLE manager, const char* sourcePath, int32_t width,
                                        int32_t height, MRECT* rect, uint32_t outputType,
                                        const char* destinationPath);

/* Loads the rectangle of the image scaled to width x height into the
   bitmap (one without size takes the rectangle's; planes are allocated
   when missing). For JPEG, when all four coordinates are odd, left and
   right are lowered by one in the caller's rectangle; for other types the
   caller's rectangle ends as the whole bitmap. 0, 2, 4, 3, 0x1005, 0x1006,
   0x1008. */
OPTA_API MERR_CODE MdBitmapLoadFilewithCrop(QMCM_HANDLE manager, MStream* stream, int32_t width,
                                            int32_t height, MRECT* rect, MBITMAP* bitmap);
/* Path form: 0x1008 when the file does not open. */
OPTA_API MERR_CODE MdBitmapLoadFilewithCrop2(QMCM_HANDLE manager, const char* path, int32_t width,
                                             int32_t height, MRECT* rect, MBITMAP* bitmap);

/* A JPEG (fileType 2) of width x height at quality 0..100 (below 3 taken
   as 3) to be written in bands. 0, 2 or 4. */
OPTA_API MERR_CODE MdMultiThread_CreateEncoder(uint32_t width, uint32_t height, uint32_t fileType,
                                               int32_t quality, MDMULTITHREAD_ENCODER* encoder);
/* Encodes *rows rows of the image from *firstRow on into the stream, as a
   part that the attacher can join. 0, 2, 4, 3, 0x1007 or 0x1004. */
OPTA_API MERR_CODE MdMultiThread_Encode(QMCM_HANDLE manager, MDMULTITHREAD_ENCODER encoder,
                                        MStream* stream, MBITMAP* image, uint32_t* firstRow,
                                        uint32_t* rows);
/* Without a tail, copies the main stream to the destination (0); joining
   a tail is not provided (3). */
OPTA_API MERR_CODE MdMultiThread_AttachStream(MDMULTITHREAD_ENCODER encoder, MStream* destination,
                                              MStream* main, MStream* tail);
/* Null: 2. */
OPTA_API MERR_CODE MdMultiThread_DestoryEncoder(MDMULTITHREAD_ENCODER encoder);

OPTA_EXTERN_C_END

#endif
