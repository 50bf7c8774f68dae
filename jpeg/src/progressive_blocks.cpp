// The four block decoders of progressive scans (DC first, DC refinement,
// AC first, AC refinement; ITU T.81 G.1.2). Coefficients are stored
// shifted left by Al and clamped to the 16-bit coefficient range; an EOB
// run carries over from block to block of the scan, across MCU rows. Each
// decoder reports false once it used bits beyond the scan's data, and
// stores nothing decoded from them.
#include "decoder_context.h"
#include "huffman_symbols.h"

namespace qjl {

namespace {

inline int16_t Clamp16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Value times 2^al without shifting a negative number.
inline int16_t Scaled(int32_t v, uint32_t al) { return Clamp16(v * (int32_t(1) << al)); }

// A correction bit for a coefficient already non-zero in earlier scans
// (none taken from beyond the data: a block cut short changes nothing).
inline void Refine(JpgBitReader* r, int16_t* c, int32_t p1) {
  if (r->nbits < 1) FillBits(r);
  if (GetBits(r, 1) != 0 && (*c & p1) == 0 && r->nbits >= r->pad) *c = Clamp16(*c >= 0 ? *c + p1 : *c - p1);
}

}  // namespace

bool JpgDecBlockDCFirst(JpgBitReader* r, int16_t* coef, JpgComponent* comp) {
  for (int i = 0; i < 64; ++i) coef[i] = 0;
  if (r->dataEnded) return false;
  const uint16_t* t = r->dcTable[comp->td & 3];
  if (t == nullptr) return false;
  if (r->nbits < 32) FillBits(r);
  uint32_t s = DecodeSymbol(r, t);
  int32_t v = ReceiveExtend(r, s);
  if (RanOut(r)) return false;
  comp->dcPred = static_cast<int16_t>(static_cast<uint16_t>(comp->dcPred + v));
  coef[0] = Scaled(comp->dcPred, r->al);
  return true;
}

bool JpgDecBlockDCRefine(JpgBitReader* r, int16_t* coef) {
  if (r->dataEnded) return false;
  if (r->nbits < 1) FillBits(r);
  uint32_t bit = GetBits(r, 1);
  if (RanOut(r)) return false;
  if (bit != 0) coef[0] = static_cast<int16_t>(coef[0] | (1 << r->al));
  return true;
}

bool JpgDecBlockACFirst(JpgBitReader* r, int16_t* coef, const JpgComponent* comp, uint32_t se) {
  if (r->eobRun > 0) {
    --r->eobRun;
    return true;
  }
  if (r->dataEnded) return false;
  const uint16_t* t = r->acTable[comp->ta & 3];
  if (t == nullptr) return false;
  for (uint32_t k = r->ss; k <= se; ++k) {
    if (r->nbits < 32) FillBits(r);
    uint32_t rs = DecodeSymbol(r, t);
    uint32_t run = rs >> 4, s = rs & 15;
    if (s != 0) {
      k += run;
      int32_t v = ReceiveExtend(r, s);
      if (k <= se && r->nbits >= r->pad) coef[kNaturalOrder[k]] = Scaled(v, r->al);
    } else if (run == 15) {
      k += 15;
    } else {
      r->eobRun = (1u << run) + GetBits(r, run) - 1;
      break;
    }
  }
  return !RanOut(r);
}

bool JpgDecBlockACRefine(JpgBitReader* r, int16_t* coef, const JpgComponent* comp, uint32_t se) {
  if (r->dataEnded) return false;
  const uint16_t* t = r->acTable[comp->ta & 3];
  if (t == nullptr) return false;
  const int32_t p1 = int32_t(1) << r->al;
  uint32_t k = r->ss;
  if (r->eobRun == 0) {
    for (; k <= se; ++k) {
      if (r->nbits < 32) FillBits(r);
      uint32_t rs = DecodeSymbol(r, t);
      int32_t run = int32_t(rs >> 4);
      uint32_t s = rs & 15;
      int32_t value = 0;
      if (s != 0) {
        // A new coefficient is always of size 1: its sign follows.
        value = GetBits(r, 1) != 0 ? p1 : -p1;
      } else if (run != 15) {
        r->eobRun = (1u << run) + GetBits(r, uint32_t(run));
        break;
      }
      // Skip run zero-history positions, refining the non-zero ones met on the way.
      for (; k <= se; ++k) {
        int16_t* c = coef + kNaturalOrder[k];
        if (*c != 0) {
          Refine(r, c, p1);
        } else {
          if (run == 0) break;
          --run;
        }
      }
      if (value != 0 && k <= se && r->nbits >= r->pad) coef[kNaturalOrder[k]] = static_cast<int16_t>(value);
      if (RanOut(r)) return false;
    }
  }
  if (r->eobRun > 0) {
    // Inside an EOB run only the non-zero coefficients are refined.
    for (; k <= se; ++k) {
      int16_t* c = coef + kNaturalOrder[k];
      if (*c != 0) Refine(r, c, p1);
    }
    --r->eobRun;
  }
  return !RanOut(r);
}

}  // namespace qjl
