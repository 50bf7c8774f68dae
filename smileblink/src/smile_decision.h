// The smile value of a found group from the smile-state margins of its
// positive windows: 30 when their average is high or every one of them was
// strong, otherwise 80.
#pragma once

#include <cstdint>

namespace qsmbd {

constexpr int64_t kStrongStateMargin = 30000000;
constexpr int64_t kStrongStateAverage = 45000000;

// total: the margins added; count: the windows in the list; allStrong: no
// margin was below kStrongStateMargin.
inline int32_t SmileValueFromStateMargins(int64_t total, int32_t count, bool allStrong) {
  const int64_t average = count > 0 ? total / count : 0;
  return (average > kStrongStateAverage || allStrong) ? 30 : 80;
}

}  // namespace qsmbd
