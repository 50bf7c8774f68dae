// Test access to the bitmap stand-in: registers an object as a bitmap
// with its description and pixel memory, and tells whether it is locked.
#pragma once

#include <android/bitmap.h>

namespace androidshim {

void RegisterBitmap(jobject bitmap, const AndroidBitmapInfo& info, void* pixels);
void UnregisterBitmap(jobject bitmap);
// Number of lockPixels calls not yet matched by unlockPixels.
int BitmapLockCount(jobject bitmap);

}  // namespace androidshim
