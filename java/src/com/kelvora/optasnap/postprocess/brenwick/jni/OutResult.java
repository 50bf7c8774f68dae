// The selection of one burst: the chosen photos and the best one.
package com.kelvora.optasnap.postprocess.brenwick.jni;

public class OutResult {
    public int[] mOptasnapSelectIndex;
    public int mOptasnapSelectNum;
    public int mOptasnapIndex;

    public OutResult() {
    }
}
