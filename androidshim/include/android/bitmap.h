/* Stand-in for the Android bitmap access interface on non-Android
   builds. A bitmap object is one registered with
   androidshim/bitmap_registry.h, or on a JVM an instance of a class
   android.graphics.Bitmap that the desktop environment supplies, with int
   fields mWidth, mHeight, mRowBytes (the stride) and mFormat (an
   AndroidBitmapFormat) and a direct java.nio.ByteBuffer mPixels of at
   least mRowBytes x mHeight bytes. Any other object is a bad parameter.
   Locks of Java bitmaps are not counted. */
#ifndef OPTASNAP_ANDROIDSHIM_BITMAP_H
#define OPTASNAP_ANDROIDSHIM_BITMAP_H

#include <jni.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  ANDROID_BITMAP_RESULT_SUCCESS = 0,
  ANDROID_BITMAP_RESULT_BAD_PARAMETER = -1,
  ANDROID_BITMAP_RESULT_JNI_EXCEPTION = -2,
  ANDROID_BITMAP_RESULT_ALLOCATION_FAILED = -3
};

enum AndroidBitmapFormat {
  ANDROID_BITMAP_FORMAT_NONE = 0,
  ANDROID_BITMAP_FORMAT_RGBA_8888 = 1,
  ANDROID_BITMAP_FORMAT_RGB_565 = 4,
  ANDROID_BITMAP_FORMAT_RGBA_4444 = 7,
  ANDROID_BITMAP_FORMAT_A_8 = 8
};

typedef struct {
  uint32_t width;
  uint32_t height;
  uint32_t stride;
  int32_t format;
  uint32_t flags;
} AndroidBitmapInfo;

int AndroidBitmap_getInfo(JNIEnv* env, jobject jbitmap, AndroidBitmapInfo* info);
int AndroidBitmap_lockPixels(JNIEnv* env, jobject jbitmap, void** addrPtr);
int AndroidBitmap_unlockPixels(JNIEnv* env, jobject jbitmap);

#ifdef __cplusplus
}
#endif

#endif
