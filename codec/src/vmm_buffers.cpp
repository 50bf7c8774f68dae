// The VMM buffer manager: blocks in five priority lists, a memory budget
// kept by writing unlocked blocks to swap files and freeing their memory,
// and reading a block back when it is locked again.
#include "codec/vmm.h"

#include <cstdio>
#include <cstring>

#include "platform/mstream.h"
#include "platform/mstring.h"

namespace {

// Hands out blocks whose contents move between memory and one swap file each. Allocating creates
// just a descriptor; memory comes with the first lock, which may have to spill unlocked blocks to
// stay within the budget. Blocks go to the end of their priority list when allocated, locked or
// given a new priority, so a list's tail is its most recent block, and spilling picks its victims
// by that order. Unlocking makes a block spillable again and, when told of a change, discards the
// outdated swap copy. The handle holds the lists and byte counters these steps share, with no
// locking of its own around them.
constexpr uint32_t kPriorities = VMM_PRIORITY_MAX + 1;
constexpr uint32_t kUnlimited = 0x7FFFFFFFu;
constexpr uint32_t kNameExtra = 20;  // '/', "vmm_", ten digits, ".tmp" and the terminator
constexpr uint32_t kLockedBit = 1u;
constexpr uint16_t kModeRead = 1;
constexpr uint16_t kModeWrite = 2;
constexpr char kSeparator = '/';
constexpr char kProbeBytes[4] = {'t', 'e', 's', 't'};

}  // namespace

// Memory and swap copy are independent: a block has neither before its first lock, only the file
// after a spill, and both once it has been read back.
struct _tag_VMM_BLOCK {
  uint32_t size;
  uint8_t* memory;  // null while not resident
  char* swapName;   // only when a folder was set at allocation
  bool onDisk;      // the swap file holds a valid copy
  uint32_t flags;
  uint32_t priority;
  VMM_BLOCK* prev;
  VMM_BLOCK* next;
};

struct _tag_VMM_HANDLE {
  MMEM_POOL pool;
  VMM_BLOCK* lists[kPriorities];
  uint32_t maxMem;
  char* directory;
  uint32_t maxDisk;
  uint32_t directoryLength;
  uint32_t nameSize;
  uint32_t fileCounter;
  // Sum of the sizes of blocks that have memory; onDisk sums those with a valid swap copy. A
  // 100-byte block that has both counts 100 in each.
  uint32_t resident;
  uint32_t onDisk;
  VMM_NOTIFY notify;
  void* notifyUser;
  uint32_t readSinceReset;
  uint32_t writtenSinceReset;
  uint32_t readTotal;
  uint32_t writtenTotal;
};

