/* Bitmap helpers for applications built on the library: a bitmap
   allocator and the export of a bitmap to Java as an
   android.graphics.Bitmap. (MdUtilsFormatColorIDEx, which describes a
   pixel-format code, is the codec framework's: codec/mcolor_ids.h.) */
#ifndef OPTASNAP_APP_BITMAP_HELPERS_H
#define OPTASNAP_APP_BITMAP_HELPERS_H

#include "imageutils/mbitmap.h"
#include "platform/merror.h"

#include <jni.h>

OPTA_EXTERN_C_BEGIN

/* A new local reference to an Android bitmap holding the bitmap's pixels
   (A8R8G8B8 and B8G8R8A8 as ARGB_8888, R5G6B5 as RGB_565, grey as
   ALPHA_8), or null. Each row copies the smaller of the bitmap's pitch and
   the Android bitmap's stride. */
OPTA_API jobject _GetBitmapFromMBitmap(JNIEnv* env, MBITMAP* bitmap);

#ifdef __cplusplus
/* Lays the bitmap out in one zeroed heap block owned through plane 0
   (pitches from the width): 0; 3 for a format it does not lay out; 4 no
   memory. */
OPTA_API MERR_CODE MyBitmapAlloc(MBITMAP& bitmap);
/* Frees the plane-0 block and clears plane 0; 0. */
OPTA_API MERR_CODE MyBitmapFree(MBITMAP& bitmap);
/* Sets the object's field mBitmap to the exported bitmap (null when the
   export fails); 0. */
OPTA_API jint ReturnBitmap(JNIEnv* env, jobject obj, MBITMAP& bitmap);
#endif

OPTA_EXTERN_C_END

#endif
