// The MIDec handle's context, shared by creation, properties and the
// direct region decoder.
#ifndef OPTASNAP_CODEC_SRC_MIDEC_CONTEXT_H
#define OPTASNAP_CODEC_SRC_MIDEC_CONTEXT_H

#include "codec/mcodec.h"
#include "codec/midec.h"
#include "codec/mmgr.h"

// Planes, factors and bits of a pixel-format code.
struct MIDecLayout {
  uint32_t planes;
  uint32_t hFactor;
  uint32_t vFactor;
  uint32_t bits;
};

// One band slot: the decoded rectangle (plug-in output pixels) and its
// planes in one block from the context's MMGR.
struct MIDecSlot {
  MCODEC_RECT rect;
  uint8_t* block;
  int32_t capacity;
  uint8_t* planes[3];
  int32_t pitches[3];
  int32_t sizes[3];
  bool filled;
};

struct _tag_MIDEC_CONTEXT {
  QMCM_HANDLE manager;
  MMGR* mgr;
  uint32_t initialised;
  MCODEC_PLUGIN* plugin;
  bool ownsPlugin;
  // Settings.
  uint32_t sourceColor;  // pixel-format codes
  uint32_t outputColor;
  uint32_t resample;
  uint8_t transIndex;
  uint32_t yuvRange;
  MCODEC_SIZE imageSize;
  MCODEC_RECT crop;
  MCODEC_SIZE outputSize;
  MCODEC_RECT region;
  uint32_t angle;
  uint32_t flip;
  MIDecLayout sourceLayout;
  MIDecLayout outputLayout;
  MCODEC_RECT scaledCrop;
  uint32_t rotationMode;
  bool blockBased;
  uint32_t fileType;
  uint32_t componentId;
  // Wrapped mode.
  uint8_t frameRecord[48];
  bool compose;
  MIDEC_CANVAS canvas;
  // Decode scale.
  MCODEC_SIZE decodeSize;
  uint32_t bandFactorX;
  uint32_t bandFactorY;
  bool alphaSet;
  uint32_t alpha;
  MIDecSlot slots[2];
  uint32_t current;
  uint32_t previous;
  bool wrapped;
  MCODEC_HANDLE codec;
};

namespace opta_codec {

// Pixel-format code layout; false for a code the framework does not know.
bool DescribeCode(uint32_t code, MIDecLayout* layout);
// Reads the plug-in's facts and sets the direct mode's defaults.
MERR_CODE OpenDirect(MIDEC_HANDLE h);
// One band of the output region (direct mode).
MERR_CODE ScanlinesRegion(MIDEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], uint32_t firstRow,
                          int32_t* lines);
void FreeSlots(MIDEC_HANDLE h);
// Whether the rotation mode exchanges width and height.
bool ModeExchanges(uint32_t mode);

}  // namespace opta_codec

#endif
