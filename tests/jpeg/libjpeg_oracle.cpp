// Test-only oracle over libjpeg-turbo (see libjpeg_oracle.h).
#include "libjpeg_oracle.h"

#include <csetjmp>
#include <cmath>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace jpeg_test {

namespace {

// pub has to stay the first member: libjpeg keeps only a jpeg_error_mgr pointer, and OnError casts
// it back to the whole struct to reach jump and message.
struct ErrorMgr {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return to it. The text is formatted first, while cinfo
// still describes the error, then control goes back to the setjmp in WithDecompressor.
void OnError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorMgr*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  longjmp(e->jump, 1);
}

// Drops warnings and trace output. A warning does not end decoding, so a damaged stream that
// libjpeg can patch up still counts as decoded.
void OnMessage(j_common_ptr, int) {}

// Reads the header of bytes and runs body on the decompressor; false (with
// the library's message) when libjpeg-turbo reports an error on the way.
// The body keeps its results outside (an error jumps out of it).
template <typename Body>
bool WithDecompressor(const std::vector<uint8_t>& bytes, std::string* error, Body body) {
  jpeg_decompress_struct cinfo;
  ErrorMgr err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  // setjmp gives 0 when first reached and 1 after OnError jumps here, whether the error came from
  // the header or from body.
  if (setjmp(err.jump)) {
    if (error != nullptr) *error = err.message;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  body(cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

// Gives each component's samples at its own resolution, before upsampling and colour conversion.
// When ok is false the planes may be partly filled.
OracleImage LibjpegRawDecode(const std::vector<uint8_t>& bytes) {
  OracleImage out;
  std::vector<std::vector<uint8_t>> band;
  bool ok = WithDecompressor(bytes, &out.error, [&](jpeg_decompress_struct& cinfo) {
  // Both settings are read by jpeg_start_decompress, so they must be made between the header and
  // that call.
  cinfo.raw_data_out = TRUE;
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&cinfo);
  const int n = cinfo.num_components;
  const int vmax = cinfo.max_v_samp_factor;
  out.planes.resize(size_t(n));
  std::vector<std::vector<JSAMPROW>> rows(static_cast<size_t>(n));
  std::vector<JSAMPARRAY> arrays(static_cast<size_t>(n));
  band.resize(size_t(n));
  for (int k = 0; k < n; ++k) {
    jpeg_component_info& c = cinfo.comp_info[k];
    // Rounded up: an image 45 wide with factor 1 of 2 has a component (45 + 1) / 2 = 23 samples
    // wide.
    out.planes[k].width = (cinfo.image_width * c.h_samp_factor + cinfo.max_h_samp_factor - 1) / cinfo.max_h_samp_factor;
    out.planes[k].height = (cinfo.image_height * c.v_samp_factor + vmax - 1) / vmax;
    out.planes[k].data.assign(size_t(out.planes[k].width) * out.planes[k].height, 0);
    // The library writes whole 8 x 8 blocks, so band rows are padded to a multiple of 8; 23
    // samples need a stride of 24.
    size_t stride = size_t(c.width_in_blocks) * 8;
    band[k].assign(stride * size_t(c.v_samp_factor) * 8, 0);
    rows[k].resize(size_t(c.v_samp_factor) * 8);
    for (size_t r = 0; r < rows[k].size(); ++r) rows[k][r] = band[k].data() + r * stride;
    arrays[k] = rows[k].data();
  }
  uint32_t y = 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    // Each call delivers one row of MCUs, vmax * 8 image lines, and advances output_scanline,
    // which ends the loop.
    jpeg_read_raw_data(&cinfo, arrays.data(), JDIMENSION(vmax * 8));
    for (int k = 0; k < n; ++k) {
      jpeg_component_info& c = cinfo.comp_info[k];
      uint32_t top = y * c.v_samp_factor / vmax;
      for (uint32_t r = 0; r < uint32_t(c.v_samp_factor) * 8 && top + r < out.planes[k].height; ++r)
        std::memcpy(out.planes[k].data.data() + size_t(top + r) * out.planes[k].width, rows[k][r], out.planes[k].width);
    }
    y += uint32_t(vmax) * 8;
  }
  jpeg_finish_decompress(&cinfo);
  });
  out.ok = ok;
  return out;
}

// Reference for reduced decoding: a floating-point inverse DCT of each block, then the mean of
// every scale x scale square. scale must divide 8. With bandLimited, only the lowest 8 / scale
// frequencies in each direction contribute, 4 x 4 of them at scale 2.
OracleImage ExactScaledDecode(const std::vector<uint8_t>& bytes, uint32_t scale, bool bandLimited) {
  OracleImage out;
  bool ok = WithDecompressor(bytes, &out.error, [&](jpeg_decompress_struct& cinfo) {
  jvirt_barray_ptr* coefs = jpeg_read_coefficients(&cinfo);
  const int n = cinfo.num_components;
  // Orthonormal DCT basis, indexed by sample and frequency. The DC factor is 1/8 over both
  // directions, so a dequantised DC of 80 adds 10 to every sample.
  double basis[8][8];
  for (int x = 0; x < 8; ++x)
    for (int u = 0; u < 8; ++u)
      basis[x][u] = (u == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * x + 1) * u * M_PI / 16) / 2;
  const int zone = bandLimited ? int(8 / scale) : 8;
  out.planes.resize(size_t(n));
  for (int k = 0; k < n; ++k) {
    jpeg_component_info& c = cinfo.comp_info[k];
    uint32_t cw = (cinfo.image_width * c.h_samp_factor + cinfo.max_h_samp_factor - 1) / cinfo.max_h_samp_factor;
    uint32_t ch = (cinfo.image_height * c.v_samp_factor + cinfo.max_v_samp_factor - 1) / cinfo.max_v_samp_factor;
    Plane& pl = out.planes[k];
    pl.width = (cw + scale - 1) / scale;
    pl.height = (ch + scale - 1) / scale;
    pl.data.assign(size_t(pl.width) * pl.height, 0);
    const JQUANT_TBL* q = c.quant_table;
    for (JDIMENSION by = 0; by < c.height_in_blocks; ++by) {
      // Fetches one block row for reading; the pointer is used only until the next row is
      // requested.
      JBLOCKARRAY row = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), coefs[k], by, 1, FALSE);
      for (JDIMENSION bx = 0; bx < c.width_in_blocks; ++bx) {
        const JCOEF* b = row[0][bx];
        double px[8][8];
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            double s = 0;
            for (int u = 0; u < zone; ++u)
              for (int v = 0; v < zone; ++v) s += basis[y][u] * basis[x][v] * b[8 * u + v] * q->quantval[8 * u + v];
            // Undoes the level shift. The value stays unrounded and unclamped, so rounding happens
            // once, after averaging.
            px[y][x] = s + 128;
          }
        const uint32_t m = 8 / scale;
        for (uint32_t y = 0; y < m; ++y)
          for (uint32_t x = 0; x < m; ++x) {
            uint32_t oy = by * m + y, ox = bx * m + x;
            // Blocks at the right and bottom edges can reach past the plane; those samples are
            // skipped.
            if (oy >= pl.height || ox >= pl.width) continue;
            double s = 0;
            for (uint32_t dy = 0; dy < scale; ++dy)
              for (uint32_t dx = 0; dx < scale; ++dx) s += px[y * scale + dy][x * scale + dx];
            s /= double(scale * scale);
            long v = std::lround(s);
            pl.data[size_t(oy) * pl.width + ox] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
          }
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  });
  out.ok = ok;
  return out;
}

// Entropy-decodes only: the coefficients remain quantised, so two streams can be compared without
// any DCT rounding.
OracleCoefficients LibjpegCoefficients(const std::vector<uint8_t>& bytes) {
  OracleCoefficients out;
  bool ok = WithDecompressor(bytes, &out.error, [&](jpeg_decompress_struct& cinfo) {
  jvirt_barray_ptr* coefs = jpeg_read_coefficients(&cinfo);
  for (int k = 0; k < cinfo.num_components; ++k) {
    jpeg_component_info& c = cinfo.comp_info[k];
    // Counts the blocks that cover the component, without those that merely fill up the last MCU:
    // 33 luma samples give 5 blocks, though MCUs two blocks wide code 6.
    out.widthInBlocks.push_back(c.width_in_blocks);
    out.heightInBlocks.push_back(c.height_in_blocks);
    // A single-component scan has one block per MCU whatever factors the header declares, so they
    // are reported as 1.
    out.hSamp.push_back(cinfo.num_components == 1 ? 1 : uint32_t(c.h_samp_factor));
    out.vSamp.push_back(cinfo.num_components == 1 ? 1 : uint32_t(c.v_samp_factor));
    std::vector<int16_t> all;
    for (JDIMENSION by = 0; by < c.height_in_blocks; ++by) {
      JBLOCKARRAY row = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), coefs[k], by, 1, FALSE);
      // Blocks are appended in raster order, 64 values each, so block (bx, by) starts at (by *
      // width_in_blocks + bx) * 64.
      for (JDIMENSION bx = 0; bx < c.width_in_blocks; ++bx) all.insert(all.end(), row[0][bx], row[0][bx] + 64);
    }
    out.blocks.push_back(all);
  }
  jpeg_finish_decompress(&cinfo);
  });
  out.ok = ok;
  return out;
}

}  // namespace jpeg_test
