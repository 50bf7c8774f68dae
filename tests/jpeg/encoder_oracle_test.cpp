// The encoder against libjpeg-turbo and exiftool: every accepted layout at
// five qualities, odd sizes, with and without restart intervals decodes
// without a warning and validates; quality and size beside cjpeg at the
// same quality and sampling; the tables beside cjpeg's; the band mark in
// the DC coefficients.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include "encoder_context.h"
#include "encoder_test_util.h"
#include "libjpeg_oracle.h"

namespace {

using enc_test::Input;
using enc_test::Rgb;
using enc_test::Settings;
using enc_test::Ycc;

// pub has to stay the first member: libjpeg keeps a pointer to pub alone, and OnError casts that
// pointer back to the whole Err to reach jump.
struct Err {
  jpeg_error_mgr pub;
  jmp_buf jump;
};
// libjpeg requires that error_exit does not return, and its default ends the process. Jumping back
// into LibjpegRead turns a fatal error into ok = false, so one bad stream fails one check and not
// the whole test binary.
void OnError(j_common_ptr c) { longjmp(reinterpret_cast<Err*>(c->err)->jump, 1); }
// Negative levels are warnings about damaged data, the others are trace messages. Replacing the
// default handler also replaces its counting, so the count is kept here and nothing is printed.
void Quiet(j_common_ptr c, int level) {
  if (level < 0) ++c->err->num_warnings;
}

// What libjpeg-turbo reads from a file: pixels (RGB or grey), warnings,
// quantisation and Huffman tables.
struct Read {
  // Becomes true only after the whole picture is decoded. When it is false the other fields may be
  // partly filled.
  bool ok = false;
  long warnings = 0;
  uint32_t w = 0, h = 0, comps = 0;
  std::vector<uint8_t> px;
  std::vector<uint16_t> quant[2];  // natural order
  // Bits holds 16 counts, for code lengths 1 to 16, and Vals as many symbols as those counts add
  // up to. A table slot the stream does not define leaves its vectors empty.
  std::vector<uint8_t> dcBits[2], dcVals[2], acBits[2], acVals[2];
};

// Copies the tables after the header is parsed, then decodes to the end, so that damage late in
// the entropy data shows up as a warning or an error too.
Read LibjpegRead(const std::vector<uint8_t>& bytes) {
  Read out;
  jpeg_decompress_struct d;
  Err err;
  // jpeg_std_error fills in the default handlers, so the two replacements must come after it or
  // they would be overwritten.
  d.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = Quiet;
  // Set before the first libjpeg call that can fail, since OnError jumps here. The second return
  // releases the decompressor and gives up.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&d);
    out.ok = false;
    return out;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d, TRUE);
  // The header call stops at the start of the scan, when the tables sent ahead of it are in place.
  // A grey stream defines slot 0 only and leaves the slot 1 pointers null.
  for (int t = 0; t < 2; ++t) {
    if (d.quant_tbl_ptrs[t] != nullptr) out.quant[t].assign(d.quant_tbl_ptrs[t]->quantval, d.quant_tbl_ptrs[t]->quantval + 64);
    if (d.dc_huff_tbl_ptrs[t] != nullptr) {
      const JHUFF_TBL* dc = d.dc_huff_tbl_ptrs[t];
      const JHUFF_TBL* ac = d.ac_huff_tbl_ptrs[t];
      // libjpeg indexes bits by code length and leaves entry 0 unused, so the 16 counts start at
      // entry 1.
      out.dcBits[t].assign(dc->bits + 1, dc->bits + 17);
      out.acBits[t].assign(ac->bits + 1, ac->bits + 17);
      // huffval has room for 256 symbols whatever the table uses. The summed counts give the used
      // part, so that comparisons do not depend on what lies behind it.
      int nd = 0, na = 0;
      for (int i = 1; i <= 16; ++i) nd += dc->bits[i], na += ac->bits[i];
      out.dcVals[t].assign(dc->huffval, dc->huffval + nd);
      out.acVals[t].assign(ac->huffval, ac->huffval + na);
    }
  }
  // Has to be set between reading the header and starting. Our files and those of cjpeg go through
  // this same inverse transform, so PSNR differences come from the encoders.
  d.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&d);
  out.w = d.output_width;
  out.h = d.output_height;
  out.comps = uint32_t(d.output_components);
  out.px.resize(size_t(out.w) * out.h * out.comps);
  // jpeg_read_scanlines advances output_scanline itself, which moves the row pointer and ends the
  // loop.
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &out.px[size_t(d.output_scanline) * out.w * out.comps];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  // Read after finishing, because that call still consumes the stream up to its end marker and can
  // add warnings.
  out.warnings = err.pub.num_warnings;
  jpeg_destroy_decompress(&d);
  out.ok = true;
  return out;
}

