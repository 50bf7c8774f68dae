// The library's face detector (QFD_*) on one frame, as the eye tools and
// tests call it: a new engine per frame (each frame a still image, not a
// rotation class locked by an earlier one), the upright class alone
// (priority 3) unless asked otherwise, and grey frames handed over as NV21
// with a constant skin-toned chroma (Cb 110, Cr 155), since the detector
// only scans where the chroma passes its skin test.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/qsvl_offscreen.h"
#include "facedetect/qfd_face_detector.h"
#include "platform/mmem.h"

namespace smileblink_tools {

constexpr uint8_t kSkinU = 110, kSkinV = 155;

// A grey w x h image (rows w bytes apart) handed over as NV21 whose chroma,
// kept in *chroma, is the constant skin tone everywhere.
inline QSVL_OFFSCREEN GreyAsSkinNv21(const uint8_t* grey, int32_t w, int32_t h, std::vector<uint8_t>* chroma) {
  chroma->assign(static_cast<size_t>(w) * static_cast<size_t>(h / 2), 0);
  for (size_t i = 0; i + 1 < chroma->size(); i += 2) (*chroma)[i] = kSkinV, (*chroma)[i + 1] = kSkinU;
  QSVL_OFFSCREEN img{};
  img.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  img.i32Width = w;
  img.i32Height = h;
  img.ppu8Plane[0] = const_cast<uint8_t*>(grey);
  img.pi32Pitch[0] = w;
  img.ppu8Plane[1] = chroma->data();
  img.pi32Pitch[1] = w;
  return img;
}

struct FrameFaceFinder {
  static constexpr int32_t kRoom = 50;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(64 << 20);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  int32_t priority = 3;
  int32_t maxFaces = kRoom;  // at most kRoom
  MRECT rects[kRoom];
  int32_t orient[kRoom], score[kRoom], neighbours[kRoom];
  FrameFaceFinder() = default;
  FrameFaceFinder(const FrameFaceFinder&) = delete;
  FrameFaceFinder& operator=(const FrameFaceFinder&) = delete;
  ~FrameFaceFinder() {
    if (pool) MMemMgrDestroy(pool);
  }
  // Faces of an even-sized w x h frame (grey rows w bytes apart), with its
  // own chroma vu (rows vuPitch bytes apart) or, when vu is empty, the
  // constant skin tone. The count, or -1 on an error.
  int32_t Run(std::vector<uint8_t>& grey, const std::vector<uint8_t>& vu, int32_t vuPitch, int32_t w,
              int32_t h) {
    std::vector<uint8_t> chroma;
    QSVL_OFFSCREEN img = GreyAsSkinNv21(grey.data(), w, h, &chroma);
    for (int32_t y = 0; y < h / 2 && !vu.empty(); ++y)
      std::memcpy(&chroma[static_cast<size_t>(y) * w], &vu[static_cast<size_t>(y) * vuPitch], w);
    QFD_ENGINE engine = nullptr;
    if (!pool || QFD_InitialFaceEngine(pool, &engine, priority, 16, maxFaces) != 0) return -1;
    QFD_FACERES res{rects, 0, orient, score, neighbours};
    int32_t refresh = 8;
    const MERR_CODE rc = QFD_StillImageFaceDetection(pool, engine, &img, &res, nullptr, nullptr, 0, &refresh);
    QFD_UninitialFaceEngine(pool, engine);
    return rc == 0 ? res.i32FaceCount : -1;
  }
};

}  // namespace smileblink_tools
