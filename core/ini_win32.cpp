// Table-driven INI reading and writing over the profile calls.
#include "core/ini.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/fileio.h"
#include "core/ini_section.h"
#include "core/paths.h"
#include "core/profile_write.h"
#include "core/text1252.h"

namespace {

const char kMainIni[] = "fenwold.ini";
// A stored value equal to this reads as missing, so the program's defaults stay.
const char kMissing[] = "~";

// One for the process, as the profile it reads is.
char g_singleKeyValue[4096];

// Leading decimal digits; anything else first (sign, blank, letter) reads as 0.
uint32_t LeadingNumber(const char* text) {
  const uint64_t n = ReadDigits(text);
  return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

// "fenwold.ini", or the first 8 characters of a name and ".ini".
void NamedIniFile(const char* iniName, char* out, size_t size) {
  if (!iniName) {
    snprintf(out, size, "%s", kMainIni);
    return;
  }
  snprintf(out, size, "%.8s.ini", iniName);
}

// Under Wine every profile call opens the file and looks at its time again;
// a whole section costs about what one key does.
// The buffer is not cleared first: only what the call writes is read, and
// clearing would touch every page of it, which in a fresh process costs more
// than the read.
bool ReadSectionText(const char* path, const char* section, IniSectionText* out) {
  for (DWORD size : {DWORD{32768}, DWORD{1} << 20}) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer) return false;
    buffer[0] = buffer[1] = '\0';  // what an empty answer leaves, whatever the call writes
    DWORD length = GetPrivateProfileSectionA(section, buffer.get(), size, path);
    // A section that did not fit comes back cut, its length two short.
    if (length + 2 < size) {
      out->Assign(buffer.get(), length + 1);
      return true;
    }
  }
  return false;
}

struct CachedSection {
  std::string path, section;
  bool whole = false;
  IniSectionText text;
};
// One for the process, as the profile it reads is.
int s_batchDepth = 0;
std::vector<CachedSection> s_sections;

// The section read once for the batch that is open; null when there is no
// batch or the section did not fit in one read.
const IniSectionText* BatchSection(const char* path, const char* section) {
  if (s_batchDepth == 0) return nullptr;
  for (const CachedSection& cached : s_sections)
    if (cached.path == path && cached.section == section) return cached.whole ? &cached.text : nullptr;
  CachedSection& added = s_sections.emplace_back();
  added.path = path;
  added.section = section;
  added.whole = ReadSectionText(path, section, &added.text);
  return added.whole ? &added.text : nullptr;
}

// A write in a batch makes what it read old.
void ForgetBatchSections() { s_sections.clear(); }

}  // namespace

IniReadBatch::IniReadBatch() { ++s_batchDepth; }

IniReadBatch::~IniReadBatch() {
  if (--s_batchDepth == 0) s_sections.clear();
}

void ReadProfileString(const char* section, const char* key, const char* fallback, char* out, size_t size,
                       const char* path) {
  if (size == 0) return;
  // The section as a whole leaves out comment lines, which a key may name.
  const IniSectionText* text = key[0] == ';' ? nullptr : BatchSection(path, section);
  if (!text) {
    GetPrivateProfileStringA(section, key, fallback, out, static_cast<DWORD>(size), path);
    return;
  }
  const char* value = text->Find(key);
  CopyProfileValue(value ? value : fallback, out, size);
}

bool IniFilePath(const char* fileName, char* out, size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  char normal[MAX_PATH];
  if (strchr(fileName, '\\')) {
    lstrcpynA(normal, fileName, sizeof normal);
  } else {
    char joined[2 * MAX_PATH];
    JoinPath(joined, sizeof joined, {g_app.dataDir, fileName});
    joined[MAX_PATH - 1] = '\0';
    NormalisePath(joined, normal, sizeof normal);
  }
  // A cut path would name some other file.
  if (strlen(normal) >= size) return false;
  memcpy(out, normal, strlen(normal) + 1);
  return true;
}

