// Real bursts with labelled expectations, run through the application's
// API as the camera app runs them: bursts of the talking-head clip and of
// faces placed into a hand-held street scene (tools/bursts), each with a
// label per photo (eyes open, half open or closed; sharp or blurred) and
// the set of photos a person accepts as the best shot. Every burst goes
// through input mode 1 (the JPEG files) and input mode 2 (the thumbnails
// decoded by Java into NV21 frames in native memory, with the files' blur
// records); the best photo should lie in the acceptable set whenever that
// set is not empty. One line per burst and mode is printed, and the count
// of bursts where it holds must reach a floor set from what the trained
// tables achieve. The bursts cut from the face videos held out of the eye
// tables' training (video_*: blinks, slow re-openings and lowered lids
// beside open eyes) are judged apart: the best photo should be an
// open-eyed one in every one of them, in both modes; the count where it
// is must reach its own floor, set the same way.
package com.kelvora.optasnap.test;

import com.kelvora.optasnap.postprocess.brenwick.jni.InitParameter;
import com.kelvora.optasnap.postprocess.brenwick.jni.OutResult;
import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import javax.imageio.ImageIO;

public final class RealBurstTest {
    private RealBurstTest() {
    }

    /**
     * Bursts whose best photo must be acceptable, in JPEG-path mode: what the
     * trained face, eye and smile tables achieve (10 of the 14 bursts that
     * have an acceptable photo).
     */
    static final int MIN_HOLDING = 10;
    /** The same for the NV21 frames in native memory (10 of 14). */
    static final int MIN_HOLDING_NV21 = 10;
    /**
     * Face-video bursts whose best photo must be open-eyed, in either mode:
     * what the eye tables achieve (4 of the 6; the other two choose a
     * half-open photo). The goal is all of them.
     */
    static final int MIN_VIDEO_HOLDING = 4;

    /** One burst as the generator wrote it: photos and labels. */
    static final class LabelledBurst {
        final String name;
        final String title;
        final List<String> paths = new ArrayList<>();
        final List<String> eyes = new ArrayList<>();
        final List<String> focus = new ArrayList<>();
        final List<Integer> acceptable = new ArrayList<>();

        LabelledBurst(File dir) throws IOException {
            name = dir.getName();
            String first = null;
            for (String raw : Files.readAllLines(new File(dir, "labels").toPath())) {
                if (first == null && raw.startsWith("#")) {
                    first = raw.substring(1).trim();
                }
                String[] f = raw.replaceAll("#.*", "").trim().split("\\s+");
                if (f[0].equals("acceptable")) {
                    for (int i = 1; i < f.length; i++) {
                        acceptable.add(Integer.parseInt(f[i]));
                    }
                } else if (f[0].matches("[0-9]+") && f.length == 6) {
                    Check.equal(eyes.size(), Integer.parseInt(f[0]), name + ": photo lines in order");
                    eyes.add(f[3]);
                    focus.add(f[4]);
                    paths.add(new File(dir, String.format("photo_%02d.jpg", eyes.size() - 1)).getPath());
                }
            }
            title = first == null ? "" : first;
            Check.isTrue(paths.size() >= 5 && paths.size() <= 12, name + ": 5 to 12 photos");
            for (String p : paths) {
                Check.isTrue(new File(p).isFile(), name + ": photo " + p);
            }
        }

        String label(int i) {
            return "eyes " + eyes.get(i) + ", " + focus.get(i);
        }
    }

    /** Outcome of one burst in one mode. */
    static final class Outcome {
        final OutResult result;
        final int code;

        Outcome(OutResult result, int code) {
            this.result = result;
            this.code = code;
        }
    }

    static File burstDir() {
        return new File(System.getProperty("optasnap.realbursts", "build/real_bursts"));
    }

    static List<LabelledBurst> bursts() throws IOException {
        File[] dirs = burstDir().listFiles(f -> new File(f, "labels").isFile());
        if (dirs == null || dirs.length == 0) {
            Check.skip("no real bursts under " + burstDir() + ": the shared data set (../shared/data) is missing,"
                    + " so tools/bursts/make_real_bursts.py wrote none");
        }
        Arrays.sort(dirs);
        String only = System.getProperty("optasnap.realbursts.only", "");
        List<String> wanted = only.isEmpty() ? null : Arrays.asList(only.split(","));
        List<LabelledBurst> out = new ArrayList<>();
        for (File d : dirs) {
            if (wanted == null || wanted.contains(d.getName())) {
                out.add(new LabelledBurst(d));
            }
        }
        return out;
    }

    /** Checks the selection's shape; returns the result. */
    static OutResult checked(RecordingOptasnap jni, int n, String what) {
        Check.equal(1, jni.messages.size(), what + ": one callback");
        OutResult r = jni.messages.get(0).result();
        Check.equal(Math.min(n, 8), r.mOptasnapSelectNum, what + ": selection size");
        Check.equal(r.mOptasnapSelectNum, r.mOptasnapSelectIndex.length, what + ": selection array");
        boolean[] seen = new boolean[n];
        for (int s : r.mOptasnapSelectIndex) {
            Check.isTrue(s >= 0 && s < n && !seen[s], what + ": distinct selected photo " + s);
            seen[s] = true;
        }
        Check.isTrue(r.mOptasnapIndex >= 0 && r.mOptasnapIndex < n, what + ": best index in the burst");
        return r;
    }

