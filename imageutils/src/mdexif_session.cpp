// The EXIF session of the image utilities: what it reads from its JPEG
// stream when it opens, the field reads and writes by identifier (bitmaps
// decoded from and encoded to JPEG bytes), and the write-back when it is
// destroyed.
//
// The write-back builds the EXIF APP1 with the kept private APP2 blocks
// right behind it and hands them to the in-place writer, which puts them
// in place of the file's EXIF APP1 and the "FPXR" APP2 run that follows
// it: the blocks read at open are replaced, never kept beside the new
// ones. Every check of the writer comes before its first write, so a
// refused write-back leaves the stream as it was; its result is reported.
#include "imageutils/mdexif.h"

#include <cstring>
#include <utility>
#include <vector>

#include "bitmap_jpeg_bytes.h"
#include "codec/mcodec.h"
#include "codec/mcolor_ids.h"
#include "codec/mimg_info.h"
#include "exif/mexif_field_copy.h"
#include "exif/mexif_jpeg_segments.h"
#include "exif/mexif_private_blocks.h"
#include "exif/mexif_writer.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "platform/mmem.h"

struct _tag_MDEXIF_SESSION {
  QMCM_HANDLE manager;
  MEXIF_INFO* info;
  MEXIF_EXTINFO* extInfo;
  uint8_t* thumbnail;
  uint32_t thumbnailSize;
  uint32_t thumbnailWidth;
  uint32_t thumbnailHeight;
  uint64_t exifChanged;
  uint64_t thumbnailSet;
  uint64_t extChanged;
  MStream* stream;
  uint8_t* externData;
  uint32_t externSize;
  struct Slot {
    uint8_t* data;
    uint32_t size;
    uint32_t writtenSize;
    uint32_t total;
    uint32_t blockIndex;
  } slots[MDEXIF_MAX_APP2_BLOCKS];
  uint32_t slotCount;
};

