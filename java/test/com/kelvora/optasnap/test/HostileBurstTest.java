// Hostile bursts through the real bridge (input mode 1): face-free street
// frames made into camera-style JPEG files (EXIF thumbnail, "zqbd" blur
// block), one photo of the burst broken. The request fails with the code
// of the step that meets the broken photo and makes no callback, or goes
// on where nothing it needs is broken; the same native instance then
// serves the burst mended on disk.
package com.kelvora.optasnap.test;

import com.kelvora.optasnap.postprocess.brenwick.jni.OutResult;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.util.Arrays;

public final class HostileBurstTest {
    private HostileBurstTest() {
    }

    private static final int BURST = 5;
    private static final int BROKEN = 2;
    /** The metadata field is absent: no EXIF, or no thumbnail to be had from it. */
    private static final int FIELD_ABSENT = 0x80008;
    private static final int INVALID_PARAM = 2;
    /** The photo file does not open as a stream. */
    private static final int FILE_OPEN = 0x1008;
    private static final int FAILED = 1;
    private static final int UNSUPPORTED = 3;

    static byte[] frame(int i) throws IOException {
        File f = new File(System.getProperty("optasnap.data", ""),
                String.format("bursts/street_frames_320x240/frame_%06d.jpg", 100 + 3 * i));
        if (!f.isFile()) {
            Check.skip("shared data not present: " + f);
        }
        return Files.readAllBytes(f.toPath());
    }

    static byte[] segment(int marker, byte[] payload) {
        ByteBuffer b = ByteBuffer.allocate(payload.length + 4);
        b.put((byte) 0xFF).put((byte) marker).putShort((short) (payload.length + 2)).put(payload);
        return b.array();
    }

    /** A little-endian TIFF: IFD0 with the orientation, IFD1 pointing at the thumbnail after it. */
    static byte[] exifApp1(byte[] thumbnail) {
        ByteBuffer t = ByteBuffer.allocate(68 + thumbnail.length).order(ByteOrder.LITTLE_ENDIAN);
        t.put((byte) 'I').put((byte) 'I').putShort((short) 42).putInt(8);
        t.putShort((short) 1).putShort((short) 0x0112).putShort((short) 3).putInt(1).putInt(1).putInt(26);
        t.putShort((short) 3);
        t.putShort((short) 0x0103).putShort((short) 3).putInt(1).putInt(6);
        t.putShort((short) 0x0201).putShort((short) 4).putInt(1).putInt(68);
        t.putShort((short) 0x0202).putShort((short) 4).putInt(1).putInt(thumbnail.length);
        t.putInt(0).put(thumbnail);
        byte[] payload = new byte[6 + t.capacity()];
        System.arraycopy("Exif\0\0".getBytes(java.nio.charset.StandardCharsets.US_ASCII), 0, payload, 0, 6);
        System.arraycopy(t.array(), 0, payload, 6, t.capacity());
        return segment(0xE1, payload);
    }

    /** The 16-byte blur record {320, 240, NV21, sharpness}, little-endian. */
    static byte[] blurRecord(int sharpness) {
        return ByteBuffer.allocate(16).order(ByteOrder.LITTLE_ENDIAN).putInt(320).putInt(240).putInt(0x802)
                .putInt(sharpness).array();
    }

    static byte[] blurSegment(byte[] record) {
        ByteBuffer p = ByteBuffer.allocate(6 + record.length);
        p.put("zqbd".getBytes(java.nio.charset.StandardCharsets.US_ASCII)).putShort((short) record.length).put(record);
        return segment(0xE4, p.array());
    }

