// The JPEG decoder's context: frame and scan geometry, component records,
// tables, the bit reader and the state of the decoding pipeline.
#pragma once

#include <cstdint>

#include "bit_reader.h"
#include "idct.h"
#include "jpeg/qjl_jpeg_decoder.h"
#include "jpg_memory.h"

namespace qjl {

constexpr int kMaxBlocksPerMcu = 48;
// Scans beyond this count are skipped: each costs a record, a window and
// work on every MCU row, and real files hold a dozen at most.
constexpr uint32_t kMaxScans = 256;
constexpr int kHuffTableEntries = 576;

enum DecodeState : uint32_t {
  kStateReadHeader = 0,
  kStateHeaderRead = 1,
  kStateDecoding = 2,
  kStateEnd = 3,
  kStateBuffered = 4,
};

enum DecodeMode : uint32_t {
  kModeSequential = 0,
  kModeProgressive = 1,
  kModeMultiScan = 2,
  kModeUnsupported = 3,
};

enum McuStage : uint32_t { kStageStream = 0, kStageCoefs = 1, kStagePixels = 2, kStageNone = 3 };

struct JpgComponent {
  uint8_t* plane = nullptr;
  int32_t pitch = 0;
  int32_t step = 1;
  uint32_t width = 0, height = 0;  // samples: ceil(W h / hmax), ceil(H v / vmax)
  uint8_t id = 0;
  uint8_t index = 0;
  uint8_t h = 1, v = 1;
  uint8_t tq = 0, td = 0, ta = 0;
  int32_t dcPred = 0;
  int32_t lastNz = 0;
  uint32_t hBlocks = 1, vBlocks = 1;  // blocks across and down per MCU of the current scan
  uint32_t firstBlock = 0;
  const int32_t* dq = nullptr;
  int32_t rowDouble = 0;
};

struct JpgBlockRef {
  uint8_t comp;  // component index
  uint8_t x, y;  // offset in component samples within the MCU
};

// A Huffman table as its DHT segment gives it: counts of codes of length
// 1..16, then the symbols.
struct JpgHuffSpec {
  uint8_t counts[16];
  uint8_t values[256];
  bool defined;
};

// Beside each AC decode table: a 10-bit look-up of the short codes whose
// coefficient bits fit too (run, value, bits used; 0 bits: not here).
constexpr int kFastAcBits = 10;
struct FastAc {
  int16_t value;
  uint8_t run;
  uint8_t bits;
};
constexpr uint32_t kHuffBlockBytes = kHuffTableEntries * sizeof(uint16_t) + (1u << kFastAcBits) * sizeof(FastAc);
inline const FastAc* FastAcOf(const uint16_t* table) {
  return reinterpret_cast<const FastAc*>(table + kHuffTableEntries);
}

// Block decoders of a scan of a buffered (progressive or multi-scan) file.
enum ScanKind : uint32_t { kScanSequential = 0, kScanDcFirst, kScanAcFirst, kScanDcRefine, kScanAcRefine };

// One scan of a buffered file: its own reader over its entropy-coded data,
// its own copies of the scan's components (and so its DC predictors) and
// its place in the MCU grid.
struct JpgScanRecord {
  uint32_t mcuCol = 0, mcuRow = 0;
  uint32_t mcusPerRow = 0, mcuRows = 0;
  uint32_t numComps = 0, blocks = 0;
  JpgComponent comps[4];
  JpgBlockRef blockTable[kMaxBlocksPerMcu] = {};  // comp indexes comps[]
  uint8_t frameBlock[kMaxBlocksPerMcu] = {};      // block index within the frame MCU
  uint32_t kind = kScanSequential;
  uint32_t se = 63;  // last zigzag index of the scan's band
  JpgBitReader reader;
  uint64_t startBit = 0;
  bool started = false;   // reader positioned at the scan's data
  uint32_t decodable = 0;  // MCUs of the scan that may be decoded
  JpgScanRecord* next = nullptr;
};

// An MCU index: the reader's bit position and the DC predictors before
// every interval-th MCU of each row, and the blob that holds them.
struct JpgMcuIndex {
  uint32_t interval = 0;
  uint32_t entriesPerRow = 0;
  uint32_t entries = 0;
  uint32_t* positions = nullptr;  // inside the blob
  int16_t* preds = nullptr;       // inside the blob
  uint32_t toRecord = 0;          // 0: complete (or loaded)
  int64_t base = 0;               // bits added to stored positions
  uint8_t* blob = nullptr;
  uint32_t blobSize = 0;
  bool live = false;
};

struct HuffNode {
  uint16_t* table;
  HuffNode* next;
};

}  // namespace qjl

