/* How field reads by identifier hand their values out, shared by the
   MExif handle and the image utilities' EXIF session: a null buffer asks
   for the size, a buffer receives the value. */
#ifndef OPTASNAP_EXIF_MEXIF_FIELD_COPY_H
#define OPTASNAP_EXIF_MEXIF_FIELD_COPY_H

#include <string.h>

#include "platform/merror.h"
#include "platform/platform_types.h"

/* A value of a fixed size: any other *size than bytes gives 2. */
static inline MERR_CODE MeCopyFixedField(const void* value, uint32_t bytes, void* buffer, uint32_t* size) {
  if (buffer == NULL) {
    *size = bytes;
    return MERR_NONE;
  }
  if (*size != bytes) return MERR_INVALID_PARAM;
  memcpy(buffer, value, bytes);
  return MERR_NONE;
}

/* Bytes held by the object (size 0 when none are held): no bytes, or a
   buffer smaller than they are, gives 2; else *size becomes their count. */
static inline MERR_CODE MeCopyHeldBytes(const uint8_t* bytes, uint32_t held, void* buffer, uint32_t* size) {
  if (buffer == NULL) {
    *size = bytes == NULL ? 0 : held;
    return MERR_NONE;
  }
  if (bytes == NULL || held == 0 || *size < held) return MERR_INVALID_PARAM;
  memcpy(buffer, bytes, held);
  *size = held;
  return MERR_NONE;
}

#endif
