// Which vector path the build takes. Every routine with a vector twin
// follows one convention:
//   - the twin lives in <scalar file>_neon.cpp (AArch64) or
//     <scalar file>_sse41.cpp (x86-64) beside its scalar file and is listed
//     under NEON_SOURCES or SSE41_SOURCES of the module;
//   - the twin's name is the scalar routine's name with the suffix _Neon or
//     _Sse41 (HalveRow, HalveRow_Neon, HalveRow_Sse41), and it gives the
//     same bytes as the scalar routine;
//   - the path is chosen once, at compile time, with #if OPTA_HAVE_NEON /
//     #elif OPTA_HAVE_SSE41 in the internal header that declares the twins,
//     as a constexpr pointer k<Name> that the callers call
//     (constexpr auto kHalveRow = ...).
// x86-64 builds target the Android x86-64 ABI, whose baseline has SSE4.1
// (the build passes -msse4.2 -mpopcnt), so no run-time dispatch is needed.
#pragma once

#if defined(__aarch64__) && defined(__ARM_NEON)
#define OPTA_HAVE_NEON 1
#else
#define OPTA_HAVE_NEON 0
#endif

#if defined(__x86_64__) && defined(__SSE4_1__)
#define OPTA_HAVE_SSE41 1
#else
#define OPTA_HAVE_SSE41 0
#endif
