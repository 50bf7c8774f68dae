// Object allocation, release and the version of the JPEG plug-ins.
#include "qjl2_plugin_support.h"

#include "platform/mmem.h"
#include "platform/qdk_utils.h"

namespace qjl2 {

// Writes *object only on success. Any failure of MMgrInit is reported as MERR_NO_MEMORY, after the
// block has been given back.
MERR_CODE NewPluginObject(QMCM_HANDLE manager, size_t size, void** object, MMGR** mgr) {
  MMEM_POOL pool = nullptr;
  void* iram = nullptr;
  QMCM_GetGlobalData(manager, QMCM_GD_MEMCONTEXT, &pool, sizeof pool);
  QMCM_GetGlobalData(manager, QMCM_GD_IRAMMGR, &iram, sizeof iram);
  void* p = MMemAlloc(pool, size);
  if (p == nullptr) return MERR_NO_MEMORY;
  MMemSet(p, 0, size);
  if (MMgrInit(pool, mgr) != MERR_NONE) {
    MMemFree(pool, p);
    return MERR_NO_MEMORY;
  }
  if (iram != nullptr) MMgrSetIramMgr(*mgr, iram);
  *object = p;
  return MERR_NONE;
}

void FreePluginObject(void* object, MMGR* mgr) {
  MMEM_POOL pool = nullptr;
  // The pool has to be read before MMgrUninit ends the MMGR that knows it; the object can then be
  // freed last.
  MMgrGetMemContext(mgr, &pool);
  MMgrUninit(mgr);
  MMemFree(pool, object);
}

MERR_CODE GetPluginVersion(MCODEC_PLUGIN*, uint32_t* major, uint32_t* minor, uint32_t* build, char* text,
                           uint32_t size) {
  if (major != nullptr) *major = 2;
  if (minor != nullptr) *minor = 0;
  if (build != nullptr) *build = 2;
  // The text repeats the numbers assigned above, so a version change has to be made in both
  // places.
  if (text != nullptr) QDK_FormatVersionInfo(2, 0, 2, "01252007", text, size);
  return MERR_NONE;
}

}  // namespace qjl2
