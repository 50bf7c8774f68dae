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
  // The moving-object clean-up's entry points and the difference maps are
  // exported; the clean-up's working parts are not.
  for (const char* name : {"PREPROCESSOR_HalvexSelect", "PREPROCESSOR_HalvexSelect_FixRefImg", "PREPROCESSOR_HalvexCheck",
                           "PREPROCESSOR_HalvexPrivateDataSize", "ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP",
                           "ImagePreprocess_DilateK_QAP", "ImagePreprocess_dilateInMask"})
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
  for (const char* name : {"ThresholdMask", "QSegRegionGrowLabel", "HalvexChooseFrames", "GetFrameDiffMap_Optimized2"})
    EXPECT_EQ(dlsym(RTLD_DEFAULT, name), nullptr) << name;
  dlclose(self);
}
