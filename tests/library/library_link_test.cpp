// Links against liboptasnap.so itself (not the modules) and calls through
// its exported interface, so a missing export fails here.
#include "platform/mmem.h"
#include "platform/mthread.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(SharedLibrary, ExportedPoolAndThreadCallsWork) {
  alignas(8) unsigned char buf[256];
  MMEM_POOL pool = MMemMgrCreate(buf, sizeof buf);
  ASSERT_NE(pool, nullptr);
  void* p = MMemAlloc(pool, 40);
  ASSERT_NE(p, nullptr);
  MMemFree(pool, p);
  EXPECT_EQ(GetMaxAllocMemSize(pool), 256 - 32);
  MEVENT ev = MEventCreate();
  EXPECT_EQ(MEventSignal(ev), MERR_NONE);
  EXPECT_EQ(MEventWait(ev, 0), MERR_NONE);
  MEventDestroy(ev);
}

TEST(SharedLibrary, InternalsStayHidden) {
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  // The Android log stand-in lives inside the library but is not exported.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "__android_log_print"), nullptr);
  EXPECT_NE(dlsym(RTLD_DEFAULT, "MMemAlloc"), nullptr);
  // The APP1 builder is exported under its underscore names too.
  EXPECT_NE(dlsym(RTLD_DEFAULT, "_MakeExif1EX"), nullptr);
  EXPECT_NE(dlsym(RTLD_DEFAULT, "_MakeExif1"), nullptr);
  dlclose(self);
}
