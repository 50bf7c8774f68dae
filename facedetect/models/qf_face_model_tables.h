// The face detector's trained cascade tables, compiled into the library from
// the files of this folder: five LUT Haar cascades (verification) and five
// sparse cascades (scanning), with their sizes in bytes. The negative-angle
// tables are mirrors that load on top of their positive-angle bases.
#pragma once

#include <cstdint>

namespace facedetect {

extern const uint8_t qfFaceModelTable_smallface[];
extern const uint8_t qfFaceModelTableyaw60_smallface[];
extern const uint8_t qfFaceModelTableyawn60_smallface[];
extern const uint8_t qfFaceModelTableRoll30_smallface[];
extern const uint8_t qfFaceModelTableRolln30_smallface[];
extern const uint8_t qfSmallFaceSparseModelTable[];
extern const uint8_t qfSmallFaceSparseModelTableyaw60[];
extern const uint8_t qfSmallFaceSparseModelTableyawn60[];
extern const uint8_t qfSmallFaceSparseModelTableRoll30[];
extern const uint8_t qfSmallFaceSparseModelTableRolln30[];

extern const uint32_t qfFaceModelTable_smallface_size;
extern const uint32_t qfFaceModelTableyaw60_smallface_size;
extern const uint32_t qfFaceModelTableyawn60_smallface_size;
extern const uint32_t qfFaceModelTableRoll30_smallface_size;
extern const uint32_t qfFaceModelTableRolln30_smallface_size;
extern const uint32_t qfSmallFaceSparseModelTable_size;
extern const uint32_t qfSmallFaceSparseModelTableyaw60_size;
extern const uint32_t qfSmallFaceSparseModelTableyawn60_size;
extern const uint32_t qfSmallFaceSparseModelTableRoll30_size;
extern const uint32_t qfSmallFaceSparseModelTableRolln30_size;

}  // namespace facedetect
