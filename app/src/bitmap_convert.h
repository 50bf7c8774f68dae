// Whole-image conversion, scaling and rotation between any two of the
// named MPAF formats through the post-process library, for bitmaps and
// off-screen descriptors alike.
#pragma once

#include "imageutils/mbitmap.h"
#include "platform/merror.h"
#include "platform/qsvl_offscreen.h"

#include <cstdint>

namespace opta_app {

class CPostProcess {
 public:
  CPostProcess();

  // 0 when the code is one of the named MPAF formats; else 3.
  static MERR_CODE checkFormat(uint32_t format);

  // Converts the whole source into the whole destination: 0, 2 for a null
  // record, or the failing step's code. Descriptors are read as bitmaps
  // first; the planes stay the caller's.
  MERR_CODE DoPostProcess(MBITMAP* src, MBITMAP* dst);
  MERR_CODE DoPostProcess(QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst);
  MERR_CODE DoPostProcess(MBITMAP* src, QSVL_OFFSCREEN* dst);
  MERR_CODE DoPostProcess(QSVL_OFFSCREEN* src, MBITMAP* dst);

  static MERR_CODE BuildQSVLOFFSCREEN(const MBITMAP* bitmap, QSVL_OFFSCREEN* offscreen);
  static MERR_CODE BuildMBITMAP(const QSVL_OFFSCREEN* offscreen, MBITMAP* bitmap);

  uint32_t m_dwResample;
  uint32_t m_dwAspect;
  uint32_t m_dwBandRows;
  uint32_t m_dwBlockMode;
  uint32_t m_dwDither;
  uint32_t m_dwAlpha;
  uint32_t m_dwOrientation;
};

}  // namespace opta_app
