// VMM buffer manager: budgets, spill order by priority, contents across a
// swap-out, the notify callback, a missing folder and a full disk (a file
// size limit in a child process), with no swap file left behind.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "codec/vmm.h"

namespace {

namespace fs = std::filesystem;

class Vmm : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("optasnap_vmm_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    ASSERT_EQ(VMM_Create(nullptr, &vmm_), 0u);
  }
  void TearDown() override {
    VMM_Destroy(vmm_);
    EXPECT_TRUE(fs::is_empty(dir_)) << "swap files left behind";
    fs::remove_all(dir_);
  }
  uint32_t Info(int i) {
    uint32_t info[5] = {};
    EXPECT_EQ(VMM_GetInfo(vmm_, info), 0u);
    return info[i];
  }
  void Fill(VMM_BLOCK* b, uint8_t v, uint32_t n) {
    void* mem = nullptr;
    ASSERT_EQ(VMM_Lock2(vmm_, b, &mem), 0u);
    std::memset(mem, v, n);
    ASSERT_EQ(VMM_Unlock(vmm_, b, 1), 0u);
  }
  fs::path dir_;
  VMM_HANDLE* vmm_ = nullptr;
};

TEST_F(Vmm, BudgetAndSpillWithAndWithoutAFolder) {
  ASSERT_EQ(VMM_SetMaxMem(vmm_, 100), 0u);
  VMM_BLOCK* big = nullptr;
  EXPECT_EQ(VMM_Alloc(vmm_, 200, 0, &big), MERR_NO_MEMORY);
  VMM_BLOCK *a = nullptr, *b = nullptr;
  ASSERT_EQ(VMM_Alloc(vmm_, 60, 2, &a), 0u);
  ASSERT_EQ(VMM_Alloc(vmm_, 60, 2, &b), 0u);
  Fill(a, 0x11, 60);
  void* mem = nullptr;
  EXPECT_EQ(VMM_Lock(vmm_, b, &mem), MERR_NO_MEMORY);  // no folder, no callback
  VMM_Free(vmm_, a);
  VMM_Free(vmm_, b);

  EXPECT_EQ(VMM_IsSetStorageSpace(vmm_), 0);
  ASSERT_EQ(VMM_SetStorageSpace(vmm_, 1000), 0u);
  EXPECT_EQ(VMM_IsSetStorageSpace(vmm_), 0);
  ASSERT_EQ(VMM_SetStoragePath(vmm_, (dir_.string() + "/").c_str()), 0u);
  EXPECT_EQ(VMM_IsSetStorageSpace(vmm_), 1);
  EXPECT_EQ(VMM_SetStoragePath(vmm_, dir_.c_str()), MERR_BAD_STATE);
  EXPECT_TRUE(fs::is_empty(dir_));  // the probe file is gone
  ASSERT_EQ(VMM_Alloc(vmm_, 60, 2, &a), 0u);
  ASSERT_EQ(VMM_Alloc(vmm_, 60, 2, &b), 0u);
  Fill(a, 0x11, 60);
  ASSERT_EQ(VMM_Lock(vmm_, b, &mem), 0u);  // a goes to disk
  EXPECT_TRUE(fs::exists(dir_ / "vmm_0.tmp"));  // the probe's name, reused by the first block
  EXPECT_EQ(Info(2), 60u);
  EXPECT_EQ(Info(3), 60u);
  EXPECT_EQ(Info(4), 60u);
  ASSERT_EQ(VMM_Unlock(vmm_, b, 0), 0u);
  ASSERT_EQ(VMM_Lock(vmm_, a, &mem), 0u);  // b out, a back with its bytes
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(mem), static_cast<uint8_t*>(mem) + 60),
            std::vector<uint8_t>(60, 0x11));
  uint32_t read = 0, written = 0;
  VMM_ReadWriteGetTotalBytes(vmm_, &read, &written);
  EXPECT_EQ(read, 60u);
  EXPECT_EQ(written, 120u);
  // Unlocked unchanged, a's copy stays and a second spill writes nothing;
  // unlocked changed, its file goes.
  ASSERT_EQ(VMM_Unlock(vmm_, a, 0), 0u);
  EXPECT_TRUE(fs::exists(dir_ / "vmm_0.tmp"));
  ASSERT_EQ(VMM_Lock(vmm_, a, &mem), 0u);
  ASSERT_EQ(VMM_Unlock(vmm_, a, 1), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "vmm_0.tmp"));
}

