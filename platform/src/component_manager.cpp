// Component manager: a registry of create functions sorted by component
// ID, creation and enumeration of components (falling back to a plug-in
// manager for IDs that are not registered), and global data slots that
// hold copies of opaque blobs. One manager serves one thread at a time.
#include "component_manager.h"

#include <cstring>

namespace opta_qmcm {

namespace {

// The limit counts the terminator, so the longest path that passes has 255 characters.
constexpr int32_t kRegPathLimit = 256;

int32_t CountOf(QDK_DARRAY* a) {
  int32_t n = 0;
  QDK_DArrayGetCount(a, &n);
  return n;
}

// Frees a slot's copy and removes the slot.
void FreeSlot(QMCM_HANDLE mgr, int32_t index) {
  // Removal moves the later slots down by one, so indexes and slot pointers taken before this call
  // may no longer fit.
  QMCM_GLOBALDATA* slot = GlobalDataAt(mgr, index);
  if (slot->size > 0 && slot->data != nullptr) MMemFree(mgr->pool, slot->data);
  QDK_DArrayRemoveAt(mgr->global_data, index, 1);
}

void InfoOf(const QMCM_COMPENTRY& e, QMCM_COMPINFO* info) {
  info->dwCompID = e.id;
  info->dwClass = e.cls;
  info->dwSubType = e.subtype;
  info->dwPriority = e.priority;
}

// The registration path for the plug-in manager: the stored text when it
// is at most 256 bytes and terminated inside its slot, else null.
const char* RegistrationPath(QMCM_HANDLE mgr) {
  // Must start as null: for a slot above the limit QMCM_GetGlobalDataPtr returns MERR_NONE and
  // leaves the pointer untouched, and the null test below catches that case.
  void* path = nullptr;
  if (QMCM_GetGlobalDataPtr(mgr, QMCM_GD_DYNREGPATH, &path, kRegPathLimit) != MERR_NONE || path == nullptr)
    return nullptr;
  const QMCM_GLOBALDATA* slot = GlobalDataAt(mgr, QMCM_CMgrLocateGlobalData(mgr, QMCM_GD_DYNREGPATH));
  // The slot can also be filled through QMCM_SetGlobalData with bytes that have no terminator, so
  // one is looked for within the stored size before the bytes pass as a C string.
  if (std::memchr(path, '\0', static_cast<size_t>(slot->size)) == nullptr) return nullptr;
  return static_cast<const char*>(path);
}

// The manager's plug-in manager, made on first need from the component
// registered as QMCM_COMPID_PLUGINMGR; null when there is none.
QMCM_PLUGINMGR* PluginManager(QMCM_HANDLE mgr) {
  // Only success is cached. After a failure the next caller runs the lookup, create and Init
  // again.
  if (mgr->plugin != nullptr) return mgr->plugin;
  int32_t index = QMCM_CMgrLocateComponent(mgr, QMCM_COMPID_PLUGINMGR);
  if (index < 0) return nullptr;
  void* obj = nullptr;
  MERR_CODE rc = ComponentAt(mgr, index)->create(mgr, &obj);
  auto* pm = static_cast<QMCM_PLUGINMGR*>(obj);
  if (rc != MERR_NONE || pm == nullptr || pm->pVtbl == nullptr) return nullptr;
  const QMCM_PLUGINMGR_VTBL* vt = pm->pVtbl;
  // The registration path is read here alone, so a path set after the plug-in manager stands does
  // not reach it through this call.
  if (vt->Init == nullptr || vt->Init(pm, RegistrationPath(mgr)) != MERR_NONE) {
    if (vt->Destroy != nullptr) vt->Destroy(pm);
    return nullptr;
  }
  mgr->plugin = pm;
  return pm;
}

}  // namespace

// The pointer leads into the array's buffer, so a registration or removal can make it stale. An
// index out of range gives null; -1 becomes 0xFFFFFFFF and falls under that rule.
QMCM_COMPENTRY* ComponentAt(QMCM_HANDLE mgr, int32_t index) {
  void* p = nullptr;
  QDK_DArrayGetAt(mgr->components, static_cast<uint32_t>(index), &p);
  return static_cast<QMCM_COMPENTRY*>(p);
}

QMCM_GLOBALDATA* GlobalDataAt(QMCM_HANDLE mgr, int32_t index) {
  void* p = nullptr;
  QDK_DArrayGetAt(mgr->global_data, static_cast<uint32_t>(index), &p);
  return static_cast<QMCM_GLOBALDATA*>(p);
}

// A linear scan that relies on the ascending order. With IDs 10, 20, 30, id 20 gives 1 with *equal
// true, 25 gives 2 with false, and 40 gives 3 with false. The result is also the insert position
// that keeps the order.
int32_t QMCM_CMgrLocateComponentIDPos(QMCM_HANDLE mgr, uint32_t id, bool* equal) {
  const int32_t n = CountOf(mgr->components);
  int32_t i = 0;
  while (i < n && ComponentAt(mgr, i)->id < id) ++i;
  *equal = i < n && ComponentAt(mgr, i)->id == id;
  return i;
}

int32_t QMCM_CMgrLocateComponent(QMCM_HANDLE mgr, uint32_t id) {
  bool equal = false;
  int32_t i = QMCM_CMgrLocateComponentIDPos(mgr, id, &equal);
  return equal ? i : -1;
}

int32_t QMCM_CMgrLocateGlobalData(QMCM_HANDLE mgr, uint32_t id) {
  for (int32_t i = CountOf(mgr->global_data) - 1; i >= 0; --i)
    if (GlobalDataAt(mgr, i)->id == id) return i;
  return -1;
}

QMCM_HANDLE QMCM_CMgrCreate(MMEM_POOL pool) {
  auto* mgr = static_cast<QMCM_HANDLE>(MMemAlloc(pool, sizeof(_tag_QMCM_CMGR)));
  if (mgr == nullptr) return nullptr;
  // The cleanup below tells by null which of the arrays were made, so the record has to be zeroed
  // before the first step that can fail.
  std::memset(mgr, 0, sizeof *mgr);
  mgr->pool = pool;
  // The order matters: registering the plug-in manager's create function needs the component
  // array. That function is only registered here; PluginManager calls it on first need.
  if (QDK_DArrayCreate(sizeof(QMCM_COMPENTRY), pool, &mgr->components) != MERR_NONE ||
      QDK_DArrayCreate(sizeof(QMCM_GLOBALDATA), pool, &mgr->global_data) != MERR_NONE ||
      QMCM_RegisterEx(mgr, QMCM_COMPID_PLUGINMGR, QMCM_CLASS_PLUGINMGR, QMCM_SUBTYPE_PLUGINMGR,
                      QMCM_PRIORITY_DEFAULT, MPlugInMgr_Create) != MERR_NONE) {
    if (mgr->components != nullptr) QDK_DArrayDestroy(mgr->components);
    if (mgr->global_data != nullptr) QDK_DArrayDestroy(mgr->global_data);
    MMemFree(pool, mgr);
    return nullptr;
  }
  return mgr;
}

void QMCM_CMgrDestroy(QMCM_HANDLE mgr) {
  // The destroy hook: the function whose address starts the
  // QMCM_GD_DESTROYFUNC slot, given QMCM_GD_DESTROYDATA's copy.
  int32_t data_index = QMCM_CMgrLocateGlobalData(mgr, QMCM_GD_DESTROYDATA);
  int32_t func_index = QMCM_CMgrLocateGlobalData(mgr, QMCM_GD_DESTROYFUNC);
  if (data_index >= 0 && func_index >= 0) {
    const QMCM_GLOBALDATA* data = GlobalDataAt(mgr, data_index);
    const QMCM_GLOBALDATA* func = GlobalDataAt(mgr, func_index);
    QMCM_PFNDESTROYHOOK hook = nullptr;
    if (data->data != nullptr && func->data != nullptr &&
        func->size >= static_cast<int32_t>(sizeof hook)) {
      // The slot holds plain bytes, so the address is copied out rather than read through a cast
      // pointer. Bytes after the address are ignored.
      std::memcpy(&hook, func->data, sizeof hook);
      if (hook != nullptr) hook(data->data);
    }
  }
  // Going from the last slot down, each removal shifts nothing and the remaining indexes stay
  // valid.
  for (int32_t i = CountOf(mgr->global_data) - 1; i >= 0; --i) FreeSlot(mgr, i);
  QDK_DArrayDestroy(mgr->components);
  QDK_DArrayDestroy(mgr->global_data);
  // Both arrays are gone by now, so the plug-in manager's Destroy must not call back into the
  // registry or the global data.
  if (mgr->plugin != nullptr && mgr->plugin->pVtbl->Destroy != nullptr) mgr->plugin->pVtbl->Destroy(mgr->plugin);
  MMemFree(mgr->pool, mgr);
}

}  // namespace opta_qmcm

