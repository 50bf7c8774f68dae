// The frame of a test-only codec plug-in: the object starts with its
// MCODEC_PLUGIN head and holds its own table, destroy deletes it, the
// component ID is fixed and the version empty; a test supplies open, the
// property calls and process.
#pragma once

#include "codec/mcodec_plugin.h"

namespace fake {

template <typename T, uint32_t kId>
struct PluginObject {
  MCODEC_PLUGIN base;
  MCODEC_PLUGIN_VTBL vtbl;

  static T* Self(MCODEC_PLUGIN* p) { return reinterpret_cast<T*>(p); }
  static MERR_CODE Destroy(MCODEC_PLUGIN* p) {
    delete Self(p);
    return MERR_NONE;
  }
  static MERR_CODE ComponentId(MCODEC_PLUGIN*, uint32_t* id) {
    *id = kId;
    return MERR_NONE;
  }
  static MERR_CODE Version(MCODEC_PLUGIN*, uint32_t*, uint32_t*, uint32_t*, char*, uint32_t) { return MERR_NONE; }
  // A factory body: a new T with the given slots.
  static MERR_CODE Create(void** out, decltype(MCODEC_PLUGIN_VTBL::Open) open,
                          decltype(MCODEC_PLUGIN_VTBL::GetProp) getProp, decltype(MCODEC_PLUGIN_VTBL::SetProp) setProp,
                          decltype(MCODEC_PLUGIN_VTBL::Process) process) {
    T* t = new T();
    t->vtbl = MCODEC_PLUGIN_VTBL{open, Destroy, ComponentId, Version, getProp, setProp, process, nullptr, nullptr};
    t->base.pVtbl = &t->vtbl;
    *out = t;
    return MERR_NONE;
  }
};

}  // namespace fake
