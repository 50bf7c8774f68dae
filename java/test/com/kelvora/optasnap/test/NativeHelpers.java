// The Java tests' window on native memory and on the library's log,
// through a test-only native library (never part of liboptasnap.so).
package com.kelvora.optasnap.test;

import com.kelvora.optasnap.postprocess.brenwick.jni.JNI_Optasnap;
import java.util.ArrayList;
import java.util.List;

public final class NativeHelpers {
    static {
        try {
            // The product library first, as the application loads it.
            Class.forName(JNI_Optasnap.class.getName(), true, NativeHelpers.class.getClassLoader());
        } catch (ClassNotFoundException e) {
            throw new ExceptionInInitializerError(e);
        }
        System.load(System.getProperty("optasnap.testlib"));
    }

    private NativeHelpers() {
    }

    /**
     * n NV21 frames of width x height in one native block with their blur holders and 16-byte
     * records; nv21 holds the frames back to back (null: a fixed pattern), sharpness the records'
     * sharpness (null: 10000). Returns {descriptors address, holders address}; free the block with
     * freeBlock(descriptors address).
     */
    public static native long[] newBurst(int n, int width, int height, byte[] nv21, int[] sharpness);

    /** A digest of the whole burst block. */
    public static native long burstDigest(long address, int n, int width, int height);

    public static native void freeBlock(long address);

    public static native long nativeHeapInUse();

    /** The engine's face-analysis switch (on when the library loads). */
    public static native void setFaceAnalysis(boolean on);

    /**
     * A bitmap of the MPAF format over pitch x height of the given bytes, exported into the
     * target's field mBitmap; the export's result, or -1 for bad arguments.
     */
    public static native int exportBitmap(Object target, int format, int width, int height, int pitch, byte[] pixels);

    /**
     * NV21 of width x height converted by the library to A8R8G8B8 and exported into the target's
     * field mBitmap; the first failing code, or -1 for bad arguments.
     */
    public static native int exportNv21AsArgb(Object target, byte[] nv21, int width, int height);

    /** libyuv's NV21 to memory red, green, blue, alpha, width x 4 bytes a row; null without libyuv. */
    public static native byte[] libyuvNv21ToRgba(byte[] nv21, int width, int height);

    public static native boolean startLogCapture();

    public static native String[] stopLogCapture();

    /** One line of the library's log. */
    public static final class LogLine {
        public final char priority;
        public final String tag;
        public final String text;

        LogLine(char priority, String tag, String text) {
            this.priority = priority;
            this.tag = tag;
            this.text = text;
        }

        @Override
        public String toString() {
            return priority + "/" + tag + ": " + text;
        }
    }

    /** Runs the action and returns the lines the library logged with its tag meanwhile. */
    public static List<LogLine> captureLog(Runnable action) {
        Check.isTrue(startLogCapture(), "log capture starts");
        String[] lines;
        try {
            action.run();
        } finally {
            lines = stopLogCapture();
        }
        List<LogLine> out = new ArrayList<>();
        String marker = "/Kelvora_Optasnap_JNI: ";
        for (String line : lines) {
            int at = line.indexOf(marker);
            if (at == 1) {
                out.add(new LogLine(line.charAt(0), "Kelvora_Optasnap_JNI", line.substring(at + marker.length())));
            }
        }
        return out;
    }

    public static List<String> texts(List<LogLine> lines) {
        List<String> out = new ArrayList<>();
        for (LogLine l : lines) {
            out.add(l.text);
        }
        return out;
    }
}
