/* The private containers that ride along with a JPEG's EXIF data: the
   ext-EXIF trailer after the JPEG's EOI (ending FF EA), the private
   blocks split over APP2 "FPXR" "QM" segments, and the KLVM block with
   its 20-byte footer at the very end of a file.

   The trailer and the KLVM footer both claim the end of the file, so a
   file carries one of them at most: each writer refuses (3) to add its
   block behind the other's. */
#ifndef OPTASNAP_EXIF_MEXIF_PRIVATE_BLOCKS_H
#define OPTASNAP_EXIF_MEXIF_PRIVATE_BLOCKS_H

#include "platform/merror.h"
#include "platform/mstream.h"
#include "platform/platform_types.h"

/* KLVM field identifiers. */
#define MEKLVM_FIELD_1 0x1001u
#define MEKLVM_FIELD_2 0x1002u

/* The ext-EXIF trailer record; length = data size + 10. */
typedef struct _tag_MEXIF_EXTINFO {
  uint8_t Marker1; /* 0xFF */
  uint8_t Marker2; /* 0xEA */
  uint32_t Length;
  char Tag[2];     /* "QM" */
  uint8_t FlagA;
  uint8_t FlagB;
  uint16_t FieldC;
  uint8_t* Data;   /* heap, owned; null when empty */
} MEXIF_EXTINFO;

/* The parsed KLVM block: the data of its two fields (heap, owned). */
typedef struct _tag_MEKLVM_INFO {
  uint8_t* Data1001;
  uint32_t Size1001;
  uint8_t* Data1002;
  uint32_t Size1002;
} MEKLVM_INFO;

OPTA_EXTERN_C_BEGIN

/* Trailer. */
OPTA_API MERR_CODE MeCreateExtExifInfo(MEXIF_EXTINFO** out);
OPTA_API void MeFreeExtExifInfo(MEXIF_EXTINFO* record);
/* 0, 4, 0x1005, 0x1006 (also for a file without trailer). */
OPTA_API MERR_CODE MeGetExtExifInfo(MStream* stream, MEXIF_EXTINFO** out);
/* The trailer bytes (length + 2), released with MeFreeExifData: 0, 2, 4. */
OPTA_API MERR_CODE MeMakeExtExifData(const MEXIF_EXTINFO* record, uint8_t** bytes, uint32_t* size);
/* Replaces the stream's trailer, or appends one after its EOI: 0; 2 for
   bytes that are not a trailer; 3 when the stream ends with a KLVM
   block; 4; 0x1006 (the stream ends neither with EOI nor with a
   trailer); 0x1005, 0x1007. */
OPTA_API MERR_CODE MeAddExtExifToJpegFile(MStream* stream, const uint8_t* bytes, uint32_t size);
OPTA_API MERR_CODE MeGetExtExifFieldData(const MEXIF_EXTINFO* record, uint32_t id, void* buffer, uint32_t* size);
/* A data size set larger than the data held is refused (2). */
OPTA_API MERR_CODE MeSetExtExifFieldData(MEXIF_EXTINFO* record, uint32_t id, const void* buffer, int32_t size);

/* Private APP2 blocks. The destination must hold 22 bytes per segment
   plus total (2 otherwise). */
OPTA_API MERR_CODE MeWriteExifApp2(uint8_t* destination, uint32_t destinationSize, uint32_t blockIndex,
                                   const uint8_t* data, uint32_t size, uint32_t total);
OPTA_API MERR_CODE MeReadExifApp2(const uint8_t* list, uint32_t listSize, uint32_t blockIndex, uint8_t** data,
                                  uint32_t* size, uint32_t* total);

/* KLVM block. */
OPTA_API MERR_CODE MeCreateKLVMInfo(MEKLVM_INFO** out, const uint8_t* block, uint32_t blockSize);
OPTA_API MERR_CODE MeGetKLVMFieldData(const MEKLVM_INFO* record, uint32_t id, void* buffer, uint32_t* size);
OPTA_API MERR_CODE MeSetKLVMFieldData(MEKLVM_INFO* record, uint32_t id, const void* buffer, int32_t size);
OPTA_API MERR_CODE MeMakeKLVMData(const MEKLVM_INFO* record, uint8_t** block, uint32_t* size);
OPTA_API MERR_CODE MeDestoryKLVMInfo(MEKLVM_INFO* record);
/* 0 with the block's offset; 3 with *offset = the stream size when there
   is no valid footer; 2 for null arguments. */
OPTA_API MERR_CODE MeFindKLVMFooter(MStream* stream, uint32_t* offset);
/* Writes the block after the stream's EOI (in place of its KLVM block,
   if any) with zero padding and the footer: 0; 2 (null arguments, a
   block without its KLVM header, size 16 or less); 3 when the stream
   ends neither with EOI nor with a KLVM block (an ext-EXIF trailer is
   never hidden); 4; 0x1005, 0x1007. */
OPTA_API MERR_CODE MeAddedKLVMTOStream(MStream* stream, const uint8_t* block, uint32_t size);
OPTA_API MERR_CODE MeReadKLVMFormStream(MStream* stream, uint8_t** block, uint32_t* size);

OPTA_EXTERN_C_END

#endif
