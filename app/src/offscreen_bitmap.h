// Conversion between the off-screen image descriptor (QSVL codes) and the
// image utilities' bitmap record (MPAF codes), planes included.
#pragma once

#include "platform/qsvl_offscreen.h"
#include "imageutils/mbitmap.h"
#include "platform/merror.h"

#include <cstdint>

namespace opta_app {

// The QSVL code of an MPAF code and back; false when there is none.
bool QsvlFromMpaf(uint32_t mpaf, uint32_t* qsvl);
bool MpafFromQsvl(uint32_t qsvl, uint32_t* mpaf);

// Width, height and pitches 0-2 are copied first, so a failing call leaves
// them written. 0; 3 for a code without counterpart; 2 for a null pointer.
MERR_CODE BuildQSVLOFFSCREEN(const MBITMAP& bitmap, QSVL_OFFSCREEN& offscreen);
MERR_CODE BuildQSVLOFFSCREEN(const MBITMAP* bitmap, QSVL_OFFSCREEN* offscreen);
MERR_CODE BuildMBITMAP(const QSVL_OFFSCREEN& offscreen, MBITMAP& bitmap);
MERR_CODE BuildMBITMAP(const QSVL_OFFSCREEN* offscreen, MBITMAP* bitmap);

}  // namespace opta_app
