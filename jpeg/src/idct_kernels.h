// The one-dimensional kernels of the inverse transforms, written once for
// any value type with WAdd, WSub, M8 and Negate in the wrapping 32-bit
// arithmetic of idct_arith.h: the scalar transforms run them on lanes of
// plain integers, the SSE4.1 twins on vector registers.
#pragma once

#include <cstdint>

#include "idct_arith.h"

namespace qjl {
namespace idct_kernels {

// The odd part and the output butterflies of the Arai-Agui-Nakajima
// inverse DCT, shared by the full kernel and its four-input form.
template <class T>
__attribute__((always_inline)) inline void AanFinish(T e10, T e11, T e12, T e13, T z10, T z11, T z12, T z13, T* o) {
  T t0 = WAdd(e10, e13), t3 = WSub(e10, e13), t1 = WAdd(e11, e12), t2 = WSub(e11, e12);
  T t7 = WAdd(z11, z13);
  T t11 = M8(WSub(z11, z13), 362);
  T z5 = M8(WAdd(z10, z12), 473);
  T t10 = WSub(M8(z12, 277), z5);
  T t12 = WAdd(M8(z10, -669), z5);
  T t6 = WSub(t12, t7), t5 = WSub(t11, t6), t4 = WAdd(t10, t5);
  o[0] = WAdd(t0, t7); o[7] = WSub(t0, t7);
  o[1] = WAdd(t1, t6); o[6] = WSub(t1, t6);
  o[2] = WAdd(t2, t5); o[5] = WSub(t2, t5);
  o[4] = WAdd(t3, t4); o[3] = WSub(t3, t4);
}

// Arai-Agui-Nakajima inverse DCT on eight inputs (8-bit constants).
template <class T>
__attribute__((always_inline)) inline void K8(const T* i, T* o) {
  T e13 = WAdd(i[2], i[6]);
  AanFinish(WAdd(i[0], i[4]), WSub(i[0], i[4]), WSub(M8(WSub(i[2], i[6]), 362), e13), e13, WSub(i[5], i[3]),
            WAdd(i[1], i[7]), WSub(i[1], i[7]), WAdd(i[5], i[3]), o);
}

// K8 with inputs 4..7 zero and the shortcut form of e12.
template <class T>
__attribute__((always_inline)) inline void K4(const T* i, T* o) {
  AanFinish(i[0], i[0], M8(i[2], 106), i[2], Negate(i[3]), i[1], i[1], i[3], o);
}

// Two-input kernel: the exact one-input gains of K8 with one rounding.
template <class T>
__attribute__((always_inline)) inline void K2(const T& a, const T& b, T* o) {
  T p = M8(b, 217), q = M8(b, 145), r = M8(b, -51);
  o[0] = WAdd(a, b); o[1] = WAdd(a, p); o[2] = WAdd(a, q); o[3] = WSub(a, r);
  o[4] = WAdd(a, r); o[5] = WSub(a, q); o[6] = WSub(a, p); o[7] = WSub(a, b);
}

// The kernel of a class that reads the first kCols inputs (2: K2, 4: K4,
// 8: K8).
template <int kCols, class T>
__attribute__((always_inline)) inline void Kernel(const T* in, T* o) {
  if (kCols == 2) K2(in[0], in[1], o);
  else if (kCols == 4) K4(in, o);
  else K8(in, o);
}

// Four-point kernel of the 4x4 transform.
template <class T>
__attribute__((always_inline)) inline void K4x4(const T* i, T* o) {
  T e0 = WAdd(i[0], i[2]), e1 = WSub(i[0], i[2]);
  T o0 = WAdd(i[1], i[3]);
  T o1 = WSub(M8(i[1], 106), M8(i[3], 618));
  o[0] = WAdd(e0, o0); o[1] = WAdd(e1, o1); o[2] = WSub(e1, o1); o[3] = WSub(e0, o0);
}

// K8 on inputs that are zero past index last (0, 3 or 7): the same
// values, without the terms that vanish (a wrapping sum with zero and M8
// of zero change nothing).
template <class T>
__attribute__((always_inline)) inline void K8Sparse(int last, const T* i, T* o) {
  if (last == 0) {
    for (int k = 0; k < 8; ++k) o[k] = i[0];
  } else if (last <= 3) {
    AanFinish(i[0], i[0], WSub(M8(i[2], 362), i[2]), i[2], Negate(i[3]), i[1], i[1], i[3], o);
  } else {
    K8(i, o);
  }
}

}  // namespace idct_kernels
}  // namespace qjl