struct qjlJpgDecoderContext {
  qjl::MemoryAdapter mem;
  uint32_t precision = 8;
  uint32_t width = 0, height = 0;
  uint32_t rowsDelivered = 0;
  uint32_t layerMode = 0;
  uint32_t colorFormat = 0;
  uint32_t mcuStage = qjl::kStagePixels;
  uint32_t hmax = 1, vmax = 1;
  uint32_t numComps = 0;
  uint32_t blocksPerMcu = 0;

  qjl::JpgComponent* comps = nullptr;  // four records
  qjl::JpgBitReader* reader = nullptr;

  // Frame and scan geometry.
  uint32_t mcusPerRow = 0, mcuRows = 0;  // frame MCU grid
  uint32_t scanVmax = 1, scanMcuWidth = 8, scanMcuHeight = 8;
  uint32_t scanMcusPerRow = 0, scanMcuRows = 0;
  uint32_t partialCol = 0, partialRow = 0;
  uint32_t mcuCol = 0, mcuRow = 0;  // current position
  uint32_t scanNumComps = 0;
  uint32_t scanSe = 63;  // Se of the last SOS
  uint32_t scanBlocks = 0;
  uint8_t scanComps[4] = {};
  qjl::JpgBlockRef blockTable[qjl::kMaxBlocksPerMcu] = {};

  int16_t* block = nullptr;    // 64 coefficients (natural order)
  uint8_t* temp = nullptr;     // 8x8 samples for edge blocks
  int32_t* dq[4] = {};         // dequantisation tables
  uint16_t* qt[4] = {};        // quantisation tables (natural order)
  bool qtDefined[4] = {};
  qjl::JpgHuffSpec* dcSpec = nullptr;  // four each
  qjl::JpgHuffSpec* acSpec = nullptr;
  uint16_t* dcTable[4] = {};
  uint16_t* acTable[4] = {};
  qjl::HuffNode* huffList = nullptr;
  uint32_t tablesPerClass = 2;

  uint32_t state = qjl::kStateReadHeader;
  uint32_t mode = qjl::kModeSequential;
  bool sawSOI = false, sawSOF = false, sawDQT = false, sawDHT = false, sawSOS = false;
  bool progressive = false;
  uint32_t scaleShift = 0;
  uint32_t rgb = 0;
  uint32_t reserved = 0;
  qjlJpgProgressFn progress = {nullptr, nullptr};
  qjlJpgStreamFn streamFn = nullptr;

  // Rows of the current output call that may be written (component k:
  // ceil(lines x vk / vmax) from the call's first MCU row); the MCU row
  // within the call that the limit cuts, or UINT32_MAX.
  uint32_t callFirstRow = 0;
  uint32_t callLines = 0;
  uint32_t callClipRow = UINT32_MAX;

  // Buffered files (modes 1 and 2): the scans in file order, and the
  // coefficients of one frame MCU row.
  qjl::JpgScanRecord* scans = nullptr;
  qjl::JpgScanRecord* lastScan = nullptr;
  uint32_t scanCount = 0;
  int16_t* rowCoefs = nullptr;

  // MCU index (mode 0): the first, and a finer second one made by a budget.
  qjl::JpgMcuIndex index[2];
  bool secondIndex = false;

  // MCUs the stream stage has stepped over one at a time (a measure of
  // the work a seek or an index build took).
  uint64_t mcusStepped = 0;

  alignas(16) uint8_t scratch[256] = {};
};

