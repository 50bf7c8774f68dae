/* The parsed EXIF record of a JPEG file: one fixed record with the value
   of every supported tag of IFD0, the Exif IFD, the GPS IFD, the
   Interoperability IFD and the thumbnail IFD1, a presence/length word and
   a delete flag per tag slot. Variable-length values are heap buffers the
   record owns. Also the TIFF/IFD parser that fills the record from an
   APP1 payload and the per-field access by field identifier. */
#ifndef OPTASNAP_EXIF_MEXIF_INFO_H
#define OPTASNAP_EXIF_MEXIF_INFO_H

#include "platform/merror.h"
#include "platform/mstream.h"
#include "platform/platform_types.h"

/* Number of tag slots of TagLength and TagDeleteFlag. */
#define MEXIF_TAG_SLOT_COUNT 73

/* Field identifiers that have no tag number of their own, or whose tag
   numbers collide with GPS tags 1 and 2. */
#define QME_EXIF_INTEROP_INDEX     0xFFFF00F8u
#define QME_EXIF_INTEROP_VERSION   0xFFFF00FCu
#define QME_EXIF_THUMB_ORIENTATION 0xFFFF00FDu

/* Tag number of Orientation, the field the photo decoder reads. */
#define QME_TAGID_ORIENTATION 0x0112u

typedef struct _tag_MEXIF_RATIONAL {
  uint32_t Numerator;
  uint32_t Denominator;
} MEXIF_RATIONAL;

typedef struct _tag_MEXIF_SRATIONAL {
  int32_t Numerator;
  int32_t Denominator;
} MEXIF_SRATIONAL;

/* Strings are owned, zero-terminated heap buffers, null when absent; all
   numbers are in host order. */
typedef struct _tag_MEXIF_INFO {
  uint32_t Kind; /* 1 for this record */
  uint16_t ImageWidth;
  uint16_t ImageLength;
  char* Make;
  char* Model;
  char DateTimeOriginal[20];
  char DateTimeDigitized[20];
  uint8_t ExifVersion[4];
  MEXIF_RATIONAL XResolution;
  MEXIF_RATIONAL YResolution;
  uint32_t ResolutionUnit;
  char* UserComment; /* without its 8-byte character-code prefix */
  char* RelatedSoundFile;
  uint8_t* OECF;
  uint8_t* SpatialFrequencyResponse;
  uint8_t FileSource;
  uint8_t SceneType;
  uint16_t Flash;
  uint16_t* ISOSpeedRatings; /* element count in its length word */
  uint16_t SubjectLocation[2];
  uint16_t LightSource;
  uint16_t ExposureProgram;
  uint16_t ColorSpace;
  uint16_t SensingMethod;
  MEXIF_SRATIONAL ShutterSpeedValue;
  MEXIF_RATIONAL FNumber;
  MEXIF_RATIONAL ApertureValue;
  MEXIF_RATIONAL CompressedBitsPerPixel;
  MEXIF_RATIONAL ExposureTime;
  MEXIF_RATIONAL FocalLength;
  MEXIF_SRATIONAL BrightnessValue;
  MEXIF_SRATIONAL ExposureBiasValue;
  MEXIF_RATIONAL MaxApertureValue;
  MEXIF_RATIONAL SubjectDistance;
  uint32_t MeteringMode;
  MEXIF_RATIONAL FlashEnergy;
  MEXIF_RATIONAL ExposureIndex;
  char DateTime[20];
  char* Software;
  uint16_t Orientation;
  char* ImageDescription;
  uint16_t YCbCrPositioning;
  char* Copyright;
  uint8_t ComponentsConfiguration[4];
  uint8_t FlashpixVersion[4];
  uint16_t PixelXDimension;
  uint16_t PixelYDimension;
  uint8_t* MakerNote; /* byte count in its length word */
  uint16_t TagLength[MEXIF_TAG_SLOT_COUNT];
  uint64_t TagDeleteFlag[MEXIF_TAG_SLOT_COUNT];
  uint8_t GPSVersionID[4];
  char GPSLatitudeRef;
  MEXIF_RATIONAL GPSLatitude[3];
  char GPSLongitudeRef;
  MEXIF_RATIONAL GPSLongitude[3];
  uint8_t GPSAltitudeRef;
  MEXIF_RATIONAL GPSAltitude;
  uint16_t WhiteBalance;
  MEXIF_RATIONAL DigitalZoomRatio;
  uint16_t Contrast;
  uint16_t Saturation;
  uint16_t Sharpness;
  uint16_t SceneCaptureType;
  char* GPSAreaInformation; /* without its 8-byte character-code prefix */
  uint16_t ExposureMode;
  char* InteroperabilityIndex;
  uint32_t ExifIFDPointer; /* offsets count from the TIFF header */
  uint32_t GPSInfoIFDPointer;
  uint32_t InteroperabilityIFDPointer;
  uint32_t JPEGInterchangeFormat;
  uint32_t JPEGInterchangeFormatLength;
  uint16_t CustomRendered;
  uint16_t FocalLengthIn35mmFilm;
  uint16_t GainControl;
  uint8_t InteroperabilityVersion[4];
  uint32_t ThumbImageWidth;  /* IFD1 0x0100 */
  uint32_t ThumbImageLength; /* IFD1 0x0101 */
  uint16_t ThumbOrientation; /* IFD1 0x0112 */
  char ImageUniqueID[33];
  /* Offset of the MakerNote from the TIFF header in the file it was read
     from, 0 when it was set or is absent. Many maker notes hold offsets
     of that frame, so the APP1 writer keeps the MakerNote there. */
  uint32_t MakerNoteOffset;
  /* The bytes of the APP1 that follow the MakerNote there and that its
     own offsets reach (a preview directory and image, for one): the
     writer lays them out right behind it again. Heap, owned; null and 0
     when it reaches nothing beyond itself or was set. */
  uint8_t* MakerNoteTail;
  uint32_t MakerNoteTailSize;
  /* 1 when the MakerNote's offsets count from a header of its own, so
     that it stays valid wherever it is placed; 0 when they may count
     from the TIFF header, which then pins it to MakerNoteOffset. */
  uint32_t MakerNoteSelfContained;
} MEXIF_INFO;

