// Fuzzes the smile (still-image and preview) and blink detection calls
// with hand-made cascades of three behaviours (every window passes,
// windows pass by the sign of a feature, every window comes close but
// fails), arbitrary formats, image sizes, face rectangles and codes: calls
// refuse what they must and every read stays inside the exactly sized
// image.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_bytes.h"
#include "cascade_table_writer.h"
#include "cascade_tables.h"
#include "smileblink/qsmbd_detectors.h"

using namespace qsmbd;

namespace {

// Behaviour 0: every stage passes; 1: the first stage passes on a positive
// left-minus-right value; 2: every stage passes but the last.
std::vector<uint32_t> Table(int w, int h, int stages, int behaviour) {
  smileblink_tools::CascadeTable t;
  t.width = static_cast<uint32_t>(w);
  t.height = static_cast<uint32_t>(h);
  for (int s = 0; s < stages; ++s) {
    smileblink_tools::CascadeFeature f;
    f.x1 = 1;
    f.y1 = 1;
    f.w = (w - 2) / 2;
    f.h = h - 2;
    f.scale = 4096;
    // Behaviour 1 zeroes only bins 0 and 1 of stage 0, so the sign of the feature decides there
    // and later stages give 40000000 in every bin. Behaviour 2 zeroes the whole last stage, so a
    // window gets through all the work before it.
    for (int b = 0; b < smileblink_tools::kBins; ++b)
      f.lut[b] = (behaviour == 1 && s == 0 && b < 2) || (behaviour == 2 && s == stages - 1) ? 0 : 40000000;
    smileblink_tools::CascadeStage st;
    st.features.push_back(f);
    t.stages.push_back(st);
  }
  const std::vector<uint8_t> bytes = smileblink_tools::WriteCascadeTable(t);
  std::vector<uint32_t> words(bytes.size() / 4 + 1);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  // The last word carries the length in bytes, which lets Source return pointer and size from one
  // vector.
  words.back() = static_cast<uint32_t>(bytes.size());
  return words;
}

struct TableSet {
  std::vector<uint32_t> mouth8, mouth12, state, open, closed;
};

// Shared between the fuzz entry and Source, which is called with just a table name and so can't be
// handed the choice.
int& Behaviour() {
  static int behaviour = 0;
  return behaviour;
}

const TableSet& Set(int behaviour) {
  // Built once and kept for the whole process, so pointers handed out by Source stay valid from
  // one input to the next. The third set gives the state table behaviour 0: with a single stage,
  // behaviour 2 would zero all of it.
  static const TableSet sets[3] = {
      {Table(20, 14, 8, 0), Table(20, 14, 12, 0), Table(20, 14, 1, 0), Table(19, 12, 8, 0), Table(24, 17, 10, 0)},
      {Table(20, 14, 8, 1), Table(20, 14, 12, 1), Table(20, 14, 1, 1), Table(19, 12, 8, 1), Table(24, 17, 10, 1)},
      {Table(20, 14, 8, 2), Table(20, 14, 12, 2), Table(20, 14, 1, 0), Table(19, 12, 8, 2), Table(24, 17, 10, 2)}};
  return sets[behaviour];
}

// A name that matches none of the four comparisons gets the mouth8 table, never a null pointer.
CascadeTableBytes Source(const char* name) {
  const TableSet& s = Set(Behaviour());
  const std::vector<uint32_t>* t = &s.mouth8;
  if (!std::strcmp(name, kTableYawMouth)) t = &s.mouth12;
  else if (!std::strcmp(name, kTableSmileState)) t = &s.state;
  else if (!std::strcmp(name, kTableEyeOpen)) t = &s.open;
  else if (!std::strcmp(name, kTableEyeClose)) t = &s.closed;
  return {t->data(), t->back()};
}

// The last two, 0x602 and 0x204, are formats CheckDetectionArguments expects to be refused.
constexpr uint32_t kFormats[] = {0x101, 0x105, 0x201, 0x302, 0x501, 0x502, 0x503, 0x504, 0x601,
                                 0x603, 0x605, 0x701, 0x801, 0x802, 0x803, 0xB03, 0x602, 0x204};

int BytesPerPixel(uint32_t f) {
  switch (f) {
    case 0x201: case 0x204: return 3;
    case 0x302: return 4;
    case 0x101: case 0x105: case 0x501: case 0x502: case 0x503: case 0x504: case 0xB03: return 2;
    default: return 1;
  }
}

// Returns 1 on exactly one call: with 3 in the counter, the third call stops and later ones go
// negative and return 0.
int32_t StopAfter(int32_t, void* arg) {
  int* left = static_cast<int*>(arg);
  return --*left == 0 ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  Behaviour() = static_cast<int>(in.Take(1) % 3);
  QSMBD_SetCascadeTableSource(Source);
  const bool smile = in.Take(1) & 1;
  const uint32_t format = kFormats[in.Take(1) % (sizeof kFormats / sizeof kFormats[0])];
  const int w = 1 + static_cast<int>(in.Take(1) % 160), h = 1 + static_cast<int>(in.Take(1) % 160);
  // Zero to two bytes of row padding: a 10-pixel 0x201 row takes 30 to 32 bytes.
  const int pitch = w * BytesPerPixel(format) + static_cast<int>(in.Take(1) % 3);
  std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * h);
  const uint32_t seed = in.Take(1);
  // An odd seed repeats a ramp of step 3 along each row, wrapping at 256; an even one gives a
  // scattered pattern.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint8_t>(seed & 1 ? (i % static_cast<size_t>(pitch)) * 3 : i * 131 + seed);
  QSVL_OFFSCREEN image{};
  image.u32PixelArrayFormat = format;
  image.i32Width = w;
  image.i32Height = h;
  for (int p = 0; p < 4; ++p) {
    image.ppu8Plane[p] = pixels.data();
    image.pi32Pitch[p] = pitch;
  }
  const uint32_t count = 1 + in.Take(1) % 4;
  MRECT faces[4];
  uint32_t codes[4];
  for (uint32_t i = 0; i < count; ++i) {
    // Right is always above left and bottom above top, but the box may leave the image: with w =
    // 10, left reaches 10 and right 21. Both accepted and refused rectangles arise.
    const int l = static_cast<int>(in.Take(1) % (w + 1)), t = static_cast<int>(in.Take(1) % (h + 1));
    faces[i] = {l, t, l + 1 + static_cast<int>(in.Take(1) % (w + 1)), t + 1 + static_cast<int>(in.Take(1) % (h + 1))};
    codes[i] = 1 + in.Take(1) % 13;
  }
  QSMBD_FACEINPUT input{faces, codes, count};
  int polls = static_cast<int>(in.Take(1));  // 0: never cancel
  QSMBD_CancelCallback cb = polls ? StopAfter : nullptr;

