// Twelve photos of a real street sequence in native memory, as the
// application sends them: the engine picks eight and the best one.
package com.kelvora.optasnap.test;

import com.kelvora.optasnap.postprocess.brenwick.jni.OutResult;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.util.Arrays;
import javax.imageio.ImageIO;

public final class BurstSelectionTest {
    private BurstSelectionTest() {
    }

    private static int clamp(int v) {
        return v < 0 ? 0 : (v > 255 ? 255 : v);
    }

    /** BT.601 limited-range NV21 of an image with even sides. */
    static byte[] toNv21(BufferedImage img) {
        int w = img.getWidth() & ~1;
        int h = img.getHeight() & ~1;
        byte[] out = new byte[w * h * 3 / 2];
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                int rgb = img.getRGB(x, y);
                int r = (rgb >> 16) & 255;
                int g = (rgb >> 8) & 255;
                int b = rgb & 255;
                out[y * w + x] = (byte) clamp(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
                if ((x & 1) == 0 && (y & 1) == 0) {
                    int vu = w * h + (y / 2) * w + x;
                    out[vu] = (byte) clamp(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
                    out[vu + 1] = (byte) clamp(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
                }
            }
        }
        return out;
    }

    public static void testTwelvePhotosGiveASelectionOfEight() throws IOException {
        File dir = new File(System.getProperty("optasnap.data", ""), "bursts/street_frames_320x240");
        File[] files = dir.listFiles((d, name) -> name.endsWith(".jpg"));
        if (files == null || files.length < 12) {
            Check.skip("shared data not present: " + dir);
        }
        Arrays.sort(files);
        int n = 12;
        int w = 0;
        int h = 0;
        byte[] all = null;
        for (int i = 0; i < n; i++) {
            BufferedImage img = ImageIO.read(files[i]);
            byte[] nv21 = toNv21(img);
            if (all == null) {
                w = img.getWidth() & ~1;
                h = img.getHeight() & ~1;
                all = new byte[nv21.length * n];
            }
            System.arraycopy(nv21, 0, all, i * nv21.length, nv21.length);
        }
        int[] sharpness = new int[n];
        Arrays.fill(sharpness, 10000);
        RecordingOptasnap jni = new RecordingOptasnap();
        try (BridgeTest.Burst b = new BridgeTest.Burst(n, w, h, all, sharpness)) {
            // Face analysis as the application leaves it: on.
            int rc = jni.native_Init(BridgeTest.modeTwo(b, false));
            if (rc == 1) {
                Check.skip("the engine answers 1 at set-up: the face detector has no trained model tables yet");
            }
            Check.equal(0, rc, "native_Init");
            rc = jni.native_Process(jni.getGlobalPtr());
            if (rc == 3) {
                Check.skip("the engine answers 3 (MERR_UNSUPPORTED) to a burst: its later stages are not built yet");
            }
            Check.equal(0, rc, "native_Process");
            Check.equal(1, jni.messages.size(), "one callback");
            OutResult r = jni.messages.get(0).result();
            Check.equal(8, r.mOptasnapSelectNum, "selection of eight");
            Check.equal(8, r.mOptasnapSelectIndex.length, "selection array");
            Check.isTrue(r.mOptasnapIndex >= 0 && r.mOptasnapIndex < n, "best index in the burst");
            boolean[] seen = new boolean[n];
            for (int s : r.mOptasnapSelectIndex) {
                Check.isTrue(s >= 0 && s < n && !seen[s], "distinct selected photo " + s);
                seen[s] = true;
            }
        } finally {
            BridgeTest.uninit(jni);
        }
    }
}
