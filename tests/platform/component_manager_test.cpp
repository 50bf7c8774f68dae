// Component manager: registry order and duplicates, component creation,
// enumeration, the plug-in manager road (with a test plug-in manager in
// place of the stub), global data replace and reuse, the destroy hook,
// and running out of pool memory.
#include "platform/qmcm.h"
#include "component_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Exercises the component manager through its public calls, and looks into its registry and global
// data slots where order, sequence numbers or sizes matter. Most tests own a manager through
// ManagerPtr, so leaving scope destroys it and checks the result. Small factories stand in for
// real components. The PluginManagerRoad tests swap the built-in plug-in manager entry for one
// that hands out the global g_pm, whose fields record what the manager did to it, even after the
// manager is gone.
constexpr uint32_t kJpegDec = 0x81001202, kJpegEnc = 0x81002202, kRawSource = 0x81001008;

// Makes every scope exit a check as well: a destroy that returns an error fails the test that
// owned the manager.
struct ManagerDeleter {
  void operator()(_tag_QMCM_CMGR* m) const { EXPECT_EQ(QMCM_Destroy(m), MERR_NONE); }
};
using ManagerPtr = std::unique_ptr<_tag_QMCM_CMGR, ManagerDeleter>;

ManagerPtr MakeManager(MMEM_POOL pool = nullptr) {
  QMCM_HANDLE m = nullptr;
  EXPECT_EQ(QMCM_Create(pool, &m), MERR_NONE);
  return ManagerPtr(m);
}

// Walks the whole enumeration and always closes the cursor. Any code other than MERR_NONE ends the
// walk, and end_code hands it back, since it differs with the source: MERR_BAD_STATE from the
// registry alone, the plug-in manager's own code when one is present.
std::vector<QMCM_COMPINFO> Enumerate(QMCM_HANDLE m, MERR_CODE* end_code = nullptr) {
  QMCM_ENUM* cursor = nullptr;
  EXPECT_EQ(QMCM_EnumComponentStart(m, &cursor), MERR_NONE);
  std::vector<QMCM_COMPINFO> out;
  QMCM_COMPINFO info;
  MERR_CODE rc;
  while ((rc = QMCM_EnumComponentNext(m, cursor, &info)) == MERR_NONE) out.push_back(info);
  if (end_code != nullptr) *end_code = rc;
  EXPECT_EQ(QMCM_EnumComponentEnd(m, cursor), MERR_NONE);
  return out;
}

std::vector<uint32_t> Ids(const std::vector<QMCM_COMPINFO>& infos) {
  std::vector<uint32_t> ids;
  for (const auto& i : infos) ids.push_back(i.dwCompID);
  return ids;
}

// A factory that hands out a fixed object and remembers its manager.
int g_object;
QMCM_HANDLE g_seen_manager;
MERR_CODE MakeObject(QMCM_HANDLE m, void** out) {
  g_seen_manager = m;
  *out = &g_object;
  return MERR_NONE;
}
MERR_CODE FailToMake(QMCM_HANDLE, void** out) {
  *out = nullptr;
  // An arbitrary code that lets a test tell the factory's error, passed through, from one of the
  // manager's own.
  return 0x1234;
}

