/* VMM: a manager of large working buffers that keeps them within a memory
   budget by spilling unlocked buffers to swap files in a caller-given
   folder and reading them back when they are locked again. Blocks carry a
   priority 0 to 4; lower priorities are spilled first. One manager is used
   by one thread at a time. */
#ifndef OPTASNAP_CODEC_VMM_H
#define OPTASNAP_CODEC_VMM_H

#include "platform/merror.h"
#include "platform/mmem.h"

typedef struct _tag_VMM_HANDLE VMM_HANDLE;
typedef struct _tag_VMM_BLOCK VMM_BLOCK;

#define VMM_PRIORITY_MAX 4u

/* Called when no more room can be made: (0, bytes still needed, user);
   0 asks for one more swap-out, anything else is returned. */
typedef MERR_CODE (*VMM_NOTIFY)(uint32_t event, uint32_t bytesNeeded, void* user);

OPTA_EXTERN_C_BEGIN

OPTA_API MERR_CODE VMM_Create(MMEM_POOL pool, VMM_HANDLE** out);
/* Frees every block with its memory and swap file; null is accepted. */
OPTA_API void VMM_Destroy(VMM_HANDLE* handle);
OPTA_API MERR_CODE VMM_SetMaxMem(VMM_HANDLE* handle, uint32_t bytes);
/* 0; 2 for an empty folder; 5 when one is set; the probe's 0x1006, 0x1007
   or 0x1008 when the folder cannot hold a swap file. */
OPTA_API MERR_CODE VMM_SetStoragePath(VMM_HANDLE* handle, const char* directory);
OPTA_API MERR_CODE VMM_SetStorageSpace(VMM_HANDLE* handle, uint32_t bytes);
/* 1 when a storage folder is set. */
OPTA_API int32_t VMM_IsSetStorageSpace(VMM_HANDLE* handle);
OPTA_API MERR_CODE VMM_Alloc(VMM_HANDLE* handle, uint32_t size, uint32_t priority, VMM_BLOCK** out);
/* Makes the block resident with its contents (VMM_Lock2: without reading
   its swap copy back) and locks it. */
OPTA_API MERR_CODE VMM_Lock(VMM_HANDLE* handle, VMM_BLOCK* block, void** memory);
OPTA_API MERR_CODE VMM_Lock2(VMM_HANDLE* handle, VMM_BLOCK* block, void** memory);
/* modified non-zero discards a swap copy of the block. */
OPTA_API MERR_CODE VMM_Unlock(VMM_HANDLE* handle, VMM_BLOCK* block, int64_t modified);
OPTA_API MERR_CODE VMM_Free(VMM_HANDLE* handle, VMM_BLOCK* block);
OPTA_API MERR_CODE VMM_SetPriority(VMM_HANDLE* handle, VMM_BLOCK* block, uint32_t priority);
OPTA_API MERR_CODE VMM_SetNotify(VMM_HANDLE* handle, VMM_NOTIFY callback, void* user);
/* {memory budget, disk budget, resident bytes, bytes on disk, resident
   bytes of locked blocks}. */
OPTA_API MERR_CODE VMM_GetInfo(VMM_HANDLE* handle, uint32_t info[5]);
OPTA_API MERR_CODE VMM_ReadWriteReset(VMM_HANDLE* handle);
OPTA_API MERR_CODE VMM_ReadWriteGetBytes(VMM_HANDLE* handle, uint32_t* read, uint32_t* written);
OPTA_API MERR_CODE VMM_ReadWriteGetTotalBytes(VMM_HANDLE* handle, uint32_t* read, uint32_t* written);

OPTA_EXTERN_C_END

#endif