namespace qjl {

using Decoder = qjlJpgDecoderContext;

// Marker parsing (marker_parser.cpp).
qjlJpgResult JpgDecReadHeader(Decoder* d);
void JpgDecSetDeQuantScale(Decoder* d, int32_t id);

// Entropy decoding (entropy_decoder.cpp).
qjlJpgResult JpgDecSetHuffTable(Decoder* d, uint32_t number, uint32_t cls);
qjlJpgResult BuildHuffDecodeTable(const JpgHuffSpec& spec, bool isDC, uint16_t* table);
qjlJpgResult JpgDecBlock(JpgBitReader* r, int16_t* coef, JpgComponent* comp);
qjlJpgResult JpgDecRestart(Decoder* d);
// The marker part of a restart on any reader (the caller resets the
// predictors of its components).
void ResyncAtRestart(JpgBitReader* r);

// Progressive block decoders (progressive_blocks.cpp): false when the
// block ran past the scan's data.
bool JpgDecBlockDCFirst(JpgBitReader* r, int16_t* coef, JpgComponent* comp);
bool JpgDecBlockDCRefine(JpgBitReader* r, int16_t* coef);
bool JpgDecBlockACFirst(JpgBitReader* r, int16_t* coef, const JpgComponent* comp, uint32_t se);
bool JpgDecBlockACRefine(JpgBitReader* r, int16_t* coef, const JpgComponent* comp, uint32_t se);

// Buffered decoding of progressive and multi-scan files
// (progressive_decoder.cpp).
qjlJpgResult JpgDecAddScan(Decoder* d);
qjlJpgResult JpgDecStartBuffered(Decoder* d);
void JpgDecFreeScans(Decoder* d);
qjlJpgResult JpgDecPImage(Decoder* d, uint32_t lines);
qjlJpgResult JpgDecPDataLayer(Decoder* d, qjlJpgMcuRequest* request);

// Pipeline (sequential_pipeline.cpp).
qjlJpgResult JpgDecImage(Decoder* d, uint32_t width, uint32_t lines);
qjlJpgResult RunMcuStage(Decoder* d, uint32_t stage, uint32_t column, uint32_t row);
void SetOutputLayer(Decoder* d, uint8_t* const planes[3], const int32_t pitches[3]);
// Transforms one block of the MCU at the context's position and writes the
// part inside the component (and inside the rows the call may write);
// grey paints that part 128 instead.
void PlaceBlock(Decoder* d, const JpgBlockRef& b, JpgComponent& c, int16_t* coef, int32_t lastNz, uint32_t column,
                uint32_t row, bool grey);
// Restart bookkeeping before an MCU of a sequential scan on any reader.
qjlJpgResult RestartStep(JpgBitReader* r, JpgComponent* comps, const uint8_t* list, uint32_t n);
// Decodes one MCU of the frame's single scan on a reader without output
// (DC predictors and bit position kept right).
qjlJpgResult StreamMcu(Decoder* d, JpgBitReader* r, JpgComponent* comps);
void AdvanceMcu(Decoder* d);
// Streams count MCUs of the scan from the context's position, recording
// index entries on the way.
qjlJpgResult StreamMcus(Decoder* d, uint64_t count);

// MCU index (mcu_index.cpp).
qjlJpgResult JpgDecMakeIndex(Decoder* d, JpgMcuIndex* idx, uint32_t interval);
void JpgDecIdxUpdate(Decoder* d);
// What JpgDecIdxUpdate records over the next count MCUs when the reader's
// position and the predictors do not change between them.
void JpgDecIdxUpdateRun(Decoder* d, uint64_t count);
void JpgDecFreeIndex(Decoder* d);
qjlJpgResult JpgDecSetIndexInfo(Decoder* d, const void* blob, uint32_t size);
qjlJpgResult JpgDecGetIndexInfo(Decoder* d, uint32_t* size, void** blob);
qjlJpgResult JpgDecSetIndexByMemorySize(Decoder* d, uint32_t bytes);
qjlJpgResult JpgDecBuildIndex(Decoder* d);
// Looks up an entry for MCU (column, row); true with the reader moved
// there, the predictors loaded and *column set to the entry's column.
bool JpgDecIdxSeek(Decoder* d, uint32_t* column, uint32_t row, qjlJpgResult* res);
// Restart state of a reader about to decode the MCU at a linear position.
void JpgDecRestartStateAt(JpgBitReader* r, uint64_t linear);

// Natural order of the zigzag positions, with 16 entries of 63 after.
extern const uint8_t kNaturalOrder[80];
extern const uint8_t kScaleStoreLimit[4];

}  // namespace qjl