TEST(ComponentManager, RegistryStaysSortedAndRefusesDuplicates) {
  auto m = MakeManager();
  // Registered out of ID order on purpose, so the sorted listing below cannot come from insertion
  // order.
  EXPECT_EQ(QMCM_RegisterEx(m.get(), kJpegEnc, 0x2000000, 2, 3, MakeObject), MERR_NONE);
  EXPECT_EQ(QMCM_RegisterEx(m.get(), kJpegDec, 0x1000000, 2, 3, MakeObject), MERR_NONE);
  EXPECT_EQ(QMCM_RegisterEx(m.get(), kRawSource, 0x1000000, 10, 3, MakeObject), MERR_NONE);
  // The ID alone decides what a duplicate is; a different factory does not help.
  EXPECT_EQ(QMCM_RegisterEx(m.get(), kJpegDec, 0x1000000, 2, 3, FailToMake), MERR_BAD_STATE);
  EXPECT_EQ(Ids(Enumerate(m.get())),
            (std::vector<uint32_t>{QMCM_COMPID_PLUGINMGR, kRawSource, kJpegDec, kJpegEnc}));
  // Each entry keeps the counter's value at its registration.
  EXPECT_EQ(opta_qmcm::ComponentAt(m.get(), 0)->sequence, 0u);
  // kRawSource was registered third but sorts to index 1, so it carries 3, while kJpegEnc,
  // registered first, sits at index 3 with 1.
  EXPECT_EQ(opta_qmcm::ComponentAt(m.get(), 1)->sequence, 3u);
  EXPECT_EQ(opta_qmcm::ComponentAt(m.get(), 2)->sequence, 2u);
  EXPECT_EQ(opta_qmcm::ComponentAt(m.get(), 3)->sequence, 1u);

  QMCM_COMPINFO info;
  ASSERT_EQ(QMCM_GetComponentInfo(m.get(), kRawSource, &info), MERR_NONE);
  EXPECT_EQ(info.dwSubType, 10u);
  EXPECT_EQ(info.dwClass, 0x1000000u);
  EXPECT_EQ(QMCM_GetComponentInfo(m.get(), 0x81009999, &info), MERR_FAILED);

  EXPECT_EQ(QMCM_CMgrUnregister(m.get(), kJpegDec), MERR_NONE);
  EXPECT_EQ(QMCM_CMgrUnregister(m.get(), kJpegDec), MERR_BAD_STATE);
  EXPECT_EQ(Ids(Enumerate(m.get())), (std::vector<uint32_t>{QMCM_COMPID_PLUGINMGR, kRawSource, kJpegEnc}));
  // An unregistered ID is free again and may be registered anew.
  EXPECT_EQ(QMCM_RegisterEx(m.get(), kJpegDec, 0x1000000, 2, 3, MakeObject), MERR_NONE);
  EXPECT_EQ(QMCM_RegisterEx(m.get(), 1, 0, 0, 0, nullptr), MERR_INVALID_PARAM);
}

TEST(ComponentManager, FreshManagerHoldsOnlyThePluginManagerEntry) {
  auto m = MakeManager();
  MERR_CODE end = 0;
  auto infos = Enumerate(m.get(), &end);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].dwCompID, 0x81000010u);
  EXPECT_EQ(infos[0].dwClass, 0x120u);
  EXPECT_EQ(infos[0].dwSubType, 0x110u);
  EXPECT_EQ(infos[0].dwPriority, 3u);
  EXPECT_EQ(end, MERR_BAD_STATE);
}

TEST(ComponentManager, CreatingComponents) {
  auto m = MakeManager();
  QMCM_RegisterEx(m.get(), kJpegDec, 0x1000000, 2, 3, MakeObject);
  QMCM_RegisterEx(m.get(), kJpegEnc, 0x2000000, 2, 3, FailToMake);
  void* obj = nullptr;
  EXPECT_EQ(QMCM_CreateComponent(m.get(), kJpegDec, &obj), MERR_NONE);
  EXPECT_EQ(obj, &g_object);
  EXPECT_EQ(g_seen_manager, m.get());
  EXPECT_EQ(QMCM_CreateComponent(m.get(), kJpegEnc, &obj), 0x1234u);  // the factory's own code
  // Set to a non-null value first, so the null seen below proves that the failing call cleared it.
  obj = &g_object;
  EXPECT_EQ(QMCM_CreateComponent(m.get(), QMCM_COMPID_PLUGINMGR, &obj), MERR_UNSUPPORTED);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(QMCM_CreateComponent(m.get(), 0x81005555, &obj), MERR_FAILED);
  EXPECT_EQ(m->plugin, nullptr);  // the stub never gives a plug-in manager

  // Without the plug-in manager's entry an unknown ID fails at once.
  ASSERT_EQ(QMCM_CMgrUnregister(m.get(), QMCM_COMPID_PLUGINMGR), MERR_NONE);
  EXPECT_EQ(QMCM_CreateComponent(m.get(), 0x81005555, &obj), MERR_FAILED);
  QMCM_COMPINFO info;
  EXPECT_EQ(QMCM_GetComponentInfo(m.get(), 0x81005555, &info), MERR_FAILED);

  EXPECT_EQ(MPlugInMgr_Create(nullptr, &obj), MERR_INVALID_PARAM);
  EXPECT_EQ(MPlugInMgr_Create(m.get(), nullptr), MERR_INVALID_PARAM);
}

