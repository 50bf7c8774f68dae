/* Development-kit utilities: the module version record and its getters,
   decimal and version-text formatting, path helpers and colour-depth
   helpers. */
#ifndef OPTASNAP_PLATFORM_QDK_UTILS_H
#define OPTASNAP_PLATFORM_QDK_UTILS_H

#include "platform/merror.h"
#include "platform/mmem.h"

/* Version of a platform module. The caller points the three texts at its
   own buffers (at least 31, 11 and 33 bytes); a getter writes into them. */
typedef struct _tag_mpkernel_Version {
  int64_t lCodebase;
  int64_t lMajor;
  int64_t lMinor;
  int64_t lBuild;
  char* pszVersion;
  char* pszBuildDate;
  char* pszNotice;
} MPKERNEL_VERSION;

/* Sizes of the version texts a getter writes. */
#define MPKERNEL_VERSION_TEXT_BYTES 31
#define MPKERNEL_DATE_TEXT_BYTES    11
#define MPKERNEL_NOTICE_TEXT_BYTES  33

OPTA_EXTERN_C_BEGIN

/* Fills the numbers only (codebase 3, 0.0.1); 2 for null. */
OPTA_API MERR_CODE MPKERNEL_GetVersion(MPKERNEL_VERSION* version);
/* Numbers and texts; a null text pointer is skipped; 2 for null. */
OPTA_API MERR_CODE QDKUTILS_GetVersion(MPKERNEL_VERSION* version);
/* 1, 2, 0 and the text "1.2.0.01302007" (cut to size); always 0. */
OPTA_API MERR_CODE QDKUTILS_GetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build,
                                           char* text, uint32_t size);

/* Decimal digits of value into buf with a terminator, cut to size - 1
   digits when they do not fit; returns the digits written. */
OPTA_API uint32_t QDK_U2Str(uint32_t value, char* buf, uint32_t size);

/* "major.minor.build" and, for a non-empty label, ".label" (cut to fit).
   0; 2 for a null label or buf or size 0; 9 when the numbers do not fit. */
OPTA_API MERR_CODE QDK_FormatVersionInfo(uint32_t major, uint32_t minor, uint32_t build,
                                         const char* label, char* buf, uint32_t size);

/* 16 bits for colour codes 5 and 6, else 24; likewise 2 or 3 bytes. */
OPTA_API int32_t QDK_GetColorDepth(int32_t colorCode);
OPTA_API int32_t QDK_GetPixelBytes(int32_t colorCode);

/* The last "." of the final path component ("/" or "\\" separated), or
   null when it has none. */
OPTA_API const char* QDK_GetFileExt(const char* path);

/* Splits a path of at most 255 bytes into directory (with its trailing
   separator), name and extension (with its dot). Each output is optional
   and gets at most the path's length plus a terminator. 0; 2 for a null,
   empty or too long path; 4 when the work copy cannot be had. */
OPTA_API MERR_CODE QDK_SplitFullPath(MMEM_POOL pool, const char* path, char* dir, char* name,
                                     char* ext);

OPTA_EXTERN_C_END

#endif
