// Fuzz target: the buffered stream (MdBS) driven by a list of calls from
// the input (reads, writes, seeks from every origin, read-ahead, flushes,
// size and position queries) over a memory stream, checked against a
// plain model of the bytes: every byte a read returns is the stream's
// byte at the handle's position, and after the handle is released the
// stream holds exactly what was written where it was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "exif/mdbs.h"
#include "fuzz_bytes.h"
#include "platform/mstream.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// What a write of n bytes at pos leaves in the model (the memory stream
// grows to hold them).
void ModelWrite(std::vector<uint8_t>& model, uint32_t pos, const uint8_t* data, uint32_t n) {
  if (size_t{pos} + n > model.size()) model.resize(size_t{pos} + n, 0);
  std::memcpy(model.data() + pos, data, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  const int32_t mode = (in.Take(1) & 1) ? MDBS_MODE_WRITE : MDBS_MODE_READ;
  const uint32_t bufferSize = 1 + in.Take(2) % 1500;
  const uint32_t initial = in.Take(2) % 4096;
  std::vector<uint8_t> model(initial);
  for (auto& b : model) b = uint8_t(in.Take(1));

  MStream* s = MStreamOpenFromMemoryBlock(nullptr, 0);
  if (s == nullptr) return 0;
  if (!model.empty()) MStreamWrite(s, model.data(), model.size());
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  MDBS_HANDLE h = nullptr;
  if (MdBSInit(s, mode, nullptr, bufferSize, &h) != MERR_NONE) {
    MStreamClose(s);
    return 0;
  }
  std::vector<uint8_t> buf;
  for (int op = 0; op < 64 && in.n > 0; ++op) {
    const uint32_t kind = in.Take(1) % 10;
    const uint32_t pos = MdBSTell(h);
    const int32_t n = int32_t(in.Take(2) % 2200) - 8;  // a few negative counts
    buf.assign(n > 0 ? size_t(n) : 1, 0);
    switch (kind) {
      case 0: case 1: {
        const int32_t got = kind == 0 ? MdBSRead(h, buf.data(), n) : MdBSReadBuf(h, buf.data(), n);
        Check(got >= 0 && got <= (n > 0 ? n : 0));
        if (got > 0) {
          Check(size_t{pos} + size_t(got) <= model.size());
          Check(std::memcmp(buf.data(), model.data() + pos, size_t(got)) == 0);
        }
        if (got > 0) Check(MdBSTell(h) == pos + uint32_t(got));
        break;
      }
      case 2: case 3: {
        for (size_t i = 0; i < buf.size(); ++i) buf[i] = uint8_t(in.Take(1) ^ i);
        const int32_t put = kind == 2 ? MdBSWrite(h, buf.data(), n) : MdBSWriteBuf(h, buf.data(), n);
        if (mode == MDBS_MODE_WRITE && put == 1 && n > 0) {
          Check(pos <= model.size());
          ModelWrite(model, pos, buf.data(), uint32_t(n));
          Check(MdBSTell(h) == pos + uint32_t(n));
        }
        break;
      }
      case 4: case 5: case 6: {
        const int16_t origin = int16_t(kind - 4);  // begin, end, current
        const int32_t offset = in.Signed16() * int32_t(1 + in.Take(1) % 4);
        if (MdBSSeek(h, origin, offset) == 0) {
          const int64_t base = origin == MSTREAM_SEEK_BEGIN ? 0
                               : origin == MSTREAM_SEEK_END ? int64_t(model.size())
                                                            : int64_t(pos);
          // The memory stream keeps its position inside [0, size].
          const int64_t want = base + offset < 0 ? 0 : base + offset > int64_t(model.size()) ? int64_t(model.size()) : base + offset;
          Check(int64_t(MdBSTell(h)) == want);
        }
        break;
      }
      case 7:
        MdBSPreRead(h, n);
        break;
      case 8:
        MdBSFlush(h);
        break;
      default:
        if (mode == MDBS_MODE_WRITE) Check(MdBSGetSize(h) == model.size());
        break;
    }
  }
  Check(MdBSUninit(h) == MERR_NONE);
  std::vector<uint8_t> out(size_t(MStreamGetSize(s)));
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  if (!out.empty()) MStreamRead(s, out.data(), out.size());
  Check(out == model);
  MStreamClose(s);
  return 0;
}
