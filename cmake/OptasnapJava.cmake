# jni.h for the JNI bridge (an INTERFACE target, opta_jni, and
# OPTASNAP_JNI telling whether there is one) and the JDK's javac/jar/java
# for the Java side and its tests (OPTASNAP_JDK_FOUND).
#
# jni.h is taken from, in this order: the compiler's own include path (the
# Android NDK's sysroot has it), OPTASNAP_JNI_INCLUDE_DIR, the JDK. Without
# any, the library is built without the JNI bridge. Without a JDK, the Java
# side is left out.
option(OPTASNAP_JAVA "Build the Java classes and their tests (needs a JDK)" ${PROJECT_IS_TOP_LEVEL})
set(OPTASNAP_JNI_INCLUDE_DIR "" CACHE PATH "folder holding jni.h, when the compiler has none of its own")

# The JDK of JAVA_HOME, else of the javac on the PATH.
find_package(Java COMPONENTS Development QUIET)
set(OPTASNAP_JDK_FOUND OFF)
if(Java_FOUND)
  set(OPTASNAP_JDK_FOUND ON)
  set(OPTASNAP_JAVAC ${Java_JAVAC_EXECUTABLE})
  get_filename_component(_javac_real ${OPTASNAP_JAVAC} REALPATH)
  get_filename_component(_jdk_bin ${_javac_real} DIRECTORY)
  get_filename_component(OPTASNAP_JDK_HOME ${_jdk_bin} DIRECTORY)
  set(OPTASNAP_JAVA_BIN ${OPTASNAP_JDK_HOME}/bin/java)
  set(OPTASNAP_JAR_BIN ${OPTASNAP_JDK_HOME}/bin/jar)
endif()

include(CheckIncludeFileCXX)
check_include_file_cxx(jni.h OPTASNAP_COMPILER_HAS_JNI_H)

add_library(opta_jni INTERFACE)
set(OPTASNAP_JNI ON)
if(OPTASNAP_COMPILER_HAS_JNI_H)
  message(STATUS "jni.h: the compiler's own")
elseif(OPTASNAP_JNI_INCLUDE_DIR)
  if(NOT EXISTS ${OPTASNAP_JNI_INCLUDE_DIR}/jni.h)
    message(FATAL_ERROR "OPTASNAP_JNI_INCLUDE_DIR=${OPTASNAP_JNI_INCLUDE_DIR} holds no jni.h")
  endif()
  # jni.h includes jni_md.h, which a JDK keeps in a folder of its platform.
  target_include_directories(opta_jni SYSTEM INTERFACE
    ${OPTASNAP_JNI_INCLUDE_DIR} ${OPTASNAP_JNI_INCLUDE_DIR}/linux)
  message(STATUS "jni.h: ${OPTASNAP_JNI_INCLUDE_DIR}")
elseif(OPTASNAP_JDK_FOUND)
  # The JDK's headers are system headers here: their own warnings are not ours.
  target_include_directories(opta_jni SYSTEM INTERFACE
    ${OPTASNAP_JDK_HOME}/include ${OPTASNAP_JDK_HOME}/include/linux)
  message(STATUS "jni.h: the JDK's, ${OPTASNAP_JDK_HOME}/include")
else()
  set(OPTASNAP_JNI OFF)
  message(STATUS "no jni.h (not the compiler's, no OPTASNAP_JNI_INCLUDE_DIR, no JDK): "
                 "liboptasnap.so is built without the JNI bridge and exports the C interface only")
endif()

# The Java lane runs on the host build; a sanitized library cannot load
# into an uninstrumented JVM without preloading the runtime.
set(OPTASNAP_JAVA_HOST_LANE OFF)
if(OPTASNAP_JAVA AND NOT OPTASNAP_JDK_FOUND)
  message(STATUS "no JDK (javac from JAVA_HOME or the PATH): the Java side is left out")
elseif(OPTASNAP_JAVA AND OPTASNAP_JNI AND NOT CMAKE_CROSSCOMPILING AND NOT OPTASNAP_SANITIZE)
  set(OPTASNAP_JAVA_HOST_LANE ON)
endif()
