/*
 * Decides which folders under the message path are services and records, once per process, which
 * of four named services exist. IsServiceDir judges a folder by its name and by a configuration
 * file inside it. ScanServiceDirs passes each folder of the message path through it and sets four
 * flags, which the Have functions fill on first use and ForgetServiceDirScan resets for a fresh
 * scan. CopyFileChunked copies a file under the wait cursor, writing through a hook tests can
 * replace, and warns when it fails.
 */
#include "core/service_dirs.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/fileio.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "core/file_exists.h"

// Found once for the process: the mail bindings and which services are installed.
MapiBindings g_mapiBindings;
const ServiceDirsHooks kDefaultServiceDirsHooks = {std::fwrite};
// A seam for the whole process, replaced by tests.
ServiceDirsHooks g_serviceDirsHooks = kDefaultServiceDirsHooks;

namespace {

// Each flag holds this until a scan, then 0 or 1.
constexpr unsigned kNotScanned = 0xFFFFFFFFu;
// Found once for the process: the mail bindings and which services are installed.
unsigned g_haveQuorl = kNotScanned, g_haveDvn = kNotScanned, g_haveNet = kNotScanned, g_haveLocal = kNotScanned;


bool Have(unsigned& flag) {
  // With an empty message path the scan sets nothing, so the flag stays unscanned, the answer is
  // false and the next call tries again.
  if (flag == kNotScanned) ScanServiceDirs();
  return flag == 1;
}

}  // namespace

// msmail and ccmail follow the mail bindings, the reserved folder names are refused, and so are
// names starting with "%" or "." or holding anything other than letters and digits. "local" always
// counts. Any other name needs "<name>int.cnf" or "<name>.cnf" inside its folder: "net" is checked
// as "net\netint.cnf", then "net\net.cnf".
bool IsServiceDir(const char* name) {
  if (!name || !name[0]) return false;
  if (SameText1252(name, "msmail")) return g_mapiBindings.first;
  if (SameText1252(name, "ccmail")) return g_mapiBindings.second;
  for (const char* other : {"pending", "backup", "spool", "temp", "ghosts", "scripts"})
    if (SameText1252(name, other)) return false;
  if (name[0] == '%' || name[0] == '.') return false;
  for (const char* p = name; *p; ++p)
    if (!IsAlnum1252(static_cast<unsigned char>(*p))) return false;
  if (SameText1252(name, "local")) return true;
  // Keeps "<name>int.cnf" within file[80]: 64 + 7 + 1 = 72 bytes.
  if (std::strlen(name) > 64) return false;
  char path[2 * MAX_PATH], file[80];
  snprintf(file, sizeof file, "%sint.cnf", name);
  JoinPath(path, sizeof path, {g_main.messagePath, name, file});
  if (PathExists(path)) return true;
  snprintf(file, sizeof file, "%s.cnf", name);
  JoinPath(path, sizeof path, {g_main.messagePath, name, file});
  return PathExists(path);
}

void ScanServiceDirs() {
  if (g_haveQuorl != kNotScanned || !g_main.messagePath[0]) return;
  // Zeroed before listing, so a failed listing leaves "none found" and no rescan.
  g_haveQuorl = g_haveDvn = g_haveNet = g_haveLocal = 0;
  // Listed by full path, so the current directory stays where it was.
  char pattern[MAX_PATH];
  // "*." matches names without an extension.
  if (!JoinPath(pattern, sizeof pattern, {g_main.messagePath, "*."})) return;
  char normalised[MAX_PATH];
  NormalisePath(pattern, normalised, sizeof normalised);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(normalised, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const char* name = found.cFileName;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name[0] == '.' || name[0] == '%') continue;
    if (!IsServiceDir(name)) continue;
    if (SameText1252(name, "dvn")) g_haveDvn = 1;
    if (SameText1252(name, "quorl")) g_haveQuorl = 1;
    if (SameText1252(name, "net")) g_haveNet = 1;
    if (SameText1252(name, "local")) g_haveLocal = 1;
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

bool HaveQuorl() { return Have(g_haveQuorl); }
bool HaveDvn() { return Have(g_haveDvn); }
bool HaveNet() { return Have(g_haveNet); }
bool HaveLocal() { return Have(g_haveLocal); }

void ForgetServiceDirScan() { g_haveQuorl = g_haveDvn = g_haveNet = g_haveLocal = kNotScanned; }

bool CopyFileChunked(const char* source, const char* target) {
  // Each return below balances BeginWait with EndWait before any warning box.
  BeginWait();
  FILE* in = fopen_rexcl(source, FO_BINARY);
  if (!in) {
    EndWait();
    WarnBoxF(loadstr(IDS_CANT_FIND), source);
    return false;
  }
  FILE* out = fopen_w(target, FO_BINARY);
  if (!out) {
    fileclose(in);
    EndWait();
    WarnBoxF(loadstr(IDS_CANT_CREATE_FILE), target);
    return false;
  }
  static char buffer[4096];
  bool ok = true;
  for (;;) {
    size_t n = std::fread(buffer, 1, sizeof buffer, in);
    if (n == 0) break;
    // A short write stops the copy and fails it.
    if (g_serviceDirsHooks.copyFileWrite(buffer, 1, n, out) != n) {
      ok = false;
      break;
    }
  }
  // A read error is not the end of the file: the copy would be short.
  if (std::ferror(in)) ok = false;
  if (std::fflush(out) != 0) ok = false;
  fileclose(in);
  fileclose(out);
  if (!ok) {
    // A partial copy must not pass for the file.
    EraseFile(target);
    EndWait();
    WarnBoxF(loadstr(IDS_UNABLE_TO_WRITE), target);
    return false;
  }
  EndWait();
  return true;
}
