// The component manager's record, its registry and global-data entries,
// and the cores of the QMCM calls (without their null checks).
#pragma once

#include "platform/qdk_darray.h"
#include "platform/qmcm.h"

struct _tag_QMCM_CMGR {
  QDK_DARRAY* components;   // QMCM_COMPENTRY, ascending component ID
  QDK_DARRAY* global_data;  // QMCM_GLOBALDATA, in order of creation
  MMEM_POOL pool;           // of the record, the arrays and the data copies
  uint32_t counter;         // registrations so far
  QMCM_PLUGINMGR* plugin;   // made on first need; null when none
};

struct _tag_QMCM_ENUM {
  int32_t next;         // next registry index
  void* plugin_cursor;  // the plug-in manager's cursor, or null
};

namespace opta_qmcm {

struct QMCM_COMPENTRY {
  uint32_t id;
  QMCM_PFNCREATE create;
  uint32_t sequence;  // the registration counter's value at registration
  uint32_t cls;
  uint32_t subtype;
  uint32_t priority;
};

struct QMCM_GLOBALDATA {
  uint32_t id;
  int32_t size;   // bytes stored
  uint8_t* data;  // manager-owned copy, allocated rounded up to 4
};

QMCM_HANDLE QMCM_CMgrCreate(MMEM_POOL pool);
void QMCM_CMgrDestroy(QMCM_HANDLE mgr);
// Index of the first entry whose ID is not below id (the count when
// none); *equal tells whether that entry's ID is id.
int32_t QMCM_CMgrLocateComponentIDPos(QMCM_HANDLE mgr, uint32_t id, bool* equal);
// Index of the entry with id, or -1.
int32_t QMCM_CMgrLocateComponent(QMCM_HANDLE mgr, uint32_t id);
// Index of the slot with id, searching from the last slot down, or -1.
int32_t QMCM_CMgrLocateGlobalData(QMCM_HANDLE mgr, uint32_t id);

QMCM_COMPENTRY* ComponentAt(QMCM_HANDLE mgr, int32_t index);
QMCM_GLOBALDATA* GlobalDataAt(QMCM_HANDLE mgr, int32_t index);

}  // namespace opta_qmcm
