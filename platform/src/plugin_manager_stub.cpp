// The plug-in manager's create function. This system loads no plug-ins,
// so there is never a plug-in manager: only registered components exist.
#include "platform/qmcm.h"

extern "C" MERR_CODE MPlugInMgr_Create(QMCM_HANDLE hMgr, void** ppObj) {
  if (hMgr == nullptr || ppObj == nullptr) return MERR_INVALID_PARAM;
  *ppObj = nullptr;
  return MERR_UNSUPPORTED;
}
