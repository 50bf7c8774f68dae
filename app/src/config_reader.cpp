// The text configuration reader: one "key, separator, value" field per
// line, the first line that carries the key wins, the file read from its
// start at each query.
#include "config_reader.h"

#include "app_log.h"
#include "platform/mmem.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace opta_app {

namespace {

constexpr size_t kPathKept = kConfigLineSize - 1;

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\t' || c == '\n'; }

// A character that can continue a key: after the key only a separator may
// follow, so "width" is not the start of "widthx".
bool IsKeyCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Length of s up to its first blank.
size_t WordLength(const char* s) {
  size_t n = 0;
  while (s[n] != '\0' && !IsBlank(s[n])) ++n;
  return n;
}

// Length of s, ended early by a blank among its first `within` characters;
// its whole length when within is 0.
size_t LengthBlankWithin(const char* s, size_t within) {
  const size_t whole = std::strlen(s);
  if (within == 0) return whole;
  for (size_t i = 0; i < whole && i < within; ++i)
    if (IsBlank(s[i])) return i;
  return whole;
}

// Reads one line into buf (kConfigLineSize bytes); the rest of a line
// longer than the buffer is skipped, so it never reads as a line of its
// own. False at the end of the file.
bool ReadLine(std::FILE* file, char* buf) {
  if (std::fgets(buf, kConfigLineSize, file) == nullptr) return false;
  const size_t n = std::strlen(buf);
  if (n == kConfigLineSize - 1 && buf[n - 1] != '\n') {
    int c;
    do c = std::getc(file);
    while (c != EOF && c != '\n');
  }
  return true;
}

// The value's leading decimal integer, held to the int range; 0 when it
// has none.
int LeadingInt(const char* value) {
  const long v = std::strtol(value, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

CReadConfigEng::CReadConfigEng() : m_pConfigFilePath(nullptr), m_pFile(nullptr) {}

CReadConfigEng::~CReadConfigEng() { Uninit(); }

MERR_CODE CReadConfigEng::Init(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    OPTA_LOGE("CReadConfigEng::Init input error!");
    return MERR_INVALID_PARAM;
  }
  Uninit();
  m_pConfigFilePath = static_cast<char*>(MMemAlloc(nullptr, kConfigLineSize));
  if (m_pConfigFilePath == nullptr) {
    OPTA_LOGE("CReadConfigEng::Init MMemAlloc m_pConfigFilePath error!");
    return MERR_NO_MEMORY;
  }
  MMemSet(m_pConfigFilePath, 0, kConfigLineSize);
  std::strncpy(m_pConfigFilePath, path, kPathKept);
  OPTA_LOGD("CReadConfigEng::Init m_pConfigFilePath = %s", m_pConfigFilePath);
  m_pFile = std::fopen(m_pConfigFilePath, "r");
  if (m_pFile == nullptr) {
    OPTA_LOGE("CReadConfigEng::Init fopen m_pFile error!");
    MMemFree(nullptr, m_pConfigFilePath);
    m_pConfigFilePath = nullptr;
    return MERR_INVALID_PARAM;
  }
  return MERR_NONE;
}

void CReadConfigEng::Uninit() {
  if (m_pFile != nullptr) std::fclose(m_pFile);
  m_pFile = nullptr;
  if (m_pConfigFilePath != nullptr) MMemFree(nullptr, m_pConfigFilePath);
  m_pConfigFilePath = nullptr;
}

int CReadConfigEng::StartWithAndGetDiff(const char* line, const char* key, char* out) {
  if (line == nullptr || key == nullptr || out == nullptr) {
    OPTA_LOGE("CReadConfigEng::StartWithAndGetDiff Input error!");
    return 0;
  }
  const size_t li = WordLength(line);
  const size_t lp = LengthBlankWithin(key, li);
  OPTA_LOGD("CReadConfigEng::StartWithAndGetDiff lInputSize = %ld, lPrefixSize = %ld", static_cast<long>(li),
            static_cast<long>(lp));
  if (lp > li) {
    OPTA_LOGE("CReadConfigEng::StartWithAndGetDiff lPrefixSize > lInputSize error!");
    return 0;
  }
  if (std::strncmp(line, key, lp) != 0) return 0;
  if (lp < li && IsKeyCharacter(line[lp])) return 0;
  if (lp + 1 < li) std::memcpy(out, line + lp + 1, li - lp - 1);
  return 1;
}

int CReadConfigEng::Compare(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) {
    OPTA_LOGE("CReadConfigEng::Compare Input error!");
    return 0;
  }
  const size_t la = WordLength(a);
  const size_t lb = LengthBlankWithin(b, la);
  OPTA_LOGD("CReadConfigEng::Compare lInputSize = %ld, lPrefixSize = %ld", static_cast<long>(la),
            static_cast<long>(lb));
  if (la != lb) {
    OPTA_LOGE("CReadConfigEng::Compare lPrefixSize != lInputSize error!");
    return 0;
  }
  return std::strncmp(a, b, la) == 0 ? 1 : 0;
}

MERR_CODE CReadConfigEng::FindField(const char* field, const void* out, char* value, bool* found,
                                    const char* caller) {
  *found = false;
  MMemSet(value, 0, kConfigLineSize);
  if (field == nullptr || field[0] == '\0' || out == nullptr) return MERR_INVALID_PARAM;
  if (m_pFile == nullptr) return MERR_NONE;
  const int seek = std::fseek(m_pFile, 0, SEEK_SET);
  OPTA_LOGD("CReadConfigEng::%s fseek ret = %d", caller, seek);
  char line[kConfigLineSize] = {};
  while (ReadLine(m_pFile, line)) {
    OPTA_LOGD("CReadConfigEng::%s buff = %s", caller, line);
    OPTA_LOGD("CReadConfigEng::%s pField = %s", caller, field);
    if (StartWithAndGetDiff(line, field, value) != 0) {
      *found = true;
      break;
    }
  }
  return static_cast<MERR_CODE>(seek);
}

MERR_CODE CReadConfigEng::GetIntField(const char* field, int* out) {
  char value[kConfigLineSize];
  bool found = false;
  const MERR_CODE result = FindField(field, out, value, &found, "GetIntField");
  if (found) {
    OPTA_LOGD("CReadConfigEng::GetIntField out = %s", value);
    *out = LeadingInt(value);
    OPTA_LOGD("CReadConfigEng::GetIntField *pOutInt = %d", *out);
  }
  return result;
}

MERR_CODE CReadConfigEng::GetCharArrayField(const char* field, char* out) {
  char value[kConfigLineSize];
  bool found = false;
  const MERR_CODE result = FindField(field, out, value, &found, "GetCharArrayField");
  if (found) {
    // The value is shorter than the line: the caller's zeroed buffer ends it.
    std::memcpy(out, value, std::strlen(value));
    OPTA_LOGD("CReadConfigEng::GetCharArrayField pOutCharArray = %s", out);
  }
  return result;
}

MERR_CODE CReadConfigEng::GetBoolField(const char* field, long* out) {
  char value[kConfigLineSize];
  bool found = false;
  const MERR_CODE result = FindField(field, out, value, &found, "GetBoolField");
  if (found) {
    OPTA_LOGD("CReadConfigEng::GetBoolField out = %s", value);
    if (Compare(value, "true") != 0)
      *out = 1;
    else if (Compare(value, "false") != 0)
      *out = 0;
    OPTA_LOGD("CReadConfigEng::GetBoolField *pOutBool = %ld", *out);
  }
  return result;
}

}  // namespace opta_app
