// The two eye tables' windows, shared by the eye trainer and the hard-negative
// miner so both evaluate the same window inside each stored 24 x 17 sample:
// the closed-eye table the whole sample (11 stages), the open-eye table the
// 19 x 12 window two pixels in (10 stages). Budgets and hit rates are the
// trainer's to set.
#pragma once

#include "cascade_boosting.h"

namespace smileblink_tools {

constexpr int kEyeSampleW = 24, kEyeSampleH = 17;  // stored window (closed-eye size)

inline BoostPlan ClosedEyePlan(double stageFalseAlarm = 0) {
  return {kEyeSampleW, kEyeSampleH, 24, 17, 0, 0, true, 11, {}, {}, stageFalseAlarm};
}

inline BoostPlan OpenEyePlan(double stageFalseAlarm = 0) {
  return {kEyeSampleW, kEyeSampleH, 19, 12, 2, 2, true, 10, {}, {}, stageFalseAlarm};
}

}  // namespace smileblink_tools
