/* The JPEG decoder plug-in of the codec framework: opens a JPEG stream
   through the JPEG library and delivers the image or a region of it at
   scale 1, 1/2, 1/4 or 1/8 as planar Y, Cb, Cr at the file's sampling, or
   as 3-byte pixels for files whose components are R, G, B. Registered
   under MCODEC_COMPID_JPEG_DECODER (class decoder, subtype 2). */
#ifndef OPTASNAP_JPEG_QJL2_DECODER_PLUGIN_H
#define OPTASNAP_JPEG_QJL2_DECODER_PLUGIN_H

#include "codec/mcodec_plugin.h"

/* Component-manager global data read at open (4 bytes each). */
#define QMCM_GD_JPEG_INDEX_INTERVAL 0x92000005u /* MCUs per MCU-index entry */
#define QMCM_GD_JPEG_BUFFER_SIZE    0x92000006u /* bit reader window in bytes */

/* Properties private to the JPEG decoder plug-in. */
#define QJL2_PROP_RESERVED_1501  0x1501u
#define QJL2_PROP_RANDOM_ACCESS  0x1503u /* get 8: u64 1 */
#define QJL2_PROP_PROGRESSIVE    0x1506u /* get 8: u64 1 for a progressive file */
#define QJL2_PROP_RGB_COMPONENTS 0x1507u /* get 8 */
#define QJL2_PROP_ALWAYS_ONE     0x1508u /* get any: u64 1; set: accepted */
#define QJL2_PROP_SMALL_MCU      0x1512u /* get 8: u64 1 below 8 blocks per MCU */
#define QJL2_PROP_STREAM         0x1603u /* set 8: new stream handle */
#define QJL2_PROP_MCU_INDEX      0x1604u /* get: u64 address of the index blob; set: the blob */
#define QJL2_PROP_MCU_INDEX_SIZE 0x1605u /* get: u32 byte size of the blob */
#define QJL2_PROP_INDEX_BUDGET   0x1607u /* set 4 */
#define QJL2_PROP_BUILD_INDEX    0x1608u /* get: build the MCU index now */
#define QJL2_PROP_MCU_PIXELS     0xFF01u /* get 8: MCU size in pixels */

OPTA_EXTERN_C_BEGIN

/* The factory, registered with QMCM_RegisterEx: *out receives the new
   MCODEC_PLUGIN*. 0; 2 for a null argument; 4 out of memory. */
OPTA_API MERR_CODE MDecoder_QJL2Create(QMCM_HANDLE manager, void** out);

OPTA_EXTERN_C_END

#endif
