// A reader of named values (integers, strings, booleans) from a plain text
// file of key-and-value lines. The library itself never creates one: it is
// a helper for applications built on the app host.
#pragma once

#include "platform/merror.h"

#include <cstdio>

namespace opta_app {

// Size of the reader's line and value buffers; a line keeps at most
// kConfigLineSize - 1 characters, the rest of a longer line is skipped.
constexpr int kConfigLineSize = 256;

class CReadConfigEng {
 public:
  CReadConfigEng();
  ~CReadConfigEng();
  CReadConfigEng(const CReadConfigEng&) = delete;
  CReadConfigEng& operator=(const CReadConfigEng&) = delete;

  // 0; 2 for a null or empty path or a file that does not open; 4 no memory.
  MERR_CODE Init(const char* path);
  void Uninit();

  // Each returns 0 also when the field is absent (the output then stays as
  // it was) and 2 for a null or empty field or a null output. The field
  // must be a whole key: "width" does not take the line "widthx=5".
  MERR_CODE GetIntField(const char* field, int* out);
  // out: zeroed by the caller, at least kConfigLineSize bytes.
  MERR_CODE GetCharArrayField(const char* field, char* out);
  // "true" gives 1, "false" 0; any other value leaves out as it was.
  MERR_CODE GetBoolField(const char* field, long* out);

  // 1 when the line's first word is the key, one separator and a value
  // (the value, up to the first blank, copied to out without terminator);
  // 0 otherwise.
  static int StartWithAndGetDiff(const char* line, const char* key, char* out);
  // 1 when the two first words are equal, 0 otherwise.
  static int Compare(const char* a, const char* b);

 private:
  // Reads the file from its start for the field's first line; its value
  // goes to value (kConfigLineSize bytes, zeroed here). 2 for a null or
  // empty field or a null out, else the seek's result, with *found telling
  // whether a line matched.
  MERR_CODE FindField(const char* field, const void* out, char* value, bool* found, const char* caller);

  char* m_pConfigFilePath;
  std::FILE* m_pFile;
};

}  // namespace opta_app
