// An application class without handleMsg: native_Init answers 3, leaves no
// exception pending and writes no instance address.
package com.kelvora.optasnap.test;

import java.io.File;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;

public final class MissingHandleMsgTest {
    private MissingHandleMsgTest() {
    }

    public static void testInitWithoutHandleMsgGivesThree() throws Exception {
        URL[] path = {new File(System.getProperty("optasnap.variant.classes")).toURI().toURL(),
                new File(System.getProperty("optasnap.jar")).toURI().toURL()};
        try (URLClassLoader loader = new URLClassLoader(path, ClassLoader.getPlatformClassLoader());
                BridgeTest.Burst b = new BridgeTest.Burst(1)) {
            String pkg = "com.kelvora.optasnap.postprocess.brenwick.jni.";
            Class<?> twin = Class.forName(pkg + "JNI_Optasnap", true, loader);
            Class<?> paramClass = Class.forName(pkg + "InitParameter", true, loader);
            Check.isTrue(twin.getClassLoader() == loader, "the twin comes from its own loader");
            Object jni = twin.getConstructor().newInstance();
            Object p = paramClass.getConstructor().newInstance();
            paramClass.getField("mModeSelect").setInt(p, 2);
            // A count the reader would refuse with 2: the 3 shows that the
            // missing method ends native_Init before anything else is read.
            paramClass.getField("mInputCount").setInt(p, 0);
            paramClass.getField("mRawImgPtr").setLong(p, b.frames);
            paramClass.getField("mRawBlurPtr").setLong(p, b.blur);
            Method init = twin.getMethod("native_Init", paramClass);
            Method ptr = twin.getMethod("getGlobalPtr");
            Check.equal(3, (int) (Integer) init.invoke(jni, p), "native_Init without handleMsg");
            Check.equal(0, (long) (Long) ptr.invoke(jni), "mGlobalPtr unchanged");
            Method process = twin.getMethod("native_Process", long.class);
            Check.equal(2, (int) (Integer) process.invoke(jni, 0L), "no instance to run");
        }
    }
}
