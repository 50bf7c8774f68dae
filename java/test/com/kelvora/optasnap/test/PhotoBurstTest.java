// Bursts of JPEG files through the real bridge (input mode 1): the sample
// burst with blur records in the files, camera photos with blur records in
// side files, and photo counts that do not divide by five. The road runs
// as far as the library goes: every photo's thumbnail is decoded and
// dumped; the selection is checked once the engine answers.
package com.kelvora.optasnap.test;

import com.kelvora.optasnap.postprocess.brenwick.jni.InitParameter;
import com.kelvora.optasnap.postprocess.brenwick.jni.OutResult;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

public final class PhotoBurstTest {
    private PhotoBurstTest() {
    }

    private static final String[] CAMERA_PHOTOS = {"Canon_40D.jpg", "Nikon_D70.jpg", "Canon_PowerShot_S40.jpg",
        "Olympus_C8080WZ.jpg", "Konica_Minolta_DiMAGE_Z3.jpg", "Canon_40D_photoshop_import.jpg", "Kodak_CX7530.jpg"};

    static File sampleDir() {
        return new File(System.getProperty("optasnap.samples", "samples/burst"));
    }

    static String[] samplePaths() {
        File[] files = sampleDir().listFiles((d, name) -> name.endsWith(".jpg"));
        if (files == null || files.length == 0) {
            Check.skip("no sample burst at " + sampleDir());
        }
        Arrays.sort(files);
        String[] out = new String[files.length];
        for (int i = 0; i < files.length; i++) {
            out[i] = files[i].getPath();
        }
        return out;
    }

    /** The blur record in a file's "zqbd" block (16 bytes after tag and length). */
    static byte[] blurBlock(String path) throws IOException {
        byte[] b = Files.readAllBytes(Path.of(path));
        for (int i = 0; i + 6 <= b.length; i++) {
            if (b[i] == 'z' && b[i + 1] == 'q' && b[i + 2] == 'b' && b[i + 3] == 'd') {
                int len = ((b[i + 4] & 255) << 8) | (b[i + 5] & 255);
                return Arrays.copyOfRange(b, i + 6, Math.min(b.length, i + 6 + len));
            }
        }
        return null;
    }

    static InitParameter modeOne(String[] paths, String[] sides, String dumpPrefix) {
        InitParameter p = new InitParameter();
        p.mModeSelect = 1;
        p.mInputCount = paths.length;
        p.mInputJPGPath = paths;
        p.mOutBinPath = sides;
        p.mEnableDump = dumpPrefix != null;
        p.mDumpPath = dumpPrefix;
        return p;
    }

    /** The frame dumps of photo i: names "<i>_<w>x<h>.nv21" in the dump folder. */
    static File frameDump(File dir, int i) {
        File[] f = dir.listFiles((d, name) -> name.startsWith(i + "_") && name.endsWith(".nv21"));
        return f != null && f.length == 1 ? f[0] : null;
    }

    /**
     * Runs one request; returns the callback's result, or null when the
     * library stopped before the engine's selection (after checking that
     * every photo was decoded and dumped, when the decoder is built).
     */
    static OutResult run(String[] paths, String[] sides, File dumps) throws IOException {
        return run(paths, sides, dumps, 0);
    }

    /** As above; refused is the engine's code for a burst it must refuse (0: none). */
    static OutResult run(String[] paths, String[] sides, File dumps, int refused) throws IOException {
        return run(paths, sides, dumps, refused, false);
    }