TEST_F(Vmm, LowPrioritiesSpillFirstAndLockedBlocksStay) {
  ASSERT_EQ(VMM_SetStoragePath(vmm_, dir_.c_str()), 0u);
  ASSERT_EQ(VMM_SetMaxMem(vmm_, 100), 0u);
  VMM_BLOCK *high = nullptr, *low = nullptr, *locked = nullptr, *next = nullptr;
  ASSERT_EQ(VMM_Alloc(vmm_, 30, 4, &high), 0u);
  ASSERT_EQ(VMM_Alloc(vmm_, 30, 0, &low), 0u);
  ASSERT_EQ(VMM_Alloc(vmm_, 30, 0, &locked), 0u);
  ASSERT_EQ(VMM_Alloc(vmm_, 30, 2, &next), 0u);
  Fill(high, 1, 30);
  Fill(low, 2, 30);
  void* mem = nullptr;
  ASSERT_EQ(VMM_Lock2(vmm_, locked, &mem), 0u);
  ASSERT_EQ(VMM_Lock2(vmm_, next, &mem), 0u);  // 120 > 100: one block must go
  EXPECT_FALSE(fs::exists(dir_ / "vmm_0.tmp"));  // the priority-4 block stays
  EXPECT_TRUE(fs::exists(dir_ / "vmm_1.tmp"));
  EXPECT_EQ(Info(2), 90u);
  // Lowering the budget below the locked blocks fails and keeps the old one.
  EXPECT_EQ(VMM_SetMaxMem(vmm_, 50), MERR_NO_MEMORY);
  EXPECT_EQ(Info(0), 100u);
  ASSERT_EQ(VMM_SetPriority(vmm_, high, 0), 0u);
  EXPECT_EQ(VMM_SetPriority(vmm_, high, 5), MERR_INVALID_PARAM);
  ASSERT_EQ(VMM_SetMaxMem(vmm_, 60), 0u);
  EXPECT_TRUE(fs::exists(dir_ / "vmm_0.tmp"));
}

struct NotifyLog {
  int calls = 0;
  MERR_CODE answer = 0;
  VMM_HANDLE* vmm = nullptr;
  VMM_BLOCK* release = nullptr;  // unlocked by the callback
};

MERR_CODE Notify(uint32_t event, uint32_t needed, void* user) {
  NotifyLog* log = static_cast<NotifyLog*>(user);
  ++log->calls;
  EXPECT_EQ(event, 0u);
  EXPECT_GT(needed, 0u);
  if (log->release != nullptr) VMM_Unlock(log->vmm, log->release, 0);
  return log->answer;
}

TEST_F(Vmm, NotifyGetsOneMoreSwapOut) {
  ASSERT_EQ(VMM_SetStoragePath(vmm_, dir_.c_str()), 0u);
  ASSERT_EQ(VMM_SetMaxMem(vmm_, 100), 0u);
  VMM_BLOCK *a = nullptr, *b = nullptr;
  ASSERT_EQ(VMM_Alloc(vmm_, 60, 1, &a), 0u);
  ASSERT_EQ(VMM_Alloc(vmm_, 60, 1, &b), 0u);
  void* mem = nullptr;
  ASSERT_EQ(VMM_Lock2(vmm_, a, &mem), 0u);
  NotifyLog log;
  log.vmm = vmm_;
  log.answer = MERR_USER_CANCEL;
  ASSERT_EQ(VMM_SetNotify(vmm_, Notify, &log), 0u);
  EXPECT_EQ(VMM_Lock2(vmm_, b, &mem), MERR_USER_CANCEL);
  EXPECT_EQ(log.calls, 1);
  log.answer = 0;
  log.release = a;  // the callback frees the way; the retry spills a
  EXPECT_EQ(VMM_Lock2(vmm_, b, &mem), 0u);
  EXPECT_EQ(log.calls, 2);
}

TEST_F(Vmm, MissingFolderAndRefusals) {
  EXPECT_EQ(VMM_SetStoragePath(vmm_, (dir_ / "missing" / "deeper").c_str()), MERR_FILE_OPEN);
  EXPECT_EQ(VMM_IsSetStorageSpace(vmm_), 0);
  EXPECT_EQ(VMM_SetStoragePath(vmm_, ""), MERR_INVALID_PARAM);
  EXPECT_EQ(VMM_SetStoragePath(nullptr, "x"), MERR_INVALID_PARAM);
  VMM_BLOCK* b = nullptr;
  EXPECT_EQ(VMM_Alloc(vmm_, 0, 0, &b), MERR_INVALID_PARAM);
  EXPECT_EQ(VMM_Alloc(vmm_, 8, 5, &b), MERR_INVALID_PARAM);
  ASSERT_EQ(VMM_SetStorageSpace(vmm_, 10), 0u);
  ASSERT_EQ(VMM_SetMaxMem(vmm_, 10), 0u);
  EXPECT_EQ(VMM_Alloc(vmm_, 11, 0, &b), MERR_NO_MEMORY);
  EXPECT_EQ(VMM_Create(nullptr, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(VMM_Lock(nullptr, b, nullptr), MERR_INVALID_PARAM);
  VMM_Destroy(nullptr);
}

// Under a file size limit of 16 bytes the probe (4 bytes) passes and a
// 60-byte swap copy cannot be written: the lock reports 0x1007, the
// resident block stays whole and its partial file is removed.
TEST_F(Vmm, FullDiskReportsAShortWrite) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    VMM_HANDLE* v = nullptr;
    VMM_Create(nullptr, &v);
    int code = VMM_SetStoragePath(v, dir_.c_str()) == 0 ? 0 : 10;
    VMM_SetMaxMem(v, 100);
    VMM_BLOCK *a = nullptr, *b = nullptr;
    VMM_Alloc(v, 60, 0, &a);
    VMM_Alloc(v, 60, 0, &b);
    void* mem = nullptr;
    VMM_Lock2(v, a, &mem);
    std::memset(mem, 0x5A, 60);
    VMM_Unlock(v, a, 1);
    if (VMM_Lock2(v, b, &mem) != MERR_STREAM_WRITE) code += 20;
    if (!fs::is_empty(dir_)) code += 40;
    VMM_Lock(v, a, &mem);
    if (static_cast<uint8_t*>(mem)[59] != 0x5A) code += 80;
    VMM_Destroy(v);
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
