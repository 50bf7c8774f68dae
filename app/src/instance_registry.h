// The live native instances and the request running on each. One instance
// serves one thread at a time; when an application breaks that (an
// activity torn down with native_Uninit while a worker thread is inside
// native_Process), the registry makes the tear-down wait for the request
// instead of freeing memory the request still uses.
#pragma once

#include "init_parameter.h"

namespace opta_app {

// Enters a freshly made record.
void RegisterInstance(tag_GLOBAL_REFERENCE* record);

// True while `record` is registered and not withdrawn.
bool IsLiveInstance(const tag_GLOBAL_REFERENCE* record);

enum class RequestEntry { kStarted, kUnknown, kBusy };

// Marks a request as running on the calling thread. kUnknown for a record
// that is not live; kBusy when a request already runs on it.
RequestEntry BeginRequest(tag_GLOBAL_REFERENCE* record);

// Ends the request; true when the record was withdrawn during it from the
// request's own thread (native_Uninit from inside handleMsg), so the caller
// now releases it.
bool EndRequest(tag_GLOBAL_REFERENCE* record);

enum class Withdrawal { kUnknown, kReleaseNow, kReleasedAfterRequest };

// Takes the record out of the live set. A request running on another
// thread is waited for (kReleaseNow once it has ended); one running on the
// calling thread releases the record when it ends (kReleasedAfterRequest).
Withdrawal WithdrawInstance(tag_GLOBAL_REFERENCE* record);

}  // namespace opta_app
