/* The raw-bitmap source: a decoder plug-in whose "file" is an MBITMAP
   already in memory (or a vertical list of band bitmaps), so that the
   region decoder can crop, scale and turn a bitmap like a decoded image.
   Component MCODEC_COMPID_BITMAP_DECODER, file type MD_FILETYPE_MBITMAP. */
#ifndef OPTASNAP_CODEC_MBITMAP_SOURCE_H
#define OPTASNAP_CODEC_MBITMAP_SOURCE_H

#include "codec/mbitmap_record.h"
#include "codec/mcodec_plugin.h"

/* Set: an array of 48-byte MBITMAP band records, top band first, each
   holding height / count rows of the opened image. */
#define MCODEC_PROP_BITMAP_BANDS 0x1901u

OPTA_EXTERN_C_BEGIN

/* Factory: 0 with the plug-in; 2 for a null argument; 4 out of memory. */
OPTA_API MERR_CODE MDecoder_MBitmapCreate(QMCM_HANDLE manager, void** out);

OPTA_EXTERN_C_END

#endif
