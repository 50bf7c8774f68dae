// What the smile and the blink detectors share: the check of the image
// and the faces a detection call is given, the cancel poll, and the
// making of an engine's images and cascade bindings.
#pragma once

#include <cstdint>

#include "platform/qsvl_offscreen.h"
#include "hid_cascade.h"
#include "platform/merror.h"
#include "smileblink/qsmbd_types.h"

namespace qsmbd {

constexpr uint32_t kMaxFaces = 50;
constexpr int32_t kResultRoom = 100;

// MERR_NONE when the image, the faces and the result record can be used;
// MERR_INVALID_PARAM otherwise.
MERR_CODE CheckDetectionInput(const void* engine, const QSVL_OFFSCREEN* image,
                              const QSMBD_FACEINPUT* faces, const QSMBD_RESULT* result);

// An image of w x h one-channel pixels of the given depth, cleared.
qfImage* CreateClearedImage(int32_t w, int32_t h, int32_t depth, MMEM_POOL pool);

// Binds the cascade to the engine's 16-bit integral and integral of
// squares and packs its features.
void BindCascade(qfHidCascade* cascade, const qfImage* sum16, const qfImage* sq32);

// True when the callback asks to stop.
inline bool CancelRequested(QSMBD_CancelCallback callback, void* userArg) {
  return callback && callback(0, userArg) == 1;
}

}  // namespace qsmbd