// A plug-in manager that offers two components, 0x81007001 (loaded on
// demand by registering it) and kJpegDec (also registered locally).
struct TestPluginManager {
  // Has to stay the first member: Self casts a pointer to this base back to the whole object, and
  // the factory hands out the object's address as the base's.
  QMCM_PLUGINMGR base;
  QMCM_HANDLE mgr;
  std::string path;
  bool init_called = false;
  bool fail_init = false;
  int destroyed = 0;
  // Goes up on each cursor start and down on each end, so 0 after an enumeration means that no
  // cursor leaked.
  int cursors_open = 0;
};
// Static storage lets the tests read the counters after the manager has destroyed its plug-in
// manager. SetUp resets it for each test.
TestPluginManager g_pm;
constexpr uint32_t kPluginOnly = 0x81007001;
// kJpegDec is also registered locally by the fixture, which makes it the duplicate an enumeration
// must leave out.
const QMCM_COMPINFO kOffered[] = {{kJpegDec, 0x1000000, 2, 3}, {kPluginOnly, 0x1000000, 7, 1}};

TestPluginManager* Self(QMCM_PLUGINMGR* obj) { return reinterpret_cast<TestPluginManager*>(obj); }

// The entries are positional, so their order must follow the members of QMCM_PLUGINMGR_VTBL. The
// lambdas capture nothing, which is what lets them convert to plain function pointers; their state
// is reached through the object argument.
const QMCM_PLUGINMGR_VTBL kTestVtbl = {
    [](QMCM_PLUGINMGR* obj, const char* path) -> MERR_CODE {
      Self(obj)->init_called = true;
      Self(obj)->path = path != nullptr ? path : "(null)";
      return Self(obj)->fail_init ? MERR_FAILED : MERR_NONE;
    },
    [](QMCM_PLUGINMGR* obj) -> MERR_CODE {
      ++Self(obj)->destroyed;
      return MERR_NONE;
    },
    nullptr,
    nullptr,
    [](QMCM_PLUGINMGR* obj, void** cursor) -> MERR_CODE {
      ++Self(obj)->cursors_open;
      *cursor = new int(0);
      return MERR_NONE;
    },
    [](QMCM_PLUGINMGR*, void* cursor, QMCM_COMPINFO* info) -> MERR_CODE {
      int& i = *static_cast<int*>(cursor);
      // 0x77 here and 0x66 in the info call are told apart from the manager's own codes, so tests
      // can see that they come back unchanged.
      if (i >= 2) return 0x77;
      *info = kOffered[i++];
      return MERR_NONE;
    },
    [](QMCM_PLUGINMGR* obj, void* cursor) -> MERR_CODE {
      --Self(obj)->cursors_open;
      delete static_cast<int*>(cursor);
      return MERR_NONE;
    },
    [](QMCM_PLUGINMGR*, uint32_t id, QMCM_COMPINFO* info) -> MERR_CODE {
      if (id != kPluginOnly) return 0x66;
      *info = kOffered[1];
      return MERR_NONE;
    },
    [](QMCM_PLUGINMGR* obj, uint32_t id) -> MERR_CODE {
      if (id == 0x81007002) return MERR_NONE;  // claims success but registers nothing
      if (id != kPluginOnly) return MERR_FAILED;
      // Adds the entry to the manager that is asking, so the registry changes in the middle of its
      // create call. The component can only be made if the manager looks the ID up again
      // afterwards.
      return QMCM_RegisterEx(Self(obj)->mgr, kPluginOnly, 0x1000000, 7, 1, MakeObject);
    },
};