// Both pictures must have the same size, as the index runs over a. Identical pictures would divide
// by zero and get 99 dB instead. An error of one level in each sample gives 10 log10(65025), about
// 48.1 dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i) se += double(int(a[i]) - int(b[i])) * (int(a[i]) - int(b[i]));
  if (se == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / se);
}

bool ToolPresent(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// mkdtemp replaces the X characters in place, so the template is a writable array. The name is
// unique, which keeps test processes running in parallel apart. An empty string reports failure.
std::string TempDir() {
  char tmpl[] = "/tmp/opta_enc_XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d == nullptr ? std::string() : std::string(d);
}

// Collects standard output only, so commands that need the error stream add 2>&1 themselves. The
// exit status is dropped, and a failed popen looks like a command without output.
std::string Capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

Rgb Photo() {
  return enc_test::ReadPpm(std::string(OPTASNAP_DATA_DIR) + "/jpeg/basic/testorig.ppm");
}

// A tweak for Settings that turns the band mark off, to measure quality without it.
void NoBandMark(qjlJpgEncoder e) { e->markBand = false; }

// Every (layout, sampling) the encoder accepts for pixel input.
struct Combo {
  uint32_t layout, sampling;
};
// 13 layouts with sampling 0 only, two with five samplings and four with two: 13 + 10 + 8 = 31
// combinations.
std::vector<Combo> AcceptedCombos() {
  std::vector<Combo> v;
  for (uint32_t l : {0u, 1u, 2u, 3u, 4u, 11u, 12u, 13u, 14u, 15u, 21u, 22u, 23u}) v.push_back({l, 0});
  for (uint32_t l : {5u, 16u})
    for (uint32_t s = 0; s <= 4; ++s) v.push_back({l, s});
  for (uint32_t l = 7; l <= 10; ++l)
    for (uint32_t s = 0; s <= 1; ++s) v.push_back({l, s});
  return v;
}

// 31 combinations at five qualities and two restart settings make 310 files. They are decoded in
// process one by one, then judged together by the tools that are installed.
TEST(EncoderOracle, EveryLayoutQualityAndRestartDecodesCleanlyAndValidates) {
  const bool haveDjpeg = ToolPresent("djpeg"), haveExiftool = ToolPresent("exiftool");
  if (!haveDjpeg && !haveExiftool) GTEST_SKIP() << "djpeg and exiftool missing";
  Rgb photo = Photo();
  if (photo.px.empty()) GTEST_SKIP() << "shared data not present: jpeg/basic/testorig.ppm";
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  int files = 0;
  // None of these sides is a multiple of 8, so the right and bottom edges always end in partly
  // filled blocks.
  const uint32_t sizes[][2] = {{61, 37}, {17, 17}, {33, 9}};
  for (const Combo& c : AcceptedCombos()) {
    for (uint32_t q : {1u, 50u, 75u, 95u, 100u}) {
      for (uint32_t rst : {0u, 3u}) {
        // Halving the counter gives both restart settings of one quality the same size: files 0
        // and 1 take 61 x 37, files 2 and 3 take 17 x 17.
        const auto& wh = sizes[(files / 2) % 3];
        Rgb img = enc_test::Crop(photo, wh[0], wh[1]);
        Ycc ycc = enc_test::ToYcc(img);
        Input in = enc_test::MakeInput(c.layout, c.sampling, img, ycc);
        Settings s;
        s.layout = c.layout;
        s.sampling = c.sampling;
        s.quality = q;
        s.restart = rst;
        // The restart loop is the innermost, so the parity of files follows it: mode 0 always goes
        // with no restarts, mode 1 with interval 3 and 16 rows per call.
        s.mode = files % 2;
        s.rowsPerCall = rst != 0 ? 16 : 0;
        std::vector<uint8_t> jpg;
        ASSERT_EQ(enc_test::Encode(s, img.w, img.h, in, &jpg), JPG_OK) << c.layout << " " << c.sampling << " q" << q;
        Read rd = LibjpegRead(jpg);
        ASSERT_TRUE(rd.ok) << "layout " << c.layout << " sampling " << c.sampling << " q" << q << " rst " << rst;
        EXPECT_EQ(rd.warnings, 0) << "layout " << c.layout << " sampling " << c.sampling << " q" << q;
        EXPECT_EQ(rd.w, img.w);
        EXPECT_EQ(rd.h, img.h);
        std::ostringstream name;
        name << dir << "/l" << c.layout << "_s" << c.sampling << "_q" << q << "_r" << rst << ".jpg";
        ASSERT_TRUE(enc_test::WriteFile(name.str(), jpg));
        ++files;
      }
    }
  }
  if (haveDjpeg) {
    // Any message from djpeg (warnings go to stderr) names the file.
    const std::string out = Capture("cd " + dir + " && for f in *.jpg; do djpeg -outfile /dev/null \"$f\" 2>&1 | "
                                    "sed \"s|^|$f: |\"; done");
    EXPECT_EQ(out, "") << out;
  }
  if (haveExiftool) {
    const std::string out = Capture("exiftool -q -q -validate -error -warning -a -S " + dir + " 2>&1");
    // Every file reports "Validate: OK"; anything else is an error or warning.
    std::istringstream lines(out);
    std::string line;
    int ok = 0;
    while (std::getline(lines, line)) {
      // Lines starting with "=" and the closing file count are not verdicts and are passed over.
      // Counting the OK lines also catches a file that got no verdict.
      if (line.rfind("Validate: OK", 0) == 0) ++ok;
      else if (!line.empty() && line.rfind("=", 0) != 0 && line.find("image files read") == std::string::npos)
        ADD_FAILURE() << line;
    }
    EXPECT_EQ(ok, files) << out;
  }
  std::system(("rm -rf " + dir).c_str());
}

// cjpeg beside ours on the same RGB photo, decoded by libjpeg-turbo.
struct Measured {
  // The limits in the test apply to psnr and size, measured without the band mark. The Band values
  // are only printed.
  double psnr = 0, psnrBand = 0, cjpegPsnr = 0;
  size_t size = 0, sizeBand = 0, cjpegSize = 0;
};

TEST(EncoderOracle, QualityAndSizeBesideCjpeg) {
  if (!ToolPresent("cjpeg")) GTEST_SKIP() << "cjpeg missing";
  Rgb photo = Photo();
  if (photo.px.empty()) GTEST_SKIP() << "shared data not present: jpeg/basic/testorig.ppm";
  const std::string dir = TempDir();
  const std::string ppm = dir + "/in.ppm";
  {
    std::ofstream f(ppm, std::ios::binary);
    f << "P6\n" << photo.w << " " << photo.h << "\n255\n";
    f.write(reinterpret_cast<const char*>(photo.px.data()), std::streamsize(photo.px.size()));
  }
  Ycc ycc = enc_test::ToYcc(photo);
  // Indexed by the sampling value. Sampling 2 is not run below, but its entry keeps 1x1 at index
  // 3. Sampling 4 is grey and takes -grayscale instead.
  const char* sampleArg[4] = {"-sample 2x2", "-sample 2x1", "-sample 1x2", "-sample 1x1"};
  for (uint32_t sampling : {4u, 3u, 1u, 0u}) {
    for (uint32_t q : {1u, 50u, 75u, 95u, 100u}) {
      Measured m;
      // A grey file decodes to one sample per pixel, so it is compared with the luma plane and not
      // with the RGB photo.
      const std::vector<uint8_t>& ref = sampling == 4 ? ycc.p[0] : photo.px;
      for (int band = 0; band < 2; ++band) {
        Input in = enc_test::MakeInput(QJL_LAYOUT_RGB24, sampling, photo, ycc);
        Settings s;
        s.layout = QJL_LAYOUT_RGB24;
        s.sampling = sampling;
        s.quality = q;
        s.mode = 1;
        s.tweak = band ? nullptr : NoBandMark;
        std::vector<uint8_t> jpg;
        ASSERT_EQ(enc_test::Encode(s, photo.w, photo.h, in, &jpg), JPG_OK);
        Read rd = LibjpegRead(jpg);
        ASSERT_TRUE(rd.ok);
        (band ? m.psnrBand : m.psnr) = Psnr(rd.px, ref);
        (band ? m.sizeBand : m.size) = jpg.size();
      }
      // Below quality 21 our chroma scale is held at 240: cjpeg gets the
      // nearest chroma quality (21, scale 238) so that the tables agree.
      auto cjpeg = [&](const char* dct, double* psnr) {
        const std::string out = dir + "/c.jpg";
        std::ostringstream cmd;
        // -baseline caps the table entries at 255. At quality 1 the scale is 5000 percent, so an
        // entry of 16 would otherwise become 800.
        cmd << "cjpeg -baseline " << dct << " -quality " << q << (q < 21 && sampling != 4 ? ",21" : "") << " "
            << (sampling == 4 ? "-grayscale" : sampleArg[sampling]) << " -outfile " << out << " " << ppm;
        // EXPECT, since ASSERT returns without a value and cannot be used in a lambda that returns
        // the size.
        EXPECT_EQ(std::system(cmd.str().c_str()), 0);
        std::ifstream f(out, std::ios::binary);
        std::vector<uint8_t> cj((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        Read rc = LibjpegRead(cj);
        EXPECT_TRUE(rc.ok);
        *psnr = rc.ok ? Psnr(rc.px, ref) : 0;
        return cj.size();
      };
      double fastPsnr = 0;
      m.cjpegSize = cjpeg("", &m.cjpegPsnr);
      // Only the PSNR of this run is used. Its file overwrites the one before, whose size has
      // already been taken.
      cjpeg("-dct fast", &fastPsnr);
      std::cout << "sampling " << sampling << " q" << q << ": PSNR " << m.psnr << " (band mark " << m.psnrBand
                << ") cjpeg " << m.cjpegPsnr << " (fast DCT " << fastPsnr << ") dB; size " << m.size
                << " (band mark " << m.sizeBand << ") cjpeg " << m.cjpegSize << " ratio "
                << double(m.size) / double(m.cjpegSize) << "\n";
      if (q <= 75) {
        EXPECT_GE(m.psnr, m.cjpegPsnr - 0.5) << "sampling " << sampling << " q" << q;
      } else {
        // At quality 95 and 100 the steps are so fine that the precision of
        // the fixed transform (8-bit constants, no fractional bits between
        // the passes) dominates: it is held to cjpeg's transform of the
        // same kind.
        EXPECT_GE(m.psnr, fastPsnr - 1.0) << "sampling " << sampling << " q" << q;
      }
      EXPECT_NEAR(double(m.size) / double(m.cjpegSize), 1.0, 0.10) << "sampling " << sampling << " q" << q;
    }
  }
  std::system(("rm -rf " + dir).c_str());
}

TEST(EncoderOracle, TablesMatchCjpegAndAnnexK) {
  if (!ToolPresent("cjpeg")) GTEST_SKIP() << "cjpeg missing";
  // A small picture will do: without optimisation cjpeg writes the standard Huffman tables, and
  // the quantisation tables depend on quality alone.
  Rgb img = enc_test::Synthetic(24, 16);
  Ycc ycc = enc_test::ToYcc(img);
  const std::string dir = TempDir();
  const std::string ppm = dir + "/in.ppm";
  {
    std::ofstream f(ppm, std::ios::binary);
    f << "P6\n" << img.w << " " << img.h << "\n255\n";
    f.write(reinterpret_cast<const char*>(img.px.data()), std::streamsize(img.px.size()));
  }
  auto cjpeg = [&](uint32_t q) {
    std::ostringstream cmd;
    cmd << "cjpeg -baseline -quality " << q << " -outfile " << dir << "/c.jpg " << ppm;
    EXPECT_EQ(std::system(cmd.str().c_str()), 0);
    std::ifstream f(dir + "/c.jpg", std::ios::binary);
    return LibjpegRead(std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
  };
  // Quality 50 means a scale of 200 - 2 * 50 = 100 percent, which leaves the tables unscaled.
  const Read k = cjpeg(50);  // Annex K tables themselves
  for (uint32_t q : {1u, 5u, 10u, 20u, 21u, 25u, 40u, 50u, 51u, 75u, 85u, 90u, 95u, 99u, 100u}) {
    Input in = enc_test::MakeInput(QJL_LAYOUT_I420, 0, img, ycc);
    Settings s;
    s.quality = q;
    std::vector<uint8_t> jpg;
    ASSERT_EQ(enc_test::Encode(s, img.w, img.h, in, &jpg), JPG_OK);
    const Read ours = LibjpegRead(jpg), ref = cjpeg(q);
    ASSERT_TRUE(ours.ok && ref.ok);
    EXPECT_EQ(ours.quant[0], ref.quant[0]) << "luma q" << q;
    if (q >= 21) {
      EXPECT_EQ(ours.quant[1], ref.quant[1]) << "chroma q" << q;
    } else {
      // Chroma scale is held at 240 below quality 21.
      for (int i = 0; i < 64; ++i) {
        // The same rounding as cjpeg's: an entry of 17 gives (4080 + 50) / 100 = 41, and 99 gives
        // 238.
        uint32_t v = (240u * k.quant[1][i] + 50) / 100;
        EXPECT_EQ(ours.quant[1][i], v > 255 ? 255 : v) << "chroma q" << q << " entry " << i;
      }
    }
    for (int t = 0; t < 2; ++t) {
      EXPECT_EQ(ours.dcBits[t], ref.dcBits[t]);
      EXPECT_EQ(ours.dcVals[t], ref.dcVals[t]);
      EXPECT_EQ(ours.acBits[t], ref.acBits[t]);
      EXPECT_EQ(ours.acVals[t], ref.acVals[t]);
    }
  }
  std::system(("rm -rf " + dir).c_str());
}

// Checks the stored DC values, not the coded differences. Quality 95 is band 3, so each DC must be
// odd. Only the parity of the band can be seen this way.
TEST(EncoderOracle, EveryDcCarriesTheQualityBandInItsLowBit) {
  Rgb img = enc_test::Synthetic(40, 24, 3);
  Ycc ycc = enc_test::ToYcc(img);
  for (uint32_t q : {30u, 50u, 91u, 95u, 97u, 100u}) {
    Input in = enc_test::MakeInput(QJL_LAYOUT_I420, 0, img, ycc);
    Settings s;
    s.quality = q;
    s.restart = 2;
    std::vector<uint8_t> jpg;
    ASSERT_EQ(enc_test::Encode(s, img.w, img.h, in, &jpg), JPG_OK);
    jpeg_test::OracleCoefficients co = jpeg_test::LibjpegCoefficients(jpg);
    ASSERT_TRUE(co.ok) << co.error;
    const uint32_t band = qjl::QualityBand(int32_t(q));
    size_t blocks = 0;
    // The cast to unsigned keeps the low bit of a negative DC: -3 still counts as odd.
    for (const auto& comp : co.blocks)
      for (size_t b = 0; b < comp.size(); b += 64, ++blocks)
        ASSERT_EQ(uint32_t(comp[b]) & 1u, band & 1u) << "q" << q << " block " << b / 64;
    // Luma has 5 x 3 blocks and each 20 x 12 chroma plane 3 x 2, together 27. Blocks that only pad
    // the last MCUs are not in this count.
    EXPECT_EQ(blocks, size_t(5 * 3 + 2 * 3 * 2));  // 40 x 24 in 4:2:0
  }
}

}  // namespace
