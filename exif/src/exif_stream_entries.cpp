// The EXIF library's exported functions that take a platform stream:
// each checks its arguments and runs the matching reader over the
// stream. Also the stream-taking MExif entry points and the version.
#include "exif/mexif.h"
#include "exif/mexif_info.h"
#include <vector>

#include "exif/mexif_jpeg_segments.h"
#include "exif/mexif_private_blocks.h"
#include "exif/mexif_writer.h"
#include "exif_readers.h"
#include "exif_stream_source.h"
#include "mexif_handle.h"
#include "platform/qdk_utils.h"

using namespace opta_exif;

// Clears *out before the argument check, so a caller that passes a null stream still gets a null
// record along with MERR_INVALID_PARAM.
MERR_CODE MeGetExifInfo(MStream* stream, MEXIF_INFO** out, uint32_t kind) {
  if (out != nullptr) *out = nullptr;
  if (stream == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  StreamByteSource src(stream);
  return GetExifInfo(src, out, kind);
}

// Does not check list: a null list pointer is the reader's size query, so rejecting it here would
// take that use away. size is needed either way.
MERR_CODE MeGetExifData(MStream* stream, uint8_t** list, uint32_t* size) {
  if (stream == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  StreamByteSource src(stream);
  return GetExifData(src, list, size);
}

MERR_CODE MeGetThumbnailData(MStream* stream, uint8_t** thumbnail, int32_t* size) {
  if (stream == nullptr || thumbnail == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  StreamByteSource src(stream);
  return GetThumbnailData(src, thumbnail, size);
}

MERR_CODE MeGetExternStreamData(MStream* stream, uint8_t** data, uint32_t* size) {
  if (stream == nullptr || data == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  StreamByteSource src(stream);
  return GetExternStreamData(src, data, size);
}

// Checks just the stream; the four result pointers go to the reader as they come.
MERR_CODE _GetInfoFromJpegStream(MStream* stream, uint32_t* width, uint32_t* height, uint32_t* bits,
                                 uint32_t* kind) {
  if (stream == nullptr) return MERR_INVALID_PARAM;
  StreamByteSource src(stream);
  return GetInfoFromJpeg(src, width, height, bits, kind);
}

MERR_CODE MeFindSofInfoChecked(MStream* stream, uint32_t* width, uint32_t* height, uint32_t* bits,
                               int64_t* baseline) {
  if (stream == nullptr) return MERR_INVALID_PARAM;
  StreamByteSource src(stream);
  return FindSofInfo(src, width, height, bits, baseline, true);
}

// Differs from MeFindSofInfoChecked in the last argument alone: with false a failed seek goes
// unreported, while a failed read is still returned.
MERR_CODE MeFindSofInfo(MStream* stream, uint32_t* width, uint32_t* height, uint32_t* bits, int64_t* baseline) {
  if (stream == nullptr) return MERR_INVALID_PARAM;
  StreamByteSource src(stream);
  return FindSofInfo(src, width, height, bits, baseline, false);
}

// The return value carries the number itself, with no separate status, so a null stream is
// answered with the read error code.
uint32_t MeReadU16BE(MStream* stream) {
  if (stream == nullptr) return MERR_STREAM_READ;
  StreamByteSource src(stream);
  return ReadU16BE(src);
}

int32_t MeReadMultiByteInt(MStream* stream, uint16_t* value) {
  if (stream == nullptr) return 0;
  StreamByteSource src(stream);
  return ReadMultiByteInt(src, value);
}

// Fills a handle from a stream. The source adapter lives just for this call, but the handle keeps
// the raw stream pointer, so the stream must outlive any later use of h->stream.
MERR_CODE MExif_InitFromStream(MEXIF_HANDLE handle, MStream* stream) {
  if (handle == nullptr || stream == nullptr) return MERR_INVALID_PARAM;
  auto* h = static_cast<MExifHandle*>(handle);
  // Comes before the new stream is stored, so that what the handle held from an earlier init is
  // released and not overwritten.
  MExif_UnInit(h);
  h->stream = stream;
  StreamByteSource src(stream);
  const MERR_CODE r = InitHandleFromSource(h, src);
  // A failed parse leaves no half-filled handle: it is uninitialised again and the parser's error
  // is returned.
  if (r != MERR_NONE) MExif_UnInit(h);
  return r;
}

MERR_CODE MExif_InitExtExifFromStream(MEXIF_HANDLE handle, MStream* stream) {
  if (handle == nullptr || stream == nullptr) return MERR_INVALID_PARAM;
  auto* h = static_cast<MExifHandle*>(handle);
  MExif_UnInit(h);
  h->stream = stream;
  // Starts as null so that extInfo receives a defined pointer even if the call below leaves ext
  // untouched.
  MEXIF_EXTINFO* ext = nullptr;
  const MERR_CODE r = MeGetExtExifInfo(stream, &ext);
  h->extInfo = ext;
  return r;
}

namespace {

// The in-place writers patch the bytes they are given; the caller's stay
// as they are.
template <typename Writer>
MERR_CODE WithOwnCopy(MStream* stream, const uint8_t* bytes, uint32_t size, Writer write) {
  // Refuses empty input before the copy is made, so the writer gets at least one byte and a
  // non-null pointer.
  if (stream == nullptr || bytes == nullptr || size == 0) return MERR_INVALID_PARAM;
  // The copy lasts until write returns, so a writer passed in here must not keep the pointer.
  std::vector<uint8_t> copy(bytes, bytes + size);
  return write(stream, copy.data(), size);
}

}  // namespace

MERR_CODE MExif_AddExifToJpegFile(MStream* stream, const uint8_t* bytes, uint32_t size) {
  return WithOwnCopy(stream, bytes, size, MeAddExifToJpegFile);
}

// Hands the caller's bytes on without a copy, unlike the two functions built on WithOwnCopy, but
// makes the same argument checks.
MERR_CODE MExif_AddExtExifToJpegFile(MStream* stream, const uint8_t* bytes, uint32_t size) {
  if (stream == nullptr || bytes == nullptr || size == 0) return MERR_INVALID_PARAM;
  return MeAddExtExifToJpegFile(stream, bytes, size);
}

MERR_CODE MExif_AddExifToReservedSpaceInJpegFile(MStream* stream, const uint8_t* bytes, uint32_t size) {
  return WithOwnCopy(stream, bytes, size, MeAddExifToReservedSpaceInJpegFile);
}

MERR_CODE MdEXIFGetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build, char* text, uint32_t textSize) {
  // The three numbers are repeated in the QDK_FormatVersionInfo call below; change both places
  // together. Each output is optional and skipped when null.
  if (major != nullptr) *major = 4;
  if (minor != nullptr) *minor = 0;
  if (build != nullptr) *build = 1;
  if (text == nullptr) return MERR_NONE;
  return QDK_FormatVersionInfo(4, 0, 1, "exif_basalith_0_97_20140619", text, textSize);
}
