// Post-process wrapper and colour-converter front end: fixed options,
// palettes of the line-converter record, engine choice and delegation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/mcc_converter.h"
#include "codec/mdpp_wrapper.h"
#include "converter_record.h"

namespace {

TEST(PPWrapper, FixedOptionsAndPalette) {
  MPP_IMAGEINFO dst{MPAF_OTHERS_NV21, 16, 16, nullptr};
  MPP_IMAGEINFO yuv{MPAF_I420, 16, 16, nullptr};
  MPP_PARAM param{};
  param.dwBandRows = 7;
  param.dwBlockMode = 1;
  param.dwAlpha = 0;
  MDPPWRAPPER* w = nullptr;
  MPP_HANDLE mpp = nullptr;
  ASSERT_EQ(MdPPWrapperCreateEx(nullptr, &w, &dst, &yuv, &param, &mpp), 0u);
  ASSERT_NE(w, nullptr);
  EXPECT_NE(mpp, nullptr);
  EXPECT_EQ(param.dwBandRows, 0u);
  EXPECT_EQ(param.dwBlockMode, MPP_BLOCK_AUTO);
  EXPECT_EQ(param.dwAlpha, 0u);  // the caller's alpha is kept
  ASSERT_NE(yuv.pPalette, nullptr);  // bit 30 of the source code is set
  const uint8_t expected[8] = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(yuv.pPalette, expected, 8), 0);
  MPP_HANDLE* slot = nullptr;
  EXPECT_EQ(MdPPWrapperGetPPAddress(w, &slot), 0u);
  EXPECT_EQ(*slot, mpp);
  EXPECT_EQ(MdPPWrapperDestroy(w), 0u);

  MPP_IMAGEINFO rgb{MPAF_RGB24_B8G8R8, 16, 16, nullptr};
  MPP_IMAGEINFO rgbDst{MPAF_RGB16_R5G6B5, 8, 8, nullptr};
  ASSERT_EQ(MdPPWrapperCreateEx(nullptr, &w, &rgbDst, &rgb, &param, &mpp), 0u);
  EXPECT_EQ(rgb.pPalette, nullptr);
  MdPPWrapperDestroy(w);
  EXPECT_EQ(MdPPWrapperDestroy(nullptr), 0u);
}

