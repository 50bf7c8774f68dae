// The application's class with its callback observed: every handleMsg call
// is kept with its arguments and the thread it arrived on.
package com.kelvora.optasnap.test;

import com.kelvora.optasnap.postprocess.brenwick.jni.JNI_Optasnap;
import com.kelvora.optasnap.postprocess.brenwick.jni.OutResult;
import java.util.ArrayList;
import java.util.List;

public class RecordingOptasnap extends JNI_Optasnap {
    /** One callback. */
    public static final class Message {
        public final int msg;
        public final int arg1;
        public final int arg2;
        public final Object obj;
        public final Thread thread;

        Message(int msg, int arg1, int arg2, Object obj) {
            this.msg = msg;
            this.arg1 = arg1;
            this.arg2 = arg2;
            this.obj = obj;
            this.thread = Thread.currentThread();
        }

        public OutResult result() {
            return (OutResult) obj;
        }
    }

    public final List<Message> messages = new ArrayList<>();

    @Override
    public void handleMsg(int msg, int arg1, int arg2, Object obj) {
        messages.add(new Message(msg, arg1, arg2, obj));
        super.handleMsg(msg, arg1, arg2, obj);
    }
}
