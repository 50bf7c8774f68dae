/* JPEG encoder: baseline sequential Huffman-coded streams from grey,
   planar, semi-planar or packed YCbCr, RGB or RGB565 rows, with quality
   scaling, restart intervals and an optional reduced preview of what was
   coded. */
#ifndef OPTASNAP_JPEG_QJL_JPEG_ENCODER_H
#define OPTASNAP_JPEG_QJL_JPEG_ENCODER_H

#include "jpeg/qjl_jpeg.h"
#include "jpeg/qjl_jpeg_decoder.h"

typedef struct qjlJpgEncoderContext* qjlJpgEncoder;

/* Sampling modes (qjlJpgSamplingMode). */
#define QJL_SAMPLING_420  0u
#define QJL_SAMPLING_422  1u
#define QJL_SAMPLING_440  2u
#define QJL_SAMPLING_444  3u
#define QJL_SAMPLING_GREY 4u

/* Input layouts. */
#define QJL_LAYOUT_GREY         0u  /* one grey plane */
#define QJL_LAYOUT_I420         1u  /* planar Y, Cb, Cr 4:2:0 */
#define QJL_LAYOUT_I422         2u  /* planar 4:2:2 */
#define QJL_LAYOUT_I440         3u  /* planar 4:4:0 (chroma rows halved) */
#define QJL_LAYOUT_I444         4u  /* planar 4:4:4 */
#define QJL_LAYOUT_RGB_PLANAR   5u  /* planes R, G, B; the pitch of plane 0 serves all three */
#define QJL_LAYOUT_COEFFICIENTS 6u  /* quantised coefficient blocks */
#define QJL_LAYOUT_YUYV         7u  /* packed Y0 Cb Y1 Cr (4:2:2, or 4:2:0 from every other row) */
#define QJL_LAYOUT_UYVY         8u  /* packed Cb Y0 Cr Y1 */
#define QJL_LAYOUT_YVYU         9u  /* packed Y0 Cr Y1 Cb */
#define QJL_LAYOUT_VYUY         10u /* packed Cr Y0 Cb Y1 */
#define QJL_LAYOUT_YC440_CB     11u /* Y on even bytes; Cb on odd bytes of even rows, Cr of odd rows */
#define QJL_LAYOUT_YC440_CR     12u /* as 11 with Cr on even rows */
#define QJL_LAYOUT_CY440_CB     13u /* Y on odd bytes; Cb on even bytes of even rows, Cr of odd rows */
#define QJL_LAYOUT_CY440_CR     14u /* as 13 with Cr on even rows */
#define QJL_LAYOUT_YCC_PACKED   15u /* packed Y Cb Cr 4:4:4 */
#define QJL_LAYOUT_RGB24        16u /* packed R G B, R first */
#define QJL_LAYOUT_STREAM       17u /* entropy-coded data of a decoder */
#define QJL_LAYOUT_OTHER        18u /* planar, any other sampling (refused) */
#define QJL_LAYOUT_LAYER4       19u
#define QJL_LAYOUT_LAYER5       20u
#define QJL_LAYOUT_NV12         21u /* Y plane and one interleaved chroma plane, 4:2:0 */
#define QJL_LAYOUT_NV21         22u /* as 21; the caller orders the two chroma pointers */
#define QJL_LAYOUT_RGB565       23u /* 16 bits per pixel, red in the high bits; 4:2:0 only */

/* Create record. The caller zeroes it and fills what it needs. */
typedef struct {
  void* stream;            /* MStream*, or the caller's handle when streamFn is set */
  uint32_t width;          /* pixels, 1..65535 */
  uint32_t height;         /* pixels; 0 (or negative as an i32): learnt from the rows given */
  uint32_t bufferSize;     /* output buffer in bytes; 0 = 4096 */
  uint32_t layout;         /* QJL_LAYOUT_* */
  uint32_t sampling;       /* QJL_SAMPLING_*, where the layout does not fix it */
  uint32_t headerAtCreate; /* non-zero: write the header at creation */
  void* memUser;           /* passed to allocFn and freeFn */
  qjlJpgAllocFn allocFn;   /* null: platform heap */
  qjlJpgFreeFn freeFn;     /* used only for blocks allocFn returned */
  qjlJpgStreamFn streamFn; /* null: MStream calls */
} qjlJpgEncCreateParam;