MERR_CODE CreateTestPluginManager(QMCM_HANDLE m, void** out) {
  g_pm.base.pVtbl = &kTestVtbl;
  // Remembered so that loading on demand registers into the manager that created this object.
  g_pm.mgr = m;
  *out = &g_pm;
  return MERR_NONE;
}

class PluginManagerRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset below would clear fail_init, so its value is carried across. A test that sets it
    // must therefore clear it again before it ends.
    bool fail = g_pm.fail_init;
    g_pm = TestPluginManager();
    g_pm.fail_init = fail;
    m_ = MakeManager();
    // The built-in entry has to go first, because registering an ID twice is refused.
    ASSERT_EQ(QMCM_CMgrUnregister(m_.get(), QMCM_COMPID_PLUGINMGR), MERR_NONE);
    ASSERT_EQ(QMCM_RegisterEx(m_.get(), QMCM_COMPID_PLUGINMGR, 0x120, 0x110, 3, CreateTestPluginManager),
              MERR_NONE);
    ASSERT_EQ(QMCM_RegisterEx(m_.get(), kJpegDec, 0x1000000, 2, 3, MakeObject), MERR_NONE);
  }
  ManagerPtr m_;
};

TEST_F(PluginManagerRoad, LoadsUnregisteredComponentsOnDemand) {
  // Stored before the first create, because the path is handed over only when the plug-in manager
  // is initialised.
  ASSERT_EQ(QMCM_SetDynComponentRegPath(m_.get(), "/system/plugins"), MERR_NONE);
  void* obj = nullptr;
  EXPECT_EQ(QMCM_CreateComponent(m_.get(), kPluginOnly, &obj), MERR_NONE);
  EXPECT_EQ(obj, &g_object);
  EXPECT_EQ(g_pm.path, "/system/plugins");
  EXPECT_EQ(m_->plugin, &g_pm.base);
  EXPECT_GE(opta_qmcm::QMCM_CMgrLocateComponent(m_.get(), kPluginOnly), 0);  // registered now
  // A load that reports success is not enough: the ID is still not in the registry, so the create
  // fails.
  EXPECT_EQ(QMCM_CreateComponent(m_.get(), 0x81007002, &obj), MERR_FAILED);  // loaded, still absent
  EXPECT_EQ(QMCM_CreateComponent(m_.get(), 0x81007003, &obj), MERR_FAILED);  // load refused

  // With the local entry gone, the answer below can only come from the plug-in manager.
  QMCM_CMgrUnregister(m_.get(), kPluginOnly);
  QMCM_COMPINFO info;
  EXPECT_EQ(QMCM_GetComponentInfo(m_.get(), kPluginOnly, &info), MERR_NONE);
  EXPECT_EQ(info.dwSubType, 7u);
  EXPECT_EQ(QMCM_GetComponentInfo(m_.get(), 0x81007003, &info), 0x66u);  // its code, as it is
  // Destroying the manager must destroy its plug-in manager exactly once; g_pm itself lives on to
  // be read.
  m_.reset();
  EXPECT_EQ(g_pm.destroyed, 1);
}

TEST_F(PluginManagerRoad, EnumerationAddsThePluginManagersComponentsOnce) {
  MERR_CODE end = 0;
  auto ids = Ids(Enumerate(m_.get(), &end));
  // Registered ones in ID order, then the plug-in manager's that are not
  // registered; its end code comes back as it is.
  EXPECT_EQ(ids, (std::vector<uint32_t>{QMCM_COMPID_PLUGINMGR, kJpegDec, kPluginOnly}));
  EXPECT_EQ(end, 0x77u);
  EXPECT_EQ(g_pm.cursors_open, 0);
  EXPECT_EQ(g_pm.path, "(null)");  // no registration path stored
}

