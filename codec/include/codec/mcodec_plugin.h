/* The codec plug-in interface: decoders and encoders are components of
   the component manager, found by class and file type and driven through
   the method table of MCODEC_PLUGIN. Also the component IDs, the file
   type to subtype map and the component lookup. */
#ifndef OPTASNAP_CODEC_MCODEC_PLUGIN_H
#define OPTASNAP_CODEC_MCODEC_PLUGIN_H

#include "platform/merror.h"
#include "platform/mstream.h"
#include "platform/qmcm.h"

#define MCODEC_COMPID_JPEG_DECODER   0x81001202u
#define MCODEC_COMPID_JPEG_ENCODER   0x81002202u
#define MCODEC_COMPID_BITMAP_DECODER 0x81001008u
#define MCODEC_COMPID_EXTENDED       0x81001fffu

#define MCODEC_CLASS_DECODER 0x1000000u
#define MCODEC_CLASS_ENCODER 0x2000000u
#define MCODEC_SUBTYPE_ANY   0xFFFFu

/* Registration facts of the JPEG pair and the raw-bitmap source. */
#define MCODEC_SUBTYPE_JPEG     2u
#define MCODEC_SUBTYPE_BITMAP   10u
#define MCODEC_PRIORITY_DEFAULT 3u

/* Largest number of candidates a lookup returns to the framework. */
#define MCODEC_MAX_CANDIDATES 10

struct _tag_MCODEC_PLUGIN;

/* The method table; slot 7 is unused, slot 8 exists only for
   MCODEC_COMPID_EXTENDED. */
typedef struct _tag_MCODEC_PLUGIN_VTBL {
  /* Decoder: source is an MStream* (raw-bitmap source: an MBITMAP*);
     encoder: an MCODEC_ENCODE_INFO*. 0 accepts the input. */
  MERR_CODE (*Open)(struct _tag_MCODEC_PLUGIN* obj, void* source);
  MERR_CODE (*Destroy)(struct _tag_MCODEC_PLUGIN* obj);
  MERR_CODE (*GetComponentID)(struct _tag_MCODEC_PLUGIN* obj, uint32_t* id);
  MERR_CODE (*GetVersion)(struct _tag_MCODEC_PLUGIN* obj, uint32_t* major, uint32_t* minor,
                          uint32_t* build, char* text, uint32_t textSize);
  MERR_CODE (*GetProp)(struct _tag_MCODEC_PLUGIN* obj, uint32_t id, void* buffer, int32_t size);
  MERR_CODE (*SetProp)(struct _tag_MCODEC_PLUGIN* obj, uint32_t id, void* buffer, int32_t size);
  /* Decoder: decodes into the planes, sets *firstRow to the first
     delivered row of the current region and *lines (on entry the number
     wanted) to the number delivered. Encoder: consumes *lines lines;
     firstRow is null. */
  MERR_CODE (*Process)(struct _tag_MCODEC_PLUGIN* obj, uint8_t* planes[3], int32_t pitches[3],
                       uint32_t* firstRow, int32_t* lines);
  void* pReserved7;
  MERR_CODE (*OpenExtended)(struct _tag_MCODEC_PLUGIN* obj, MStream* stream,
                            const char* fileName, uint32_t fileType);
} MCODEC_PLUGIN_VTBL;

typedef struct _tag_MCODEC_PLUGIN {
  const MCODEC_PLUGIN_VTBL* pVtbl;
} MCODEC_PLUGIN;

/* A plug-in factory is registered with QMCM_RegisterEx as a
   QMCM_PFNCREATE: its out-argument receives the MCODEC_PLUGIN*. */
typedef QMCM_PFNCREATE MCODEC_PFNCREATE;

/* The encoder's open argument. */
typedef struct _tag_MCODEC_ENCODE_INFO {
  MStream* pStream;
  uint32_t dwWidth;
  uint32_t dwHeight;
  uint32_t dwColorID; /* written back with the colour the plug-in accepted */
  uint32_t dwReserved[2];
} MCODEC_ENCODE_INFO;

OPTA_EXTERN_C_BEGIN

/* Writes at most max matching component IDs, highest priority first.
   0; 2 for a null manager; 0x80000 when nothing matches. */
OPTA_API MERR_CODE MdUtilsFindCodecComponents(QMCM_HANDLE manager, uint32_t query, uint32_t* ids,
                                              int32_t max);
/* Subtype of a file-type flag; 0 for a type without codecs. */
OPTA_API uint32_t MCodec_FileTypeToSubtype(uint32_t fileType);

OPTA_EXTERN_C_END

#endif