namespace {

bool Locked(const VMM_BLOCK* b) { return (b->flags & kLockedBit) != 0; }

// The swap-file name of a counter, from the handle's memory; null when
// memory runs out.
char* TempFileName(VMM_HANDLE* h, uint32_t counter) {
  char* name = static_cast<char*>(MMemAlloc(h->pool, h->nameSize));
  if (name == nullptr) return nullptr;
  const uint32_t len = h->directoryLength;
  // A folder that still ends in a separator gets no second one: "/" gives "/vmm_0.tmp", "/data"
  // gives "/data/vmm_0.tmp".
  const bool joined = len > 0 && h->directory[len - 1] != kSeparator;
  if (joined) {
    std::snprintf(name, h->nameSize, "%s%cvmm_%u.tmp", h->directory, kSeparator, counter);
  } else {
    std::snprintf(name, h->nameSize, "%svmm_%u.tmp", h->directory, counter);
  }
  return name;
}

// The list head is found through b->priority, so that field must still name the list the block is
// on. Clearing both links readies the block for Append, which does not reset them.
void Unlink(VMM_HANDLE* h, VMM_BLOCK* b) {
  if (b->prev != nullptr) b->prev->next = b->next;
  if (b->next != nullptr) b->next->prev = b->prev;
  if (h->lists[b->priority] == b) h->lists[b->priority] = b->next;
  b->prev = b->next = nullptr;
}

void Append(VMM_HANDLE* h, VMM_BLOCK* b) {
  VMM_BLOCK** head = &h->lists[b->priority];
  if (*head == nullptr) {
    *head = b;
    return;
  }
  // No tail pointer is kept, so appending costs a walk over the whole list.
  VMM_BLOCK* tail = *head;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = b;
  b->prev = tail;
}

VMM_BLOCK* Tail(VMM_BLOCK* head) {
  while (head != nullptr && head->next != nullptr) head = head->next;
  return head;
}

// Does nothing without a valid copy, so blocks that have no swap name can be passed too.
void DropSwapCopy(VMM_HANDLE* h, VMM_BLOCK* b) {
  if (!b->onDisk) return;
  MStreamFileDeleteS(b->swapName);
  h->onDisk -= b->size;
  b->onDisk = false;
}

// Both counters are 32 bits wide and wrap; VMM_ReadWriteReset clears the first and leaves the
// total running.
void CountRead(VMM_HANDLE* h, uint32_t n) {
  h->readSinceReset += n;
  h->readTotal += n;
}

void CountWritten(VMM_HANDLE* h, uint32_t n) {
  h->writtenSinceReset += n;
  h->writtenTotal += n;
}

// Writes the block's swap copy: 0, or 0x1007 (the file is then gone).
MERR_CODE WriteSwapCopy(VMM_HANDLE* h, VMM_BLOCK* b) {
  MStream* s = MStreamOpenFromFileS(b->swapName, kModeWrite);
  if (s == nullptr) return MERR_STREAM_WRITE;
  uint64_t written = MStreamWrite(s, b->memory, b->size);
  // Buffered bytes that cannot reach the disk only fail at closing.
  if (MStreamClose(s) == 0) written = 0;
  // Bytes of an incomplete write count as well, but a failed close counts as 0.
  CountWritten(h, static_cast<uint32_t>(written));
  if (written != b->size) {
    MStreamFileDeleteS(b->swapName);
    return MERR_STREAM_WRITE;
  }
  b->onDisk = true;
  h->onDisk += b->size;
  return MERR_NONE;
}

// Frees a block's memory once its swap copy is valid; true when it did.
bool SpillBlock(VMM_HANDLE* h, VMM_BLOCK* b, bool* writeFailed) {
  // A locked block's address is in a caller's hands. A block allocated before a folder was set has
  // no swap name and so cannot be spilled.
  if (Locked(b) || b->memory == nullptr || b->swapName == nullptr) return false;
  // A copy left from an earlier spill is still valid if the block was not modified since, and then
  // freeing the memory needs no write.
  if (!b->onDisk && WriteSwapCopy(h, b) != MERR_NONE) {
    *writeFailed = true;
    return false;
  }
  MMemFree(h->pool, b->memory);
  b->memory = nullptr;
  h->resident -= b->size;
  return true;
}

// Spills blocks until at most target bytes are resident: lists 0 to 2
// from their oldest block, lists 3 and 4 from their newest.
MERR_CODE SwapOut(VMM_HANDLE* h, uint32_t target) {
  if (h->resident <= target) return MERR_NONE;
  if (h->directory == nullptr) return MERR_NO_MEMORY;
  bool writeFailed = false;
  // With 250 bytes resident and a target of 100, spilling blocks of 80 and 90 leaves 170, then 80,
  // and the walk stops there.
  for (uint32_t p = 0; p < kPriorities; ++p) {
    const bool fromTail = p >= 3;
    for (VMM_BLOCK* b = fromTail ? Tail(h->lists[p]) : h->lists[p]; b != nullptr;) {
      VMM_BLOCK* following = fromTail ? b->prev : b->next;
      if (SpillBlock(h, b, &writeFailed) && h->resident <= target) return MERR_NONE;
      b = following;
    }
  }
  if (h->resident <= target) return MERR_NONE;
  // A failed write does not end the walk; it is reported only when the other blocks could not free
  // enough.
  return writeFailed ? MERR_STREAM_WRITE : MERR_NO_MEMORY;
}

// The callback is asked only when spilling finds too little to free or no folder is set, not after
// a write error. It receives the number of bytes still missing. A nonzero answer goes back to the
// caller as the result; zero starts a second spilling pass, as the callback may have unlocked or
// freed blocks.
MERR_CODE MakeRoom(VMM_HANDLE* h, uint32_t target) {
  const MERR_CODE res = SwapOut(h, target);
  if (res != MERR_NO_MEMORY) return res;
  if (h->notify == nullptr) return MERR_NO_MEMORY;
  const MERR_CODE answer = h->notify(0, h->resident - target, h->notifyUser);
  if (answer != MERR_NONE) return answer;
  return SwapOut(h, target);
}

// The file stays valid after the read, so the block can later be spilled again without writing.
MERR_CODE ReadSwapCopy(VMM_HANDLE* h, VMM_BLOCK* b) {
  MStream* s = MStreamOpenFromFileS(b->swapName, kModeRead);
  if (s == nullptr) return MERR_STREAM_READ;
  const uint64_t got = MStreamRead(s, b->memory, b->size);
  MStreamClose(s);
  CountRead(h, static_cast<uint32_t>(got));
  return got == b->size ? MERR_NONE : MERR_STREAM_READ;
}

MERR_CODE LockBlock(VMM_HANDLE* h, VMM_BLOCK* b, void** memory, bool readBack) {
  if (h == nullptr || b == nullptr || memory == nullptr || b->priority > VMM_PRIORITY_MAX) return MERR_INVALID_PARAM;
  if (b->memory == nullptr) {
    // Besides refusing a block that can never fit, this keeps maxMem - size below from wrapping.
    if (b->size > h->maxMem) return MERR_NO_MEMORY;
    // The first test protects the unsigned subtraction. With maxMem 100, resident 70 and a 50-byte
    // block, 30 bytes are free, so at most 50 may stay resident.
    if (h->resident > h->maxMem || h->maxMem - h->resident < b->size) {
      const MERR_CODE res = MakeRoom(h, h->maxMem - b->size);
      if (res != MERR_NONE) return res;
    }
    // The callback may have changed the limit or the resident count, so the room is measured
    // again.
    if (h->maxMem < h->resident || h->maxMem - h->resident < b->size) return MERR_NO_MEMORY;
    b->memory = static_cast<uint8_t*>(MMemAlloc(h->pool, b->size));
    if (b->memory == nullptr) return MERR_NO_MEMORY;
    // The block is not yet counted as resident here, so a failed read only has to release the
    // memory; the swap copy remains for another attempt.
    if (readBack && b->onDisk && ReadSwapCopy(h, b) != MERR_NONE) {
      MMemFree(h->pool, b->memory);
      b->memory = nullptr;
      return MERR_STREAM_READ;
    }
    h->resident += b->size;
  }
  // This is a flag, not a count: one unlock ends however many locks came before it.
  b->flags |= kLockedBit;
  // A block without a successor is already the most recent one in its list.
  if (b->next != nullptr) {
    Unlink(h, b);
    Append(h, b);
  }
  *memory = b->memory;
  return MERR_NONE;
}

// Leaves the list links alone: the caller unlinks the block first or, like VMM_Destroy, takes the
// whole list apart. The swap file must go before the name that identifies it.
void FreeBlock(VMM_HANDLE* h, VMM_BLOCK* b) {
  if (b->memory != nullptr) {
    MMemFree(h->pool, b->memory);
    h->resident -= b->size;
  }
  DropSwapCopy(h, b);
  MMemFree(h->pool, b->swapName);
  MMemFree(h->pool, b);
}

// Writes and reads back a probe file of the folder.
MERR_CODE ProbeStoragePath(VMM_HANDLE* h) {
  // The counter is not advanced, so the first block can take the same name; the probe file is
  // deleted by then.
  char* name = TempFileName(h, h->fileCounter);
  if (name == nullptr) return MERR_NO_MEMORY;
  MERR_CODE res = MERR_NONE;
  MStream* s = MStreamOpenFromFileS(name, kModeWrite);
  if (s == nullptr) {
    res = MERR_FILE_OPEN;
  } else {
    if (MStreamWrite(s, kProbeBytes, sizeof kProbeBytes) != sizeof kProbeBytes) res = MERR_STREAM_WRITE;
    if (MStreamClose(s) == 0) res = MERR_STREAM_WRITE;
  }
  if (res == MERR_NONE) {
    char back[sizeof kProbeBytes] = {};
    s = MStreamOpenFromFileS(name, kModeRead);
    if (s == nullptr) {
      res = MERR_FILE_OPEN;
    } else {
      if (MStreamRead(s, back, sizeof back) != sizeof back || std::memcmp(back, kProbeBytes, sizeof back) != 0)
        res = MERR_STREAM_READ;
      MStreamClose(s);
    }
  }
  MStreamFileDeleteS(name);
  MMemFree(h->pool, name);
  return res;
}

}  // namespace