TEST_F(PluginManagerRoad, OverlongOrUnterminatedPathIsNotPassed) {
  std::string long_path(256, 'p');  // 257 bytes with the terminator
  ASSERT_EQ(QMCM_SetDynComponentRegPath(m_.get(), long_path.c_str()), MERR_NONE);
  void* obj;
  QMCM_CreateComponent(m_.get(), kPluginOnly, &obj);
  EXPECT_EQ(g_pm.path, "(null)");

  auto m2 = MakeManager();
  QMCM_CMgrUnregister(m2.get(), QMCM_COMPID_PLUGINMGR);
  QMCM_RegisterEx(m2.get(), QMCM_COMPID_PLUGINMGR, 0x120, 0x110, 3, CreateTestPluginManager);
  // The length of 3 leaves out the literal's terminator, so the stored bytes are not a complete C
  // string.
  ASSERT_EQ(QMCM_SetGlobalData(m2.get(), QMCM_GD_DYNREGPATH, "abc", 3), MERR_NONE);  // no terminator
  // Both managers hand out the same g_pm. Creating it for m2 points g_pm.mgr at m2, so the
  // component on demand is registered there.
  QMCM_CreateComponent(m2.get(), kPluginOnly, &obj);
  EXPECT_EQ(g_pm.path, "(null)");
}

TEST_F(PluginManagerRoad, FailedInitDestroysThePluginManager) {
  // Setting this after SetUp is early enough, as the factory runs only when an unregistered
  // component is first asked for.
  g_pm.fail_init = true;
  void* obj;
  EXPECT_EQ(QMCM_CreateComponent(m_.get(), kPluginOnly, &obj), MERR_FAILED);
  EXPECT_TRUE(g_pm.init_called);
  EXPECT_EQ(g_pm.destroyed, 1);
  EXPECT_EQ(m_->plugin, nullptr);
  // SetUp carries the flag over, so leaving it set would make the next fixture test fail its init.
  g_pm.fail_init = false;
}

TEST(ComponentManager, GlobalDataReplaceAndReuse) {
  auto m = MakeManager();
  // The three values use separate ranges, 0 to 15, 100 to 107 and 200 to 231, so bytes left from
  // an earlier value would show in the comparisons.
  uint8_t sixteen[16], eight[8], big[32];
  for (int i = 0; i < 32; ++i) {
    if (i < 16) sixteen[i] = static_cast<uint8_t>(i);
    if (i < 8) eight[i] = static_cast<uint8_t>(100 + i);
    big[i] = static_cast<uint8_t>(200 + i);
  }
  const uint32_t id = 0x92000010;
  ASSERT_EQ(QMCM_SetGlobalData(m.get(), id, sixteen, 16), MERR_NONE);
  uint8_t buf[64];
  EXPECT_EQ(QMCM_GetGlobalData(m.get(), id, buf, 15), MERR_BUFFER_TOO_SMALL);
  ASSERT_EQ(QMCM_GetGlobalData(m.get(), id, buf, 16), MERR_NONE);
  EXPECT_EQ(std::memcmp(buf, sixteen, 16), 0);

  void* p = nullptr;
  ASSERT_EQ(QMCM_GetGlobalDataPtr(m.get(), id, &p, 16), MERR_NONE);
  void* first = p;
  EXPECT_EQ(std::memcmp(p, sixteen, 16), 0);
  void* untouched = &g_object;
  // Unlike the copying call, a size that is too small still returns MERR_NONE here and only leaves
  // the pointer alone. A caller must preset the pointer and test it, not the code.
  EXPECT_EQ(QMCM_GetGlobalDataPtr(m.get(), id, &untouched, 15), MERR_NONE);
  EXPECT_EQ(untouched, &g_object);

  // A smaller value reuses the slot's copy.
  ASSERT_EQ(QMCM_SetGlobalData(m.get(), id, eight, 8), MERR_NONE);
  // The stored size follows the new value: 7 bytes are too few and 8 are enough, although the slot
  // once held 16.
  EXPECT_EQ(QMCM_GetGlobalData(m.get(), id, buf, 7), MERR_BUFFER_TOO_SMALL);
  ASSERT_EQ(QMCM_GetGlobalData(m.get(), id, buf, 8), MERR_NONE);
  EXPECT_EQ(std::memcmp(buf, eight, 8), 0);
  QMCM_GetGlobalDataPtr(m.get(), id, &p, 8);
  // The same address as before shows that no new block was taken.
  EXPECT_EQ(p, first);

  // A larger one replaces the slot; the slot moves behind the others.
  QMCM_SetGlobalData(m.get(), QMCM_GD_IRAMMGR, eight, 8);
  ASSERT_EQ(QMCM_SetGlobalData(m.get(), id, big, 32), MERR_NONE);
  ASSERT_EQ(QMCM_GetGlobalData(m.get(), id, buf, sizeof buf), MERR_NONE);
  EXPECT_EQ(std::memcmp(buf, big, 32), 0);
  EXPECT_EQ(opta_qmcm::GlobalDataAt(m.get(), 1)->id, id);
  EXPECT_EQ(opta_qmcm::GlobalDataAt(m.get(), 1)->size, 32);

  EXPECT_EQ(QMCM_RemoveGlobalData(m.get(), id), MERR_NONE);
  EXPECT_EQ(QMCM_RemoveGlobalData(m.get(), id), MERR_FAILED);
  EXPECT_EQ(QMCM_GetGlobalData(m.get(), id, buf, sizeof buf), MERR_FAILED);
  EXPECT_EQ(QMCM_GetGlobalDataPtr(m.get(), id, &p, 8), MERR_FAILED);

  EXPECT_EQ(QMCM_SetGlobalData(m.get(), id, nullptr, 4), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_SetGlobalData(m.get(), id, big, 0), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_GetGlobalData(m.get(), id, nullptr, 4), MERR_INVALID_PARAM);
  // This slot still exists, so the error comes from the zero size and not from a missing ID.
  EXPECT_EQ(QMCM_GetGlobalDataPtr(m.get(), QMCM_GD_IRAMMGR, &p, 0), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_GetGlobalDataPtr(m.get(), QMCM_GD_IRAMMGR, nullptr, 8), MERR_INVALID_PARAM);

  // The memory context a codec reads: absent leaves the caller's default.
  MMEM_POOL ctx = nullptr;
  EXPECT_EQ(QMCM_GetGlobalData(m.get(), QMCM_GD_MEMCONTEXT, &ctx, sizeof ctx), MERR_FAILED);
  EXPECT_EQ(ctx, nullptr);
}

