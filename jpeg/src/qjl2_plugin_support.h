// What the two JPEG plug-ins of the codec framework share: their objects
// come zeroed from the component manager's memory context with an MMGR of
// their own, and they report one version.
#pragma once

#include <cstddef>

#include "codec/mcodec_plugin.h"
#include "codec/mmgr.h"

namespace qjl2 {

// A zeroed object of `size` bytes and its MMGR (with the manager's IRAM
// manager when it has one); MERR_NO_MEMORY when either cannot be had.
MERR_CODE NewPluginObject(QMCM_HANDLE manager, size_t size, void** object, MMGR** mgr);
// Releases the MMGR and the object into the memory context it came from.
void FreePluginObject(void* object, MMGR* mgr);

MERR_CODE GetPluginVersion(MCODEC_PLUGIN* obj, uint32_t* major, uint32_t* minor, uint32_t* build, char* text,
                           uint32_t size);

}  // namespace qjl2
