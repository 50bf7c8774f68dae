// Recognises image streams by their first bytes and dispatches to the
// header readers; maps file-name extensions to file types.
#include <cstring>

#include "mimg_info_internal.h"
#include "image_header_readers.h"
#include "platform/mmem.h"
#include "platform/mstring.h"
#include "stream_bytes.h"

namespace opta_codec {

// Recognises a stream by its first bytes, then lets one header reader per type supply size and
// depth. SniffFileType reads from the current position and leaves the stream where its reads
// stopped, so GetInfo rewinds before sniffing and again before a whole-image reader, and puts the
// caller's position back at the end. The scan for the SVG tag runs only for XML text, reads from
// the start in chunks and restores its own position. The file-name lookups further down never
// touch a stream.
bool FindSvgTag(MStream* stream, MERR_CODE* result) {
  constexpr uint32_t kChunk = 256;
  *result = MERR_NONE;
  const int64_t pos = MStreamTell(stream);
  uint8_t* buf = static_cast<uint8_t*>(MMemAlloc(nullptr, kChunk));
  if (buf == nullptr) {
    *result = MERR_NO_MEMORY;
    return false;
  }
  bool found = false;
  if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, 0) == 0) {
    for (;;) {
      const uint64_t n = MStreamRead(stream, buf, kChunk);
      for (uint64_t i = 0; i + 4 <= n; ++i) {
        if (buf[i] == '<' && buf[i + 1] == 's' && buf[i + 2] == 'v' && buf[i + 3] == 'g') {
          found = true;
          break;
        }
      }
      // A short read marks the end of the stream, so the scan stops there even without a match.
      if (found || n < kChunk) break;
    }
  }
  MMemFree(nullptr, buf);
  MStreamSeek(stream, MSTREAM_SEEK_BEGIN, pos);
  return found;
}

// Must be called with the stream at offset 0. Files of 4 to 9 bytes are matched on the bytes they
// have, and the rest of the buffer stays zero.
MERR_CODE SniffFileType(MStream* stream, uint32_t* fileType) {
  *fileType = MD_FILETYPE_UNKNOWN;
  const int64_t size = MStreamGetSize(stream);
  if (size < 4) return MERR_UNSUPPORTED;
  uint8_t b[10] = {};
  const uint64_t want = size < 10 ? static_cast<uint64_t>(size) : 10;
  if (!ReadExact(stream, b, want)) return MERR_STREAM_READ;
  auto is = [&](const char* sig) { return std::memcmp(b, sig, std::strlen(sig)) == 0; };
  if (b[0] == 0xFF && b[1] == 0xD8) {
    *fileType = MD_FILETYPE_JPEG;
  } else if (is("GIF")) {
    *fileType = MD_FILETYPE_GIF;
  } else if (is("BM")) {
    *fileType = MD_FILETYPE_BMP;
  } else if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') {
    *fileType = MD_FILETYPE_PNG;
  } else if (is("II") || is("MM")) {
    *fileType = MD_FILETYPE_TIFF;
  } else if (b[0] == 0 && b[1] == 0) {
    // Both 00 00 01 00 and 00 00 02 00 are reported as ICO. Another fourth byte makes it a WBMP:
    // 00 00 01 05 is one of width 1 and height 5.
    if ((b[2] == 1 || b[2] == 2) && b[3] == 0) {
      *fileType = MD_FILETYPE_ICO;
    } else if (b[2] != 0) {
      *fileType = MD_FILETYPE_WBMP;
    } else if (want >= 6 && b[4] == 'f' && b[5] == 't') {
      return MERR_UNSUPPORTED;  // an ISO media file
    } else {
      *fileType = MD_FILETYPE_WBMP;
    }
  } else if (is("FWS")) {
    *fileType = MD_FILETYPE_SWF;
  } else {
    // FindSvgTag returns false both for a missing tag and for a failed allocation; svgResult tells
    // them apart, so a memory shortage is not reported as an unsupported file.
    MERR_CODE svgResult = MERR_NONE;
    if (want >= 5 && is("<?xml") && FindSvgTag(stream, &svgResult)) {
      *fileType = MD_FILETYPE_SVG;
    } else if (svgResult != MERR_NONE) {
      return svgResult;
    } else if (b[0] == 0x1F && b[1] == 0x8B && b[2] == 0x08) {
      *fileType = MD_FILETYPE_SVG;
    } else {
      return MERR_UNSUPPORTED;
    }
  }
  return MERR_NONE;
}

}  // namespace opta_codec

using namespace opta_codec;