MERR_CODE VMM_Create(MMEM_POOL pool, VMM_HANDLE** out) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  *out = nullptr;
  VMM_HANDLE* h = static_cast<VMM_HANDLE*>(MMemAlloc(pool, sizeof(VMM_HANDLE)));
  if (h == nullptr) return MERR_NO_MEMORY;
  // Zeroing gives empty lists, no folder and no callback.
  std::memset(h, 0, sizeof(VMM_HANDLE));
  h->pool = pool;
  h->maxMem = h->maxDisk = kUnlimited;
  *out = h;
  return MERR_NONE;
}

void VMM_Destroy(VMM_HANDLE* h) {
  if (h == nullptr) return;
  for (VMM_BLOCK*& head : h->lists) {
    while (head != nullptr) {
      VMM_BLOCK* next = head->next;
      FreeBlock(h, head);
      head = next;
    }
  }
  MMemFree(h->pool, h->directory);
  MMemFree(h->pool, h);
}

MERR_CODE VMM_SetMaxMem(VMM_HANDLE* h, uint32_t bytes) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  // If room cannot be made the old limit stays, though blocks spilled on the way remain spilled.
  if (h->resident > bytes) {
    const MERR_CODE res = MakeRoom(h, bytes);
    if (res != MERR_NONE) return res;
  }
  h->maxMem = bytes;
  return MERR_NONE;
}

