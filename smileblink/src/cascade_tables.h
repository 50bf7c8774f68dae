// Access to the detectors' cascade tables by name: the trained tables
// compiled into the library, or tables a test installs in their place.
// A table is checked against its bytes before it is loaded, so a table of
// the wrong shape fails the engine's creation instead of reading past its
// end or outside the window.
#pragma once

#include <cstdint>

#include "hid_cascade.h"

namespace qsmbd {

// Names of the nine tables.
constexpr const char kTableSmile26[] = "cascSmile26_Save_Mem";
constexpr const char kTableSmile27[] = "cascSmile27_Save_Mem";
constexpr const char kTableSmile28[] = "cascSmile28_Save_Mem";
constexpr const char kTableSmile30[] = "cascSmile30_Save_Mem";
constexpr const char kTableKidSmile[] = "cascKidSmile_Save_Mem";
constexpr const char kTableSmileState[] = "cascSmile_state_Save_Mem";
constexpr const char kTableYawMouth[] = "casYaw_RotationNeg_Orient9_Weak10_Mouth_Wipe_Save_Mem";
constexpr const char kTableEyeOpen[] = "cascBlink_Save_Mem_Eye_Open";
constexpr const char kTableEyeClose[] = "cascBlink_Save_Mem_Eye_Close";

// A table's words and its length in bytes; {nullptr, 0} when absent.
struct CascadeTableBytes {
  const uint32_t* words;
  uint32_t size;
};

typedef CascadeTableBytes (*CascadeTableSource)(const char* name);

// The trained table of that name compiled into the library, or {nullptr, 0}.
CascadeTableBytes QSMBD_TrainedCascadeTable(const char* name);

// Installs a source that answers in place of the trained tables (tests);
// null restores the trained tables.
void QSMBD_SetCascadeTableSource(CascadeTableSource source);

// The table of that name from the installed source or the trained tables.
CascadeTableBytes QSMBD_FindCascadeTable(const char* name);

// True when the bytes hold exactly one well-formed table: counts that walk
// to its length, kind counts that add up, a window of winWidth x winHeight,
// at least minStages stages and every feature rectangle inside the window.
bool QSMBD_CheckCascadeTable(CascadeTableBytes table, int32_t winWidth, int32_t winHeight,
                             int32_t minStages);

// Finds, checks and loads the named table; null when it is absent, does
// not pass the check or does not fit in the pool.
qfHidCascade* QSMBD_LoadNamedCascade(const char* name, int32_t scaleCount, int32_t winWidth,
                                     int32_t winHeight, int32_t minStages, MMEM_POOL pool);

}  // namespace qsmbd
