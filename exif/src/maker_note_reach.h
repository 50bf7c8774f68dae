// How far a MakerNote's own offsets reach inside the TIFF block of its
// APP1, and whether they count from a header of the MakerNote's own (so
// that it stays valid wherever it is placed). Some maker notes point at
// data stored after them in the APP1: a Nikon preview directory, say.
#pragma once

#include <cstdint>

namespace opta_exif {

struct MakerNoteReach {
  uint64_t end;        // TIFF offset one past the last byte reached
  bool selfContained;  // offsets count from the MakerNote's own header
};

// The MakerNote of `size` bytes at TIFF offset `at` of the TIFF block
// (little-endian when `little`). Directories are read only where they
// lie inside the block; the reach is clipped to the block. A MakerNote
// whose layout is not recognised reaches its own end.
MakerNoteReach FindMakerNoteReach(const uint8_t* tiff, uint64_t tiffSize, uint64_t at, uint64_t size, bool little);

}  // namespace opta_exif