MERR_CODE VMM_SetStoragePath(VMM_HANDLE* h, const char* directory) {
  if (h == nullptr || directory == nullptr || directory[0] == '\0') return MERR_INVALID_PARAM;
  // A folder that passed its probe stays for the handle's life; a failed probe clears it, so
  // another can be tried.
  if (h->directory != nullptr) return MERR_BAD_STATE;
  uint64_t len = MSCsLen(directory);
  // Keeps directoryLength + kNameExtra within 32 bits.
  if (len > UINT32_MAX - kNameExtra - 1) return MERR_INVALID_PARAM;
  h->directory = static_cast<char*>(MMemAlloc(h->pool, len + 1));
  if (h->directory == nullptr) return MERR_NO_MEMORY;
  std::memcpy(h->directory, directory, len + 1);
  // One trailing separator goes, unless it is the whole folder name.
  if (len > 1 && h->directory[len - 1] == kSeparator) h->directory[--len] = '\0';
  h->directoryLength = static_cast<uint32_t>(len);
  h->nameSize = h->directoryLength + kNameExtra;
  const MERR_CODE res = ProbeStoragePath(h);
  if (res != MERR_NONE) {
    MMemFree(h->pool, h->directory);
    h->directory = nullptr;
    h->directoryLength = h->nameSize = 0;
  }
  return res;
}

MERR_CODE VMM_SetStorageSpace(VMM_HANDLE* h, uint32_t bytes) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  h->maxDisk = bytes;
  return MERR_NONE;
}

int32_t VMM_IsSetStorageSpace(VMM_HANDLE* h) { return h != nullptr && h->directory != nullptr ? 1 : 0; }