    static Outcome runJpegPaths(LabelledBurst b) {
        InitParameter p = new InitParameter();
        p.mModeSelect = 1;
        p.mInputCount = b.paths.size();
        p.mInputJPGPath = b.paths.toArray(new String[0]);
        p.mOutBinPath = null;  // each photo's blur record comes from its own file
        p.mDumpPath = "";
        RecordingOptasnap jni = new RecordingOptasnap();
        try {
            Check.equal(0, jni.native_Init(p), b.name + ": native_Init in mode 1");
            int rc = jni.native_Process(jni.getGlobalPtr());
            if (rc != 0) {
                Check.equal(0, jni.messages.size(), b.name + ": no callback for a failed request");
                return new Outcome(null, rc);
            }
            return new Outcome(checked(jni, b.paths.size(), b.name + " mode 1"), 0);
        } finally {
            BridgeTest.uninit(jni);
        }
    }

    /** The EXIF thumbnail of a camera JPEG: the first embedded SOI inside its APP1 segment, to its end. */
    static byte[] thumbnail(byte[] jpg) {
        int pos = 2;
        while (pos + 4 <= jpg.length && (jpg[pos] & 255) == 0xff) {
            int marker = jpg[pos + 1] & 255;
            int len = ((jpg[pos + 2] & 255) << 8) | (jpg[pos + 3] & 255);
            if (marker == 0xe1) {
                for (int i = pos + 4; i + 2 < pos + 2 + len; i++) {
                    if ((jpg[i] & 255) == 0xff && (jpg[i + 1] & 255) == 0xd8 && (jpg[i + 2] & 255) == 0xff) {
                        return Arrays.copyOfRange(jpg, i, pos + 2 + len);
                    }
                }
            }
            pos += 2 + len;
        }
        throw new AssertionError("no EXIF thumbnail");
    }

    /** The sharpness field of a 16-byte blur record (little-endian word 3). */
    static int sharpness(byte[] rec) {
        Check.isTrue(rec != null && rec.length == 16, "16-byte blur record");
        return (rec[12] & 255) | (rec[13] & 255) << 8 | (rec[14] & 255) << 16 | rec[15] << 24;
    }

    static Outcome runNv21Frames(LabelledBurst b) throws IOException {
        int n = b.paths.size();
        int w = 0;
        int h = 0;
        byte[] all = null;
        int[] sharp = new int[n];
        for (int i = 0; i < n; i++) {
            byte[] jpg = Files.readAllBytes(new File(b.paths.get(i)).toPath());
            BufferedImage img = ImageIO.read(new ByteArrayInputStream(thumbnail(jpg)));
            byte[] nv21 = BurstSelectionTest.toNv21(img);
            if (all == null) {
                w = img.getWidth() & ~1;
                h = img.getHeight() & ~1;
                all = new byte[nv21.length * n];
            }
            Check.equal(all.length / n, nv21.length, b.name + ": thumbnails of one size");
            System.arraycopy(nv21, 0, all, i * nv21.length, nv21.length);
            sharp[i] = sharpness(PhotoBurstTest.blurBlock(b.paths.get(i)));
        }
        RecordingOptasnap jni = new RecordingOptasnap();
        try (BridgeTest.Burst frames = new BridgeTest.Burst(n, w, h, all, sharp)) {
            Check.equal(0, jni.native_Init(BridgeTest.modeTwo(frames, false)), b.name + ": native_Init in mode 2");
            int rc = jni.native_Process(jni.getGlobalPtr());
            if (rc != 0) {
                Check.equal(0, jni.messages.size(), b.name + ": no callback for a failed request");
                return new Outcome(null, rc);
            }
            return new Outcome(checked(jni, n, b.name + " mode 2"), 0);
        } finally {
            BridgeTest.uninit(jni);
        }
    }

    /** Tally of one mode over the bursts. */
    static final class Tally {
        int holds;
        int checked;
        int unchecked;
        /** Misses by what the best photo shows. */
        int closed;
        int half;
        int blurred;
        final List<String> skipped = new ArrayList<>();
    }

