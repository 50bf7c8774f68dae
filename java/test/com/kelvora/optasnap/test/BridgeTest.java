// The JNI bridge and the request driver on a real JVM: registration, the
// InitParameter reader, input mode 2 requests, the callback, the log lines
// and the instance's life.
package com.kelvora.optasnap.test;

import com.kelvora.optasnap.postprocess.brenwick.jni.InitParameter;
import com.kelvora.optasnap.postprocess.brenwick.jni.JNI_Optasnap;
import com.kelvora.optasnap.postprocess.brenwick.jni.OutResult;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.List;

public final class BridgeTest {
    private BridgeTest() {
    }

    static final String VERSION_LINE = "version = JNI_3.0.0.15.20151230";
    static final String ENGINE_VERSION_LINE = "The preprocessor version = Kelvora_Preprocessor_1.1.0.44";

    /** A burst of n small NV21 frames in native memory. */
    static final class Burst implements AutoCloseable {
        final int n;
        final int width;
        final int height;
        final long frames;
        final long blur;

        Burst(int n, int width, int height, byte[] nv21, int[] sharpness) {
            this.n = n;
            this.width = width;
            this.height = height;
            long[] a = NativeHelpers.newBurst(n, width, height, nv21, sharpness);
            Check.isTrue(a != null, "native burst allocated");
            frames = a[0];
            blur = a[1];
        }

        Burst(int n) {
            this(n, 64, 48, null, null);
        }

        long digest() {
            return NativeHelpers.burstDigest(frames, n, width, height);
        }

        @Override
        public void close() {
            NativeHelpers.freeBlock(frames);
        }
    }

    static InitParameter modeTwo(Burst b, boolean log) {
        InitParameter p = new InitParameter();
        p.mModeSelect = 2;
        p.mInputCount = b.n;
        p.mRawImgPtr = b.frames;
        p.mRawBlurPtr = b.blur;
        p.mRawWidth = b.width;
        p.mRawHeight = b.height;
        p.mRawFormat = 0x802;
        p.mEnableLog = log;
        return p;
    }

    static int init(JNI_Optasnap jni, InitParameter p) {
        return jni.native_Init(p);
    }

    static void uninit(JNI_Optasnap jni) {
        if (jni.getGlobalPtr() != 0) {
            Check.equal(0, jni.native_Uninit(jni.getGlobalPtr()), "native_Uninit");
        }
    }

    static boolean hasPrefix(List<String> lines, String prefix) {
        for (String l : lines) {
            if (l.startsWith(prefix)) {
                return true;
            }
        }
        return false;
    }

    public static void testNativesAreRegistered() throws Exception {
        String[][] natives = {{"native_Init", "InitParameter"}, {"native_Process", "long"}, {"native_Uninit", "long"}};
        for (String[] n : natives) {
            Method m = null;
            for (Method c : JNI_Optasnap.class.getDeclaredMethods()) {
                if (c.getName().equals(n[0])) {
                    m = c;
                }
            }
            Check.isTrue(m != null && Modifier.isNative(m.getModifiers()), n[0] + " is native");
            Check.equal(int.class, m.getReturnType(), n[0] + " returns int");
            Check.equal(n[1], m.getParameterTypes()[0].getSimpleName(), n[0] + " argument");
        }
        // Bound natives answer instead of throwing UnsatisfiedLinkError.
        JNI_Optasnap jni = new JNI_Optasnap();
        Check.equal(2, jni.native_Process(0), "native_Process(0)");
        Check.equal(2, jni.native_Uninit(0), "native_Uninit(0)");
    }

