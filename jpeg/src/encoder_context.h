// The JPEG encoder's context: image and MCU geometry, component records
// and MCU block list, the bit writer, tables, flags and the stage
// functions that the creation, MCU input, stream and entropy coding files
// share.
#pragma once

#include <cstdint>

#include "forward_dct.h"
#include "idct.h"
#include "jpeg/qjl_jpeg_encoder.h"
#include "jpg_memory.h"

namespace qjl {

constexpr int kEncMaxBlocksPerMcu = 48;
constexpr uint32_t kEncDefaultBuffer = 4096;
// Room beyond the nominal buffer: one worst-case coded block (63 codes of
// 16 bits with 10 value bits each, every byte stuffed: about 420 bytes)
// plus the carried partial byte. The block coder flushes before a block
// when less than this is left, so any nominal size is safe.
constexpr uint32_t kEncReserve = 512;
constexpr int32_t kEncWorstBlock = 512;
constexpr uint32_t kEncDefaultQuality = 85;

struct EncIndex;

enum EncLayer : uint32_t { kLayerStream = 0, kLayerCoefs = 1, kLayerYCbCr = 2, kLayerRGB = 3 };

// One code: length 0 means the symbol has none.
struct HuffCode {
  uint16_t length;
  uint16_t code;
};

struct HuffSpec {
  uint8_t counts[17];  // counts[i]: codes of length i (counts[0] = 0)
  uint8_t values[256];
  uint32_t pending;  // codes built, DHT not yet written
};

struct BitWriter {
  void* stream = nullptr;
  uint8_t* buffer = nullptr;  // nominal + kEncReserve bytes
  uint32_t nominal = kEncDefaultBuffer;
  uint32_t flushed = 0;  // bytes written to the stream so far
  uint8_t* cursor = nullptr;
  uint32_t pending = 0;  // bits held in the top of *cursor
  int32_t space = 0;     // nominal minus the bytes before the cursor
  HuffCode* dc = nullptr;  // 4 x 12
  HuffCode* ac = nullptr;  // 4 x 256
  uint32_t spectralEnd = 63, spectralStart = 0;
  uint32_t restartNumber = 0, restartInterval = 0, restartCountdown = 0;
  qjlJpgStreamFn streamFn = nullptr;
  int64_t base = 0;        // stream position when the writer was bound
  bool writeFailed = false;  // a flush that was not checked fell short
};

struct EncComponent {
  uint8_t* plane = nullptr;
  int32_t pitch = 0;
  int32_t width = 0;   // samples across (or the MCU buffer's)
  int32_t height = 0;  // rows of this call (or the MCU buffer's)
  uint32_t id = 0, index = 0;
  uint32_t h = 1, v = 1;
  uint32_t tq = 0, td = 0, ta = 0;
  const uint16_t* quantScale = nullptr;  // 128 entries (forward_dct.h)
  int32_t dcPred = 0;
  int32_t lastNz = 0;
  int32_t scaledRows = 0;
  int32_t scaledPitch = 0;
  uint8_t* scaledRow = nullptr;
  uint32_t skipRow = 0;
  const int32_t* dq = nullptr;
  uint32_t step = 1;  // sample step of this component in the layout
};

struct EncBlockRef {
  uint8_t comp;
  uint8_t x, y;  // offset in component samples inside the MCU
};

// Tables and scratch of the transform stages, 16-byte aligned.
struct EncWorkBlock {
  alignas(16) uint16_t quantScale[4][128];
  alignas(16) int32_t dequant[4][64];
  alignas(16) int16_t block[64];
  alignas(16) uint8_t samples[64];
  alignas(16) uint8_t scratch[256];
};

struct QuantTable {
  uint16_t q[64];  // natural order
  uint32_t pending;  // DQT not yet written
};

}  // namespace qjl

struct qjlJpgEncoderContext {
  qjl::MemoryAdapter mem;
  void* stream = nullptr;
  qjlJpgStreamFn streamFn = nullptr;