/* Encoder properties, exchanged as (id, buffer, byte size). */
#define QJL_ENC_PROP_QUALITY        0x2001u /* get/set 4 */
#define QJL_ENC_PROP_APP_DATA       0x2002u /* set any: complete marker segments replacing the JFIF APP0 */
#define QJL_ENC_PROP_PROGRESS       0x2003u /* set 16: qjlJpgProgressFn */
#define QJL_ENC_PROP_SCALE          0x2004u /* set 4: preview 1, 2, 4, 8, or 0 off */
#define QJL_ENC_PROP_SCALED_SIZE    0x2005u /* get 8: {width, height} of the preview */
#define QJL_ENC_PROP_SCALED_PLANES  0x2006u /* set 16: qjlJpgEncPlanes of the preview */
#define QJL_ENC_PROP_SIZE           0x2007u /* set 8: {width, height} */
#define QJL_ENC_PROP_RESTART        0x2008u /* set 4: MCUs per restart interval, 0 none; before the header only */
#define QJL_ENC_PROP_SAMPLING       0x2009u /* set 4: QJL_SAMPLING_* */
#define QJL_ENC_PROP_BUFFER_SIZE    0x200Au /* set 4: output buffer bytes; before the header only */
#define QJL_ENC_PROP_ROTATE_TABLES  0x200Bu /* set 4: 0, 90, 180, 270 */
#define QJL_ENC_PROP_QUALITY_MODE   0x200Cu /* get/set 4: 0 truncating, 1 rounding */
#define QJL_ENC_PROP_INDEX          0x200Du /* set 4: MCU index interval */
#define QJL_ENC_PROP_INDEX_BLOB     0x200Eu /* get 16: {u32 size, u8* blob} */
#define QJL_ENC_PROP_INDEX_BUDGET   0x200Fu /* set 4: MCU index memory budget */
#define QJL_ENC_PROP_ATTACHER       0x2010u /* set 4 */
#define QJL_ENC_PROP_REWRITE_SIZE   0x2011u /* set 8: {width, height} into the written frame header */
#define QJL_ENC_PROP_FINISH         0x2012u /* get 4: end the stream, answer the bytes written */

/* Planes of the reduced preview (property 0x2006). */
typedef struct {
  uint8_t** planes;
  int32_t* pitches;
} qjlJpgEncPlanes;

/* Huffman tables of an encoder created from a decoder. */
#define QJL_TRANSCODE_STD_TABLES  0u /* the standard tables */
#define QJL_TRANSCODE_OWN_TABLES  1u /* the source's tables (any value but 0 and 2) */
#define QJL_TRANSCODE_CLIP_TABLES 2u /* the clipped tables */

/* Request types of qjlJpgEncoderWriteMCUs. */
#define QJL_ENC_MCU_DECODER 0u /* re-code the decoder's next MCUs */
#define QJL_ENC_MCU_COEFS 1u /* quantised blocks, 64 i16 in natural order each */
#define QJL_ENC_MCU_YCBCR        2u
#define QJL_ENC_MCU_RGB565       3u

/* MCU request: count MCUs from (column, row), which must be the encoder's
   position. source: the decoder for type 0, else a qjlJpgEncPlanes*
   pointing at the request's first MCU (type 1: plane 0 holds the blocks
   MCU after MCU, pitch 0 in coefficients per MCU row). */
typedef struct {
  uint32_t type;
  int32_t count;
  uint32_t column;
  uint32_t row;
  void* source;
} qjlJpgEncMcuRequest;

OPTA_EXTERN_C_BEGIN

OPTA_API qjlJpgResult qjlJpgEncoderCreate(qjlJpgEncoder* out, const qjlJpgEncCreateParam* param);
OPTA_API qjlJpgResult qjlJpgEncoderDestroy(qjlJpgEncoder encoder);
OPTA_API qjlJpgResult qjlJpgEncoderGetProp(qjlJpgEncoder encoder, uint32_t id, void* buffer, uint32_t size);
OPTA_API qjlJpgResult qjlJpgEncoderSetProp(qjlJpgEncoder encoder, uint32_t id, void* buffer, uint32_t size);

/* Encodes *lines rows starting at image row *firstRow of the planes: every
   call but the last gives whole MCU rows (8 or 16 rows). */
OPTA_API qjlJpgResult qjlJpgEncoderScanlines(qjlJpgEncoder encoder, uint8_t* planes[3], int32_t pitches[3],
                                             uint32_t* firstRow, uint32_t* lines);

/* One image in one call onto the given stream, ended with EOI. */
OPTA_API qjlJpgResult qjlJpgEncoderDefaultScanlines(qjlJpgEncoder encoder, uint8_t* planes[3],
                                                    int32_t pitches[3], uint32_t* firstRow, uint32_t* lines,
                                                    void* stream);

/* An encoder that re-codes the coefficients of a decoder that has read
   its header (sequential files), onto output with the tables chosen by
   mode. 0x8008 for a frame it cannot write as it is (more than three
   components, several scans, 16-bit quantisation values, precision other
   than 8). */
OPTA_API qjlJpgResult qjlJpgEncoderCreateFromDecoder(qjlJpgEncoder* out, qjlJpgDecoder decoder, void* output,
                                                     uint32_t mode);
/* An encoder with the settings of another (its transcoding source, or its
   quality; its restart interval), the Huffman tables by mode, onto
   output. */
OPTA_API qjlJpgResult qjlJpgEncoderCreateFromEncoder(qjlJpgEncoder* out, qjlJpgEncoder source, void* output,
                                                     uint32_t mode);
OPTA_API qjlJpgResult qjlJpgEncoderWriteMCUs(qjlJpgEncoder encoder, const qjlJpgEncMcuRequest* request);

/* Appends the entropy-coded data of addition to base; both must end with
   the resume trailer that attacher mode (property 0x2010) writes after
   EOI, and be coded alike (frame, tables). base must have room for
   *baseSize + additionSize bytes; *baseSize receives the bytes written.
   With attacherFlag set the result ends with a resume trailer again. The
   frame header's height is left as the base's. 0x8010 for a missing or
   inconsistent trailer. */
OPTA_API qjlJpgResult qjlJpgEncoderAttachStream(uint8_t* base, uint32_t* baseSize, uint32_t attacherFlag,
                                                const uint8_t* addition, int32_t additionSize);

OPTA_EXTERN_C_END

#endif
