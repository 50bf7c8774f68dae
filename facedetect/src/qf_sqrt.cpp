// Integer square roots: the table root and the exact digit-by-digit root
// (the support layer's), and the table of squares.
#include "qf_sqrt.h"

namespace facedetect {

// The last entry is floor(16 * 15.97) = 255, so all 256 entries fit in a byte.
const uint8_t qfSquareRootTable[256] = {
    0, 16, 22, 27, 32, 35, 39, 42, 45, 48, 50, 53, 55, 57, 59, 61,
    64, 65, 67, 69, 71, 73, 75, 76, 78, 80, 81, 83, 84, 86, 87, 89,
    90, 91, 93, 94, 96, 97, 98, 99, 101, 102, 103, 104, 106, 107, 108, 109,
    110, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126,
    128, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142,
    143, 144, 144, 145, 146, 147, 148, 149, 150, 150, 151, 152, 153, 154, 155, 155,
    156, 157, 158, 159, 160, 160, 161, 162, 163, 163, 164, 165, 166, 167, 167, 168,
    169, 170, 170, 171, 172, 173, 173, 174, 175, 176, 176, 177, 178, 178, 179, 180,
    181, 181, 182, 183, 183, 184, 185, 185, 186, 187, 187, 188, 189, 189, 190, 191,
    192, 192, 193, 193, 194, 195, 195, 196, 197, 197, 198, 199, 199, 200, 201, 201,
    202, 203, 203, 204, 204, 205, 206, 206, 207, 208, 208, 209, 209, 210, 211, 211,
    212, 212, 213, 214, 214, 215, 215, 216, 217, 217, 218, 218, 219, 219, 220, 221,
    221, 222, 222, 223, 224, 224, 225, 225, 226, 226, 227, 227, 228, 229, 229, 230,
    230, 231, 231, 232, 232, 233, 234, 234, 235, 235, 236, 236, 237, 237, 238, 238,
    239, 240, 240, 241, 241, 242, 242, 243, 243, 244, 244, 245, 245, 246, 246, 247,
    247, 248, 248, 249, 249, 250, 250, 251, 251, 252, 252, 253, 253, 254, 254, 255,
};

#define QF_SQ4(i) (i) * (i), ((i) + 1) * ((i) + 1), ((i) + 2) * ((i) + 2), ((i) + 3) * ((i) + 3)
// The sixteen starts 0, 16 up to 240 give 256 entries, so an 8-bit sample can index the table
// directly.
#define QF_SQ16(i) QF_SQ4(i), QF_SQ4((i) + 4), QF_SQ4((i) + 8), QF_SQ4((i) + 12)
const uint32_t fpqf_qf8x32fSqrTab[256] = {
    QF_SQ16(0),   QF_SQ16(16),  QF_SQ16(32),  QF_SQ16(48),  QF_SQ16(64),  QF_SQ16(80),
    QF_SQ16(96),  QF_SQ16(112), QF_SQ16(128), QF_SQ16(144), QF_SQ16(160), QF_SQ16(176),
    QF_SQ16(192), QF_SQ16(208), QF_SQ16(224), QF_SQ16(240)};
#undef QF_SQ16
#undef QF_SQ4

// Each range shifts x right by an even count 2k to get a table index, then scales the entry by 2^k
// / 16. For x = 1000000, x >> 12 is 244, T[244] is 249 and the result 249 * 4 = 996, against a
// true root of 1000. The dropped bits can only make the result too low; below 256 it is the exact
// floor.
int32_t fpqf_qfSqrtLut(int32_t x) {
  const uint8_t* T = qfSquareRootTable;
  // Has to precede the range tests: a negative x would pass the first one and index before the
  // table.
  if (x < 0) return -1;
  if (x < (1 << 8)) return T[x] >> 4;
  if (x < (1 << 10)) return T[x >> 2] >> 3;
  if (x < (1 << 12)) return T[x >> 4] >> 2;
  if (x < (1 << 14)) return T[x >> 6] >> 1;
  if (x < (1 << 16)) return T[x >> 8];
  if (x < (1 << 18)) return T[x >> 10] * 2;
  if (x < (1 << 20)) return T[x >> 12] * 4;
  if (x < (1 << 22)) return T[x >> 14] * 8;
  if (x < (1 << 24)) return T[x >> 16] * 16;
  if (x < (1 << 26)) return T[x >> 18] * 32;
  if (x < (1 << 28)) return T[x >> 20] * 64;
  if (x < (1 << 30)) return T[x >> 22] * 128;
  return T[x >> 24] * 256;
}

uint64_t fpqf_qfSqrt64(uint64_t x) {
  // Two bits of x per step from the top; the loop is short and fixed, so
  // the compiler unrolls it.
  uint64_t root = 0;
  uint64_t rem = x;
  uint64_t bit = uint64_t{1} << 62;
  for (int i = 0; i < 32; ++i) {
    // With r the root found so far and bit = 4^k, root holds r * 2^(k+1) and rem holds x - r^2, so
    // trial is what adding 2^k to r takes from rem. For x = 10, bit 4 leaves rem 6 and root 4,
    // then bit 1 leaves rem 1 and root 3.
    const uint64_t trial = root + bit;
    if (rem >= trial) {
      rem -= trial;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

}  // namespace facedetect