  uint32_t width = 0, height = 0;
  uint32_t layout = 0, sampling = 0, layer = 0;
  uint32_t hmax = 1, vmax = 1;
  uint32_t numComps = 0;
  uint32_t blocksPerMcu = 0;
  qjl::EncComponent* comps = nullptr;  // three records
  qjl::EncBlockRef blocks[qjl::kEncMaxBlocksPerMcu] = {};

  qjl::BitWriter writer;

  // MCU position of the encoder, and the grid of the image so far.
  uint32_t mcuCol = 0, mcuRow = 0;
  uint32_t fullMcuCols = 0, fullMcuRows = 0, mcuCols = 0, mcuRows = 0;

  qjl::FdctFn fdct = nullptr;
  uint32_t quality = qjl::kEncDefaultQuality;
  uint32_t band = 1;
  uint32_t qualityMode = 0;
  // The band mark in every DC (always on; only tests switch it off to
  // measure the transform alone).
  bool markBand = true;

  // Reduced preview of the coded blocks.
  int32_t scaleShift = -1;
  uint8_t* scaledPlanes[3] = {};
  uint32_t scaledWidth = 0, scaledHeight = 0;

  uint32_t callLines = 0;  // rows given to the current call
  uint32_t requestLeft = 0;  // MCU requests: image column of the planes' first sample

  // RGB input of the current call.
  const uint8_t* rgb[3] = {};
  int32_t rgbPitch = 0;
  uint8_t* mcuBuffer = nullptr;  // RGB layouts: 64 bytes per block of the MCU

  qjl::QuantTable* qt = nullptr;  // four
  qjl::EncWorkBlock* work = nullptr;
  qjl::HuffSpec* dcSpec = nullptr;  // four each
  qjl::HuffSpec* acSpec = nullptr;

  bool headerAtCreate = false, headerWritten = false, trailerWritten = false;
  bool sizePatch = false, jfifWanted = false;
  const uint8_t* appData = nullptr;
  uint32_t appSize = 0;
  int64_t sofHeightOffset = -1;  // in the output, from the writer's base
  qjlJpgProgressFn progress = {nullptr, nullptr};

  // Transcoding: the decoder whose coefficients the stream layer re-codes.
  qjlJpgDecoder source = nullptr;

  // Attacher mode: the resume record (stream_attacher.cpp).
  bool attacherOn = false;
  uint8_t* attacher = nullptr;

  // MCU index (encoder_mcu_index.cpp), or null.
  qjl::EncIndex* index = nullptr;
};

