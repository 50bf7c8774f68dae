/* The bitmap record of the image utilities; the codec framework defines
   it, since its raw-bitmap source and decoders take bitmaps too. */
#ifndef OPTASNAP_IMAGEUTILS_MBITMAP_H
#define OPTASNAP_IMAGEUTILS_MBITMAP_H

#include "codec/mbitmap_record.h"

#endif