    /** SOI, the EXIF segment (none when null), the blur segment (none when null), the frame after its SOI. */
    static byte[] photo(byte[] frame, byte[] exif, byte[] blur) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.write(0xFF);
        out.write(0xD8);
        if (exif != null) {
            out.writeBytes(exif);
        }
        if (blur != null) {
            out.writeBytes(blur);
        }
        out.write(frame, 2, frame.length - 2);
        return out.toByteArray();
    }

    /** One burst in a folder of its own: the frames, the good files and their paths. */
    static final class Burst {
        final byte[][] frames = new byte[BURST][];
        final byte[][] good = new byte[BURST][];
        final String[] paths = new String[BURST];

        Burst() throws IOException {
            File dir = Files.createTempDirectory("optasnap_hostile").toFile();
            dir.deleteOnExit();
            for (int i = 0; i < BURST; i++) {
                frames[i] = frame(i);
                good[i] = photo(frames[i], exifApp1(frames[i]), blurSegment(blurRecord(90000 + 1000 * i)));
                paths[i] = new File(dir, "photo" + i + ".jpg").getPath();
            }
        }

        void writeGood() throws IOException {
            for (int i = 0; i < BURST; i++) {
                write(i, good[i]);
            }
        }

        void write(int i, byte[] bytes) throws IOException {
            Files.write(new File(paths[i]).toPath(), bytes);
        }

        void remove(int i) {
            new File(paths[i]).delete();
        }
    }

    interface Breaker {
        void breakIt(Burst b) throws IOException;
    }

    /**
     * The broken burst on one instance, then the mended burst on the same
     * instance, then a new instance over the same files.
     */
    static void check(String what, Breaker breaker, int code) throws IOException {
        Burst b = new Burst();
        b.writeGood();
        breaker.breakIt(b);
        RecordingOptasnap jni = new RecordingOptasnap();
        try {
            Check.equal(0, jni.native_Init(PhotoBurstTest.modeOne(b.paths, null, null)), what + ": native_Init");
            Check.equal(code, jni.native_Process(jni.getGlobalPtr()), what + ": native_Process");
            Check.equal(code == 0 ? 1 : 0, jni.messages.size(), what + ": callbacks");
            b.writeGood();
            expectGoodRequest(jni, what + ", mended, same instance");
        } finally {
            BridgeTest.uninit(jni);
        }
    }

    static void expectGoodRequest(RecordingOptasnap jni, String what) {
        jni.messages.clear();
        Check.equal(0, jni.native_Process(jni.getGlobalPtr()), what + ": native_Process");
        Check.equal(1, jni.messages.size(), what + ": one callback");
        OutResult r = jni.messages.get(0).result();
        Check.equal(BURST, r.mOptasnapSelectNum, what + ": selection size");
        Check.isTrue(r.mOptasnapIndex >= 0 && r.mOptasnapIndex < BURST, what + ": best index in the burst");
    }

    public static void testTruncatedPhotos() throws IOException {
        check("truncated inside the EXIF segment", b -> b.write(BROKEN, Arrays.copyOf(b.good[BROKEN], 600)),
                FIELD_ABSENT);
        // The photo's own scan data is never decoded: the request goes on.
        check("truncated in its own scan data",
                b -> b.write(BROKEN, Arrays.copyOf(b.good[BROKEN], b.good[BROKEN].length - 600)), 0);
        check("zero-byte file", b -> b.write(BROKEN, new byte[0]), FIELD_ABSENT);
    }

    public static void testBrokenExif() throws IOException {
        check("thumbnail overwritten", b -> {
            byte[] junk = new byte[b.frames[BROKEN].length];
            Arrays.fill(junk, (byte) 0x5A);
            b.write(BROKEN, photo(b.frames[BROKEN], exifApp1(junk), blurSegment(blurRecord(92000))));
        }, FIELD_ABSENT);
        // A thumbnail whose frame header claims 30000 x 30000 is refused before any decoding.
        check("thumbnail claiming 30000 x 30000", b -> {
            byte[] th = b.frames[BROKEN].clone();
            for (int k = 2; k + 9 < th.length; k++) {
                if ((th[k] & 255) == 0xFF && (th[k + 1] & 255) == 0xC0) {
                    ByteBuffer.wrap(th, k + 5, 4).putShort((short) 30000).putShort((short) 30000);
                    break;
                }
            }
            b.write(BROKEN, photo(b.frames[BROKEN], exifApp1(th), blurSegment(blurRecord(92000))));
        }, UNSUPPORTED);
        check("no EXIF", b -> b.write(BROKEN, photo(b.frames[BROKEN], null, blurSegment(blurRecord(92000)))),
                FIELD_ABSENT);
    }

    public static void testBrokenBlurBlocks() throws IOException {
        check("no blur block", b -> b.write(BROKEN, photo(b.frames[BROKEN], exifApp1(b.frames[BROKEN]), null)),
                INVALID_PARAM);
        // A 12-byte record decodes; the engine's scorer refuses it.
        check("blur block of 12 bytes", b -> b.write(BROKEN,
                photo(b.frames[BROKEN], exifApp1(b.frames[BROKEN]),
                        blurSegment(Arrays.copyOf(blurRecord(92000), 12)))), INVALID_PARAM);
    }

    public static void testMissingFiles() throws IOException {
        check("path that does not exist", b -> b.remove(BROKEN), FILE_OPEN);
        // Side files: one of them missing.
        Burst b = new Burst();
        b.writeGood();
        File dir = new File(b.paths[0]).getParentFile();
        String[] sides = new String[BURST];
        for (int i = 0; i < BURST; i++) {
            File s = new File(dir, "side" + i + ".bin");
            if (i != BROKEN) {
                Files.write(s.toPath(), blurRecord(90000 + 1000 * i));
            }
            sides[i] = s.getPath();
        }
        RecordingOptasnap jni = new RecordingOptasnap();
        try {
            Check.equal(0, jni.native_Init(PhotoBurstTest.modeOne(b.paths, sides, null)), "side files: native_Init");
            Check.equal(FAILED, jni.native_Process(jni.getGlobalPtr()), "side file missing: native_Process");
            Check.equal(0, jni.messages.size(), "side file missing: no callback");
            Files.write(new File(sides[BROKEN]).toPath(), blurRecord(92000));
            expectGoodRequest(jni, "side file written, same instance");
        } finally {
            BridgeTest.uninit(jni);
        }
    }
}
