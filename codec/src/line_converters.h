// The per-line converters between the palette, grey and RGB layouts of the
// old colour IDs, as the line-converter record selects them.
#ifndef OPTASNAP_CODEC_SRC_LINE_CONVERTERS_H
#define OPTASNAP_CODEC_SRC_LINE_CONVERTERS_H

#include "converter_record.h"

namespace opta_codec {

struct PairConverters {
  MD_LINE_FN line;  // plain converter
  MD_LINE_FN fill;  // fill-mode twin, or null
  MD_ICO_FN ico;    // icon-mask twin, or null
  bool swap;        // the swap flag selected with the plain converter
};

// The converters of the pair key (source old ID << 16 | destination old
// ID); false when the pair has none.
bool FindLineConverters(uint32_t key, PairConverters* out);

}  // namespace opta_codec

#endif
