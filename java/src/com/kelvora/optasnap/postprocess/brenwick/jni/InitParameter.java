// What the application tells the library about one burst.
package com.kelvora.optasnap.postprocess.brenwick.jni;

public class InitParameter {
    public boolean mEnableDump;
    public boolean mEnableLog;
    /** Prefix of the dump files' paths. */
    public String mDumpPath;
    /** Input mode 1: the JPEG files of the burst. */
    public String[] mInputJPGPath;
    /** Input mode 1: side files holding each photo's blur record, or empty. */
    public String[] mOutBinPath;
    public int mRawWidth;
    public int mRawHeight;
    /** 1: JPEG paths; 2: frames already in native memory. */
    public int mModeSelect;
    public int mInputCount;
    /** Input mode 2: native address of the frames' descriptors. */
    public long mRawImgPtr;
    /** Input mode 2: native address of the frames' blur-data holders. */
    public long mRawBlurPtr;
    public int mRawFormat;
}
