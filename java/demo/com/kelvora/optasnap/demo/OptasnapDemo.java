// Runs one burst of photos through liboptasnap as an application would,
// and shows the person what happened: the best photo and the selection,
// what the library read from each photo (from its diagnostic dumps), and,
// when a request fails, which photo made it fail and what to do about it.
// Usage: OptasnapDemo [--library-log FILE] <folder of .jpg/.jpeg photos>
// (tools/demo.sh sends the library's log to FILE, which names a failing
// photo.)
package com.kelvora.optasnap.demo;

import com.kelvora.optasnap.postprocess.brenwick.jni.InitParameter;
import com.kelvora.optasnap.postprocess.brenwick.jni.JNI_Optasnap;
import com.kelvora.optasnap.postprocess.brenwick.jni.OutResult;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;

public final class OptasnapDemo {
    private OptasnapDemo() {
    }

    private static final int EXIT_FOLDER = 2;
    private static final int EXIT_REQUEST = 1;

    private static final int MERR_INVALID_PARAM = 0x2;
    private static final int MERR_BUFFER_TOO_SMALL = 0x9;
    private static final int MERR_ALREADY_INIT = 0x9000;

    /** The result codes of platform/merror.h. */
    static final Map<Integer, String> CODE_NAMES = new LinkedHashMap<>();

    static {
        CODE_NAMES.put(0x0, "MERR_NONE");
        CODE_NAMES.put(0x1, "MERR_FAILED");
        CODE_NAMES.put(0x2, "MERR_INVALID_PARAM");
        CODE_NAMES.put(0x3, "MERR_UNSUPPORTED");
        CODE_NAMES.put(0x4, "MERR_NO_MEMORY");
        CODE_NAMES.put(0x5, "MERR_BAD_STATE");
        CODE_NAMES.put(0x6, "MERR_USER_CANCEL");
        CODE_NAMES.put(0x9, "MERR_BUFFER_TOO_SMALL");
        CODE_NAMES.put(0x1005, "MERR_STREAM_SEEK");
        CODE_NAMES.put(0x1006, "MERR_STREAM_READ");
        CODE_NAMES.put(0x1007, "MERR_STREAM_WRITE");
        CODE_NAMES.put(0x1008, "MERR_FILE_OPEN");
        CODE_NAMES.put(0x2001, "MERR_THREAD_CREATE");
        CODE_NAMES.put(0x8000, "MERR_PARAM_SIZE");
        CODE_NAMES.put(0x9000, "MERR_ALREADY_INIT");
        CODE_NAMES.put(0x80000, "MERR_NO_COMPONENT");
        CODE_NAMES.put(0x80008, "MERR_FIELD_ABSENT");
    }

    /** The blur record of a photo: {width, height, pixel format, sharpness x 10000}. */
    private static final int BLUR_RECORD_BYTES = 16;
    private static final double SHARPNESS_SCALE = 10000.0;

    /** The photo decoder's failure line: photo index, stage, code, path. */
    private static final Pattern PHOTO_FAILURE = Pattern.compile(
            "CPhotoDecode::Decode photo\\[(\\d+)\\] error, stage = ([^,]+), ret = 0x([0-9a-fA-F]+), path = (.*)$");
    private static final Pattern FRAME_DUMP = Pattern.compile("(\\d+)_(\\d+)x(\\d+)\\.nv21");

    static String describe(int code) {
        String name = CODE_NAMES.get(code);
        return String.format("0x%X %s", code, name != null ? name : "(a code of the JPEG or EXIF layer)");
    }

    static void say(String line) {
        System.out.println(line);
    }

    /** What the library wrote about one photo. */
    static final class Measures {
        String thumbnail = "-";
        String sharpness = "-";
        int thumbnailWidth = -1;
        int thumbnailHeight = -1;
    }

    public static void main(String[] args) throws IOException {
        Path libraryLog = null;
        String folder = null;
        for (int i = 0; i < args.length; i++) {
            if (args[i].equals("--library-log") && i + 1 < args.length) {
                libraryLog = Path.of(args[++i]);
            } else {
                folder = args[i];
            }
        }
        if (folder == null) {
            say("usage: OptasnapDemo [--library-log FILE] <folder of .jpg/.jpeg photos>");
            System.exit(EXIT_FOLDER);
        }
        Path dir = Path.of(folder);
        List<Path> photos = photosIn(dir);
        int n = photos.size();
        say("burst of " + n + " photo" + (n == 1 ? "" : "s") + " in " + dir);
        if (n == 1) {
            say("a burst of one photo is answered at once: the library picks it without reading it");
        }
        Path dumps = Files.createTempDirectory("optasnap-demo");
        try {
            System.exit(run(photos, dir, dumps, libraryLog));
        } finally {
            removeTree(dumps);
        }
    }

