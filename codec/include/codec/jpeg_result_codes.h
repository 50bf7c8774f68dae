/* Result codes of the JPEG library. They live with the codec framework,
   below the library, so that the library returns them and the framework
   translates them under the same names. */
#ifndef OPTASNAP_CODEC_JPEG_RESULT_CODES_H
#define OPTASNAP_CODEC_JPEG_RESULT_CODES_H

#define JPG_OK              0x0000u
#define JPG_ERR_PARAM       0x8001u /* null handle or buffer, wrong size, bad value, bad Huffman table */
#define JPG_ERR_NO_MEMORY   0x8002u /* an allocation failed */
#define JPG_ERR_RANGE       0x8004u /* encoder: a value the entropy coder cannot code */
#define JPG_ERR_UNSUPPORTED 0x8008u /* coding process, sampling, marker, property or request not handled */
#define JPG_ERR_STREAM      0x8010u /* malformed or truncated JPEG data, or a failed seek */
#define JPG_ERR_WRITE       0x8020u /* encoder: a stream write fell short */
#define JPG_ERR_NO_INDEX    0x8040u /* no complete MCU index to hand out */
#define JPG_ERR_CANCELLED   0x8FFFu /* the progress callback asked to stop */

#endif
