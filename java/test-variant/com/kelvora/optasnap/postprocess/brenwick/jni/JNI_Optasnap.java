// Test-only twin of the application's class without handleMsg. It lives in
// a class loader of its own and loads a copy of the library, whose
// JNI_OnLoad registers the natives on this twin.
package com.kelvora.optasnap.postprocess.brenwick.jni;

public class JNI_Optasnap {
    static {
        System.load(System.getProperty("optasnap.libcopy"));
    }

    private long mGlobalPtr;

    public native int native_Init(InitParameter param);

    public native int native_Process(long instance);

    public native int native_Uninit(long instance);

    public long getGlobalPtr() {
        return mGlobalPtr;
    }
}
