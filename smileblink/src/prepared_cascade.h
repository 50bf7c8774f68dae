// A loaded cascade decoded for a run of many windows: each feature's
// rectangle corners as cell offsets from the window's integral cell, its
// weight and its bin step in one record. A scan prepares its cascades on the
// stack once and runs every window through them; the outcome, the margin and
// the factor are those of the window classifiers in hid_cascade.h, bit for
// bit. A cascade too large for the records is run by those classifiers.
#pragma once

#include <cstdint>

#include "hid_cascade.h"

namespace qsmbd {

// value = m R(b) - R(a), plus 2 R(c) for kind 4, R the four-corner
// difference mod 2^16 at the window's integral cell.
struct PreparedFeature {
  int16_t b[4];     // corners of the rectangle weighted by m: top-left, top-right, bottom-left, bottom-right
  int16_t a[4];     // corners of the subtracted (enclosing) rectangle
  int16_t cTop, cLeft;  // kind 4's c: its top-right and bottom-left (b's bottom-right and a's are the others)
  int16_t m;
  int32_t offset;  // bin pair, the scale in the form the bin step uses
  int32_t binScale;
};

struct PreparedStage {
  int32_t threshold;
  int32_t first;  // the stage's records [first, end), kind 4's [quadFrom, quadTo)
  int32_t quadFrom;
  int32_t quadTo;
  int32_t end;
  const int32_t* luts;  // 48 values a record, in the table
};

// The records live in the storage of PreparedCascadeOf<N> below.
class PreparedCascade {
 public:
  static constexpr int32_t kMaxStages = 24;

  PreparedCascade(const PreparedCascade&) = delete;
  PreparedCascade& operator=(const PreparedCascade&) = delete;

  // Decodes the bound, packed cascade for the plain (smile) or the Compress
  // (blink) integral. The cascade's stage count at this moment is the most
  // a later run may ask for.
  void Prepare(const qfHidCascade* cascade, bool compress);

  const qfHidCascade* cascade() const { return cascade_; }
  // False when the cascade did not fit: the window classifiers run it.
  bool usable() const { return usable_; }
  bool compress() const { return compress_; }
  int32_t stageCount() const { return stageCount_; }

  // Stages [first, last) at the window whose integral cell is base, with the
  // window's normalisation factor; adds each passed stage's excess to *acc.
  // Returns the 1-based failing stage or -1.
  int32_t RunStages(const uint16_t* base, int32_t factor, int32_t first, int32_t last,
                    int64_t* acc) const;

 protected:
  PreparedCascade(PreparedFeature* features, int32_t capacity)
      : features_(features), capacity_(capacity) {}

 private:
  PreparedFeature* features_;
  int32_t capacity_;
  const qfHidCascade* cascade_ = nullptr;
  bool usable_ = false;
  bool compress_ = false;
  int32_t stageCount_ = 0;
  PreparedStage stages_[kMaxStages];
};

// A prepared cascade with room for N features.
template <int32_t N>
class PreparedCascadeOf : public PreparedCascade {
 public:
  PreparedCascadeOf() : PreparedCascade(store_, N) {}

 private:
  PreparedFeature store_[N];
};

// The window classifiers of hid_cascade.h over a prepared cascade, with the
// same arguments, outcomes and writes.
int32_t RunSmileWindow(const PreparedCascade& p, qfWindowPos pos, int64_t* margin,
                       int32_t reuseFactor, int32_t* factor);
int32_t RunBlinkWindow(const PreparedCascade& p, qfWindowPos pos, int64_t* margin,
                       int32_t reuseFactor, int32_t* factor);
int32_t RunFrontalWindow(const PreparedCascade& p, qfWindowPos pos, int64_t* margin,
                         int32_t stageLimit, int32_t* factor);
int32_t RunRearWindow(const PreparedCascade& p, qfWindowPos pos, int64_t* margin,
                      int32_t firstStage, int32_t factor);

}  // namespace qsmbd
