// One instance through the calls an application gets wrong: native_Init
// twice, native_Uninit from a second thread while a request runs, and
// native_Uninit from inside handleMsg; and photo paths as Java hands them
// over: characters outside the Basic Multilingual Plane, paths longer than
// the library's path buffer, broken surrogates and files that do not open.
package com.kelvora.optasnap.test;

import com.kelvora.optasnap.postprocess.brenwick.jni.InitParameter;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.stream.Stream;

public final class InstanceLifeTest {
    private InstanceLifeTest() {
    }

    private static final int MERR_INVALID_PARAM = 2;
    private static final int MERR_BUFFER_TOO_SMALL = 9;
    private static final int MERR_FILE_OPEN = 0x1008;
    private static final int MERR_ALREADY_INIT = 0x9000;

    public static void testSecondInitIsRefusedAndKeepsTheFirstInstance() {
        NativeHelpers.setFaceAnalysis(false);
        RecordingOptasnap jni = new RecordingOptasnap();
        try (BridgeTest.Burst b = new BridgeTest.Burst(1)) {
            Check.equal(0, jni.native_Init(BridgeTest.modeTwo(b, false)), "first native_Init");
            long first = jni.getGlobalPtr();
            long heap = NativeHelpers.nativeHeapInUse();
            for (int i = 0; i < 4; i++) {
                Check.equal(MERR_ALREADY_INIT, jni.native_Init(BridgeTest.modeTwo(b, false)), "native_Init again");
            }
            Check.equal(first, jni.getGlobalPtr(), "the first instance stays");
            // Four refused set-ups took no 150 MiB arena each.
            Check.isTrue(NativeHelpers.nativeHeapInUse() - heap < 16L << 20, "no arena kept by a refused set-up");
            Check.equal(0, jni.native_Process(first), "the first instance still works");
            Check.equal(0, jni.native_Uninit(first), "native_Uninit");
            Check.equal(0, jni.native_Init(BridgeTest.modeTwo(b, false)), "native_Init after native_Uninit");
        } finally {
            BridgeTest.uninit(jni);
            NativeHelpers.setFaceAnalysis(true);
        }
    }

    public static void testUninitFromAnotherThreadWaitsForTheRequest() throws Exception {
        NativeHelpers.setFaceAnalysis(false);
        RecordingOptasnap jni = new RecordingOptasnap();
        try (BridgeTest.Burst b = new BridgeTest.Burst(8, 320, 240, null, null)) {
            Check.equal(0, jni.native_Init(BridgeTest.modeTwo(b, false)), "native_Init");
            long address = jni.getGlobalPtr();
            AtomicInteger processed = new AtomicInteger(-1);
            for (int round = 0; round < 3; round++) {
                Thread worker = new Thread(() -> processed.set(jni.native_Process(address)));
                worker.start();
                if (round == 2) {
                    // The tear-down, as an activity's onDestroy makes it.
                    Thread.sleep(5);
                    Check.equal(0, jni.native_Uninit(address), "native_Uninit during the request");
                }
                worker.join();
                if (round < 2) {
                    Check.equal(0, processed.get(), "request " + round);
                }
            }
            // The request either ran to its end or found the instance gone.
            Check.isTrue(processed.get() == 0 || processed.get() == MERR_INVALID_PARAM,
                    "request beside native_Uninit: " + processed.get());
            Check.equal(0, jni.getGlobalPtr(), "instance ended");
            Check.equal(MERR_INVALID_PARAM, jni.native_Process(address), "no request after native_Uninit");
        } finally {
            NativeHelpers.setFaceAnalysis(true);
        }
    }

    /** A callback that ends its own instance, as an application closing on the result does. */
    static final class ClosingOptasnap extends RecordingOptasnap {
        int uninitResult = -1;

        @Override
        public void handleMsg(int msg, int arg1, int arg2, Object obj) {
            super.handleMsg(msg, arg1, arg2, obj);
            uninitResult = native_Uninit(getGlobalPtr());
        }
    }

    public static void testUninitFromTheCallbackEndsTheInstanceAfterTheRequest() {
        NativeHelpers.setFaceAnalysis(false);
        ClosingOptasnap jni = new ClosingOptasnap();
        try (BridgeTest.Burst b = new BridgeTest.Burst(1)) {
            Check.equal(0, jni.native_Init(BridgeTest.modeTwo(b, false)), "native_Init");
            long address = jni.getGlobalPtr();
            Check.equal(0, jni.native_Process(address), "native_Process");
            Check.equal(0, jni.uninitResult, "native_Uninit inside handleMsg");
            Check.equal(0, jni.getGlobalPtr(), "instance ended");
            Check.equal(MERR_INVALID_PARAM, jni.native_Process(address), "released instance");
        } finally {
            NativeHelpers.setFaceAnalysis(true);
        }
    }

    static void removeTree(Path dir) throws IOException {
        try (Stream<Path> walk = Files.walk(dir)) {
            walk.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
        }
    }

    public static void testPathOutsideTheBasicPlaneIsRead() throws Exception {
        String[] samples = PhotoBurstTest.samplePaths();
        Path root = Files.createTempDirectory("optasnap-path");
        try {
            Path dir = Files.createDirectory(root.resolve("burst \uD83D\uDCF7 caf\u00E9"));
            String[] paths = new String[samples.length];
            for (int i = 0; i < samples.length; i++) {
                Path to = dir.resolve(Path.of(samples[i]).getFileName());
                Files.copy(Path.of(samples[i]), to);
                paths[i] = to.toString();
            }
            RecordingOptasnap jni = new RecordingOptasnap();
            try {
                Check.equal(0, jni.native_Init(PhotoBurstTest.modeOne(paths, null, null)), "native_Init");
                Check.equal(0, jni.native_Process(jni.getGlobalPtr()), "native_Process over an emoji folder");
                Check.equal(1, jni.messages.size(), "one callback");
            } finally {
                BridgeTest.uninit(jni);
            }
        } finally {
            removeTree(root);
        }
    }

    public static void testUnreadablePathsAreRefusedWithTheirCode() {
        String fits = "/" + "p".repeat(250) + ".jpg";  // 255 bytes
        String tooLong = "/" + "p".repeat(251) + ".jpg";  // 256 bytes
        String wideTooLong = "/" + "\u00E9".repeat(126) + ".jpg";  // 257 bytes in UTF-8, 131 characters
        String loneHigh = "/p/\uD83D.jpg";
        String loneLow = "/p/\uDCF7.jpg";
        Object[][] cases = {
            {fits, MERR_FILE_OPEN}, {tooLong, MERR_BUFFER_TOO_SMALL}, {wideTooLong, MERR_BUFFER_TOO_SMALL},
            {loneHigh, MERR_INVALID_PARAM}, {loneLow, MERR_INVALID_PARAM},
        };
        for (Object[] c : cases) {
            String path = (String) c[0];
            int want = (Integer) c[1];
            RecordingOptasnap jni = new RecordingOptasnap();
            try {
                InitParameter p = PhotoBurstTest.modeOne(new String[] {"/p/a.jpg", path}, null, null);
                int rc = jni.native_Init(p);
                if (want == MERR_FILE_OPEN) {
                    Check.equal(0, rc, "native_Init of a path of " + path.length() + " characters");
                    Check.equal(want, jni.native_Process(jni.getGlobalPtr()), "a file that does not open");
                } else {
                    Check.equal(want, rc, "native_Init of " + path.length() + " characters");
                    Check.equal(0, jni.getGlobalPtr(), "no instance");
                }
            } finally {
                BridgeTest.uninit(jni);
            }
        }
    }
}
