/*
 * Saves a document over its file: WriteWithBackup first copies the old file to a backup, then
 * rewrites the file, each through the safe rewrite. WriteNativeDocument hands the writer the text
 * section and then the formatting section.
 */
#include "wrx/wrx_docwrite.h"

#include <algorithm>
#include <memory>

namespace wrxdoc {

std::string BackupName(const std::string& name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("\\/");
  // "report.doc" gives "report.BU". "notes.text" has its dot five from the end and gives
  // "notes.text.BU", as does "a.b/c", whose dot lies before the slash.
  if (dot != std::string::npos && dot + 4 >= name.size() && (slash == std::string::npos || dot > slash))
    return name.substr(0, dot) + ".BU";
  return name + ".BU";
}

namespace {

struct FileCloser {
  // unique_ptr calls this only for a non-null handle.
  void operator()(FILE* f) const { std::fclose(f); }
};

bool CopyInto(FILE* from, FILE* to) {
  char buffer[64 * 1024];
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, from);
    if (got && std::fwrite(buffer, 1, got, to) != got) return false;
    // A short read ends the copy, and ferror tells the end of the file from a read error. An empty
    // file copies as empty.
    if (got < sizeof buffer) return std::ferror(from) == 0;
  }
}

}  // namespace

bool WriteWithBackup(const std::string& name, const std::string& temp, const std::string& backup,
                     const std::function<bool(FILE*)>& write, const SafeWriteHooks& hooks) {
  // The old file is copied, never moved aside: moving it would leave no file
  // under the user's name until the new one is in.
  std::unique_ptr<FILE, FileCloser> old(std::fopen(name.c_str(), "rb"));
  if (old && backup != name) {
    const std::string backupTemp = backup + ".~BU";
    if (!WriteFileSafelyVia(backup.c_str(), backupTemp.c_str(),
                            [&](FILE* f) { return CopyInto(old.get(), f); }, hooks))
      return false;
  }
  // The old file is closed before `name` is rewritten, so it is not held open while the new file
  // takes its place.
  old.reset();
  return WriteFileSafelyVia(name.c_str(), temp.c_str(), write, hooks);
}

int WriteNativeDocument(const std::function<bool(const uint8_t*, size_t)>& put, const uint8_t* bytes,
                        size_t textSize, size_t size) {
  // A textSize past the end is cut to size: size 100 with textSize 150 writes one 100-byte text
  // part and no formatting section.
  textSize = std::min(textSize, size);
  if (textSize && !put(bytes, textSize)) return 31;
  if (size > textSize && !put(bytes + textSize, size - textSize)) return 126;
  return 0;
}

}  // namespace wrxdoc