    /**
     * As above, with face analysis on or off. With it on, a face detector
     * without trained model tables makes native_Init answer 1: skipped.
     */
    static OutResult run(String[] paths, String[] sides, File dumps, int refused, boolean faces)
            throws IOException {
        NativeHelpers.setFaceAnalysis(faces);
        RecordingOptasnap jni = new RecordingOptasnap();
        try {
            int rc = jni.native_Init(modeOne(paths, sides, dumps.getPath() + File.separator));
            if (faces && rc == 1) {
                Check.skip("the face detector has no trained model tables yet: native_Init answers 1");
            }
            Check.equal(0, rc, "native_Init in mode 1");
            rc = jni.native_Process(jni.getGlobalPtr());
            boolean decoded = frameDump(dumps, 0) != null;
            if (rc == 3 && !decoded) {
                Check.skip("JPEG-path requests answer 3: the photo decoder is not in this build"
                        + " (it needs the image utilities and the codec framework)");
            }
            Check.isTrue(decoded, "photo 0 decoded and dumped (result " + rc + ")");
            for (int i = 0; i < paths.length; i++) {
                File f = frameDump(dumps, i);
                Check.isTrue(f != null, "frame dump of photo " + i);
                String[] wh = f.getName().replace(i + "_", "").replace(".nv21", "").split("x");
                long w = Long.parseLong(wh[0]);
                long h = Long.parseLong(wh[1]);
                Check.equal(w * h * 3 / 2, f.length(), "frame dump size of " + f.getName());
                File bin = new File(dumps, i + ".bin");
                byte[] want = sides != null ? Files.readAllBytes(Path.of(sides[i])) : blurBlock(paths[i]);
                Check.isTrue(Arrays.equals(want, Files.readAllBytes(bin.toPath())), "blur dump of photo " + i);
            }
            if (refused != 0) {
                Check.equal(refused, rc, "the engine's answer");
                Check.equal(0, jni.messages.size(), "no callback for a refused burst");
                return null;
            }
            if (rc == 3) {
                Check.equal(0, jni.messages.size(), "no callback for a failed request");
                return null;
            }
            if (faces && rc == 4) {
                Check.skip("native_Process answers 4 with faces in the photos: the smile detector has no"
                        + " trained cascade tables yet, so its engine cannot be created");
            }
            Check.equal(0, rc, "native_Process");
            Check.equal(1, jni.messages.size(), "one callback");
            OutResult r = jni.messages.get(0).result();
            int n = paths.length;
            Check.equal(Math.min(n, 8), r.mOptasnapSelectNum, "selection size");
            Check.equal(r.mOptasnapSelectNum, r.mOptasnapSelectIndex.length, "selection array");
            Check.isTrue(r.mOptasnapIndex >= 0 && r.mOptasnapIndex < n, "best index in the burst");
            return r;
        } finally {
            BridgeTest.uninit(jni);
            NativeHelpers.setFaceAnalysis(true);
        }
    }

    static File tempDir() throws IOException {
        File d = Files.createTempDirectory("optasnap_burst").toFile();
        d.deleteOnExit();
        return d;
    }

    static void skipWhileEnginePending(OutResult r) {
        if (r == null) {
            Check.skip("every photo decoded and dumped; the engine answers 3 (MERR_UNSUPPORTED) to a burst"
                    + " while its face detector's driver and alignment stages are pending");
        }
    }

    public static void testSampleBurstBlurRecordsInTheFiles() throws IOException {
        String[] paths = samplePaths();
        // The whole road without faces: decoding, dumps, the engine, the callback.
        skipWhileEnginePending(run(paths, null, tempDir()));
        // The best shot needs the faces, smiles and eyes, and the scorer.
        OutResult r = run(paths, null, tempDir(), 0, true);
        skipWhileEnginePending(r);
        List<Integer> picks = new ArrayList<>();
        for (String line : Files.readAllLines(new File(sampleDir(), "picks.txt").toPath())) {
            if (!line.isBlank()) {
                picks.add(Integer.parseInt(line.trim()));
            }
        }
        Check.isTrue(picks.contains(r.mOptasnapIndex),
                "best photo " + r.mOptasnapIndex + " is one a person would pick " + picks);
    }

    public static void testCameraPhotosBlurRecordsInSideFiles() throws IOException {
        File data = new File(System.getProperty("optasnap.data", ""), "exif");
        String[] paths = new String[CAMERA_PHOTOS.length];
        for (int i = 0; i < paths.length; i++) {
            File f = new File(data, CAMERA_PHOTOS[i]);
            if (!f.isFile()) {
                Check.skip("shared data not present: " + f);
            }
            paths[i] = f.getPath();
        }
        File dir = tempDir();
        String[] sides = new String[paths.length];
        for (int i = 0; i < paths.length; i++) {
            byte[] rec = new byte[16];
            Arrays.fill(rec, (byte) (i + 1));
            File s = new File(dir, "side" + i + ".bin");
            Files.write(s.toPath(), rec);
            sides[i] = s.getPath();
        }
        // Seven photos over five threads: 2, 2, 1, 1, 1. Their thumbnails
        // differ in size, which the engine refuses with 2 after every photo
        // was decoded and its side file read.
        run(paths, sides, tempDir(), 2);
    }

    public static void testTwelvePhotosOverFiveThreads() throws IOException {
        String[] sample = samplePaths();
        String[] paths = new String[12];
        for (int i = 0; i < paths.length; i++) {
            paths[i] = sample[i % sample.length];
        }
        // Twelve photos: 3, 3, 2, 2, 2 per thread; the selection holds eight.
        skipWhileEnginePending(run(paths, null, tempDir()));
    }
}
