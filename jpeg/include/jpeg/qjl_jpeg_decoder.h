/* JPEG decoder: creation on a stream, properties, planar scanline output
   at scale 1, 1/2, 1/4 or 1/8, and MCU reads from any MCU position. */
#ifndef OPTASNAP_JPEG_QJL_JPEG_DECODER_H
#define OPTASNAP_JPEG_QJL_JPEG_DECODER_H

#include "jpeg/qjl_jpeg.h"

typedef struct qjlJpgDecoderContext* qjlJpgDecoder;

/* Create record. The caller zeroes it, fills what it needs, and keeps it
   alive for the duration of qjlJpgDecoderCreate only. */
typedef struct {
  void* stream;            /* MStream*, or the caller's handle when streamFn is set; read from its current position */
  uint32_t indexInterval;  /* MCUs per MCU-index entry; 0 = no index (written to 0 for progressive files) */
  uint32_t bufferSize;     /* bit reader window in bytes; 0 = 4096 */
  uint32_t reserved;       /* kept in the decoder, not used */
  void* memUser;           /* passed to allocFn and freeFn */
  qjlJpgAllocFn allocFn;   /* null: platform heap */
  qjlJpgFreeFn freeFn;     /* used only for blocks allocFn returned */
  qjlJpgStreamFn streamFn; /* null: MStream calls */
} qjlJpgCreateParam;

/* Colour formats (property 0x100A). */
#define QJL_COLOR_420   0u
#define QJL_COLOR_422   1u
#define QJL_COLOR_440   2u
#define QJL_COLOR_444   3u
#define QJL_COLOR_GREY  4u
#define QJL_COLOR_OTHER 5u

/* Decoder properties, exchanged as (id, buffer, byte size). */
#define QJL_PROP_SIZE          0x1001u /* get  8: {u32 width, u32 height} */
#define QJL_PROP_PRECISION     0x1002u /* get  4: 8 */
#define QJL_PROP_SCALE         0x1003u /* get/set 4: denominator 1, 2, 4, 8 */
#define QJL_PROP_COMPONENTS    0x1004u /* get  4 */
#define QJL_PROP_PROGRESS      0x1005u /* set 16: qjlJpgProgressFn */
#define QJL_PROP_SCALED_SIZE   0x1006u /* get  8: {max(W >> s, 1), max(H >> s, 1)} */
#define QJL_PROP_MCU_GRID      0x1007u /* get  8: {MCUs per row, MCU rows} */
#define QJL_PROP_MCU_SIZE      0x1008u /* get  8: {8 hmax, 8 vmax} */
#define QJL_PROP_MCU_BLOCKS    0x1009u /* get  4: blocks per MCU */
#define QJL_PROP_COLOR_FORMAT  0x100Au /* get  4 */
#define QJL_PROP_CHROMA_FACTOR 0x100Bu /* get  8: {hmax / h, vmax / v} of the second component */
#define QJL_PROP_BUILD_INDEX   0x100Du /* get any: build the MCU index in one pass */
#define QJL_PROP_DECODE_MODE   0x100Eu /* get  4: 0 sequential, 1 progressive, 2 multi-scan */
#define QJL_PROP_RGB           0x100Fu /* get  4: components are R, G, B */
#define QJL_PROP_MCU_INDEX     0x1010u /* get/set 16: {u32 size, pointer} */
#define QJL_PROP_STREAM        0x1011u /* set  8: new stream handle */
#define QJL_PROP_INDEX_BUDGET  0x1012u /* set  4: index memory budget in bytes */

/* MCU index blob handed out and loaded through QJL_PROP_MCU_INDEX. */
typedef struct {
  uint32_t size;
  void* blob;
} qjlJpgIndexInfo;

/* Output planes of an MCU read. */
typedef struct {
  uint8_t* planes[3];
  int32_t pitches[3];
} qjlJpgMcuPlanes;

/* MCU read kinds. */
#define QJL_MCU_STREAM 0u /* move through the data; output receives the decoder handle */
#define QJL_MCU_COEFS  1u /* quantised coefficients into plane 0 (pitch in coefficients) */
#define QJL_MCU_PIXELS 2u /* planar samples, as scanlines */
#define QJL_MCU_NONE   3u

typedef struct {
  uint32_t kind;
  uint32_t count;  /* MCUs to produce; consumed as they are produced */
  uint32_t column; /* first MCU column */
  uint32_t row;    /* MCU row */
  void* output;    /* qjlJpgMcuPlanes* for kinds 1-3; kind 0 receives the handle */
} qjlJpgMcuRequest;

OPTA_EXTERN_C_BEGIN

OPTA_API qjlJpgResult qjlJpgDecoderCreate(qjlJpgDecoder* out, qjlJpgCreateParam* param);
OPTA_API qjlJpgResult qjlJpgDecoderDestroy(qjlJpgDecoder decoder);
OPTA_API qjlJpgResult qjlJpgDecoderGetProp(qjlJpgDecoder decoder, uint32_t id, void* buffer, uint32_t size);
OPTA_API qjlJpgResult qjlJpgDecoderSetProp(qjlJpgDecoder decoder, uint32_t id, void* buffer, uint32_t size);

/* *lines in: full-resolution rows wanted; out: clipped to the rows left.
   Plane k holds ceil(Wk / 2^s) samples per row; only the rows asked for
   are written. A grey image writes plane 0 only. */
OPTA_API qjlJpgResult qjlJpgDecoderScanlines(qjlJpgDecoder decoder, uint8_t* planes[3], int32_t pitches[3],
                                             void* reserved, uint32_t* lines);

/* Decodes a further image from another stream (starting at its SOF or
   tables, without SOI) with the tables already held. */
OPTA_API qjlJpgResult qjlJpgDecoderDefaultScanlines(qjlJpgDecoder decoder, uint8_t* planes[3],
                                                    int32_t pitches[3], void* reserved, uint32_t* lines,
                                                    void* stream);

OPTA_API qjlJpgResult qjlJpgDecoderReadMCUs(qjlJpgDecoder decoder, qjlJpgMcuRequest* request);

OPTA_EXTERN_C_END

#endif