std::vector<std::string> g_hook_calls;
// Reads the data as a C string, so the tests store "bye" with 4 bytes to include the terminator.
void RecordHook(void* data) { g_hook_calls.emplace_back(static_cast<const char*>(data)); }

TEST(ComponentManager, DestroyHook) {
  g_hook_calls.clear();
  {
    // The hook fires when m goes out of scope, so the results are checked after the closing brace.
    auto m = MakeManager();
    QMCM_SetGlobalData(m.get(), QMCM_GD_DESTROYDATA, "bye", 4);
    QMCM_PFNDESTROYHOOK hook = RecordHook;
    // Longer than an address on purpose; only the leading bytes carry the hook.
    uint8_t func[12] = {};
    std::memcpy(func, &hook, sizeof hook);  // the hook's address starts the block
    QMCM_SetGlobalData(m.get(), QMCM_GD_DESTROYFUNC, func, sizeof func);
  }
  EXPECT_EQ(g_hook_calls, (std::vector<std::string>{"bye"}));

  g_hook_calls.clear();
  {
    auto m = MakeManager();  // data but no function slot: no call
    QMCM_SetGlobalData(m.get(), QMCM_GD_DESTROYDATA, "bye", 4);
  }
  {
    auto m = MakeManager();  // a function slot too short to hold an address
    QMCM_SetGlobalData(m.get(), QMCM_GD_DESTROYDATA, "bye", 4);
    QMCM_SetGlobalData(m.get(), QMCM_GD_DESTROYFUNC, "abcd", 4);
  }
  {
    auto m = MakeManager();  // a function slot but no data
    QMCM_PFNDESTROYHOOK hook = RecordHook;
    QMCM_SetGlobalData(m.get(), QMCM_GD_DESTROYFUNC, &hook, sizeof hook);
  }
  EXPECT_TRUE(g_hook_calls.empty());
}