    public static void testInitReadsEveryField() {
        NativeHelpers.setFaceAnalysis(false);
        RecordingOptasnap first = new RecordingOptasnap();
        RecordingOptasnap second = new RecordingOptasnap();
        RecordingOptasnap third = new RecordingOptasnap();
        try (Burst one = new Burst(1); Burst three = new Burst(3)) {
            // A live instance with logging on: the reader's first lines follow
            // the switch as the latest native_Init left it.
            Check.equal(0, init(first, modeTwo(one, true)), "first native_Init");
            InitParameter p = modeTwo(three, true);
            p.mEnableDump = true;
            p.mDumpPath = "/tmp/optasnap-dump/";
            p.mRawWidth = 320;
            p.mRawHeight = 240;
            p.mInputJPGPath = new String[] {"/ignored.jpg"};  // mode 2 reads no path array
            List<String> lines = NativeHelpers.texts(NativeHelpers.captureLog(
                    () -> Check.equal(0, init(second, p), "mode 2 native_Init")));
            Check.isTrue(lines.contains("GetInitInputConfig pInitPara->mRawWidth = 320, pInitPara->mRawHeight = 240, "
                    + "pInitPara->mModeSelect = 2"), "raw size and mode read: " + lines);
            Check.isTrue(lines.contains("GetInitInputConfig pInitPara->m_lPhotoCount = 3, pInitPara->mRawImgPtr = 0x"
                    + Long.toHexString(three.frames) + ", pInitPara->mRawBlurPtr = 0x" + Long.toHexString(three.blur)),
                    "count and addresses read");
            Check.isTrue(lines.contains("GetInitInputConfig pInitPara->m_bDump = 1, pInitPara->m_bLog = 1"), "switches");
            Check.isTrue(lines.contains("GetInitInputConfig dumpPath is memory copy!")
                    || lines.contains("GetInitInputConfig dumpPath is not memory copy!"), "dump path read");
            Check.isTrue(lines.contains("CLogicWrapper::Init m_bDump = 1, m_bLog = 1, dumpPath = /tmp/optasnap-dump/, "
                    + "photoCount = 3"), "the driver's copy");
            Check.isTrue(!hasPrefix(lines, "GetInitInputConfig pInitPara->m_ppInputPath"), "no paths in mode 2");
            Check.isTrue(lines.contains(VERSION_LINE) && lines.contains(ENGINE_VERSION_LINE), "version lines");

            // Input mode 1: the path arrays; a null side-file entry stays empty.
            InitParameter m1 = new InitParameter();
            m1.mModeSelect = 1;
            m1.mInputCount = 2;
            m1.mEnableLog = true;
            m1.mInputJPGPath = new String[] {"/p/a.jpg", "/p/b.jpg"};
            m1.mOutBinPath = new String[] {"/p/a.bin", null};
            lines = NativeHelpers.texts(NativeHelpers.captureLog(
                    () -> Check.equal(0, init(third, m1), "mode 1 native_Init")));
            Check.isTrue(lines.contains("GetInitInputConfig pInitPara->m_ppInputPath[1] = /p/b.jpg "), "input path 1");
            Check.isTrue(lines.contains("GetInitInputConfig pInitPara->m_ppBinOutPath[0] = /p/a.bin "), "side file 0");
            Check.isTrue(lines.contains("GetInitInputConfig pInitPara->m_ppBinOutPath[1] =  "), "side file 1 empty");
            Check.isTrue(lines.contains("GetInitInputConfig pInitPara->m_bReadBlurFromJPG = 0 "), "blur from side files");
            Check.isTrue(lines.contains("CLogicWrapper::Init inputPath[0] = /p/a.jpg, outputPath[0] = /p/a.bin"), "copy 0");
            Check.isTrue(lines.contains("CLogicWrapper::Init inputPath[1] = /p/b.jpg, outputPath[1] = "), "copy 1");
            // Paths that do not open: the stream-open code (0x1008),
            // or 3 in a build without the photo decoder.
            int rc = third.native_Process(third.getGlobalPtr());
            Check.isTrue(rc == 0x1008 || rc == 3, "mode 1 request over missing files: " + rc);
            Check.equal(0, third.messages.size(), "no callback for mode 1");
        } finally {
            uninit(third);
            uninit(second);
            uninit(first);
            NativeHelpers.setFaceAnalysis(true);
        }
    }

