/* The JPEG encoder plug-in of the codec framework: encodes the rows the
   framework hands it (grey, planar 4:2:0, 4:2:2, 4:4:0, 4:4:4 or packed
   4:2:2 YCbCr) through the JPEG library onto the stream of the encode
   info. Registered under MCODEC_COMPID_JPEG_ENCODER (class encoder,
   subtype 2). */
#ifndef OPTASNAP_JPEG_QJL2_ENCODER_PLUGIN_H
#define OPTASNAP_JPEG_QJL2_ENCODER_PLUGIN_H

#include "codec/mcodec_plugin.h"
#include "codec/mcodec_props.h"

/* Properties private to the JPEG encoder plug-in. */
#define QJL2E_PROP_RESERVED_2001   0x2001u /* neither answered nor taken */
#define QJL2E_PROP_PROGRESS        0x2003u /* 16: MCODEC_PROGRESS */
#define QJL2E_PROP_MCU_INDEX       0x1604u /* get 8: u64 address of the complete MCU index blob */
#define QJL2E_PROP_MCU_INDEX_SIZE  0x1605u /* get 4: u32 byte size of that blob */
#define QJL2E_PROP_INDEX_INTERVAL  0x1606u /* set 4: MCUs per index entry */
#define QJL2E_PROP_INDEX_BUDGET    0x1607u /* set 4: index memory budget in bytes */
#define QJL2E_PROP_ATTACHER        MCODEC_PROP_JPEG_ATTACHER /* set 4: attacher mode (clears the restart interval) */
#define QJL2E_PROP_SCALE           0x2304u /* set 4: reduced preview 1, 2, 4, 8 or 0 */
#define QJL2E_PROP_SCALED_SIZE     0x2305u /* get 8: {width, height} of the preview */
#define QJL2E_PROP_SCALED_PLANES   0x2306u /* set 16: qjlJpgEncPlanes of the preview */

OPTA_EXTERN_C_BEGIN

/* The factory, registered with QMCM_RegisterEx: *out receives the new
   MCODEC_PLUGIN*. 0; 2 for a null argument; 4 out of memory. */
OPTA_API MERR_CODE MEncoder_QJL2Create(QMCM_HANDLE manager, void** out);

OPTA_EXTERN_C_END

#endif