namespace opta_imageutils {
namespace {

using Session = _tag_MDEXIF_SESSION;

constexpr uint32_t kBitmapRecordSize = sizeof(MBITMAP);
static_assert(kBitmapRecordSize == 48, "the bitmap record is 48 bytes");
constexpr uint32_t kMaxCompressedThumbnail = 65535;
// APP2 block segments: a 22-byte head before each chunk of up to 65514 bytes.
constexpr uint64_t kBlockHeadSize = 22;
constexpr uint64_t kBlockChunk = 65514;

uint64_t BlockSegments(uint64_t bytes) { return (bytes + kBlockChunk - 1) / kBlockChunk; }

void* HeapCopy(const void* bytes, uint32_t size) {
  void* copy = MMemAlloc(nullptr, size);
  if (copy != nullptr) std::memcpy(copy, bytes, size);
  return copy;
}

void DropThumbnail(Session* x) {
  MMemFree(nullptr, x->thumbnail);
  x->thumbnail = nullptr;
  x->thumbnailSize = x->thumbnailWidth = x->thumbnailHeight = 0;
}

// Width and height of image bytes; false when they cannot be read.
bool ImageSize(QMCM_HANDLE manager, const uint8_t* bytes, uint32_t size, uint32_t* width, uint32_t* height,
               MERR_CODE* result) {
  MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(bytes), size);
  if (s == nullptr) {
    *result = MERR_NO_MEMORY;
    return false;
  }
  MD_IMGFILE_INFO info{};
  *result = MdGetImgFileInfo(manager, s, &info);
  MStreamClose(s);
  if (*result != MERR_NONE) return false;
  *width = info.dwWidth;
  *height = info.dwHeight;
  return true;
}

Session::Slot* FindSlot(Session* x, uint32_t blockIndex) {
  for (uint32_t i = 0; i < x->slotCount; ++i) {
    if (x->slots[i].blockIndex == blockIndex) return &x->slots[i];
  }
  return nullptr;
}

// The segment list without its APP2 segments of other kinds (ICC
// profiles), which the block reader does not step over: the blocks of a
// file with a profile are found too, so a write-back, which replaces the
// block segments behind the EXIF APP1, never drops blocks it did not read.
uint32_t DropForeignApp2(uint8_t* list, uint32_t size) {
  uint32_t in = 0, out = 0;
  while (in + 4 <= size && list[in] == 0xFF) {
    const uint32_t n = 2 + ((uint32_t{list[in + 2]} << 8) | list[in + 3]);
    if (n < 4 || n > size - in) break;
    const bool foreign = list[in + 1] == 0xE2 && (n < 8 || std::memcmp(list + in + 4, "FPXR", 4) != 0);
    if (!foreign) {
      std::memmove(list + out, list + in, n);
      out += n;
    }
    in += n;
  }
  // A list that cannot be walked is left to the block reader to refuse.
  return in == size ? out : size;
}

// Step 5 of opening: the private blocks 1 to 10 of the segment list. A
// total the file declares beyond its own size reserves nothing real, so
// the block keeps only its data.
void ReadBlocks(Session* x) {
  uint8_t* list = nullptr;
  uint32_t listSize = 0;
  if (MeGetExifData(x->stream, &list, &listSize) != MERR_NONE || list == nullptr) return;
  listSize = DropForeignApp2(list, listSize);
  const int64_t streamSize = MStreamGetSize(x->stream);
  for (uint32_t index = 1; index <= MDEXIF_MAX_APP2_BLOCKS; ++index) {
    uint8_t* data = nullptr;
    uint32_t size = 0, total = 0;
    if (MeReadExifApp2(list, listSize, index, &data, &size, &total) != MERR_NONE) continue;
    if (streamSize < 0 || total > static_cast<uint64_t>(streamSize)) total = size;
    x->slots[x->slotCount++] = Session::Slot{data, size, 0, total, index};
  }
  MeFreeExifData(list);
}

MERR_CODE OpenSession(Session* x) {
  MEXIF_INFO* info = nullptr;
  if (MeGetExifInfo(x->stream, &info, 1) == MERR_NONE) x->info = info;
  MEXIF_EXTINFO* ext = nullptr;
  if (MeGetExtExifInfo(x->stream, &ext) == MERR_NONE) x->extInfo = ext;
  else MeFreeExtExifInfo(ext);

  uint8_t* thumbnail = nullptr;
  int32_t size = 0;
  if (MeGetThumbnailData(x->stream, &thumbnail, &size) == MERR_NONE && thumbnail != nullptr && size >= 1) {
    x->thumbnail = static_cast<uint8_t*>(HeapCopy(thumbnail, static_cast<uint32_t>(size)));
    MeFreeThumbnailData(thumbnail);
    if (x->thumbnail == nullptr) return MERR_NO_MEMORY;
    x->thumbnailSize = static_cast<uint32_t>(size);
    MStream* s = MStreamOpenFromMemoryBlock(x->thumbnail, x->thumbnailSize);
    if (s == nullptr) return MERR_FILE_OPEN;
    MD_IMGFILE_INFO fileInfo{};
    if (MdGetImgFileInfo(x->manager, s, &fileInfo) == MERR_NONE) {
      x->thumbnailWidth = fileInfo.dwWidth;
      x->thumbnailHeight = fileInfo.dwHeight;
    }
    MStreamClose(s);
  } else {
    MeFreeThumbnailData(thumbnail);
  }
  ReadBlocks(x);
  return MERR_NONE;
}

void ReleaseSession(Session* x) {
  MeFreeExifInfo(x->info);
  MMemFree(nullptr, x->thumbnail);
  MeFreeExtExifInfo(x->extInfo);
  MMemFree(nullptr, x->externData);
  for (uint32_t i = 0; i < x->slotCount; ++i) MMemFree(nullptr, x->slots[i].data);
  MMemFree(nullptr, x);
}

// ---- reads ----

// The trailer data as a heap block (MMemFree).
MERR_CODE TrailerData(const Session* x, uint8_t** data, uint32_t* size) {
  if (x->extInfo == nullptr) return MERR_FIELD_ABSENT;
  MERR_CODE r = MeGetExtExifFieldData(x->extInfo, QME_EXIF_EXT_DATA, nullptr, size);
  if (r != MERR_NONE) return r;
  if (*size == 0) return MERR_FIELD_ABSENT;
  *data = static_cast<uint8_t*>(MMemAlloc(nullptr, *size));
  if (*data == nullptr) return MERR_NO_MEMORY;
  r = MeGetExtExifFieldData(x->extInfo, QME_EXIF_EXT_DATA, *data, size);
  if (r != MERR_NONE) {
    MMemFree(nullptr, *data);
    *data = nullptr;
  }
  return r;
}

MERR_CODE GetBitmap(Session* x, uint32_t id, void* buffer, uint32_t* size) {
  if (buffer == nullptr) {
    *size = kBitmapRecordSize;
    return MERR_NONE;
  }
  if (*size != kBitmapRecordSize) return MERR_INVALID_PARAM;
  auto* bitmap = static_cast<MBITMAP*>(buffer);
  if (id == QME_EXIF_EXT_DATA) {
    uint8_t* data = nullptr;
    uint32_t n = 0;
    const MERR_CODE r = TrailerData(x, &data, &n);
    if (r != MERR_NONE) return r;
    const MERR_CODE d = DecodeBytesIntoBitmap(x->manager, data, n, bitmap);
    MMemFree(nullptr, data);
    return d;
  }
  const uint8_t* source = x->thumbnail;
  uint32_t n = x->thumbnailSize;
  if (id == QME_EXIF_APP2_BLOCK1_BITMAP) {
    const Session::Slot* slot = FindSlot(x, 1);
    if (slot == nullptr) return MERR_FIELD_ABSENT;
    source = slot->data;
    n = slot->size;
  }
  if (source == nullptr || n == 0 || bitmap->dwPixelArrayFormat == 0) return MERR_FIELD_ABSENT;
  return DecodeBytesIntoBitmap(x->manager, source, n, bitmap);
}

MERR_CODE GetBlock(Session* x, uint32_t blockIndex, void* buffer, uint32_t* size) {
  const Session::Slot* slot = FindSlot(x, blockIndex);
  if (slot == nullptr) return MERR_FIELD_ABSENT;
  return MeCopyHeldBytes(slot->data, slot->size, buffer, size);
}

// ---- writes ----

MERR_CODE SetCompressedThumbnail(Session* x, const uint8_t* bytes, uint32_t size) {
  if (size > kMaxCompressedThumbnail) return MERR_INVALID_PARAM;
  DropThumbnail(x);
  MERR_CODE r = MERR_NONE;
  uint32_t width = 0, height = 0;
  if (!ImageSize(x->manager, bytes, size, &width, &height, &r)) return r;
  x->thumbnail = static_cast<uint8_t*>(HeapCopy(bytes, size));
  if (x->thumbnail == nullptr) return MERR_NO_MEMORY;
  x->thumbnailSize = size;
  x->thumbnailWidth = width;
  x->thumbnailHeight = height;
  x->thumbnailSet = 1;
  x->exifChanged = 1;
  return MERR_NONE;
}

MERR_CODE SetBlock(Session* x, uint32_t blockIndex, const uint8_t* bytes, uint32_t size) {
  Session::Slot* slot = FindSlot(x, blockIndex);
  if (slot == nullptr && x->slotCount == MDEXIF_MAX_APP2_BLOCKS) return MERR_NO_MEMORY;
  auto* copy = static_cast<uint8_t*>(HeapCopy(bytes, size));
  if (copy == nullptr) return MERR_NO_MEMORY;
  if (slot == nullptr) {
    slot = &x->slots[x->slotCount++];
    *slot = Session::Slot{};
  }
  MMemFree(nullptr, slot->data);
  slot->data = copy;
  slot->blockIndex = blockIndex;
  slot->size = size;
  if (slot->total < size) slot->total = size;
  x->exifChanged = 1;
  return MERR_NONE;
}

MERR_CODE SetExternData(Session* x, const uint8_t* bytes, uint32_t size) {
  auto* copy = static_cast<uint8_t*>(HeapCopy(bytes, size));
  if (copy == nullptr) return MERR_NO_MEMORY;
  MMemFree(nullptr, x->externData);
  x->externData = copy;
  x->externSize = size;
  x->exifChanged = 1;
  return MERR_NONE;
}

MERR_CODE SetBitmap(Session* x, uint32_t id, const void* buffer, uint32_t size) {
  if (size != kBitmapRecordSize) return MERR_INVALID_PARAM;
  uint8_t* jpeg = nullptr;
  uint32_t n = 0;
  MERR_CODE r = EncodeBitmapJpeg(x->manager, static_cast<const MBITMAP*>(buffer), kSessionJpegQuality, &jpeg, &n);
  if (r != MERR_NONE) return r;
  if (id == QME_EXIF_THUMBNAIL_BITMAP) {
    r = SetCompressedThumbnail(x, jpeg, n);
  } else if (id == QME_EXIF_APP2_BLOCK1_BITMAP) {
    r = SetBlock(x, 1, jpeg, n);
  } else {
    r = MeSetExtExifFieldData(x->extInfo, QME_EXIF_EXT_DATA, jpeg, static_cast<int32_t>(n));
    if (r == MERR_NONE) x->extChanged = 1;
  }
  MMemFree(nullptr, jpeg);
  return r;
}

// Re-scales the thumbnail: decoded in its own colour at the new size,
// then encoded again.
MERR_CODE SetThumbnailSize(Session* x, const void* buffer, uint32_t size) {
  if (x->thumbnail == nullptr || size != 8) return MERR_INVALID_PARAM;
  uint32_t wh[2];
  std::memcpy(wh, buffer, 8);
  if (wh[0] == x->thumbnailWidth && wh[1] == x->thumbnailHeight) return MERR_NONE;
  if (wh[0] < 1 || wh[1] < 1 || wh[0] > INT32_MAX || wh[1] > INT32_MAX) return MERR_INVALID_PARAM;
  MStream* s = MStreamOpenFromMemoryBlock(x->thumbnail, x->thumbnailSize);
  if (s == nullptr) return MERR_NO_MEMORY;
  MCODEC_HANDLE decoder = nullptr;
  MERR_CODE r = MCodec_DecodeCreate(x->manager, s, 0, &decoder);
  uint32_t color = 0;
  if (r == MERR_NONE) r = MCodec_GetProp(decoder, MCODEC_PROP_SOURCE_COLOR, &color, 4);
  if (decoder != nullptr) MCodec_Destroy(decoder);
  MBITMAP bitmap{};
  bitmap.dwPixelArrayFormat = MdUtilsOldColorID2New(color);
  bitmap.lWidth = static_cast<int32_t>(wh[0]);
  bitmap.lHeight = static_cast<int32_t>(wh[1]);
  if (r == MERR_NONE) r = MdBitmapAlloc(&bitmap);
  if (r == MERR_NONE) r = MdBitmapLoad(x->manager, s, MD_FILETYPE_JPEG, &bitmap);
  MStreamClose(s);
  if (r == MERR_NONE) r = SetBitmap(x, QME_EXIF_THUMBNAIL_BITMAP, &bitmap, kBitmapRecordSize);
  MdBitmapFree(&bitmap);
  return r;
}

MERR_CODE EnsureRecords(Session* x) {
  if (x->info == nullptr) {
    void* record = nullptr;
    const MERR_CODE r = MeCreateExifInfo(&record, 1);
    if (r != MERR_NONE) return r;
    x->info = static_cast<MEXIF_INFO*>(record);
  }
  if (x->extInfo == nullptr) {
    MEXIF_EXTINFO* ext = nullptr;
    const MERR_CODE r = MeCreateExtExifInfo(&ext);
    if (r != MERR_NONE) return r;
    x->extInfo = ext;
  }
  return MERR_NONE;
}

// A null buffer or size 0: the field is cleared, on the session's own
// fields; the stream and the blocks are never touched.
MERR_CODE ClearField(Session* x, uint32_t id) {
  MERR_CODE r = EnsureRecords(x);
  if (r != MERR_NONE) return r;
  switch (id) {
    case QME_EXIF_COMPRESSED_THUMBNAIL:
      DropThumbnail(x);
      x->thumbnailSet = 0;
      x->exifChanged = 0;
      break;
    case QME_EXIF_EXTERN_DATA:
      MMemFree(nullptr, x->externData);
      x->externData = nullptr;
      x->externSize = 0;
      x->exifChanged = 0;
      break;
    case QME_EXIF_EXT_DATA:
    case QME_EXIF_EXT_DATA_SIZE:
      r = MeSetExtExifFieldData(x->extInfo, id, nullptr, 0);
      if (r == MERR_NONE) x->extChanged = 1;
      break;
    case QME_EXIF_HAS_EXIF:
    case QME_EXIF_THUMBNAIL_SIZE:
    case QME_EXIF_APP2_BLOCK1:
    case QME_EXIF_APP2_BLOCK2:
    case QME_EXIF_THUMBNAIL_BITMAP:
    case QME_EXIF_APP2_BLOCK1_BITMAP:
      return MERR_UNSUPPORTED;
    default:
      r = MeSetExifFieldData(x->info, id, nullptr, 0);
      if (r == MERR_NONE) x->exifChanged = 1;
      break;
  }
  if (r != MERR_NONE) return r;
  return MeSetDeleteTagFlag(x->info, id, 0);
}

// ---- write-back ----

// Appends the kept blocks' segments to the APP1 bytes (a new heap block
// replaces *bytes). Sizes are summed in 64 bits; a block whose segments
// would not fit the in-place writer's 32-bit sizes is refused (2).
MERR_CODE AppendApp2Blocks(Session* x, uint8_t** bytes, uint32_t* size) {
  uint64_t all = *size;
  for (uint32_t i = 0; i < x->slotCount; ++i) {
    Session::Slot& slot = x->slots[i];
    if (slot.total < slot.size) return MERR_INVALID_PARAM;
    const uint64_t written =
        kBlockHeadSize * (BlockSegments(slot.size) + BlockSegments(slot.total - slot.size)) + slot.total;
    if (written > UINT32_MAX) return MERR_INVALID_PARAM;
    slot.writtenSize = static_cast<uint32_t>(written);
    all += written;
  }
  if (all > INT32_MAX) return MERR_INVALID_PARAM;
  auto* out = static_cast<uint8_t*>(MMemAlloc(nullptr, all));
  if (out == nullptr) return MERR_NO_MEMORY;
  std::memcpy(out, *bytes, *size);
  uint64_t at = *size;
  for (uint32_t i = 0; i < x->slotCount; ++i) {
    const Session::Slot& slot = x->slots[i];
    const MERR_CODE r = MeWriteExifApp2(out + at, slot.writtenSize, slot.blockIndex, slot.data, slot.size, slot.total);
    if (r != MERR_NONE) {
      MMemFree(nullptr, out);
      return r;
    }
    at += slot.writtenSize;
  }
  MeFreeExifData(*bytes);
  *bytes = out;
  *size = static_cast<uint32_t>(all);
  return MERR_NONE;
}

MERR_CODE BuildApp1(Session* x, uint8_t** bytes, uint32_t* size) {
  int32_t n = 0;
  MERR_CODE r;
  if (x->externData != nullptr) {
    r = MeMakeExifDataWithExternStream(x->info, x->thumbnail, x->thumbnailSize, x->externData,
                                       static_cast<int32_t>(x->externSize), bytes, &n);
  } else if (x->thumbnail != nullptr) {
    r = MeMakeExifDataEx(x->info, x->thumbnail, x->thumbnailSize, bytes, &n);
  } else {
    r = MeMakeExifData(x->info, 0, bytes, &n);
  }
  *size = r == MERR_NONE ? static_cast<uint32_t>(n) : 0;
  return r;
}

// Walks the FPXR segments of a segment list: fn(offset, length, inRun,
// block) for each, where inRun tells whether it lies in the run of FPXR
// segments right behind the EXIF APP1 (the run the in-place writer
// replaces) and block whether it is a private block rather than extern
// data.
template <typename Fn>
void ForEachFpxr(const uint8_t* list, uint32_t size, Fn fn) {
  bool inRun = false;
  for (uint32_t at = 0; at + 4 <= size && list[at] == 0xFF;) {
    const uint32_t n = 2 + ((uint32_t{list[at + 2]} << 8) | list[at + 3]);
    if (n < 4 || n > size - at) break;
    const uint8_t marker = list[at + 1];
    const bool fpxr = marker == 0xE2 && n >= 8 && std::memcmp(list + at + 4, "FPXR", 4) == 0;
    if (marker == 0xE1 && n >= 10 && std::memcmp(list + at + 4, "Exif\0\0", 6) == 0) {
      inRun = true;
    } else if (!fpxr) {
      inRun = false;
    } else {
      fn(at, n, inRun, n >= 12 && std::memcmp(list + at + 10, "QM", 2) == 0);
    }
    at += n;
  }
}

// True when every private block segment of the stream lies in the run
// of "FPXR" segments right behind its EXIF APP1, the run the in-place
// writer replaces; blocks elsewhere would stay beside the new ones.
bool BlocksBehindExif(MStream* stream) {
  uint8_t* list = nullptr;
  uint32_t size = 0;
  if (MeGetExifData(stream, &list, &size) != MERR_NONE || list == nullptr) return true;
  bool sound = true;
  ForEachFpxr(list, size, [&](uint32_t, uint32_t, bool inRun, bool block) {
    if (block && !inRun) sound = false;
  });
  MeFreeExifData(list);
  return sound;
}

// The file's own extern-data chunks ("FPXR" segments that are not private
// blocks) in the run behind its EXIF APP1, appended to the new bytes: the
// in-place writer replaces that whole run when the new bytes carry blocks,
// and a session that was not given extern data of its own keeps the file's.
MERR_CODE CarryExternChunks(MStream* stream, uint8_t** bytes, uint32_t* size) {
  uint8_t* list = nullptr;
  uint32_t listSize = 0;
  if (MeGetExifData(stream, &list, &listSize) != MERR_NONE || list == nullptr) return MERR_NONE;
  std::vector<std::pair<uint32_t, uint32_t>> chunks;  // offset, length in the list
  uint64_t carried = 0;
  ForEachFpxr(list, listSize, [&](uint32_t at, uint32_t n, bool inRun, bool block) {
    if (inRun && !block) {
      chunks.emplace_back(at, n);
      carried += n;
    }
  });
  MERR_CODE r = MERR_NONE;
  if (!chunks.empty()) {
    const uint64_t all = uint64_t{*size} + carried;
    auto* out = all <= INT32_MAX ? static_cast<uint8_t*>(MMemAlloc(nullptr, all)) : nullptr;
    if (out == nullptr) {
      r = all <= INT32_MAX ? MERR_NO_MEMORY : MERR_INVALID_PARAM;
    } else {
      std::memcpy(out, *bytes, *size);
      uint64_t to = *size;
      for (const auto& c : chunks) {
        std::memcpy(out + to, list + c.first, c.second);
        to += c.second;
      }
      MeFreeExifData(*bytes);
      *bytes = out;
      *size = static_cast<uint32_t>(all);
    }
  }
  MeFreeExifData(list);
  return r;
}

MERR_CODE WriteBack(Session* x) {
  if (x->thumbnailSet == 0 && x->exifChanged == 0) return MERR_NONE;
  if (x->info == nullptr) return MERR_BAD_STATE;
  // Written blocks replace the file's only where the file keeps them
  // behind its EXIF APP1; anywhere else the write-back is refused.
  if (x->slotCount > 0 && !BlocksBehindExif(x->stream)) return MERR_UNSUPPORTED;
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  MERR_CODE r = BuildApp1(x, &bytes, &size);
  if (r == MERR_NONE && x->slotCount > 0 && x->externData == nullptr) r = CarryExternChunks(x->stream, &bytes, &size);
  if (r == MERR_NONE && x->slotCount > 0) r = AppendApp2Blocks(x, &bytes, &size);
  if (r == MERR_NONE) {
    const int64_t position = MStreamTell(x->stream);
    if (MStreamSeek(x->stream, MSTREAM_SEEK_BEGIN, 0) != 0) r = MERR_STREAM_SEEK;
    if (r == MERR_NONE) r = MeAddExifToJpegFile(x->stream, bytes, size);
    if (position >= 0) MStreamSeek(x->stream, MSTREAM_SEEK_BEGIN, position);
  }
  MeFreeExifData(bytes);
  return r;
}

MERR_CODE WriteBackExt(Session* x) {
  if (x->extChanged == 0 || x->extInfo == nullptr) return MERR_NONE;
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  MERR_CODE r = MeMakeExtExifData(x->extInfo, &bytes, &size);
  if (r == MERR_NONE) r = MeAddExtExifToJpegFile(x->stream, bytes, size);
  MeFreeExifData(bytes);
  return r;
}

}  // namespace
}  // namespace opta_imageutils

