// Desktop stand-in of the Android bitmap class for the Java tests: what
// the library's bitmap export calls (Config's fields, createBitmap) and
// what the bitmap access stand-in reads (mWidth, mHeight, mRowBytes,
// mFormat, and the pixels in the direct buffer mPixels).
package android.graphics;

import java.nio.ByteBuffer;

public final class Bitmap {
    public enum Config {
        ALPHA_8(8, 1), RGB_565(4, 2), ARGB_4444(7, 2), ARGB_8888(1, 4);

        final int nativeFormat;
        final int bytesPerPixel;

        Config(int nativeFormat, int bytesPerPixel) {
            this.nativeFormat = nativeFormat;
            this.bytesPerPixel = bytesPerPixel;
        }
    }

    /** Bytes added to width x bytes per pixel (taken away when negative) for the next bitmaps' stride. */
    public static int stridePadding;
    /** Bytes of GUARD kept after the last row: anything written past the pixels shows there. */
    public static final int GUARD_BYTES = 64;
    public static final byte GUARD = (byte) 0xA5;

    private final int mWidth;
    private final int mHeight;
    private final int mRowBytes;
    private final int mFormat;
    private final Config mConfig;
    private final ByteBuffer mPixels;

    private Bitmap(int width, int height, Config config) {
        mWidth = width;
        mHeight = height;
        mConfig = config;
        mFormat = config.nativeFormat;
        mRowBytes = Math.max(0, width * config.bytesPerPixel + stridePadding);
        mPixels = ByteBuffer.allocateDirect(mRowBytes * height + GUARD_BYTES);
        for (int i = mRowBytes * height; i < mPixels.capacity(); i++) {
            mPixels.put(i, GUARD);
        }
    }

    public static Bitmap createBitmap(int width, int height, Config config) {
        return new Bitmap(width, height, config);
    }

    public int getWidth() {
        return mWidth;
    }

    public int getHeight() {
        return mHeight;
    }

    public int getRowBytes() {
        return mRowBytes;
    }

    public Config getConfig() {
        return mConfig;
    }

    /** A copy of the pixel memory, the guard bytes after it included. */
    public byte[] memory() {
        byte[] out = new byte[mPixels.capacity()];
        mPixels.duplicate().get(out);
        return out;
    }
}
