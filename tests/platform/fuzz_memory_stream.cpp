// Fuzz target: drives a growing and a fixed memory stream with a sequence
// of writes, reads, seeks, size changes and copies taken from the input,
// and checks every result against a plain model of the stream.
#include "platform/mstream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Replays operations decoded from the fuzz input on a real stream and on a model, and aborts at
// the first difference. The entry point opens two streams and steps them in turn from one shared
// input, so each gets its own operations. A step works out the expected result from the model,
// calls the stream, updates the model and ends by comparing position and logical size.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  // Reads big-endian and stops quietly when the input runs out, so callers need no length check.
  // Bytes 01 02 give 258 for Take(2); with only 01 left the result is 1, and with nothing left 0.
  uint64_t Take(int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes && p_ != end_; ++i) v = (v << 8) | *p_++;
    return v;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

#define CHECK(cond) \
  do {              \
    if (!(cond)) std::abort(); \
  } while (0)

// What the stream should hold: backing bytes ever written (or the fixed
// block), the logical size and the position.
struct Model {
  // Picks the read limit: a fixed stream reads to the end of its block, a growing one only to its
  // logical size.
  bool fixed;
  std::vector<uint8_t> bytes;
  int64_t size = 0;
  int64_t pos = 0;

  // Applies to seeks only. Lowering the size leaves pos alone, so pos can lie above size until the
  // next seek.
  void SetPos(int64_t target) { pos = target < 0 ? 0 : (target > size ? size : target); }
};

// Overflow needs both operands to have the same sign, so the sign of b alone tells which end was
// passed. With base 10 and offset INT64_MAX the sum becomes INT64_MAX, which SetPos then clamps to
// the size.
int64_t Sat(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

void Step(Input& in, MStream* s, Model& m, std::vector<uint8_t>& scratch) {
  switch (in.Take(1) % 6) {
    case 0: {  // write
      // At most 65535 * 3 = 196605 bytes, enough for one write to cross several chunks.
      size_t n = static_cast<size_t>(in.Take(2)) * (in.Take(1) % 3 + 1);
      uint8_t seed = static_cast<uint8_t>(in.Take(1));
      scratch.resize(n);
      for (size_t i = 0; i < n; ++i) scratch[i] = static_cast<uint8_t>(seed + i);
      size_t expect = n;
      if (m.fixed) {
        // Cannot wrap: in a fixed model neither pos nor size goes above the block length.
        size_t room = m.bytes.size() - static_cast<size_t>(m.pos);
        if (expect > room) expect = room;
      } else if (m.bytes.size() < static_cast<size_t>(m.pos) + n) {
        // Only extends. Bytes above a lowered size stay here, because a later write past them
        // brings them back inside the size.
        m.bytes.resize(static_cast<size_t>(m.pos) + n);
      }
      CHECK(MStreamWrite(s, scratch.data(), n) == expect);
      // The guard matters for an empty vector, whose data() may be null.
      if (expect > 0) std::memcpy(m.bytes.data() + m.pos, scratch.data(), expect);
      m.pos += static_cast<int64_t>(expect);
      if (m.pos > m.size) m.size = m.pos;
      break;
    }
    case 1: {  // read
      size_t n = static_cast<size_t>(in.Take(2));
      int64_t limit = m.fixed ? static_cast<int64_t>(m.bytes.size()) : m.size;
      // After the size was lowered pos can lie past the limit, and the subtraction would then go
      // negative.
      size_t expect = m.pos >= limit ? 0 : static_cast<size_t>(limit - m.pos);
      if (expect > n) expect = n;
      // One byte more than requested, so that scratch[expect] exists even when the read fills all
      // n bytes.
      scratch.assign(n + 1, 0xEE);
      CHECK(MStreamRead(s, scratch.data(), n) == expect);
      CHECK(expect == 0 || std::memcmp(scratch.data(), m.bytes.data() + m.pos, expect) == 0);
      CHECK(scratch[expect] == 0xEE);  // nothing written past the count
      m.pos += static_cast<int64_t>(expect);
      break;
    }
    case 2: {  // seek
      int16_t origin = static_cast<int16_t>(in.Take(1) % 4);
      int64_t offset = static_cast<int64_t>(in.Take(8));
      // Half of the offsets keep just their low 16 bits as a signed number, for example 0xFFFE
      // becomes -2. Full 64-bit offsets would mostly end up clamped to 0 or the size.
      if (in.Take(1) & 1) offset = static_cast<int64_t>(static_cast<int16_t>(offset));
      int32_t rc = MStreamSeek(s, origin, offset);
      if (origin == 3) {
        CHECK(rc == 1);
      } else {
        CHECK(rc == 0);
        int64_t base = origin == 0 ? 0 : (origin == 1 ? m.size : m.pos);
        m.SetPos(Sat(base, offset));
      }
      break;
    }
    case 3: {  // lower the logical size
      int64_t v = static_cast<int64_t>(static_cast<int32_t>(in.Take(4)));
      // The model goes first because the call's return value is compared with it. A v of 50 on a
      // size of 20 leaves 20, and -3 gives 0.
      if (m.size > v) m.size = v < 0 ? 0 : v;
      CHECK(MStreamSetSize(s, v) == m.size);
      break;
    }
    case 4:  // copy the stream's tail into a fresh growing stream
    {
      MStream* dst = MStreamOpenFromMemoryBlock(nullptr, static_cast<int64_t>(in.Take(1)));
      CHECK(dst != nullptr);
      int64_t n = static_cast<int64_t>(in.Take(3));
      // A copy obeys the same limit as a plain read, so on a fixed stream it goes past a lowered
      // logical size.
      int64_t limit = m.fixed ? static_cast<int64_t>(m.bytes.size()) : m.size;
      int64_t expect = m.pos >= limit ? 0 : limit - m.pos;
      if (expect > n) expect = n;
      if (n < 1) expect = 0;
      CHECK(MStreamCopy(s, dst, n) == expect);
      CHECK(MStreamGetSize(dst) == expect);
      CHECK(MStreamClose(dst) == 1);
      m.pos += expect;
      break;
    }
    default:
      break;
  }
  CHECK(MStreamTell(s) == m.pos);
  CHECK(MStreamGetSize(s) == m.size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  // Ranges from -100 to 65435, which covers negative hints, small ones and ones larger than a
  // chunk.
  int64_t hint = static_cast<int64_t>(in.Take(2)) - 100;
  std::vector<uint8_t> block(static_cast<size_t>(in.Take(1)));
  for (auto& b : block) b = static_cast<uint8_t>(in.Take(1));

  MStream* grow = MStreamOpenFromMemoryBlock(nullptr, hint);
  // An empty block is passed as null, which opens a second growing stream; the fixed flag of its
  // model follows the same test.
  MStream* fixed = MStreamOpenFromMemoryBlock(block.empty() ? nullptr : block.data(),
                                              static_cast<int64_t>(block.size()));
  CHECK(grow != nullptr && fixed != nullptr);
  Model mg{false, {}, 0, 0};
  // The model holds its own copy of the block, so bytes the stream writes into block do not reach
  // it.
  Model mf{!block.empty(), block, static_cast<int64_t>(block.size()), 0};
  std::vector<uint8_t> scratch(1);  // data() is never null
  // If the first step uses up the input, the second one decodes zeros, which is a write of 0
  // bytes.
  for (int ops = 0; !in.empty() && ops < 256; ++ops) {
    Step(in, grow, mg, scratch);
    Step(in, fixed, mf, scratch);
  }
  CHECK(MStreamClose(grow) == 1);
  CHECK(MStreamClose(fixed) == 1);
  return 0;
}
