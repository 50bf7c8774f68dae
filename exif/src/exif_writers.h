// The EXIF library's writing routines shared between its files: the APP1
// builder and the in-place replacement of a block of segments.
#pragma once

#include <cstdint>

#include "exif/mexif_info.h"
#include "platform/merror.h"
#include "platform/mstream.h"

namespace opta_exif {

// Builds the APP1 of a record, with IFD1 when thumbnail is non-null and
// the extern data in APP2 chunks after it.
MERR_CODE BuildExifApp1(MEXIF_INFO* record, const uint8_t* thumbnail, uint32_t thumbnailSize,
                        const uint8_t* externData, int32_t externSize, uint8_t** out, int32_t* outSize);

// What fills the room a shorter new block leaves inside its last
// segment: zero bytes after a TIFF structure, spaces after an XMP packet.
enum class PadFill : uint8_t { kZero = 0x00, kSpace = 0x20 };

// Puts bytes (whole segments) in place of the oldSize bytes at offset of
// the stream. Longer bytes move the tail towards the end; shorter ones
// are padded, by stretching the last new segment when `stretchLast`, it
// is the APP1 and its length allows, else by a comment segment of their own, so that no
// segment ever spans another. The stream position is not restored.
MERR_CODE ReplaceBlock(MStream* stream, uint64_t offset, uint64_t oldSize, const uint8_t* bytes, uint32_t size,
                       bool stretchLast, PadFill fill);

// Writes n bytes of one value at the stream's position, through a work
// buffer: 0, 4, 0x1007.
MERR_CODE WriteFill(MStream* stream, uint64_t n, uint8_t value);

// Copies count bytes of a stream from one offset to another, last chunk
// first, through a work buffer of its own.
MERR_CODE MoveTail(MStream* stream, uint64_t from, uint64_t count, uint64_t to);

}  // namespace opta_exif
