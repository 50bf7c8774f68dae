// A thousand instances in one JVM: init, request and release leave the
// native heap as they found it, refused set-ups allocate nothing, and the
// process's resident memory stays flat from the 100th cycle on.
package com.kelvora.optasnap.test;

import com.kelvora.optasnap.postprocess.brenwick.jni.InitParameter;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;

public final class MemoryCycleTest {
    private MemoryCycleTest() {
    }

    private static final long ARENA = 0x9600000L;
    private static final long MIB = 1024 * 1024;

    /** VmRSS of /proc/self/status in bytes. */
    private static long residentBytes() {
        try {
            for (String line : Files.readAllLines(Paths.get("/proc/self/status"))) {
                if (line.startsWith("VmRSS:")) {
                    return Long.parseLong(line.replaceAll("[^0-9]", "")) * 1024;
                }
            }
        } catch (IOException e) {
            throw new AssertionError("cannot read /proc/self/status", e);
        }
        throw new AssertionError("no VmRSS in /proc/self/status");
    }

    private static void cycle(BridgeTest.Burst one, BridgeTest.Burst three, int i) {
        RecordingOptasnap jni = new RecordingOptasnap();
        BridgeTest.Burst b = (i % 2 == 0) ? one : three;
        Check.equal(0, jni.native_Init(BridgeTest.modeTwo(b, false)), "native_Init, cycle " + i);
        jni.native_Process(jni.getGlobalPtr());
        Check.equal(0, jni.native_Uninit(jni.getGlobalPtr()), "native_Uninit, cycle " + i);
        if (i % 10 == 0) {
            InitParameter bad = BridgeTest.modeTwo(b, false);
            bad.mRawBlurPtr = 0;
            Check.equal(2, new RecordingOptasnap().native_Init(bad), "refused set-up, cycle " + i);
        }
    }

    public static void testThousandCyclesLeaveNoNativeMemory() {
        NativeHelpers.setFaceAnalysis(false);
        try (BridgeTest.Burst one = new BridgeTest.Burst(1); BridgeTest.Burst three = new BridgeTest.Burst(3)) {
            for (int i = 0; i < 200; i++) {
                cycle(one, three, i);
            }
            long before = NativeHelpers.nativeHeapInUse();
            RecordingOptasnap live = new RecordingOptasnap();
            Check.equal(0, live.native_Init(BridgeTest.modeTwo(three, false)), "live native_Init");
            long during = NativeHelpers.nativeHeapInUse();
            Check.isTrue(during - before >= ARENA, "a live instance holds its arena: " + (during - before));
            Check.equal(0, live.native_Uninit(live.getGlobalPtr()), "live native_Uninit");
            // Resident memory after every 100th cycle, from the 100th on,
            // against the figure at the 100th.
            long rssAt100 = 0;
            long rssHigh = 0;
            StringBuilder rss = new StringBuilder();
            for (int i = 1; i <= 1000; i++) {
                cycle(one, three, i);
                if (i % 100 == 0) {
                    long r = residentBytes();
                    rssAt100 = i == 100 ? r : rssAt100;
                    rssHigh = Math.max(rssHigh, r);
                    rss.append(' ').append(r / 1024);
                }
            }
            System.out.println("resident KiB at cycles 100, 200 .. 1000:" + rss + " (highest "
                    + (rssHigh - rssAt100) + " bytes above the 100th)");
            if (!Boolean.getBoolean("optasnap.emulated")) {
                Check.isTrue(rssHigh - rssAt100 <= MIB, "resident growth after the 100th cycle "
                        + (rssHigh - rssAt100) + " bytes");
            }
            long after = NativeHelpers.nativeHeapInUse();
            System.out.println("native heap in use: before " + before + ", after 1000 cycles " + after
                    + " (growth " + (after - before) + " bytes)");
            Check.isTrue(after - before < 1024 * 1024, "native heap growth " + (after - before) + " bytes");
        } finally {
            NativeHelpers.setFaceAnalysis(true);
        }
    }
}