    public static void testDumpPathKeepsItsFirst255Characters() {
        NativeHelpers.setFaceAnalysis(false);
        RecordingOptasnap jni = new RecordingOptasnap();
        try (Burst b = new Burst(1)) {
            InitParameter p = modeTwo(b, true);
            p.mEnableDump = true;
            p.mDumpPath = "d".repeat(300);
            List<String> lines = NativeHelpers.texts(NativeHelpers.captureLog(
                    () -> Check.equal(0, init(jni, p), "native_Init")));
            Check.isTrue(lines.contains("CLogicWrapper::Init m_bDump = 1, m_bLog = 1, dumpPath = " + "d".repeat(255)
                    + ", photoCount = 1"), "255 characters kept");
        } finally {
            uninit(jni);
            NativeHelpers.setFaceAnalysis(true);
        }
    }

    public static void testOnePhotoIsAnsweredAtOnceOnTheCallersThread() throws Exception {
        NativeHelpers.setFaceAnalysis(false);
        RecordingOptasnap jni = new RecordingOptasnap();
        try (Burst b = new Burst(1)) {
            Check.equal(0, init(jni, modeTwo(b, false)), "native_Init");
            Check.isTrue(jni.getGlobalPtr() != 0, "mGlobalPtr set");
            final int[] rc = new int[1];
            Thread caller = new Thread(() -> rc[0] = jni.native_Process(jni.getGlobalPtr()), "burst-caller");
            caller.start();
            caller.join();
            Check.equal(0, rc[0], "native_Process");
            Check.equal(1, jni.messages.size(), "one callback");
            RecordingOptasnap.Message m = jni.messages.get(0);
            Check.isTrue(m.thread == caller, "callback on the caller's thread");
            Check.equal(1, m.msg, "msg");
            Check.equal(0, m.arg1, "arg1");
            Check.equal(0, m.arg2, "arg2");
            OutResult r = m.result();
            Check.equal(0, r.mOptasnapIndex, "best index");
            Check.equal(1, r.mOptasnapSelectNum, "selection length");
            Check.equal(1, r.mOptasnapSelectIndex.length, "selection array length");
            Check.equal(0, r.mOptasnapSelectIndex[0], "selection");
            // The same instance answers the next request too.
            Check.equal(0, jni.native_Process(jni.getGlobalPtr()), "second request");
            Check.equal(2, jni.messages.size(), "second callback");
            Check.isTrue(jni.messages.get(1).thread == Thread.currentThread(), "second caller's thread");
        } finally {
            uninit(jni);
            NativeHelpers.setFaceAnalysis(true);
        }
    }

    public static void testBurstsGoToTheEngineWithTheSelectionSize() {
        NativeHelpers.setFaceAnalysis(false);
        int[][] cases = {{2, 2}, {5, 5}, {12, 8}};
        try {
            for (int[] c : cases) {
                int n = c[0];
                RecordingOptasnap jni = new RecordingOptasnap();
                try (Burst b = new Burst(n)) {
                    long before = b.digest();
                    Check.equal(0, init(jni, modeTwo(b, true)), "native_Init n=" + n);
                    final int[] rc = new int[1];
                    List<String> lines = NativeHelpers.texts(NativeHelpers.captureLog(
                            () -> rc[0] = jni.native_Process(jni.getGlobalPtr())));
                    Check.isTrue(lines.contains("CLogicWrapper::Process m_pInitParam->m_lPhotoCount = " + n
                            + ", i32OptasnapCount = " + c[1]), "selection size for n=" + n);
                    if (rc[0] == 0) {
                        Check.equal(1, jni.messages.size(), "callback n=" + n);
                        OutResult r = jni.messages.get(0).result();
                        Check.equal(c[1], r.mOptasnapSelectNum, "selection length n=" + n);
                        Check.equal(c[1], r.mOptasnapSelectIndex.length, "selection array n=" + n);
                    } else {
                        // The engine's code comes back and no callback is made.
                        Check.equal(0, jni.messages.size(), "no callback n=" + n);
                        Check.isTrue(lines.contains("native_Process p_LogicWrapper->Process error, res = " + rc[0]),
                                "failure logged n=" + n);
                    }
                    Check.equal(rc[0], jni.native_Process(jni.getGlobalPtr()), "the handle serves again n=" + n);
                    uninit(jni);
                    // Input mode 2 memory is the application's: nothing freed or written.
                    Check.equal(before, b.digest(), "burst memory untouched n=" + n);
                } finally {
                    uninit(jni);
                }
            }
        } finally {
            NativeHelpers.setFaceAnalysis(true);
        }
    }