TEST(ComponentManager, RunningOutOfPoolMemory) {
  // Manager, arrays and one registry buffer of 32 entries fit; growth and
  // large global data do not.
  alignas(8) static uint8_t buffer[2048];
  MMEM_POOL pool = MMemMgrCreate(buffer, sizeof buffer);
  QMCM_HANDLE m = nullptr;
  // Kept as a raw handle, because the destroy must come before the pool is measured below.
  ASSERT_EQ(QMCM_Create(pool, &m), MERR_NONE);
  MERR_CODE rc = MERR_NONE;
  uint32_t id = 0x90000000;
  int registered = 0;
  while ((rc = QMCM_RegisterEx(m, id++, 0, 0, 0, MakeObject)) == MERR_NONE) ++registered;
  EXPECT_EQ(rc, MERR_NO_MEMORY);
  EXPECT_EQ(registered, 31);  // 32 entries with the plug-in manager's
  EXPECT_EQ(Ids(Enumerate(m)).size(), 32u);
  // 31 registrations and the built-in entry; the one refused for lack of memory did not advance
  // the counter.
  EXPECT_EQ(m->counter, 32u);

  const uint8_t small[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(QMCM_SetGlobalData(m, 0x92000020, small, 8), MERR_NONE);
  std::vector<uint8_t> large(1024, 0xAB);
  // Growing a value must get its new block before giving up the old one, otherwise this failure
  // would lose the stored data.
  EXPECT_EQ(QMCM_SetGlobalData(m, 0x92000020, large.data(), 1024), MERR_NO_MEMORY);
  uint8_t back[8] = {};
  ASSERT_EQ(QMCM_GetGlobalData(m, 0x92000020, back, 8), MERR_NONE);  // the old value stays
  EXPECT_EQ(std::memcmp(back, small, 8), 0);
  EXPECT_EQ(QMCM_Destroy(m), MERR_NONE);
  // 2048 - 32 = 2016 bytes in one piece: a single block still held, or freed but not merged with
  // its neighbours, would make the largest allocation smaller.
  EXPECT_EQ(GetMaxAllocMemSize(pool), static_cast<int64_t>(sizeof buffer) - 32);  // all returned

  alignas(8) static uint8_t tiny[96];
  MMEM_POOL none = MMemMgrCreate(tiny, sizeof tiny);
  EXPECT_EQ(QMCM_Create(none, &m), MERR_NO_MEMORY);
  // A create that fails part of the way must give back what it took, leaving all 96 - 32 = 64
  // bytes.
  EXPECT_EQ(GetMaxAllocMemSize(none), static_cast<int64_t>(sizeof tiny) - 32);
}

TEST(ComponentManager, NullArguments) {
  QMCM_COMPINFO info;
  // Left unset, since each call below has to refuse its arguments before using them.
  QMCM_ENUM* cursor;
  void* p;
  uint8_t buf[4];
  EXPECT_EQ(QMCM_Create(nullptr, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_Destroy(nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_RegisterEx(nullptr, 1, 0, 0, 0, MakeObject), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_CMgrUnregister(nullptr, 1), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_CreateComponent(nullptr, 1, &p), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_GetComponentInfo(nullptr, 1, &info), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_EnumComponentStart(nullptr, &cursor), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_EnumComponentNext(nullptr, nullptr, &info), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_EnumComponentEnd(nullptr, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_SetGlobalData(nullptr, 1, buf, 4), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_GetGlobalData(nullptr, 1, buf, 4), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_GetGlobalDataPtr(nullptr, 1, &p, 4), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_RemoveGlobalData(nullptr, 1), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_SetDynComponentRegPath(nullptr, "x"), MERR_INVALID_PARAM);
  // With a valid manager, only the null output or path argument can cause the errors below.
  auto m = MakeManager();
  EXPECT_EQ(QMCM_CreateComponent(m.get(), 1, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_EnumComponentStart(m.get(), nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(QMCM_SetDynComponentRegPath(m.get(), nullptr), MERR_INVALID_PARAM);
}

}  // namespace
