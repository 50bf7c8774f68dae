/* Result codes returned by every exported interface of the library. */
#ifndef OPTASNAP_PLATFORM_MERROR_H
#define OPTASNAP_PLATFORM_MERROR_H

#include "platform/platform_types.h"

typedef uint32_t MERR_CODE;

#define MERR_NONE             0x0u     /* success */
#define MERR_FAILED           0x1u     /* generic failure, item not found, wait failed or timed out */
#define MERR_INVALID_PARAM    0x2u     /* null pointer, bad size, count, code, index or rectangle */
#define MERR_UNSUPPORTED      0x3u     /* unsupported format, property or case */
#define MERR_NO_MEMORY        0x4u     /* an allocation failed */
#define MERR_BAD_STATE        0x5u     /* wrong state or missing inner object */
#define MERR_USER_CANCEL      0x6u     /* cancelled by the caller's callback */
#define MERR_BUFFER_TOO_SMALL 0x9u     /* the caller's buffer is too small */
#define MERR_STREAM_SEEK      0x1005u  /* a stream seek failed */
#define MERR_STREAM_READ      0x1006u  /* a stream read returned fewer bytes than asked */
#define MERR_STREAM_WRITE     0x1007u  /* a stream write fell short */
#define MERR_FILE_OPEN        0x1008u  /* a file could not be opened as a stream */
#define MERR_THREAD_CREATE    0x2001u  /* a worker thread could not be created */
#define MERR_PARAM_SIZE       0x8000u  /* a parameter record of the wrong size */
#define MERR_ALREADY_INIT     0x9000u  /* the handle variable already holds an engine */
#define MERR_NO_COMPONENT     0x80000u /* no registered codec component matches */
#define MERR_FIELD_ABSENT     0x80008u /* the metadata field or private block is absent */

#endif