using namespace opta_imageutils;

MERR_CODE MdExifCreate(QMCM_HANDLE manager, MStream* stream, MDEXIF_SESSION* out) {
  if (out != nullptr) *out = nullptr;
  if (stream == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  auto* x = static_cast<Session*>(MMemAlloc(nullptr, sizeof(Session)));
  if (x == nullptr) return MERR_NO_MEMORY;
  std::memset(x, 0, sizeof *x);
  x->manager = manager;
  x->stream = stream;
  const MERR_CODE r = OpenSession(x);
  if (r != MERR_NONE) {
    ReleaseSession(x);
    return r;
  }
  *out = x;
  return MERR_NONE;
}

MERR_CODE MdExifDestroy(MDEXIF_SESSION x) {
  if (x == nullptr) return MERR_INVALID_PARAM;
  const MERR_CODE app1 = WriteBack(x);
  const MERR_CODE ext = WriteBackExt(x);
  ReleaseSession(x);
  return app1 != MERR_NONE ? app1 : ext;
}

MERR_CODE MdExifGetFieldData(MDEXIF_SESSION x, uint32_t id, void* buffer, uint32_t* size) {
  if (x == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  switch (id) {
    case QME_EXIF_THUMBNAIL_BITMAP:
    case QME_EXIF_APP2_BLOCK1_BITMAP:
    case QME_EXIF_EXT_DATA:
      return GetBitmap(x, id, buffer, size);
    case QME_EXIF_HAS_EXIF: {
      const uint64_t has = x->info != nullptr ? 1 : 0;
      return MeCopyFixedField(&has, 8, buffer, size);
    }
    case QME_EXIF_THUMBNAIL_SIZE: {
      const uint32_t wh[2] = {x->thumbnailWidth, x->thumbnailHeight};
      return MeCopyFixedField(wh, 8, buffer, size);
    }
    case QME_EXIF_COMPRESSED_THUMBNAIL:
      return MeCopyHeldBytes(x->thumbnail, x->thumbnailSize, buffer, size);
    case QME_EXIF_EXTERN_DATA:
      return MeCopyHeldBytes(x->externData, x->externSize, buffer, size);
    case QME_EXIF_APP2_BLOCK1:
      return GetBlock(x, 1, buffer, size);
    case QME_EXIF_APP2_BLOCK2:
      return GetBlock(x, 2, buffer, size);
    case QME_EXIF_EXT_DATA_SIZE:
      if (x->extInfo == nullptr) return MERR_FIELD_ABSENT;
      return MeGetExtExifFieldData(x->extInfo, id, buffer, size);
    default:
      if (x->info == nullptr) return MERR_BAD_STATE;
      return MeGetExifFieldData(x->info, id, buffer, size);
  }
}

MERR_CODE MdExifSetFieldData(MDEXIF_SESSION x, uint32_t id, const void* buffer, uint32_t size) {
  if (x == nullptr) return MERR_INVALID_PARAM;
  if (buffer == nullptr || size < 1) return ClearField(x, id);
  MERR_CODE r = EnsureRecords(x);
  if (r != MERR_NONE) return r;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  switch (id) {
    case QME_EXIF_THUMBNAIL_BITMAP:
    case QME_EXIF_APP2_BLOCK1_BITMAP:
    case QME_EXIF_EXT_DATA:
      return SetBitmap(x, id, buffer, size);
    case QME_EXIF_HAS_EXIF:
      return MERR_UNSUPPORTED;
    case QME_EXIF_THUMBNAIL_SIZE:
      return SetThumbnailSize(x, buffer, size);
    case QME_EXIF_COMPRESSED_THUMBNAIL:
      return SetCompressedThumbnail(x, bytes, size);
    case QME_EXIF_APP2_BLOCK1:
      return SetBlock(x, 1, bytes, size);
    case QME_EXIF_APP2_BLOCK2:
      return SetBlock(x, 2, bytes, size);
    case QME_EXIF_EXTERN_DATA:
      return SetExternData(x, bytes, size);
    case QME_EXIF_EXT_DATA_SIZE:
      r = MeSetExtExifFieldData(x->extInfo, id, buffer, static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size));
      if (r == MERR_NONE) x->extChanged = 1;
      return r;
    default:
      r = MeSetExifFieldData(x->info, id, buffer, size);
      if (r == MERR_NONE) x->exifChanged = 1;
      return r;
  }
}

MERR_CODE MdGetExifFieldData(QMCM_HANDLE manager, MStream* stream, const uint32_t* ids, void** buffers,
                             uint32_t* sizes, uint32_t count) {
  if (count < 1 || sizes == nullptr || ids == nullptr) return MERR_INVALID_PARAM;
  MDEXIF_SESSION x = nullptr;
  const MERR_CODE r = MdExifCreate(manager, stream, &x);
  if (r != MERR_NONE) return r;
  for (uint32_t i = 0; i < count; ++i) {
    MdExifGetFieldData(x, ids[i], buffers != nullptr ? buffers[i] : nullptr, &sizes[i]);
  }
  MdExifDestroy(x);
  return MERR_NONE;
}

void MdGetYuvSubsampling(uint32_t code, uint32_t* horizontal, uint32_t* vertical) {
  if (horizontal == nullptr || vertical == nullptr) return;
  switch (code & ~0x1000u) {
    case 0x50000800: *horizontal = 1; *vertical = 1; break;
    case 0x50000801: *horizontal = 1; *vertical = 2; break;
    case 0x50000810: *horizontal = 2; *vertical = 1; break;
    case 0x50000811: *horizontal = 2; *vertical = 2; break;
    case 0x64000000: *horizontal = 1; *vertical = 1; break;
    default: break;
  }
}
