/* MCodec handles: a decoder for one input stream or an encoder for one
   output stream around a codec plug-in found through the component
   manager, with property calls, band-wise decoding (plain and region
   path) and file probing with a decoder fallback. A handle is used by one
   thread at a time. */
#ifndef OPTASNAP_CODEC_MCODEC_H
#define OPTASNAP_CODEC_MCODEC_H

#include "codec/mcodec_plugin.h"
#include "codec/mcodec_props.h"

typedef struct _tag_MCODEC_CONTEXT* MCODEC_HANDLE;

/* Cap on the zoom scales of the region path (4 bytes; nobody sets it). */
#define QMCM_GD_ZOOM_SCALE_CAP 0x92000007u

OPTA_EXTERN_C_BEGIN

/* componentID 0: find the decoders of the stream's file type. */
OPTA_API MERR_CODE MCodec_DecodeCreate(QMCM_HANDLE manager, MStream* stream, uint32_t componentID,
                                       MCODEC_HANDLE* out);
/* fileType 0: detect; extra goes only to the extended open. */
OPTA_API MERR_CODE MCodec_CreateDecoderEx(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                          uint32_t extra, const uint32_t* excludeIDs,
                                          int32_t excludeCount, MCODEC_HANDLE* out);
OPTA_API MERR_CODE MCodec_CreateDecoderExWithFileName(QMCM_HANDLE manager, MStream* stream,
                                                      const char* fileName, uint32_t fileType,
                                                      uint32_t extra, const uint32_t* excludeIDs,
                                                      int32_t excludeCount, MCODEC_HANDLE* out);
OPTA_API MERR_CODE MCodec_EncodeCreate(QMCM_HANDLE manager, MCODEC_ENCODE_INFO* info,
                                       uint32_t fileType, uint32_t componentID,
                                       MCODEC_HANDLE* out);
OPTA_API MERR_CODE MCodec_GetProp(MCODEC_HANDLE handle, uint32_t id, void* buffer, int32_t size);
OPTA_API MERR_CODE MCodec_SetProp(MCODEC_HANDLE handle, uint32_t id, void* buffer, int32_t size);
OPTA_API MERR_CODE MCodec_Destroy(MCODEC_HANDLE handle);

/* Plain path: *lines in = wanted, out = delivered, *firstRow from the
   plug-in. Region path (after MCODEC_PROP_ZOOM_REGION on the JPEG
   decoder): the planes receive the whole zoom region, *lines its height. */
OPTA_API MERR_CODE MCodec_DecodeScanlines(MCODEC_HANDLE handle, uint8_t* planes[3],
                                          int32_t pitches[3], uint32_t* firstRow, int32_t* lines);

/* Decodes region (null: the whole image) at zoom (0 < zoom <= 1) into
   out, one row of the zoomed region every outPitch bytes. */
OPTA_API MERR_CODE MCodec_DecodeData(MCODEC_HANDLE handle, const MCODEC_RECT* region, uint8_t* out,
                                     uint32_t outPitch, double zoom);

/* Encoder handles: *lines rows of the caller's image, top to bottom, in
   the caller's colour (the encode info's colour before creation). */
OPTA_API MERR_CODE MCodec_EncodeScanlines(MCODEC_HANDLE handle, uint8_t* planes[3], int32_t pitches[3],
                                          int32_t* lines);
/* The whole image (the encode info's height) from one plane. */
OPTA_API MERR_CODE MCodec_EncodeData(MCODEC_HANDLE handle, uint8_t* data, int32_t pitch);

/* Header facts with the WBMP name check, the GIF frame probe and a decoder
   fallback (type 0xFFFFFFFF when a decoder accepts an unknown stream). */
OPTA_API MERR_CODE MImgGetFileInfo(QMCM_HANDLE manager, MStream* stream, uint32_t* fileType,
                                   int32_t* size, uint32_t* extra, uint32_t* bits);
OPTA_API MERR_CODE MImgGetFileInfoWithFileName(QMCM_HANDLE manager, MStream* stream,
                                               const char* fileName, uint32_t* fileType,
                                               int32_t* size, uint32_t* extra, uint32_t* bits);

OPTA_EXTERN_C_END

#endif