namespace {

// Any output may be null. A fresh extra of 0 is replaced only for a JPEG, while size and bits keep
// the caller's values unless a reader succeeds with known facts. An SVG therefore returns
// MERR_NONE with size and bits untouched.
MERR_CODE GetInfo(MStream* stream, uint32_t* fileType, int32_t* size, uint32_t* extra,
                  uint32_t* bits, bool thumbnail) {
  if (stream == nullptr) return MERR_INVALID_PARAM;
  if (fileType != nullptr) *fileType = 0;
  if (extra != nullptr) *extra = 0;
  const int64_t pos = MStreamTell(stream);
  MStreamSeek(stream, MSTREAM_SEEK_BEGIN, 0);
  uint32_t type = 0;
  MERR_CODE res = SniffFileType(stream, &type);
  if (res != MERR_NONE) {
    MStreamSeek(stream, MSTREAM_SEEK_BEGIN, pos);
    return res;
  }
  if (fileType != nullptr) *fileType = type;
  // A caller that wants only the type is done before any header is read. An SWF stream succeeds
  // here, but gives MERR_UNSUPPORTED once size, extra or bits is asked for.
  if (size == nullptr && extra == nullptr && bits == nullptr) {
    MStreamSeek(stream, MSTREAM_SEEK_BEGIN, pos);
    return MERR_NONE;
  }
  if (thumbnail) {
    // No rewind follows a success, because the JPEG reader starts at the current position and has
    // to begin at the thumbnail.
    if (!LocateExifThumb(stream)) {
      MStreamSeek(stream, MSTREAM_SEEK_BEGIN, pos);
      return MERR_INVALID_PARAM;
    }
  } else {
    MStreamSeek(stream, MSTREAM_SEEK_BEGIN, 0);
  }
  HeaderFacts facts;
  switch (type) {
    case MD_FILETYPE_BMP: res = ReadBmpHeader(stream, &facts); break;
    // The thumbnail variant reads the thumbnail's own JPEG header.
    case MD_FILETYPE_JPEG: res = ReadJpegHeader(stream, &facts); break;
    case MD_FILETYPE_GIF: res = ReadGifHeader(stream, &facts); break;
    case MD_FILETYPE_PNG: res = ReadPngHeader(stream, &facts); break;
    case MD_FILETYPE_WBMP: res = ReadWbmpHeader(stream, &facts); break;
    // The TIFF reader is told whether bits are wanted, since finding them may take another seek
    // and read that can fail the whole call.
    case MD_FILETYPE_TIFF: res = ReadTiffHeader(stream, bits != nullptr, &facts); break;
    case MD_FILETYPE_ICO: res = ReadIcoHeader(stream, &facts); break;
    case MD_FILETYPE_SVG: res = MERR_NONE; facts.known = false; break;
    default: res = MERR_UNSUPPORTED; facts.known = false; break;
  }
  if (res == MERR_NONE && facts.known) {
    if (size != nullptr) {
      size[0] = facts.width;
      size[1] = facts.height;
    }
    if (bits != nullptr) *bits = facts.bits;
    if (extra != nullptr && type == MD_FILETYPE_JPEG) *extra = facts.extra;
  }
  MStreamSeek(stream, MSTREAM_SEEK_BEGIN, pos);
  return res;
}

}  // namespace

MERR_CODE MdUtilsGetImgInfoEx(MStream* stream, uint32_t* fileType, int32_t* size,
                              uint32_t* extra, uint32_t* bits) {
  return GetInfo(stream, fileType, size, extra, bits, false);
}

// The reported type is still that of the whole stream, as sniffing happens before the thumbnail is
// located.
MERR_CODE MdUtilsGetThumbImgInfoEx(MStream* stream, uint32_t* fileType, int32_t* size,
                                   uint32_t* extra, uint32_t* bits) {
  return GetInfo(stream, fileType, size, extra, bits, true);
}

MERR_CODE MdUtilsGetImgInfo(MStream* stream, uint32_t* fileType, int32_t* size, uint32_t* bits) {
  return MdUtilsGetImgInfoEx(stream, fileType, size, nullptr, bits);
}

// Returns 0 for a null name, a name without a dot, and names such as ".png" or "photo." that have
// nothing before or after it.
uint32_t MdUtilsGetFileType(const char* fileName) {
  if (fileName == nullptr) return 0;
  const char* dot = MSCsRChr(fileName, '.');
  if (dot == nullptr || dot == fileName || dot[1] == '\0') return 0;
  const char* ext = dot + 1;
  struct ExtType {
    const char* ext;
    uint32_t type;
  };
  static constexpr ExtType kTable[] = {
      {"bmp", MD_FILETYPE_BMP},  {"gif", MD_FILETYPE_GIF},   {"ico", MD_FILETYPE_ICO},
      {"icon", MD_FILETYPE_ICO}, {"jpg", MD_FILETYPE_JPEG},  {"jpeg", MD_FILETYPE_JPEG},
      {"png", MD_FILETYPE_PNG},  {"swf", MD_FILETYPE_SWF},   {"svg", MD_FILETYPE_SVG},
      {"svgz", MD_FILETYPE_SVG}, {"tif", MD_FILETYPE_TIFF},  {"tiff", MD_FILETYPE_TIFF},
      {"wbmp", MD_FILETYPE_WBMP},
  };
  for (const ExtType& e : kTable) {
    if (MSCsICmp(ext, e.ext) == 0) return e.type;
  }
  return 0;
}

namespace opta_codec {

// A missing name or one without a dot counts as agreement, so only a different extension can
// overrule the sniffer. The comparison starts at the dot itself, hence the dot in the literal.
bool WbmpNameAgrees(const char* fileName) {
  if (fileName == nullptr) return true;
  const char* dot = MSCsRChr(fileName, '.');
  if (dot == nullptr) return true;
  return MSCsICmp(dot, ".WBMP") == 0;
}

}  // namespace opta_codec
