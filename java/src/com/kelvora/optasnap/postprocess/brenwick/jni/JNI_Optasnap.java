// The application's entry to liboptasnap: creates the native instance,
// runs a burst through it and receives the selection through handleMsg.
package com.kelvora.optasnap.postprocess.brenwick.jni;

public class JNI_Optasnap {
    static {
        System.loadLibrary("optasnap");
    }

    /** Address of the native instance record; set by native_Init. */
    private long mGlobalPtr;

    private volatile OutResult mLastResult;
    private volatile int mMessageCount;

    public native int native_Init(InitParameter param);

    public native int native_Process(long instance);

    public native int native_Uninit(long instance);

    public long getGlobalPtr() {
        return mGlobalPtr;
    }

    /** Called by the library once per successful request (msg 1). */
    public void handleMsg(int msg, int arg1, int arg2, Object obj) {
        if (msg == 1 && obj instanceof OutResult) {
            mLastResult = (OutResult) obj;
        }
        mMessageCount++;
    }

    public OutResult lastResult() {
        return mLastResult;
    }

    public int messageCount() {
        return mMessageCount;
    }
}