using namespace opta_qmcm;

extern "C" {

MERR_CODE QMCM_Create(MMEM_POOL pool, QMCM_HANDLE* phMgr) {
  if (phMgr == nullptr) return MERR_INVALID_PARAM;
  QMCM_HANDLE mgr = QMCM_CMgrCreate(pool);
  // QMCM_CMgrCreate tells failures apart only by null, so a failed registration is reported as
  // MERR_NO_MEMORY too.
  if (mgr == nullptr) return MERR_NO_MEMORY;
  *phMgr = mgr;
  return MERR_NONE;
}

MERR_CODE QMCM_Destroy(QMCM_HANDLE hMgr) {
  if (hMgr == nullptr) return MERR_INVALID_PARAM;
  QMCM_CMgrDestroy(hMgr);
  return MERR_NONE;
}

MERR_CODE QMCM_RegisterEx(QMCM_HANDLE hMgr, uint32_t id, uint32_t cls, uint32_t subType, uint32_t priority,
                          QMCM_PFNCREATE create) {
  if (hMgr == nullptr || create == nullptr) return MERR_INVALID_PARAM;
  bool equal = false;
  int32_t pos = QMCM_CMgrLocateComponentIDPos(hMgr, id, &equal);
  // An ID can be registered once; to replace an entry, unregister it first.
  if (equal) return MERR_BAD_STATE;
  const QMCM_COMPENTRY entry{id, create, hMgr->counter, cls, subType, priority};
  MERR_CODE rc = QDK_DArrayInsertAt(hMgr->components, pos, &entry);
  if (rc != MERR_NONE) return rc;
  // Counted only after the insert succeeded, so a failure uses up no number. The first entry gets
  // sequence 0, and unregistering does not lower the counter.
  ++hMgr->counter;
  return MERR_NONE;
}

// Later entries move down one place. A running enumeration holds a bare registry index, so the
// registry should not change between its steps.
MERR_CODE QMCM_CMgrUnregister(QMCM_HANDLE hMgr, uint32_t id) {
  if (hMgr == nullptr) return MERR_INVALID_PARAM;
  int32_t index = QMCM_CMgrLocateComponent(hMgr, id);
  if (index < 0) return MERR_BAD_STATE;
  return QDK_DArrayRemoveAt(hMgr->components, index, 1);
}

MERR_CODE QMCM_CreateComponent(QMCM_HANDLE hMgr, uint32_t id, void** ppObj) {
  if (hMgr == nullptr || ppObj == nullptr) return MERR_INVALID_PARAM;
  int32_t index = QMCM_CMgrLocateComponent(hMgr, id);
  if (index < 0) {
    QMCM_PLUGINMGR* pm = PluginManager(hMgr);
    // Load is expected to register the component under id with this manager.
    if (pm == nullptr || pm->pVtbl->Load == nullptr || pm->pVtbl->Load(pm, id) != MERR_NONE) return MERR_FAILED;
    // The registry may have changed during Load, so the entry is looked up again. A Load that
    // reports success without registering id ends as MERR_FAILED.
    index = QMCM_CMgrLocateComponent(hMgr, id);
    if (index < 0) return MERR_FAILED;
  }
  return ComponentAt(hMgr, index)->create(hMgr, ppObj);
}

MERR_CODE QMCM_GetComponentInfo(QMCM_HANDLE hMgr, uint32_t id, QMCM_COMPINFO* info) {
  if (hMgr == nullptr || info == nullptr) return MERR_INVALID_PARAM;
  int32_t index = QMCM_CMgrLocateComponent(hMgr, id);
  if (index >= 0) {
    InfoOf(*ComponentAt(hMgr, index), info);
    return MERR_NONE;
  }
  // An unregistered ID is answered by the plug-in manager directly, with no Load call from here,
  // so asking for information does not add the component to the registry.
  QMCM_PLUGINMGR* pm = PluginManager(hMgr);
  if (pm == nullptr || pm->pVtbl->GetComponentInfo == nullptr) return MERR_FAILED;
  return pm->pVtbl->GetComponentInfo(pm, id, info);
}

MERR_CODE QMCM_EnumComponentStart(QMCM_HANDLE hMgr, QMCM_ENUM** ppEnum) {
  if (hMgr == nullptr || ppEnum == nullptr) return MERR_INVALID_PARAM;
  auto* cursor = static_cast<QMCM_ENUM*>(MMemAlloc(hMgr->pool, sizeof(QMCM_ENUM)));
  if (cursor == nullptr) return MERR_NO_MEMORY;
  cursor->next = 0;
  cursor->plugin_cursor = nullptr;
  // Made here if need be, since the later steps read hMgr->plugin directly. When there is none, or
  // its EnumStart fails, the enumeration still succeeds and covers the registry alone.
  QMCM_PLUGINMGR* pm = PluginManager(hMgr);
  if (pm != nullptr && pm->pVtbl->EnumStart != nullptr) {
    void* pc = nullptr;
    if (pm->pVtbl->EnumStart(pm, &pc) == MERR_NONE) cursor->plugin_cursor = pc;
  }
  *ppEnum = cursor;
  return MERR_NONE;
}

MERR_CODE QMCM_EnumComponentNext(QMCM_HANDLE hMgr, QMCM_ENUM* pEnum, QMCM_COMPINFO* info) {
  if (hMgr == nullptr || pEnum == nullptr || info == nullptr) return MERR_INVALID_PARAM;
  if (pEnum->next >= 0 && pEnum->next < CountOf(hMgr->components)) {
    InfoOf(*ComponentAt(hMgr, pEnum->next), info);
    ++pEnum->next;
    return MERR_NONE;
  }
  // This is the normal end of an enumeration without a plug-in cursor. With one, the end is
  // whatever code other than MERR_NONE its EnumNext returns.
  if (pEnum->plugin_cursor == nullptr) return MERR_BAD_STATE;
  QMCM_PLUGINMGR* pm = hMgr->plugin;
  if (pm == nullptr || pm->pVtbl->EnumNext == nullptr) return MERR_INVALID_PARAM;
  // Skipped components pass through the caller's info as well, so its content counts only when the
  // result is MERR_NONE.
  for (;;) {
    MERR_CODE rc = pm->pVtbl->EnumNext(pm, pEnum->plugin_cursor, info);
    if (rc != MERR_NONE) return rc;
    if (QMCM_CMgrLocateComponent(hMgr, info->dwCompID) < 0) return MERR_NONE;  // registered ones came already
  }
}

// Each started enumeration needs this call, which ends the plug-in manager's cursor before freeing
// the one that holds it. pEnum is invalid afterwards.
MERR_CODE QMCM_EnumComponentEnd(QMCM_HANDLE hMgr, QMCM_ENUM* pEnum) {
  if (hMgr == nullptr || pEnum == nullptr) return MERR_INVALID_PARAM;
  QMCM_PLUGINMGR* pm = hMgr->plugin;
  if (pEnum->plugin_cursor != nullptr && pm != nullptr && pm->pVtbl->EnumEnd != nullptr)
    pm->pVtbl->EnumEnd(pm, pEnum->plugin_cursor);
  MMemFree(hMgr->pool, pEnum);
  return MERR_NONE;
}

MERR_CODE QMCM_SetGlobalData(QMCM_HANDLE hMgr, uint32_t id, const void* data, int32_t size) {
  if (hMgr == nullptr || data == nullptr || size < 1) return MERR_INVALID_PARAM;
  int32_t index = QMCM_CMgrLocateGlobalData(hMgr, id);
  if (index >= 0) {
    QMCM_GLOBALDATA* slot = GlobalDataAt(hMgr, index);
    if (slot->size >= size) {  // the old copy is large enough: reuse it
      std::memcpy(slot->data, data, static_cast<size_t>(size));
      // The smaller size replaces the old one, so the room left in the block is forgotten: after
      // 100 bytes and then 10, storing 50 allocates a new block.
      slot->size = size;
      return MERR_NONE;
    }
  }
  // A new slot replaces the old one only once it stands, so a failure
  // keeps the old value.
  const uint64_t bytes = (static_cast<uint64_t>(size) + 3) & ~uint64_t{3};
  // A size of 5 gives (5 + 3) & ~3 = 8 bytes. The sum is done in 64 bits so that sizes near the
  // int32_t limit don't wrap.
  auto* copy = static_cast<uint8_t*>(MMemAlloc(hMgr->pool, bytes));
  if (copy == nullptr) return MERR_NO_MEMORY;
  std::memcpy(copy, data, static_cast<size_t>(size));
  const QMCM_GLOBALDATA slot{id, size, copy};
  MERR_CODE rc = QDK_DArrayAdd(hMgr->global_data, &slot, nullptr);
  if (rc != MERR_NONE) {
    MMemFree(hMgr->pool, copy);
    return rc;
  }
  // The new slot was appended, so index still names the old one. Removing it moves the new slot
  // down, and a replaced value thus ends up last in the array.
  if (index >= 0) FreeSlot(hMgr, index);
  return MERR_NONE;
}

MERR_CODE QMCM_GetGlobalData(QMCM_HANDLE hMgr, uint32_t id, void* buf, uint32_t bufSize) {
  if (hMgr == nullptr || buf == nullptr) return MERR_INVALID_PARAM;
  int32_t index = QMCM_CMgrLocateGlobalData(hMgr, id);
  if (index < 0) return MERR_FAILED;
  const QMCM_GLOBALDATA* slot = GlobalDataAt(hMgr, index);
  // Nothing is copied when the buffer is too small, and the size needed is not reported.
  if (static_cast<uint32_t>(slot->size) > bufSize) return MERR_BUFFER_TOO_SMALL;
  std::memcpy(buf, slot->data, static_cast<size_t>(slot->size));
  return MERR_NONE;
}

// Lends the manager's copy instead of copying it. The pointer holds until the slot is replaced or
// removed or the manager is destroyed, and a smaller or equal new value overwrites the same bytes.
MERR_CODE QMCM_GetGlobalDataPtr(QMCM_HANDLE hMgr, uint32_t id, void** ppData, int32_t size) {
  if (hMgr == nullptr || ppData == nullptr || size < 1) return MERR_INVALID_PARAM;
  int32_t index = QMCM_CMgrLocateGlobalData(hMgr, id);
  if (index < 0) return MERR_FAILED;
  QMCM_GLOBALDATA* slot = GlobalDataAt(hMgr, index);
  // A slot larger than size leaves *ppData as it was, still with MERR_NONE, so callers set it to
  // null first.
  if (slot->size <= size) *ppData = slot->data;
  return MERR_NONE;
}

MERR_CODE QMCM_RemoveGlobalData(QMCM_HANDLE hMgr, uint32_t id) {
  if (hMgr == nullptr) return MERR_INVALID_PARAM;
  int32_t index = QMCM_CMgrLocateGlobalData(hMgr, id);
  if (index < 0) return MERR_FAILED;
  FreeSlot(hMgr, index);
  return MERR_NONE;
}

MERR_CODE QMCM_SetDynComponentRegPath(QMCM_HANDLE hMgr, const char* path) {
  if (hMgr == nullptr || path == nullptr) return MERR_INVALID_PARAM;
  const size_t bytes = std::strlen(path) + 1;
  // Slot sizes are int32_t. Paths over 256 bytes are stored too, but RegistrationPath then yields
  // null for them.
  if (bytes > 0x7FFFFFFF) return MERR_INVALID_PARAM;
  return QMCM_SetGlobalData(hMgr, QMCM_GD_DYNREGPATH, path, static_cast<int32_t>(bytes));
}

}  // extern "C"
