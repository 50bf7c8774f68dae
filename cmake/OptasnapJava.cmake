# Locates the JDK: its jni.h for the native bridge (an INTERFACE target,
# opta_jni) and javac/jar/java for the Java side and its tests.
find_program(OPTASNAP_JAVAC javac)
if(NOT OPTASNAP_JAVAC)
  message(FATAL_ERROR "javac not found: install openjdk-17-jdk-headless")
endif()
get_filename_component(_javac_real ${OPTASNAP_JAVAC} REALPATH)
get_filename_component(_jdk_bin ${_javac_real} DIRECTORY)
get_filename_component(OPTASNAP_JDK_HOME ${_jdk_bin} DIRECTORY)
set(OPTASNAP_JAVA_BIN ${OPTASNAP_JDK_HOME}/bin/java)
set(OPTASNAP_JAR_BIN ${OPTASNAP_JDK_HOME}/bin/jar)

add_library(opta_jni INTERFACE)
# The JDK's headers are system headers here: their own warnings are not ours.
target_include_directories(opta_jni SYSTEM INTERFACE
  ${OPTASNAP_JDK_HOME}/include ${OPTASNAP_JDK_HOME}/include/linux)

# The Java lane runs on the host build; a sanitized library cannot load
# into an uninstrumented JVM without preloading the runtime.
if(CMAKE_CROSSCOMPILING OR OPTASNAP_SANITIZE)
  set(OPTASNAP_JAVA OFF)
else()
  set(OPTASNAP_JAVA ON)
endif()
