// Internal steps of file-type detection shared with the codec handles.
#ifndef OPTASNAP_CODEC_SRC_MIMG_INFO_INTERNAL_H
#define OPTASNAP_CODEC_SRC_MIMG_INFO_INTERNAL_H

#include "codec/mimg_info.h"

namespace opta_codec {

// Type of the stream from its current position (callers seek to 0 first).
MERR_CODE SniffFileType(MStream* stream, uint32_t* fileType);
// True when "<svg" lies wholly inside one 256-byte chunk of the stream.
// Allocation failure: *result = 4.
bool FindSvgTag(MStream* stream, MERR_CODE* result);
// Leaves the stream at the EXIF thumbnail's first byte when found.
bool LocateExifThumb(MStream* stream);
// GIF frame probe: *several is true for two frames or more.
MERR_CODE IsGifAnimated(MStream* stream, bool* several);
// True when the text from the last '.' of fileName on equals ".WBMP"
// ignoring case, or the name has no '.'.
bool WbmpNameAgrees(const char* fileName);

}  // namespace opta_codec

#endif