namespace qjl {

using Encoder = qjlJpgEncoderContext;

// Input layouts (encoder_layouts.cpp).
constexpr uint32_t kLayoutCount = 24;
extern const uint8_t kLayerOfLayout[kLayoutCount];
extern const uint8_t kSamplingOfLayout[kLayoutCount];
extern const uint8_t kStepOfLayout[kLayoutCount][3];
constexpr uint8_t kSamplingFromRecord = 0xFF;
// Resolved sampling and component count of a layout and a record's mode.
uint32_t ResolveSampling(uint32_t layout, uint32_t recordSampling);
uint32_t ComponentCount(uint32_t layout, uint32_t sampling);
// Factors, table indices and the MCU block list; component sizes for
// `rows` rows. JPG_ERR_PARAM for a sampling mode above 4.
qjlJpgResult JpgEncSetCompInfo(Encoder* e, uint32_t sampling);
void SetComponentSizes(Encoder* e, uint32_t rows);
void SetMcuGrid(Encoder* e);

// Scale tables (quant_scale.cpp).
qjlJpgResult JpgEncCreateQuantScale(Encoder* e);
qjlJpgResult JpgEncCreateDeQuantScale(Encoder* e);

// Quality and code tables (quality_tables.cpp).
extern const uint8_t kStdLuminanceQuant[64];
extern const uint8_t kStdChrominanceQuant[64];
uint32_t QualityBand(int32_t quality);
qjlJpgResult JpgSetQuality(Encoder* e, int32_t quality);
qjlJpgResult JpgEncSetQualityMode(Encoder* e, uint32_t mode);
qjlJpgResult JpgEncRotateDQT(Encoder* e, uint32_t degrees);
void JpgCopyHuffSpec(HuffSpec* spec, const uint8_t* counts, const uint8_t* values);
qjlJpgResult JpgEncBuildHuffCode(HuffSpec* spec, HuffCode* table, uint32_t entries);
qjlJpgResult JpgEncCreateHuffTable(Encoder* e);
qjlJpgResult JpgEncSetStdHuffTables(Encoder* e);
qjlJpgResult JpgEncSetClipHuffTables(Encoder* e);

// Bit writer and block coder (huffman_encoder.cpp).
void JpgEncHufInit(BitWriter* w, void* stream);
qjlJpgResult JpgHufFlush(BitWriter* w);
void JpgHufPutByte(BitWriter* w, uint8_t byte);
void JpgHufDump(BitWriter* w, const uint8_t* bytes, uint32_t count);
void JpgEncWriteMarker(BitWriter* w, uint8_t code);
// Fills the pending bits with ones (stuffing a completed 0xFF).
void JpgHufFillByte(BitWriter* w);
qjlJpgResult JpgEncBlock(BitWriter* w, const int16_t* block, EncComponent* comp);
inline uint64_t BytesWritten(const BitWriter& w) { return uint64_t(w.flushed) + uint64_t(w.cursor - w.buffer); }

// Stream writing (stream_writer.cpp).
qjlJpgResult JpgEncWriteHeader(Encoder* e);
qjlJpgResult JpgEncRestart(Encoder* e);
qjlJpgResult JpgEncWriteFileTrailer(Encoder* e);
qjlJpgResult JpgEncReWriteImageSize(Encoder* e, uint32_t width, uint32_t height);

// MCU input (mcu_input.cpp).
qjlJpgResult JpgEncImage(Encoder* e, uint32_t width, uint32_t lines);
// One MCU of samples at (col, row) of the components' planes (edge MCUs
// by the component sizes and the rows of the call).
qjlJpgResult JpgEncSamplesMCU(Encoder* e, uint32_t col, uint32_t row);
// Points the components at image row `first` of the caller's planes
// (encoder_interface.cpp).
qjlJpgResult JpgEncPointComponents(Encoder* e, uint8_t* const planes[3], const int32_t pitches[3], uint32_t first);
void JpgEncCSC_RGB565_YUV420(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t pitch);
void JpgEncCSC_RGB565_YUV420_LastMCU(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t pitch,
                                     int32_t cols, int32_t rows);

// MCU index (encoder_mcu_index.cpp): made by interval or by a memory
// budget, updated before every MCU, handed out when complete.
qjlJpgResult JpgEncSetIndexInterval(Encoder* e, uint32_t interval);
qjlJpgResult JpgEncSetIndexByMemorySize(Encoder* e, uint32_t bytes);
void JpgEncIdxUpdate(Encoder* e);
qjlJpgResult JpgEncIndexBlob(const Encoder* e, uint32_t* size, uint8_t** blob);
void JpgEncFreeIndex(Encoder* e);

// Attacher mode and the resume trailer (stream_attacher.cpp): the record
// is made when the mode is first turned on (restart interval cleared);
// each coded block is offered for capture; the end of stream stores the
// end position and writes the trailer after EOI.
qjlJpgResult JpgEncSetAttacher(Encoder* e, uint32_t on);
void JpgEncMarkFisrtMCU(Encoder* e, const int16_t* block);
void JpgEncResumeMarkEnd(Encoder* e);
void JpgEncWriteResumeTrailer(Encoder* e);
// Appends the entropy-coded data of a stream with a resume trailer whose
// record starts at recordOffset.
qjlJpgResult qjlJpgEncoderAttachStreamInternal(Encoder* e, const uint8_t* addition, int32_t recordOffset);

// Natural order of the zigzag positions (entropy_decoder.cpp).
extern const uint8_t kNaturalOrder[80];

}  // namespace qjl