  void* engine = nullptr;
  QSMBD_RESULT out{};
  if (smile) {
    // Braced initialisers are evaluated left to right, so the input bytes map to the same fields
    // on every build.
    QSSD_PARAM param{12, in.Take(1) % 5, in.Take(1) & 1};
    if (QSSD_InitSmileEngine_ForTarmin(nullptr, &engine, &param) == MERR_NONE) {
      // The three smile calls share one poll counter, so a stop in this one leaves the preview
      // frames running uncancelled.
      QSSD_SmileDetect_STATICIMG_ForTarmin(engine, &image, &input, &out, cb, &polls);
      // The preview call on two consecutive frames: the second matches the
      // faces the first tracked.
      for (int frame = 0; frame < 2; ++frame)
        QSSD_SmileDetect_ForTarmin(engine, &image, &input, &out, cb, &polls);
      QSSD_UninitSmileEngine_ForTarmin(engine);
    }
  } else if (QSBD_InitBlinkEngine_ForTarmin(nullptr, &engine) == MERR_NONE) {
    QSBD_BlinkDetect_ForTarmin(engine, &image, &input, &out, cb, &polls);
    QSBD_UninitBlinkEngine_ForTarmin(engine);
  }
  // Removed only after the engine is released, so the hook is in place for the engine's whole
  // life.
  QSMBD_SetCascadeTableSource(nullptr);
  return 0;
}