MERR_CODE VMM_Alloc(VMM_HANDLE* h, uint32_t size, uint32_t priority, VMM_BLOCK** out) {
  if (h == nullptr || out == nullptr || size == 0 || priority > VMM_PRIORITY_MAX) return MERR_INVALID_PARAM;
  *out = nullptr;
  // With 20 bytes free in memory and 40 on disk, a 60-byte block passes and a 61-byte one fails.
  // The sum is 64-bit so it cannot wrap. Nothing is reserved: a block enters the counters only
  // when locked or spilled.
  const uint64_t freeMem = h->maxMem > h->resident ? h->maxMem - h->resident : 0;
  const uint64_t freeDisk = h->maxDisk > h->onDisk ? h->maxDisk - h->onDisk : 0;
  if (size > h->maxMem || freeMem + freeDisk < size) return MERR_NO_MEMORY;
  VMM_BLOCK* b = static_cast<VMM_BLOCK*>(MMemAlloc(h->pool, sizeof(VMM_BLOCK)));
  if (b == nullptr) return MERR_NO_MEMORY;
  std::memset(b, 0, sizeof(VMM_BLOCK));
  b->size = size;
  b->priority = priority;
  if (h->directory != nullptr) {
    b->swapName = TempFileName(h, h->fileCounter);
    if (b->swapName == nullptr) {
      MMemFree(h->pool, b);
      return MERR_NO_MEMORY;
    }
    ++h->fileCounter;
  }
  Append(h, b);
  *out = b;
  return MERR_NONE;
}

MERR_CODE VMM_Lock(VMM_HANDLE* h, VMM_BLOCK* b, void** memory) { return LockBlock(h, b, memory, true); }

// Suits callers that overwrite the whole block: spilled contents are not read back, and the swap
// copy still counts as valid until an unlock reports a modification.
MERR_CODE VMM_Lock2(VMM_HANDLE* h, VMM_BLOCK* b, void** memory) { return LockBlock(h, b, memory, false); }

MERR_CODE VMM_Unlock(VMM_HANDLE* h, VMM_BLOCK* b, int64_t modified) {
  if (h == nullptr || b == nullptr) return MERR_INVALID_PARAM;
  b->flags &= ~kLockedBit;
  // Without memory the swap file is the only copy, so it is kept whatever modified says.
  if (modified != 0 && b->memory != nullptr) DropSwapCopy(h, b);
  return MERR_NONE;
}

MERR_CODE VMM_Free(VMM_HANDLE* h, VMM_BLOCK* b) {
  if (h == nullptr || b == nullptr || b->priority > VMM_PRIORITY_MAX) return MERR_INVALID_PARAM;
  Unlink(h, b);
  FreeBlock(h, b);
  return MERR_NONE;
}

MERR_CODE VMM_SetPriority(VMM_HANDLE* h, VMM_BLOCK* b, uint32_t priority) {
  if (h == nullptr || b == nullptr || priority > VMM_PRIORITY_MAX) return MERR_INVALID_PARAM;
  if (b->priority == priority) return MERR_NONE;
  // Unlinking has to precede the change of priority, which selects the list head to repair.
  Unlink(h, b);
  b->priority = priority;
  Append(h, b);
  return MERR_NONE;
}

MERR_CODE VMM_SetNotify(VMM_HANDLE* h, VMM_NOTIFY callback, void* user) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  h->notify = callback;
  h->notifyUser = user;
  return MERR_NONE;
}

MERR_CODE VMM_GetInfo(VMM_HANDLE* h, uint32_t info[5]) {
  if (h == nullptr || info == nullptr) return MERR_INVALID_PARAM;
  uint32_t locked = 0;
  for (VMM_BLOCK* head : h->lists) {
    for (VMM_BLOCK* b = head; b != nullptr; b = b->next)
      if (Locked(b) && b->memory != nullptr) locked += b->size;
  }
  // Callers rely on this order: memory limit, disk limit, resident, on disk, locked.
  const uint32_t values[5] = {h->maxMem, h->maxDisk, h->resident, h->onDisk, locked};
  std::memcpy(info, values, sizeof values);
  return MERR_NONE;
}

MERR_CODE VMM_ReadWriteReset(VMM_HANDLE* h) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  h->readSinceReset = h->writtenSinceReset = 0;
  return MERR_NONE;
}

MERR_CODE VMM_ReadWriteGetBytes(VMM_HANDLE* h, uint32_t* read, uint32_t* written) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  if (read != nullptr) *read = h->readSinceReset;
  if (written != nullptr) *written = h->writtenSinceReset;
  return MERR_NONE;
}

MERR_CODE VMM_ReadWriteGetTotalBytes(VMM_HANDLE* h, uint32_t* read, uint32_t* written) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  if (read != nullptr) *read = h->readTotal;
  if (written != nullptr) *written = h->writtenTotal;
  return MERR_NONE;
}