int readini(const char* fileName, const char* section, IniKey* table) {
  DebugLogF("readini: file %s, section %s\n", fileName, section);
  char path[MAX_PATH];
  IniFilePath(fileName, path, sizeof path);
  for (IniKey* row = table; row->key && row->key[0]; ++row) row->found = 0;
  // The table's keys come from one read of the section.
  IniReadBatch batch;
  for (IniKey* row = table; row->key && row->key[0]; ++row) {
    char value[kIniStringValue];
    ReadProfileString(section, row->key, kMissing, value, sizeof value, path);
    if (strcmp(value, kMissing) == 0 || !row->target) continue;
    switch (row->type) {
      case INI_STRING: memcpy(row->target, value, strlen(value) + 1); break;
      case INI_UNSIGNED:
      case INI_ULONG: *static_cast<uint32_t*>(row->target) = LeadingNumber(value); break;
      case INI_FLAG:
        *static_cast<uint32_t*>(row->target) = value[0] == 'y' || value[0] == 'Y' || value[0] == '1';
        break;
      default: break;
    }
    row->found = 1;
  }
  return 0;
}

int writeini(const char* fileName, const char* section, IniKey* table) {
  DebugLogF("writeini: file %s, section %s\n", fileName, section);
  char path[MAX_PATH];
  if (!IniFilePath(fileName, path, sizeof path)) return -1;
  ForgetBatchSections();
  // The whole table in one rewrite of the file.
  std::vector<std::string> values;
  std::vector<ProfileChange> changes;
  for (IniKey* row = table; row->key && row->key[0]; ++row) {
    if (!row->target) continue;
    char text[4096];
    switch (row->type) {
      case INI_STRING: {
        const char* s = static_cast<const char*>(row->target);
        size_t n = strlen(s);
        // The profile calls strip one pair of surrounding quotes on reading.
        if (n && s[0] == '"' && s[n - 1] == '"')
          snprintf(text, sizeof text, "\"%s\"", s);
        else
          snprintf(text, sizeof text, "%s", s);
        break;
      }
      case INI_UNSIGNED: snprintf(text, sizeof text, "%u", *static_cast<const uint32_t*>(row->target)); break;
      case INI_FLAG:
        snprintf(text, sizeof text, "%s", *static_cast<const uint32_t*>(row->target) ? "YES" : "NO");
        break;
      case INI_ULONG:
        snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(*static_cast<const uint32_t*>(row->target)));
        break;
      default: continue;
    }
    values.emplace_back(text);
    changes.push_back({section, row->key, nullptr});
  }
  for (size_t i = 0; i < changes.size(); ++i) changes[i].value = values[i].c_str();
  if (changes.empty()) return 0;
  return WriteProfileKeys(path, changes.data(), changes.size()) ? 0 : -1;
}

int readmainini(const char* section, IniKey* table) { return readini(kMainIni, section, table); }
int writemainini(const char* section, IniKey* table) { return writeini(kMainIni, section, table); }

const char* GetIniString(const char* section, const char* key) {
  char path[MAX_PATH];
  IniFilePath(kMainIni, path, sizeof path);
  GetPrivateProfileStringA(section, key, "", g_singleKeyValue, sizeof g_singleKeyValue, path);
  return g_singleKeyValue;
}

const char* GetNamedIniString(const char* iniName, const char* section, const char* key) {
  static char value[4096];
  char name[32], path[MAX_PATH];
  NamedIniFile(iniName, name, sizeof name);
  IniFilePath(name, path, sizeof path);
  GetPrivateProfileStringA(section, key, "", value, sizeof value, path);
  return value;
}

bool GetIniBool(const char* section, const char* key) {
  unsigned char first = ToUpper1252(static_cast<unsigned char>(GetIniString(section, key)[0]));
  return first == 'Y' || first == '1';
}

int GetIniInt(const char* section, const char* key) {
  long n = strtol(GetIniString(section, key), nullptr, 10);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

const char* GetServiceIniString(const char* iniName, const char* service, const char* key) {
  static char value[4096];
  char name[32], path[MAX_PATH], section[64];
  NamedIniFile(iniName, name, sizeof name);
  IniFilePath(name, path, sizeof path);
  snprintf(section, sizeof section, "Service %.40s", service);
  GetPrivateProfileStringA(section, key, "", value, sizeof value, path);
  return value;
}

int WriteIniString(const char* section, const char* key, const char* value) {
  ForgetBatchSections();
  char path[MAX_PATH];
  if (!IniFilePath(kMainIni, path, sizeof path)) return 0;
  return WriteProfileKey(section, key, value, path);
}

int WriteIniLong(const char* section, const char* key, unsigned long value) {
  char text[24];
  snprintf(text, sizeof text, "%lu", value);
  return WriteIniString(section, key, text);
}
