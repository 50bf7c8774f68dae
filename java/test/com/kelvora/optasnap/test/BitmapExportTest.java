// Bitmaps exported to Java as android.graphics.Bitmap (the desktop
// stand-in class): NV21 converted by the library into bitmaps whose stride
// is larger and smaller than a row of pixels, against libyuv; the channel
// order of the 32-bit exports; formats without an Android counterpart.
package com.kelvora.optasnap.test;

import android.graphics.Bitmap;

public final class BitmapExportTest {
    private BitmapExportTest() {
    }

    private static final int MPAF_RGB32_A8R8G8B8 = 0x37000777;
    private static final int MPAF_RGB32_B8G8R8A8 = 0x37001777;
    private static final int MPAF_RGB16_R5G6B5 = 0x15000454;
    private static final int MPAF_GRAY8 = 0x64000000;
    private static final int MPAF_OTHERS_NV21 = 0x70000002;
    /** The library's colour tables round apart from libyuv's by a few levels. */
    private static final int ROUNDING_SLACK = 3;

    /** What the application's class holds an exported bitmap in. */
    public static final class Holder {
        public Bitmap mBitmap;
    }

    private static Holder export(int format, int width, int height, int pitch, byte[] pixels, int stridePadding) {
        Holder h = new Holder();
        Bitmap.stridePadding = stridePadding;
        try {
            Check.equal(0, NativeHelpers.exportBitmap(h, format, width, height, pitch, pixels), "export result");
        } finally {
            Bitmap.stridePadding = 0;
        }
        return h;
    }

    private static byte[] nv21(int width, int height) {
        byte[] f = new byte[width * height * 3 / 2];
        for (int i = 0; i < f.length; i++) {
            f[i] = (byte) (16 + (i * 37 + (i / width) * 11) % 224);
        }
        return f;
    }

    private static void checkGuard(byte[] memory, int pixelBytes, String what) {
        for (int i = pixelBytes; i < memory.length; i++) {
            Check.equal(Bitmap.GUARD, memory[i], what + ": nothing written past the pixels (byte " + i + ")");
        }
    }

    public static void testNv21IntoStridesLargerAndSmallerThanARowMatchesLibyuv() {
        final int w = 64, h = 48;
        byte[] frame = nv21(w, h);
        byte[] expected = NativeHelpers.libyuvNv21ToRgba(frame, w, h);
        if (expected == null) {
            Check.skip("libyuv not built into the test library");
        }
        int largest = 0;
        for (int padding : new int[] {0, 16, -8, -(w * 4 - 4)}) {
            Holder holder = new Holder();
            Bitmap.stridePadding = padding;
            try {
                Check.equal(0, NativeHelpers.exportNv21AsArgb(holder, frame, w, h), "conversion and export");
            } finally {
                Bitmap.stridePadding = 0;
            }
            Bitmap b = holder.mBitmap;
            Check.isTrue(b != null, "a bitmap for padding " + padding);
            Check.equal(Bitmap.Config.ARGB_8888, b.getConfig(), "ARGB_8888");
            Check.equal(w, b.getWidth(), "width");
            Check.equal(h, b.getHeight(), "height");
            int stride = b.getRowBytes();
            Check.equal(w * 4 + padding, stride, "stride");
            byte[] mem = b.memory();
            int copied = Math.min(stride, w * 4);
            for (int y = 0; y < h; y++) {
                for (int x = 0; x < stride; x++) {
                    int got = mem[y * stride + x] & 0xFF;
                    if (x >= copied) {
                        Check.equal(0, got, "row padding untouched at " + x + "," + y);
                        continue;
                    }
                    int want = expected[y * w * 4 + x] & 0xFF;
                    if (x % 4 == 3) {
                        Check.equal(255, got, "opaque alpha at " + x + "," + y);
                    }
                    largest = Math.max(largest, Math.abs(got - want));
                }
            }
            checkGuard(mem, stride * h, "padding " + padding);
        }
        System.out.println("NV21 export against libyuv NV21ToABGR: max difference " + largest);
        Check.isTrue(largest <= ROUNDING_SLACK, "within " + ROUNDING_SLACK + " of libyuv, got " + largest);
    }

    public static void testThirtyTwoBitExportsGiveAndroidChannelOrder() {
        // A8R8G8B8 holds blue, green, red, alpha in memory: exported as red, green, blue, alpha.
        byte[] argb = {10, 20, 30, 40, 1, 2, 3, 4};
        byte[] got = export(MPAF_RGB32_A8R8G8B8, 2, 1, 8, argb, 0).mBitmap.memory();
        Check.equal("[30, 20, 10, 40, 3, 2, 1, 4]", java.util.Arrays.toString(java.util.Arrays.copyOf(got, 8)),
                "bytes 0 and 2 of each pixel exchanged");
        got = export(MPAF_RGB32_B8G8R8A8, 2, 1, 8, argb, 0).mBitmap.memory();
        Check.equal("[10, 20, 30, 40, 1, 2, 3, 4]", java.util.Arrays.toString(java.util.Arrays.copyOf(got, 8)),
                "B8G8R8A8 byte for byte");
    }

    public static void testPitchWiderThanTheStrideCopiesOnlyTheStride() {
        // Grey 3 x 2 with a 16-byte pitch into ALPHA_8 of stride 3, and 565 with a pitch of 10.
        byte[] grey = new byte[32];
        for (int i = 0; i < grey.length; i++) {
            grey[i] = (byte) (i + 1);
        }
        Bitmap g = export(MPAF_GRAY8, 3, 2, 16, grey, 0).mBitmap;
        Check.equal(Bitmap.Config.ALPHA_8, g.getConfig(), "ALPHA_8");
        byte[] mem = g.memory();
        Check.equal("[1, 2, 3, 17, 18, 19]", java.util.Arrays.toString(java.util.Arrays.copyOf(mem, 6)), "rows");
        checkGuard(mem, 6, "grey");
        Bitmap rgb = export(MPAF_RGB16_R5G6B5, 2, 2, 10, grey, 0).mBitmap;
        Check.equal(Bitmap.Config.RGB_565, rgb.getConfig(), "RGB_565");
        mem = rgb.memory();
        Check.equal("[1, 2, 3, 4, 11, 12, 13, 14]", java.util.Arrays.toString(java.util.Arrays.copyOf(mem, 8)),
                "rows");
        checkGuard(mem, 8, "565");
    }

    public static void testFormatsWithoutAnAndroidConfigExportNull() {
        Holder h = new Holder();
        h.mBitmap = Bitmap.createBitmap(1, 1, Bitmap.Config.ALPHA_8);
        Check.equal(0, NativeHelpers.exportBitmap(h, MPAF_OTHERS_NV21, 4, 4, 4, new byte[24]), "result");
        Check.isTrue(h.mBitmap == null, "NV21: no Android bitmap, the field cleared");
        Check.equal(0, NativeHelpers.exportBitmap(new Object(), MPAF_GRAY8, 1, 1, 1, new byte[1]),
                "an object without mBitmap");
    }
}