    /** The photos of the folder, by name; exits with a message when there are none. */
    static List<Path> photosIn(Path dir) throws IOException {
        if (!Files.exists(dir)) {
            say("folder " + dir + " does not exist");
            System.exit(EXIT_FOLDER);
        }
        if (!Files.isDirectory(dir)) {
            say(dir + " is a file, not a folder: give the folder that holds the burst");
            System.exit(EXIT_FOLDER);
        }
        List<Path> photos = new ArrayList<>();
        int others = 0;
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(dir)) {
            for (Path p : entries) {
                String name = p.getFileName().toString().toLowerCase(Locale.ROOT);
                if (Files.isRegularFile(p) && (name.endsWith(".jpg") || name.endsWith(".jpeg"))) {
                    photos.add(p);
                } else {
                    others++;
                }
            }
        }
        if (photos.isEmpty()) {
            say("folder " + dir + " holds no photos (no .jpg or .jpeg files"
                    + (others > 0 ? "; " + others + " other entr" + (others == 1 ? "y" : "ies") : ", it is empty")
                    + ")");
            System.exit(EXIT_FOLDER);
        }
        photos.sort(Comparator.comparing(p -> p.getFileName().toString()));
        return photos;
    }

    static int run(List<Path> photos, Path dir, Path dumps, Path libraryLog) throws IOException {
        int n = photos.size();
        InitParameter p = new InitParameter();
        p.mModeSelect = 1;
        p.mInputCount = n;
        p.mInputJPGPath = new String[n];
        for (int i = 0; i < n; i++) {
            p.mInputJPGPath[i] = photos.get(i).toString();
        }
        // No side files: each photo's blur record comes from its own JPEG.
        p.mOutBinPath = null;
        // The dumps are what the "why" view shows; the log names a failing photo.
        p.mEnableDump = true;
        p.mDumpPath = dumps.toString() + "/";
        p.mEnableLog = libraryLog != null;
        JNI_Optasnap jni;
        try {
            jni = new JNI_Optasnap();
        } catch (UnsatisfiedLinkError e) {
            say("liboptasnap.so could not be loaded (" + e.getMessage() + "): run tools/demo.sh, which builds it");
            return EXIT_REQUEST;
        }
        int rc = jni.native_Init(p);
        if (rc != 0) {
            say("native_Init failed with " + describe(rc) + initHint(rc));
            return EXIT_REQUEST;
        }
        rc = jni.native_Process(jni.getGlobalPtr());
        jni.native_Uninit(jni.getGlobalPtr());
        List<Measures> measures = readDumps(dumps, n);
        if (rc != 0) {
            say("the request failed with " + describe(rc));
            say(failureHint(rc, photos, measures, libraryLog));
            return EXIT_REQUEST;
        }
        showResult(jni.lastResult(), photos, measures, readPicks(dir, n));
        return 0;
    }

    static String initHint(int rc) {
        switch (rc) {
            case MERR_BUFFER_TOO_SMALL:
                return ": a photo's path is longer than 255 bytes (in UTF-8); move the burst to a shorter path";
            case MERR_INVALID_PARAM:
                return ": the parameters were refused (a path that is not valid text?)";
            case MERR_ALREADY_INIT:
                return ": the object already holds an instance (native_Uninit it first)";
            default:
                return "";
        }
    }

    /** The photo the library's log names for this code, and what to do about it. */
    static String failureHint(int rc, List<Path> photos, List<Measures> measures, Path libraryLog)
            throws IOException {
        Matcher failure = null;
        if (libraryLog != null && Files.exists(libraryLog)) {
            for (String line : Files.readAllLines(libraryLog, StandardCharsets.UTF_8)) {
                // The first photo that failed with the request's code, else the first that failed.
                Matcher m = PHOTO_FAILURE.matcher(line);
                if (m.find() && (failure == null
                        || (codeOf(failure) != rc && codeOf(m) == rc))) {
                    failure = m;
                }
            }
        }
        if (failure == null) {
            if (libraryLog == null) {
                return "run the burst through tools/demo.sh to learn which photo made it fail";
            }
            return engineHint(rc, measures);
        }
        int index = Integer.parseInt(failure.group(1));
        String name = index < photos.size() ? photos.get(index).getFileName().toString() : failure.group(4);
        String code = describe(codeOf(failure));
        switch (failure.group(2)) {
            case "open":
                return "photo " + name + " could not be opened (" + code + "): it is gone or not readable";
            case "EXIF thumbnail":
                return "photo " + name + " has no EXIF thumbnail the library can read (" + code + "): the library"
                        + " works on each photo's EXIF thumbnail, so every photo must be a JPEG file that carries one";
            case "thumbnail decode":
                return "photo " + name + ": its EXIF thumbnail does not decode (" + code + ")";
            case "blur record":
                if (codeOf(failure) == MERR_INVALID_PARAM) {
                    return "photo " + name + " has no blur record (APP4 \"zqbd\"): make bursts with"
                            + " tools/bursts/make_real_bursts.py or add one with the tools in tools/samples";
                }
                return "photo " + name + ": its blur record could not be read (" + code + ")";
            default:
                return "photo " + name + " made it fail (" + failure.group(2) + ", " + code + ")";
        }
    }

    static int codeOf(Matcher failure) {
        return Integer.parseUnsignedInt(failure.group(3), 16);
    }

    static String engineHint(int rc, List<Measures> measures) {
        long sizes = measures.stream().filter(m -> m.thumbnailWidth > 0)
                .map(m -> m.thumbnail).distinct().count();
        if (sizes > 1) {
            return "every photo was read, but their thumbnails differ in size: the photos of a burst must carry"
                    + " thumbnails of one size";
        }
        return "every photo was read; the selection engine refused the burst (" + describe(rc) + ")";
    }

    /** The library's dumps: "<i>.bin" (the blur record) and "<i>_<w>x<h>.nv21" (the thumbnail). */
    static List<Measures> readDumps(Path dumps, int n) throws IOException {
        List<Measures> out = new ArrayList<>();
        for (int i = 0; i < n; i++) {
            out.add(new Measures());
        }
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(dumps)) {
            for (Path p : entries) {
                String name = p.getFileName().toString();
                Matcher frame = FRAME_DUMP.matcher(name);
                if (frame.matches()) {
                    int i = Integer.parseInt(frame.group(1));
                    if (i < n) {
                        Measures m = out.get(i);
                        m.thumbnailWidth = Integer.parseInt(frame.group(2));
                        m.thumbnailHeight = Integer.parseInt(frame.group(3));
                        m.thumbnail = m.thumbnailWidth + "x" + m.thumbnailHeight;
                    }
                } else if (name.matches("\\d+\\.bin")) {
                    int i = Integer.parseInt(name.substring(0, name.length() - 4));
                    byte[] b = Files.readAllBytes(p);
                    if (i < n && b.length >= BLUR_RECORD_BYTES) {
                        int sharpness = ByteBuffer.wrap(b).order(ByteOrder.LITTLE_ENDIAN).getInt(12);
                        out.get(i).sharpness = String.format(Locale.ROOT, "%.4f", sharpness / SHARPNESS_SCALE);
                    }
                }
            }
        }
        return out;
    }

    /** picks.txt: the photos a person would pick, one index a line, best first. */
    static List<Integer> readPicks(Path dir, int n) throws IOException {
        List<Integer> picks = new ArrayList<>();
        Path file = dir.resolve("picks.txt");
        if (!Files.isRegularFile(file)) {
            return picks;
        }
        for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
            try {
                int k = Integer.parseInt(line.trim());
                if (k >= 0 && k < n) {
                    picks.add(k);
                }
            } catch (NumberFormatException e) {
                // Not an index: a comment or a blank line.
            }
        }
        return picks;
    }

    static void showResult(OutResult r, List<Path> photos, List<Measures> measures, List<Integer> picks) {
        int n = photos.size();
        int[] selection = new int[n];
        int count = r != null && r.mOptasnapSelectIndex != null ? Math.min(r.mOptasnapSelectNum,
                r.mOptasnapSelectIndex.length) : 0;
        for (int k = 0; k < count; k++) {
            int i = r.mOptasnapSelectIndex[k];
            if (i >= 0 && i < n) {
                selection[i] = k + 1;
            }
        }
        int best = r != null ? r.mOptasnapIndex : -1;
        int width = "photo".length();
        for (Path p : photos) {
            width = Math.max(width, p.getFileName().toString().length());
        }
        String row = "%-" + width + "s  %-9s  %-9s  %-14s  %s";
        say(String.format(row, "photo", "thumbnail", "sharpness", "library", picks.isEmpty() ? "" : "picks.txt")
                .stripTrailing());
        for (int i = 0; i < n; i++) {
            String library = selection[i] > 0 ? "picked" + (i == best ? ", BEST" : "") : "-";
            int label = picks.indexOf(i);
            String labelled = label < 0 ? "" : label == 0 ? "pick 1 (best)" : "pick " + (label + 1);
            Measures m = measures.get(i);
            say(String.format(row, photos.get(i).getFileName(), m.thumbnail, m.sharpness, library, labelled)
                    .stripTrailing());
        }
        if (best < 0 || best >= n) {
            say("the library named no best photo");
            return;
        }
        say("best: " + photos.get(best).getFileName() + " (" + count + " of " + n + " photos picked)");
        if (!picks.isEmpty()) {
            int label = picks.indexOf(best);
            say(label < 0 ? "the best photo is not among the labelled picks of picks.txt"
                    : "the best photo is labelled pick " + (label + 1) + " of " + picks.size() + " in picks.txt");
        }
        say("sharpness: from the blur record stored in each photo, as the library read it;"
                + " faces, eyes and smiles are measured inside the engine and not handed to Java");
    }

    static void removeTree(Path dir) throws IOException {
        try (Stream<Path> walk = Files.walk(dir)) {
            walk.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
        }
    }
}