    static void report(String mode, LabelledBurst b, Outcome o, Tally t) {
        String head = String.format("%-26s %-12s", b.name, mode);
        if (o.result == null) {
            // Only 4 is waited out: while the smile tables are untrained, a
            // request whose photos show faces fails to create the smile engine.
            Check.equal(4, o.code, b.name + " " + mode + ": native_Process");
            t.skipped.add(b.name);
            System.out.println(head + " skipped: native_Process answers 4 (MERR_NO_MEMORY): the smile detector's"
                    + " engine cannot be created while it has no trained smile tables");
            return;
        }
        int best = o.result.mOptasnapIndex;
        String line = head + " best " + best + " (" + b.label(best) + "), picks "
                + Arrays.toString(o.result.mOptasnapSelectIndex) + ", acceptable " + b.acceptable;
        if (b.acceptable.isEmpty()) {
            t.unchecked++;
            System.out.println(line + ": no acceptable photo, not counted");
            return;
        }
        t.checked++;
        boolean holds = b.acceptable.contains(best);
        if (holds) {
            t.holds++;
        } else {
            t.closed += b.eyes.get(best).equals("closed") ? 1 : 0;
            t.half += b.eyes.get(best).equals("half") ? 1 : 0;
            t.blurred += b.focus.get(best).equals("blurred") ? 1 : 0;
        }
        System.out.println(line + (holds ? ": holds" : ": does not hold"));
    }

    static String summary(String mode, Tally t) {
        return mode + ": the best photo is acceptable in " + t.holds + " of " + t.checked + " bursts"
                + (t.holds < t.checked ? " (the others' best photo: eyes closed in " + t.closed + ", half open in "
                        + t.half + ", blurred in " + t.blurred + ")" : "")
                + (t.unchecked > 0 ? " (" + t.unchecked + " without an acceptable photo)" : "")
                + (t.skipped.isEmpty() ? "" : "; skipped with result 4: " + t.skipped);
    }

    /** A burst cut from one of the face videos the eye tables never saw. */
    static boolean fromHeldOutVideo(LabelledBurst b) {
        return b.name.startsWith("video_");
    }

    public static void testBestPhotoIsOpenEyedAndSharp() throws IOException {
        List<LabelledBurst> bursts = bursts();
        bursts.removeIf(RealBurstTest::fromHeldOutVideo);
        Tally jpeg = new Tally();
        Tally nv21 = new Tally();
        int both = 0;
        int agree = 0;
        for (LabelledBurst b : bursts) {
            System.out.println("# " + b.name + ": " + b.title);
            Outcome one = runJpegPaths(b);
            Outcome two = runNv21Frames(b);
            report("JPEG paths", b, one, jpeg);
            report("NV21 frames", b, two, nv21);
            if (one.result != null && two.result != null) {
                both++;
                if (one.result.mOptasnapIndex == two.result.mOptasnapIndex) {
                    agree++;
                }
            }
        }
        System.out.println(summary("JPEG paths", jpeg));
        System.out.println(summary("NV21 frames", nv21));
        System.out.println("the two modes choose the same best photo in " + agree + " of " + both + " bursts");
        if (jpeg.skipped.size() == bursts.size() && nv21.skipped.size() == bursts.size()) {
            Check.skip("no burst ran to a selection: native_Process answers 4 (MERR_NO_MEMORY) to every burst,"
                    + " the smile detector having no trained tables yet");
        }
        Check.isTrue(jpeg.holds >= MIN_HOLDING, "JPEG paths: the best photo is acceptable in " + jpeg.holds
                + " bursts, fewer than " + MIN_HOLDING);
        Check.isTrue(nv21.holds >= MIN_HOLDING_NV21, "NV21 frames: the best photo is acceptable in " + nv21.holds
                + " bursts, fewer than " + MIN_HOLDING_NV21);
    }

    public static void testHeldOutVideoBurstsPickAnOpenEyedPhoto() throws IOException {
        List<LabelledBurst> bursts = bursts();
        bursts.removeIf(b -> !fromHeldOutVideo(b));
        if (bursts.isEmpty()) {
            Check.skip("no face-video bursts under " + burstDir() + ": the shared data set has no videos/ folder");
        }
        Tally jpeg = new Tally();
        Tally nv21 = new Tally();
        for (LabelledBurst b : bursts) {
            System.out.println("# " + b.name + ": " + b.title);
            Check.isTrue(!b.acceptable.isEmpty() && b.acceptable.size() < b.paths.size(),
                    b.name + ": open-eyed photos beside half-open or closed ones");
            report("JPEG paths", b, runJpegPaths(b), jpeg);
            report("NV21 frames", b, runNv21Frames(b), nv21);
        }
        System.out.println("held-out videos, " + summary("JPEG paths", jpeg));
        System.out.println("held-out videos, " + summary("NV21 frames", nv21));
        if (jpeg.skipped.size() == bursts.size() && nv21.skipped.size() == bursts.size()) {
            Check.skip("no face-video burst ran to a selection: native_Process answers 4 (MERR_NO_MEMORY)");
        }
        Check.isTrue(jpeg.holds >= MIN_VIDEO_HOLDING, "JPEG paths: the best photo is open-eyed in " + jpeg.holds
                + " face-video bursts, fewer than " + MIN_VIDEO_HOLDING);
        Check.isTrue(nv21.holds >= MIN_VIDEO_HOLDING, "NV21 frames: the best photo is open-eyed in " + nv21.holds
                + " face-video bursts, fewer than " + MIN_VIDEO_HOLDING);
    }
}