    public static void testLogSwitchLeavesOnlyTheVersionLines() {
        NativeHelpers.setFaceAnalysis(false);
        try {
            for (boolean log : new boolean[] {false, true}) {
                RecordingOptasnap jni = new RecordingOptasnap();
                try (Burst b = new Burst(2)) {
                    List<NativeHelpers.LogLine> lines = NativeHelpers.captureLog(() -> {
                        Check.equal(0, init(jni, modeTwo(b, log)), "native_Init");
                        jni.native_Process(jni.getGlobalPtr());
                        uninit(jni);
                    });
                    List<String> texts = NativeHelpers.texts(lines);
                    if (!log) {
                        Check.equal(List.of(VERSION_LINE, ENGINE_VERSION_LINE), texts, "lines with logging off");
                        Check.isTrue(lines.get(0).priority == 'D' && lines.get(1).priority == 'D', "priority 3");
                    } else {
                        Check.isTrue(texts.contains(VERSION_LINE) && texts.contains(ENGINE_VERSION_LINE), "versions");
                        for (String step : new String[] {"CLogicWrapper::Init PREPROCESSOR_Init",
                                "CLogicWrapper::Process PREPROCESSOR_SetPreprocessorBlurData",
                                "CLogicWrapper::Process PREPROCESSOR_GetOptasnapArray"}) {
                            boolean timed = false;
                            for (String t : texts) {
                                timed |= t.matches(java.util.regex.Pattern.quote(step) + " cost time = \\d+ms");
                            }
                            Check.isTrue(timed, "timing of " + step);
                        }
                        Check.isTrue(texts.contains("CLogicWrapper::Uninit step 10"), "release steps");
                    }
                } finally {
                    uninit(jni);
                }
            }
        } finally {
            NativeHelpers.setFaceAnalysis(true);
        }
    }

    public static void testInconsistentParametersAreRefused() {
        NativeHelpers.setFaceAnalysis(false);
        try (Burst b = new Burst(3)) {
            InitParameter none = null;
            InitParameter zero = modeTwo(b, false);
            zero.mInputCount = 0;
            InitParameter negative = modeTwo(b, false);
            negative.mInputCount = -4;
            InitParameter noFrames = modeTwo(b, false);
            noFrames.mRawImgPtr = 0;
            InitParameter noBlur = modeTwo(b, false);
            noBlur.mRawBlurPtr = 0;
            InitParameter shortPaths = new InitParameter();
            shortPaths.mModeSelect = 1;
            shortPaths.mInputCount = 3;
            shortPaths.mInputJPGPath = new String[] {"/a.jpg", "/b.jpg"};
            InitParameter noPaths = new InitParameter();
            noPaths.mModeSelect = 1;
            noPaths.mInputCount = 2;
            InitParameter shortSideFiles = new InitParameter();
            shortSideFiles.mModeSelect = 1;
            shortSideFiles.mInputCount = 2;
            shortSideFiles.mInputJPGPath = new String[] {"/a.jpg", "/b.jpg"};
            shortSideFiles.mOutBinPath = new String[] {"/a.bin"};
            InitParameter[] cases = {none, zero, negative, noFrames, noBlur, shortPaths, noPaths, shortSideFiles};
            for (int i = 0; i < cases.length; i++) {
                RecordingOptasnap jni = new RecordingOptasnap();
                Check.equal(2, jni.native_Init(cases[i]), "case " + i);
                Check.equal(0, jni.getGlobalPtr(), "no instance, case " + i);
            }
        } finally {
            NativeHelpers.setFaceAnalysis(true);
        }
    }

