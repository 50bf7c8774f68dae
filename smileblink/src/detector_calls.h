// What the smile and the blink detection calls share: the check of the
// image and the faces they are given, and the cancel poll.
#pragma once

#include <cstdint>

#include "app/qsvl_offscreen.h"
#include "platform/merror.h"
#include "smileblink/qsmbd_types.h"

namespace qsmbd {

constexpr uint32_t kMaxFaces = 50;
constexpr int32_t kResultRoom = 100;

// MERR_NONE when the image, the faces and the result record can be used;
// MERR_INVALID_PARAM otherwise.
MERR_CODE CheckDetectionInput(const void* engine, const QSVL_OFFSCREEN* image,
                              const QSMBD_FACEINPUT* faces, const QSMBD_RESULT* result);

// True when the callback asks to stop.
inline bool CancelRequested(QSMBD_CancelCallback callback, void* userArg) {
  return callback && callback(0, userArg) == 1;
}

}  // namespace qsmbd
