// Minimal test runner for the Java lane: runs every public static void
// method whose name starts with "test" in the classes named on the
// command line, prints "N passed, N failed, N skipped" and exits non-zero
// on failure.
package com.kelvora.optasnap.test;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.Arrays;
import java.util.Comparator;

public final class TestRunner {
    private TestRunner() {
    }

    public static void main(String[] args) throws Exception {
        int passed = 0;
        int failed = 0;
        int skipped = 0;
        for (String className : args) {
            Class<?> cls = Class.forName(className);
            Method[] methods = cls.getDeclaredMethods();
            Arrays.sort(methods, Comparator.comparing(Method::getName));
            for (Method m : methods) {
                if (!m.getName().startsWith("test") || !Modifier.isStatic(m.getModifiers())
                        || m.getParameterCount() != 0) {
                    continue;
                }
                String name = cls.getSimpleName() + "." + m.getName();
                try {
                    m.invoke(null);
                    passed++;
                    System.out.println("[ PASS ] " + name);
                } catch (InvocationTargetException e) {
                    if (e.getCause() instanceof Check.Skipped) {
                        skipped++;
                        System.out.println("[ SKIP ] " + name + ": " + e.getCause().getMessage());
                        continue;
                    }
                    failed++;
                    System.out.println("[ FAIL ] " + name + ": " + e.getCause());
                    e.getCause().printStackTrace(System.out);
                }
            }
        }
        System.out.println(passed + " passed, " + failed + " failed, " + skipped + " skipped");
        System.exit(failed == 0 && passed > 0 ? 0 : 1);
    }
}