    public static void testUninitEndsTheInstance() {
        NativeHelpers.setFaceAnalysis(false);
        RecordingOptasnap jni = new RecordingOptasnap();
        try (Burst b = new Burst(3)) {
            Check.equal(0, init(jni, modeTwo(b, false)), "native_Init");
            long address = jni.getGlobalPtr();
            // An instance that never ran a request ends cleanly.
            Check.equal(0, jni.native_Uninit(address), "native_Uninit");
            Check.equal(0, jni.getGlobalPtr(), "mGlobalPtr cleared");
            Check.equal(2, jni.native_Uninit(address), "second native_Uninit");
            Check.equal(2, jni.native_Process(address), "native_Process after native_Uninit");
            Check.equal(2, jni.native_Process(jni.getGlobalPtr()), "native_Process of the cleared field");
            // Another object's instance is not this object's.
            RecordingOptasnap other = new RecordingOptasnap();
            Check.equal(0, init(other, modeTwo(b, false)), "other native_Init");
            Check.equal(2, jni.native_Process(other.getGlobalPtr()), "foreign instance");
            uninit(other);
        } finally {
            NativeHelpers.setFaceAnalysis(true);
        }
    }

    /** A callback that throws. */
    static final class ThrowingOptasnap extends RecordingOptasnap {
        @Override
        public void handleMsg(int msg, int arg1, int arg2, Object obj) {
            super.handleMsg(msg, arg1, arg2, obj);
            throw new IllegalStateException("thrown by handleMsg");
        }
    }

    public static void testExceptionOfTheCallbackReachesTheCaller() {
        NativeHelpers.setFaceAnalysis(false);
        ThrowingOptasnap jni = new ThrowingOptasnap();
        try (Burst b = new Burst(1)) {
            Check.equal(0, init(jni, modeTwo(b, false)), "native_Init");
            boolean thrown = false;
            try {
                jni.native_Process(jni.getGlobalPtr());
            } catch (IllegalStateException e) {
                thrown = "thrown by handleMsg".equals(e.getMessage());
            }
            Check.isTrue(thrown, "the callback's exception reaches the caller of native_Process");
            Check.equal(1, jni.messages.size(), "one callback");
        } finally {
            uninit(jni);
            NativeHelpers.setFaceAnalysis(true);
        }
    }

    public static void testEngineSetUpFailureReachesJava() {
        // Face analysis as the library starts: the engine's set-up code, if
        // any, is native_Init's answer, and no instance remains.
        RecordingOptasnap jni = new RecordingOptasnap();
        try (Burst b = new Burst(2)) {
            final int[] rc = new int[1];
            List<String> lines = NativeHelpers.texts(NativeHelpers.captureLog(
                    () -> rc[0] = init(jni, modeTwo(b, true))));
            if (rc[0] == 0) {
                uninit(jni);
                Check.skip("the engine initialises with face analysis: no set-up failure to observe");
            }
            Check.equal(0, jni.getGlobalPtr(), "mGlobalPtr not written");
            Check.isTrue(lines.contains("CLogicWrapper::Init PREPROCESSOR_Init error, ret = " + rc[0]), "driver log");
            Check.isTrue(lines.contains("native_Create pGlobal->p_LogicWrapper->Init res = " + rc[0]), "bridge log");
        } finally {
            uninit(jni);
        }
    }
}
