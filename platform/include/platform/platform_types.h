/* Basic types and export markers shared by every public header of the
   library. All public interfaces are plain C. */
#ifndef OPTASNAP_PLATFORM_TYPES_H
#define OPTASNAP_PLATFORM_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define OPTA_EXTERN_C_BEGIN extern "C" {
#define OPTA_EXTERN_C_END }
#else
#define OPTA_EXTERN_C_BEGIN
#define OPTA_EXTERN_C_END
#endif

/* Marks a function that liboptasnap.so exports. Everything else is hidden. */
#define OPTA_API __attribute__((visibility("default")))

#endif