TEST(PPWrapper, FailuresLeaveNothing) {
  MPP_IMAGEINFO dst{MPAF_OTHERS_NV21, 16, 16, nullptr};
  MPP_IMAGEINFO src{MPAF_I420, 16, 16, nullptr};
  MPP_PARAM param{};
  MDPPWRAPPER* w = reinterpret_cast<MDPPWRAPPER*>(8);
  EXPECT_EQ(MdPPWrapperCreateEx(nullptr, &w, nullptr, &src, &param, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(w, reinterpret_cast<MDPPWRAPPER*>(8));  // untouched
  EXPECT_EQ(MdPPWrapperCreateEx_Plus(nullptr, &w, &dst, &src, nullptr, nullptr),
            MERR_INVALID_PARAM);
  // A refused pixel format: MPPCreate's code, a null wrapper, no leak (the
  // palette of the YUV source was made and released).
  MPP_IMAGEINFO bad{0x18000000u, 16, 16, nullptr};
  EXPECT_EQ(MdPPWrapperCreateEx(nullptr, &w, &bad, &src, &param, nullptr), MERR_UNSUPPORTED);
  EXPECT_EQ(w, nullptr);
  MPP_IMAGEINFO empty{MPAF_I420, 0, 16, nullptr};
  EXPECT_EQ(MdPPWrapperCreateEx(nullptr, &w, &dst, &empty, &param, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(MdPPWrapperGetPPAddress(nullptr, nullptr), MERR_INVALID_PARAM);
}

TEST(PPWrapper, PlusWorksOnCopiesAndImposesTheRange) {
  QMCM_HANDLE mgr = nullptr;
  ASSERT_EQ(QMCM_Create(nullptr, &mgr), 0u);
  const uint64_t on = 1;
  const uint32_t range = 0x3000;
  ASSERT_EQ(QMCM_SetGlobalData(mgr, QMCM_GD_YUVRANGE_ON, &on, 8), 0u);
  ASSERT_EQ(QMCM_SetGlobalData(mgr, QMCM_GD_YUVRANGE, &range, 4), 0u);
  // Full-range and limited-range sources give different RGB for the same
  // bytes; with the override both are converted as BT.709 full range.
  auto convert = [&](uint32_t srcCode, QMCM_HANDLE m) {
    MPP_IMAGEINFO dst{MPAF_RGB24_B8G8R8, 2, 2, nullptr};
    MPP_IMAGEINFO src{srcCode, 2, 2, nullptr};
    MPP_PARAM param{};
    param.dwAlpha = 0;
    MDPPWRAPPER* w = nullptr;
    MPP_HANDLE mpp = nullptr;
    EXPECT_EQ(MdPPWrapperCreateEx_Plus(m, &w, &dst, &src, &param, &mpp), 0u);
    EXPECT_EQ(src.dwPixelArrayFormat, srcCode);  // the caller's record is untouched
    EXPECT_EQ(src.pPalette, nullptr);
    EXPECT_EQ(param.dwAlpha, 0u);
    uint8_t y[4] = {30, 30, 30, 30}, u[1] = {200}, v[1] = {60}, out[2 * 6] = {};
    uint8_t* sp[3] = {y, u, v};
    int32_t spp[3] = {2, 1, 1};
    uint8_t* dp[3] = {out, nullptr, nullptr};
    int32_t dpp[3] = {6, 0, 0};
    EXPECT_EQ(MPProcess(mpp, dp, nullptr, dpp, sp, spp), 0u);
    MdPPWrapperDestroy(w);
    return std::vector<uint8_t>(out, out + 3);
  };
  EXPECT_EQ(convert(MPAF_I420, mgr), convert(MPAF_I420 | 0x1000u, mgr));
  EXPECT_NE(convert(MPAF_I420, nullptr), convert(MPAF_I420 | 0x1000u, nullptr));
  QMCM_Destroy(mgr);
}

MCC_HANDLE* Init(uint32_t src, uint32_t dst, int64_t preferPP = 0) {
  MPIXELINFO sp{}, dp{};
  sp.dwColorID = src;
  dp.dwColorID = dst;
  MCC_SETTINGS settings{};
  settings.dwAlpha = 255;
  const MCC_GEOMETRY geom{0, 0, 0x6400, 0x6400};
  return MCC_Init(nullptr, &settings, &geom, &dp, &geom, &sp, 0, 0, preferPP);
}

TEST(ColorConverter, PostProcessEngineRefusesLineSettings) {
  MCC_HANDLE* h = Init(MCOLOR_YUV420, 0x70000002u);  // the thumbnail road: I420 to NV21
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(MCC_SetFillMode(h, 1), MERR_UNSUPPORTED);
  EXPECT_EQ(MCC_SetPalette(h, nullptr, nullptr), MERR_UNSUPPORTED);
  EXPECT_EQ(MCC_SetTransColor(h, 1), MERR_UNSUPPORTED);
  EXPECT_EQ(MCC_SetBackGroundColor(h, 1), MERR_UNSUPPORTED);
  EXPECT_EQ(MCC_SetbTransColorPng(h, 1), MERR_UNSUPPORTED);
  EXPECT_EQ(MCC_SetbTransColorGif(h, 1), MERR_UNSUPPORTED);
  EXPECT_EQ(MCC_SetbSupportTransparency(h, 1), MERR_UNSUPPORTED);
  EXPECT_EQ(MCC_SetAlpha(h, 1, 3), MERR_UNSUPPORTED);
  EXPECT_EQ(MCC_SetdwTransColorGif(h, 1), MERR_UNSUPPORTED);
  EXPECT_EQ(MCC_SetbTransColorICO(h, 1), MERR_UNSUPPORTED);
  EXPECT_EQ(MCC_Process_ICO(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr),
            MERR_INVALID_PARAM);
  // Alignment delegates with the rectangles in destination, source order:
  // a source rectangle comes back as the destination it covers.
  MCC_RECT src{0, 0, 64, 32}, dst{0, 0, 0, 0};
  EXPECT_EQ(MCC_Align(h, &src, &dst), 0u);
  EXPECT_EQ(dst.right, 64);
  EXPECT_EQ(dst.bottom, 32);
  // One 2 x 2 block through MCC_Process.
  uint8_t y[4] = {10, 20, 30, 40}, u[1] = {100}, v[1] = {200};
  uint8_t outY[4] = {}, outVU[2] = {};
  uint8_t* sp[3] = {y, u, v};
  int32_t spp[3] = {2, 1, 1};
  uint8_t* dp[3] = {outY, outVU + 1, outVU};
  int32_t dpp[3] = {2, 2, 2};
  const MCC_RECT rect{0, 0, 2, 2};
  EXPECT_EQ(MCC_Process(h, dp, &rect, dpp, nullptr, sp, spp), 0u);
  EXPECT_EQ(MCC_Align(nullptr, &src, &dst), MERR_INVALID_PARAM);
  MCC_Release(h);
  MCC_Release(nullptr);
  EXPECT_EQ(MCC_SetFillMode(nullptr, 1), MERR_UNSUPPORTED);
}

TEST(ColorConverter, PairsWithoutAnyEngine) {
  // 3 (6:6:6 RGB) to 5 takes the line engine, which has no converter for
  // it; the post-process engine is not tried as well.
  EXPECT_EQ(Init(3, 5), nullptr);
  // ID 16 has no layout at all.
  EXPECT_EQ(Init(16, 0x70000002u), nullptr);
  MDCONVERTER* r = reinterpret_cast<MDCONVERTER*>(8);
  EXPECT_EQ(MdInitConvert(3u << 16 | 5u, &r), MERR_UNSUPPORTED);
  EXPECT_EQ(r, nullptr);
  uint8_t px[4] = {};
  EXPECT_EQ(MdConvertRGB(px, px, 3, 5, 1), MERR_UNSUPPORTED);
}

TEST(ConverterRecord, SettingsAndFillMode) {
  MDCONVERTER* r = opta_codec::NewConverterRecord(25u << 16 | 37u);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->srcBits, 8u);
  EXPECT_EQ(r->dstBits, 32u);
  EXPECT_EQ(MdSetFillMode(r, 0), MERR_INVALID_PARAM);
  EXPECT_EQ(MdSetFillMode(r, 1), MERR_NONE);
  MdSetbTransColorGif(r, 1);
  MdSetbTransColorPng(r, 0);
  EXPECT_EQ(r->transparency, 0u);  // the later call wins
  EXPECT_EQ(r->bTransColorGif, 1u);
  MdSetBackGroundColor(r, 0x112233);
  EXPECT_EQ(r->backgroundSet, 1u);
  uint8_t* pal = nullptr;
  uint32_t count = 9;
  EXPECT_EQ(MdGetPalette(r, &pal, &count), 0u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(MdGetPalette(r, nullptr, &count), MERR_INVALID_PARAM);
  MdUninitConvert(r);
  MdUninitConvert(nullptr);
  MdSetTransColor(nullptr, 1);  // ignored
}

std::vector<uint8_t> Palette(uint32_t n) {
  std::vector<uint8_t> p(n * 4);
  for (uint32_t i = 0; i < n; ++i) {
    p[i * 4] = static_cast<uint8_t>(i);
    p[i * 4 + 1] = static_cast<uint8_t>(2 * i);
    p[i * 4 + 2] = static_cast<uint8_t>(3 * i);
    p[i * 4 + 3] = static_cast<uint8_t>(i * 60);
  }
  return p;
}

TEST(ConverterRecord, PaletteTransparencyRules) {
  const std::vector<uint8_t> src = Palette(4);  // 2-bit source
  auto run = [&](void (*setup)(MDCONVERTER*)) {
    MDCONVERTER* r = opta_codec::NewConverterRecord(23u << 16 | 37u);
    setup(r);
    EXPECT_EQ(MdSetPallette(r, src.data(), nullptr), 0u);
    std::vector<uint8_t> out(r->srcPalette, r->srcPalette + 16);
    MdUninitConvert(r);
    return out;
  };
  // GIF, index 1 transparent, no background, no transparency support: white.
  std::vector<uint8_t> p = run([](MDCONVERTER* r) {
    MdSetbTransColorGif(r, 1);
    MdSetdwTransColorGif(r, 1);
  });
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 4, p.begin() + 8), (std::vector<uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 8, p.begin() + 12), (std::vector<uint8_t>{2, 4, 6, 255}));
  // With transparency support: its own colour, alpha 0.
  p = run([](MDCONVERTER* r) {
    MdSetbTransColorGif(r, 1);
    MdSetdwTransColorGif(r, 1);
    MdSetbSupportTransparency(r, 1);
  });
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 4, p.begin() + 8), (std::vector<uint8_t>{1, 2, 3, 0}));
  // With a background: background blue, green, red and TransColor.
  p = run([](MDCONVERTER* r) {
    MdSetbTransColorGif(r, 1);
    MdSetdwTransColorGif(r, 1);
    MdSetBackGroundColor(r, 0x00302010);
    MdSetTransColor(r, 7);
  });
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 4, p.begin() + 8), (std::vector<uint8_t>{0x10, 0x20, 0x30, 7}));
  // PNG without transparency support: 255 - ceil(a (255 - c) / 256).
  p = run([](MDCONVERTER* r) { MdSetbTransColorPng(r, 1); });
  for (int i = 0; i < 4; ++i) {
    const int a = i * 60;
    for (int c = 0; c < 3; ++c) {
      const int in = i * (c + 1);
      const int want = 255 - (a * (255 - in) + 255) / 256;
      EXPECT_EQ(p[i * 4 + c], want) << i << " " << c;
    }
  }
  // No transparency: a plain copy.
  p = run([](MDCONVERTER*) {});
  EXPECT_EQ(p, src);
}

}  // namespace
