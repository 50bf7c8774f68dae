// Serialises the engine's type-13 output record: fixed words and lists,
// each list as long as its count field says, then the analysis-block
// header.
#include "output_record.h"

namespace opta_engine {

uint32_t OutputRecordSize(const OutputRecordFields& f) {
  return 4u * (21u + f.listALength + f.rankCount + f.listCLength + f.listDLength + 2u * f.actionCount +
               f.sequenceCount);
}

uint32_t WriteOutputRecord(const OutputRecordFields& f, uint8_t* out) {
  uint8_t* p = out;
  auto word = [&p](uint32_t v) {
    PutU32(p, v);
    p += 4;
  };
  auto list = [&word](const uint32_t* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) word(values ? values[i] : 0u);
  };
  word(f.type);
  word(f.recordSize);
  word(f.totalSize);
  word(f.listALength);
  word(f.keptCount);
  list(f.listA, f.listALength);
  word(f.best);
  word(f.rankCount);
  list(f.ranks, f.rankCount);
  word(f.listCLength);
  list(f.listC, f.listCLength);
  word(f.listDLength);
  word(f.listDSecondLength);
  list(f.listD, f.listDLength);
  word(f.actionCount);
  list(f.actions, f.actionCount);
  list(f.newPositions, f.actionCount);
  word(f.sequenceCount);
  list(f.sequence, f.sequenceCount);
  word(f.middle);
  for (uint32_t h : f.header) word(h);
  return static_cast<uint32_t>(p - out);
}

}  // namespace opta_engine
