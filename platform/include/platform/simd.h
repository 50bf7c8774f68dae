// Which vector path the build takes. Every routine with a vector twin
// follows one convention:
//   - the twin lives in <scalar file>_neon.cpp beside its scalar file and
//     is listed under NEON_SOURCES of the module;
//   - the twin's name is the scalar routine's name with the suffix _Neon
//     (HalveRow and HalveRow_Neon), and it gives the same bytes;
//   - the path is chosen once, at compile time, with #if OPTA_HAVE_NEON in
//     the internal header that declares both twins, as a constexpr pointer
//     k<Name> that the callers call (constexpr auto kHalveRow = ...).
#pragma once

#if defined(__aarch64__) && defined(__ARM_NEON)
#define OPTA_HAVE_NEON 1
#else
#define OPTA_HAVE_NEON 0
#endif
