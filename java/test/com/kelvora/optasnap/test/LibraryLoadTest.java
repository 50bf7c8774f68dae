// The library loads into a real JVM through the application's class.
package com.kelvora.optasnap.test;

import com.kelvora.optasnap.postprocess.brenwick.jni.JNI_Optasnap;
import com.kelvora.optasnap.postprocess.brenwick.jni.OutResult;

public final class LibraryLoadTest {
    private LibraryLoadTest() {
    }

    public static void testLibraryLoads() {
        JNI_Optasnap jni = new JNI_Optasnap();  // runs System.loadLibrary
        Check.equal(0, jni.getGlobalPtr(), "no native instance before native_Init");
    }

    public static void testCallbackRecordsResult() {
        JNI_Optasnap jni = new JNI_Optasnap();
        OutResult r = new OutResult();
        r.mOptasnapIndex = 2;
        jni.handleMsg(1, 0, 0, r);
        Check.isTrue(jni.lastResult() == r, "handleMsg keeps the result");
        Check.equal(1, jni.messageCount(), "one message");
    }
}