OPTA_EXTERN_C_BEGIN

/* Finds the EXIF APP1 of a JPEG stream (before any DQT; other APP1
   segments such as XMP are stepped over) and parses it into a new record (kind 1 only). 0; 4 when the
   record cannot be allocated; 0x1005 or 0x1006 for stream failures; -1
   (all bits set) when there is no EXIF to parse. *out is null on every
   failure; release the record with MeFreeExifInfo. */
OPTA_API MERR_CODE MeGetExifInfo(MStream* stream, MEXIF_INFO** out, uint32_t kind);

/* Fills a caller-allocated record from an APP1 payload (the bytes after
   "Exif\0\0", starting with the TIFF header). A malformed or truncated
   structure ends the parse early with 0 and keeps what was stored; -1
   only when a value buffer cannot be allocated. */
OPTA_API int32_t MeParseExifIfds(const uint8_t* payload, uint32_t length, MEXIF_INFO* record);

/* Releases a record and the buffers it owns; null does nothing. */
OPTA_API void MeFreeExifInfo(MEXIF_INFO* record);

/* 1 when any GPS tag 0 to 6 is present, else 0. */
OPTA_API int32_t bExistGps(const MEXIF_INFO* record);

/* 1 when InteroperabilityIndex or InteroperabilityIFDPointer is present. */
OPTA_API int32_t bExistInteroperabilty(const MEXIF_INFO* record);

/* Kind 1: a blank EXIF record; kind 0: the three-word resolution record;
   other kinds make nothing. 0 when *out holds a record, 2 for a null out
   pointer, else 4. */
OPTA_API MERR_CODE MeCreateExifInfo(void** out, int32_t kind);

/* Field access by identifier (tag number or one of the QME_EXIF_*
   identifiers above). */
OPTA_API int32_t MeIsTagHas(const MEXIF_INFO* record, uint32_t id);
OPTA_API MERR_CODE MeGetExifFieldData(MEXIF_INFO* record, uint32_t id, void* buffer, uint32_t* size);
OPTA_API MERR_CODE MeSetExifFieldData(MEXIF_INFO* record, uint32_t id, const void* buffer, uint32_t size);
OPTA_API MERR_CODE MeUpdateTagLength(MEXIF_INFO* record, uint32_t id);
OPTA_API MERR_CODE MeUpdateTagLengthAll(MEXIF_INFO* record);
OPTA_API MERR_CODE MeSetDeleteTagFlag(MEXIF_INFO* record, uint32_t id, uint64_t flag);

OPTA_EXTERN_C_END

#endif
