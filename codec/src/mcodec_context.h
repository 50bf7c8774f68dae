// The MCodec handle's context, shared by creation, properties and the
// decoding pipeline.
#ifndef OPTASNAP_CODEC_SRC_MCODEC_CONTEXT_H
#define OPTASNAP_CODEC_SRC_MCODEC_CONTEXT_H

#include "codec/mcc_converter.h"
#include "codec/mcodec.h"
#include "codec/mmgr.h"

// Geometry of one side of the region path's conversion.
struct MCodecSide {
  uint32_t hFactor;
  uint32_t vFactor;
  uint32_t planes;
  uint32_t bits;
};

struct MCodecRowCache {
  bool valid;
  MCODEC_RECT rect;  // reduced-image pixels held
  uint32_t color;
  uint32_t width;
  uint32_t rows;
  int32_t pitches[3];
  uint8_t* planes[3];  // one heap block owned by planes[0]
};

struct _tag_MCODEC_CONTEXT {
  QMCM_HANDLE manager;
  MCODEC_PLUGIN* plugin;
  uint32_t componentId;
  uint32_t isDecoder;
  uint32_t outputColor;
  uint32_t sourceColor;
  MCC_SETTINGS settings;
  MPIXELINFO outputPixel;
  MPIXELINFO sourcePixel;
  MCC_HANDLE* converter;
  MMGR* mgr;
  uint8_t* band[3];
  int32_t bandPitches[3];
  uint8_t* mask[3];
  int32_t maskPitches[3];
  int32_t bandCapacity;
  uint32_t sourcePlanes;
  uint32_t outputPlanes;
  MCODEC_SIZE imageSize;
  MCODEC_SIZE workSize;
  bool blockMode;
  uint8_t* globalPalette;  // 1,024 bytes from the MMGR
  uint8_t* framePalette;
  uint32_t transIndex;
  uint32_t frameTransIndex;
  uint32_t alpha;
  bool frameTransparency;
  bool paletteInstalled;
  uint32_t interlacePass;
  bool interlaced;
  bool buffersReady;
  uint8_t transColorRecord[8];
  bool alphaSet;
  uint32_t dstCode;
  uint32_t srcCode;
  MCODEC_RECT zoomRegion;
  MCODEC_RECT prevZoomRegion;
  uint32_t reduction;
  MCODEC_SIZE zoomedSize;
  MCODEC_SIZE zoomImageSize;  // image size taken when the zoomed size was set
  bool regionMode;
  MCodecSide srcSide;
  MCodecSide dstSide;
  uint32_t resample;
  uint32_t yuvRange;
  bool rangeSet;
  MCodecRowCache cache;
  uint32_t fileType;
  bool supportTransparency;
  int32_t* chromaTableU;  // 256 entries from the heap
  int32_t* chromaTableV;
  bool dither;
};

namespace opta_codec {

// Forwards a property to the plug-in: 2 for a size below 1, 5 without one.
MERR_CODE PluginSetProp(MCODEC_HANDLE h, uint32_t id, void* buffer, int32_t size);
MERR_CODE PluginGetProp(MCODEC_HANDLE h, uint32_t id, void* buffer, int32_t size);
// The plain step of the pipeline (the whole call when region mode is off).
MERR_CODE ConvertBand(MCODEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3],
                      uint32_t* firstRow, int32_t* lines);
// Makes the band buffer ready for one request of `lines` lines: the
// plug-in's planes for a block-based decoder, else one row.
MERR_CODE PrepareBand(MCODEC_HANDLE h, int32_t lines);
// The region path.
MERR_CODE DecodeRegion(MCODEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], int32_t* lines);
// Reduction 1/2^s for an image size, a source region size and a wanted size.
uint32_t ChooseJpegScale(MCODEC_SIZE image, MCODEC_SIZE source, MCODEC_SIZE wanted,
                         MCODEC_SIZE* decoderSize);
// Takes the frame facts of a 0x1305 record; rereads the global palette
// after a 0x1302 record asks for it.
void TakeFrameRecord(MCODEC_HANDLE h, const uint8_t* record);
void RereadGlobalPalette(MCODEC_HANDLE h);
void FreeBand(MCODEC_HANDLE h);

}  // namespace opta_codec

#endif
