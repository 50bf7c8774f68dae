/* Component manager: a registry of components keyed by 32-bit IDs (kept
   in ascending ID order), creation of components by ID, enumeration, and
   global data slots holding manager-owned copies of opaque blobs. A
   manager is used by one thread at a time. */
#ifndef OPTASNAP_PLATFORM_QMCM_H
#define OPTASNAP_PLATFORM_QMCM_H

#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/qdk_utils.h"

typedef struct _tag_QMCM_CMGR* QMCM_HANDLE;

/* Creates a component's object into *ppObj. */
typedef MERR_CODE (*QMCM_PFNCREATE)(QMCM_HANDLE hMgr, void** ppObj);

/* What enumeration and info calls report of a component. */
typedef struct _tag_QMCM_COMPINFO {
  uint32_t dwCompID;
  uint32_t dwClass;
  uint32_t dwSubType;
  uint32_t dwPriority;
} QMCM_COMPINFO;

/* Enumeration cursor (opaque). */
typedef struct _tag_QMCM_ENUM QMCM_ENUM;

/* A plug-in manager supplies components that are not registered. Its
   object starts with a pointer to this table. */
struct _tag_QMCM_PLUGINMGR;
typedef struct _tag_QMCM_PLUGINMGR_VTBL {
  MERR_CODE (*Init)(struct _tag_QMCM_PLUGINMGR* obj, const char* regPath);
  MERR_CODE (*Destroy)(struct _tag_QMCM_PLUGINMGR* obj);
  void (*Reserved2)(void);
  void (*Reserved3)(void);
  MERR_CODE (*EnumStart)(struct _tag_QMCM_PLUGINMGR* obj, void** cursor);
  MERR_CODE (*EnumNext)(struct _tag_QMCM_PLUGINMGR* obj, void* cursor, QMCM_COMPINFO* info);
  MERR_CODE (*EnumEnd)(struct _tag_QMCM_PLUGINMGR* obj, void* cursor);
  MERR_CODE (*GetComponentInfo)(struct _tag_QMCM_PLUGINMGR* obj, uint32_t id, QMCM_COMPINFO* info);
  MERR_CODE (*Load)(struct _tag_QMCM_PLUGINMGR* obj, uint32_t id);
} QMCM_PLUGINMGR_VTBL;

typedef struct _tag_QMCM_PLUGINMGR {
  const QMCM_PLUGINMGR_VTBL* pVtbl;
} QMCM_PLUGINMGR;

/* The plug-in manager's own registration. */
#define QMCM_COMPID_PLUGINMGR  0x81000010u
#define QMCM_CLASS_PLUGINMGR   0x120u
#define QMCM_SUBTYPE_PLUGINMGR 0x110u
#define QMCM_PRIORITY_DEFAULT  3u

/* Global data IDs. */
#define QMCM_GD_MEMCONTEXT   0x80000001u /* 8-byte MMEM_POOL for codec components */
#define QMCM_GD_DYNREGPATH   0x80000003u /* registration path, with its terminator */
#define QMCM_GD_IRAMMGR      0x92000001u /* 8-byte IRAM manager handle */
#define QMCM_GD_DESTROYDATA  0x92000002u /* block handed to the destroy hook */
#define QMCM_GD_DESTROYFUNC  0x92000003u /* starts with the hook's address */

/* Called at destruction with the address of QMCM_GD_DESTROYDATA's copy. */
typedef void (*QMCM_PFNDESTROYHOOK)(void* data);

OPTA_EXTERN_C_BEGIN

/* Every call gives 2 for a null manager or a null pointer it needs. */
OPTA_API MERR_CODE QMCM_Create(MMEM_POOL pool, QMCM_HANDLE* phMgr);
OPTA_API MERR_CODE QMCM_Destroy(QMCM_HANDLE hMgr);

/* 5 when the ID is already registered; 4 out of memory. */
OPTA_API MERR_CODE QMCM_RegisterEx(QMCM_HANDLE hMgr, uint32_t id, uint32_t cls, uint32_t subType,
                                   uint32_t priority, QMCM_PFNCREATE create);
/* 5 when the ID is not registered. */
OPTA_API MERR_CODE QMCM_CMgrUnregister(QMCM_HANDLE hMgr, uint32_t id);

/* The create function's result; 1 when no component can be had. */
OPTA_API MERR_CODE QMCM_CreateComponent(QMCM_HANDLE hMgr, uint32_t id, void** ppObj);
/* 1 when the ID is neither registered nor known to a plug-in manager. */
OPTA_API MERR_CODE QMCM_GetComponentInfo(QMCM_HANDLE hMgr, uint32_t id, QMCM_COMPINFO* info);

/* Registered components in ascending ID order, then those of a plug-in
   manager; Next gives 5 at the end. */
OPTA_API MERR_CODE QMCM_EnumComponentStart(QMCM_HANDLE hMgr, QMCM_ENUM** ppEnum);
OPTA_API MERR_CODE QMCM_EnumComponentNext(QMCM_HANDLE hMgr, QMCM_ENUM* pEnum, QMCM_COMPINFO* info);
OPTA_API MERR_CODE QMCM_EnumComponentEnd(QMCM_HANDLE hMgr, QMCM_ENUM* pEnum);

/* Stores a copy of size (>= 1) bytes; 4 out of memory. */
OPTA_API MERR_CODE QMCM_SetGlobalData(QMCM_HANDLE hMgr, uint32_t id, const void* data, int32_t size);
/* Copies the stored bytes into buf: 0; 1 absent; 9 when they exceed
   bufSize (buf untouched). */
OPTA_API MERR_CODE QMCM_GetGlobalData(QMCM_HANDLE hMgr, uint32_t id, void* buf, uint32_t bufSize);
/* *ppData := the manager's own copy when it holds at most size bytes
   (else *ppData is left as it was); 0; 1 absent; 2 for size < 1. */
OPTA_API MERR_CODE QMCM_GetGlobalDataPtr(QMCM_HANDLE hMgr, uint32_t id, void** ppData, int32_t size);
/* 0; 1 absent. */
OPTA_API MERR_CODE QMCM_RemoveGlobalData(QMCM_HANDLE hMgr, uint32_t id);
/* Stores path with its terminator as QMCM_GD_DYNREGPATH. */
OPTA_API MERR_CODE QMCM_SetDynComponentRegPath(QMCM_HANDLE hMgr, const char* path);

/* The plug-in manager's create function: no plug-ins in this system, so
   it sets *ppObj to null and answers 3 (2 for null arguments). */
OPTA_API MERR_CODE MPlugInMgr_Create(QMCM_HANDLE hMgr, void** ppObj);

OPTA_API MERR_CODE QMCM_GetVersion(MPKERNEL_VERSION* version);
OPTA_API MERR_CODE QMCM_GetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build, char* text,
                                       uint32_t size);

OPTA_EXTERN_C_END

#endif
