// Runs one burst of JPEG files through liboptasnap and prints the best
// photo and the selection, as an application would.
// Usage: OptasnapDemo <folder of JPEG files>
package com.kelvora.optasnap.demo;

import com.kelvora.optasnap.postprocess.brenwick.jni.InitParameter;
import com.kelvora.optasnap.postprocess.brenwick.jni.JNI_Optasnap;
import com.kelvora.optasnap.postprocess.brenwick.jni.OutResult;
import java.io.File;
import java.util.Arrays;

public final class OptasnapDemo {
    private OptasnapDemo() {
    }

    public static void main(String[] args) {
        if (args.length != 1) {
            System.err.println("usage: OptasnapDemo <folder of JPEG files>");
            System.exit(2);
        }
        File dir = new File(args[0]);
        File[] files = dir.listFiles((d, name) -> name.toLowerCase().endsWith(".jpg"));
        if (files == null || files.length == 0) {
            System.err.println("no JPEG files in " + dir + ": the sample burst is not there yet");
            System.exit(2);
        }
        Arrays.sort(files);
        InitParameter p = new InitParameter();
        p.mModeSelect = 1;
        p.mInputCount = files.length;
        p.mInputJPGPath = new String[files.length];
        for (int i = 0; i < files.length; i++) {
            p.mInputJPGPath[i] = files[i].getPath();
        }
        // No side files: each photo's blur record comes from its own JPEG.
        p.mOutBinPath = null;
        p.mDumpPath = "";
        JNI_Optasnap jni = new JNI_Optasnap();
        int rc;
        try {
            rc = jni.native_Init(p);
            if (rc == 1) {
                System.err.println("the library set up its engine without a face detector: the face cascades"
                        + " are not trained yet (native_Init answered 1); see the README");
                System.exit(1);
            }
            if (rc == 0) {
                rc = jni.native_Process(jni.getGlobalPtr());
                jni.native_Uninit(jni.getGlobalPtr());
            }
        } catch (UnsatisfiedLinkError e) {
            System.err.println("the library loaded, but its JNI bridge is not built yet: " + e.getMessage());
            System.exit(3);
            return;
        }
        if (rc != 0) {
            System.err.println("the request failed with result code " + rc
                    + (rc == 3 ? " (not supported yet: see the README's list of what the library does not do)" : "")
                    + (rc == 4 ? " (with faces in the photos: the smile detector has no trained tables"
                            + " yet, so its engine cannot be created; see the README)" : ""));
            System.exit(1);
        }
        OutResult r = jni.lastResult();
        System.out.println("burst of " + files.length + " photos");
        boolean[] selected = new boolean[files.length];
        for (int i = 0; i < r.mOptasnapSelectNum; i++) {
            int k = r.mOptasnapSelectIndex[i];
            if (k >= 0 && k < files.length) {
                selected[k] = true;
            }
        }
        for (int i = 0; i < files.length; i++) {
            System.out.println(files[i].getName() + ": " + (selected[i] ? "selected" : "not selected")
                    + (i == r.mOptasnapIndex ? ", best" : ""));
        }
        if (r.mOptasnapIndex >= 0 && r.mOptasnapIndex < files.length) {
            System.out.println("best: " + files[r.mOptasnapIndex].getName());
        }
    }
}
