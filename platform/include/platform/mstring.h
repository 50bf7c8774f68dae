/* Strings: byte strings (libc's functions under the platform's names),
   16-bit strings of one unit per character, widening and narrowing
   copies, UTF-8 conversion of 16-bit units, and ASCII case changes. */
#ifndef OPTASNAP_PLATFORM_MSTRING_H
#define OPTASNAP_PLATFORM_MSTRING_H

#include "platform/merror.h"

OPTA_EXTERN_C_BEGIN

/* Byte strings and number parsing: each is the libc function of the same
   meaning, with its arguments and result. */
OPTA_API uint64_t MSCsLen(const char* s);
OPTA_API char* MSCsCpy(char* dst, const char* src);
OPTA_API char* MSCsNCpy(char* dst, const char* src, uint32_t n);
OPTA_API char* MSCsCat(char* dst, const char* src);
OPTA_API int32_t MSCsCmp(const char* a, const char* b);
OPTA_API int32_t MSCsNCmp(const char* a, const char* b, uint32_t n);
OPTA_API int32_t MSCsICmp(const char* a, const char* b);
OPTA_API int32_t MSCsNICmp(const char* a, const char* b, uint32_t n);
OPTA_API char* MSCsStr(const char* s, const char* sub);
OPTA_API char* MSCsChr(const char* s, uint8_t ch);
OPTA_API char* MSCsRChr(const char* s, uint8_t ch);
OPTA_API uint64_t MSCsToUL(const char* s, char** end, uint32_t base);
OPTA_API int32_t MStoi(const char* s);
OPTA_API int64_t MStol(const char* s);
OPTA_API int64_t MStoi64(const char* s);
/* Formatted printing without a length bound: the caller sizes dst. */
OPTA_API int32_t MSSprintf(char* dst, const char* format, ...) __attribute__((format(printf, 2, 3)));

/* 16-bit strings, terminated by a zero unit. Null arguments give 0 or
   null. */
OPTA_API uint64_t MWCsLen(const uint16_t* s);
OPTA_API uint16_t* MWCsCpy(uint16_t* dst, const uint16_t* src);
OPTA_API uint16_t* MWCsCat(uint16_t* dst, const uint16_t* src);
OPTA_API const uint16_t* MWCsStr(const uint16_t* s, const uint16_t* sub);

/* ASCII case changes in place: 0, or 2 for null. */
OPTA_API MERR_CODE MSCsMakeLower(char* s);
OPTA_API MERR_CODE MSCsMakeUpper(char* s);
OPTA_API MERR_CODE MWCsMakeLower(uint16_t* s);
OPTA_API MERR_CODE MWCsMakeUpper(uint16_t* s);

/* Byte to unit (zero-extended) and unit to low byte; the copy stops after
   the terminator or is cut at dst[dstCount - 1], which then holds a
   terminator. Returns the units or bytes written with the terminator;
   dstCount 0 and 1 both return 1. */
OPTA_API uint64_t MCharToWChar(const uint8_t* src, uint16_t* dst, uint64_t dstUnits);
OPTA_API uint64_t MWCharToChar(const uint16_t* src, uint8_t* dst, uint64_t dstBytes);

/* UTF-8 (the code page is ignored). MMultiByteToWideChar decodes with
   getWideChar and writes no terminator; a sequence that would run past
   srcBytes is not decoded. MWideCharToMultiByte writes one to three bytes
   per unit (a zero unit as C0 80) while they and the terminator fit, and
   always terminates. Both return what they wrote, 0 for bad arguments. */
OPTA_API int64_t MMultiByteToWideChar(uint32_t codePage, const uint8_t* src, int64_t srcBytes, uint16_t* dst,
                                      int64_t dstUnits);
OPTA_API int64_t MWideCharToMultiByte(uint32_t codePage, const uint16_t* src, int64_t srcUnits, uint8_t* dst,
                                      int64_t dstBytes);
/* One unit from the sequence at *cursor (the lead byte alone decides its
   length); advances the cursor and reports the bytes used. */
OPTA_API uint16_t getWideChar(const uint8_t** cursor, uint64_t* bytes);

/* Terminated 16-bit text to terminated UTF-8 and back. A null dst
   measures. Results: the length without the terminator; 0 when the text
   and its terminator do not fit; -1 for malformed UTF-8. */
OPTA_API int64_t MUnicodeToUTF8(const uint16_t* src, uint8_t* dst, int64_t dstBytes);
OPTA_API int64_t MUTF8ToUnicode(const uint8_t* src, uint16_t* dst, int64_t dstUnits);

OPTA_EXTERN_C_END

#endif
