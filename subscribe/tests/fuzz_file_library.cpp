// Any bytes as a .mod file, a forum's section list, a plain section list, a
// selection file, a stamp or a message's texts: nothing crashes, no name
// that leaves its directory is ever examined, and entries fit their fields.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "subscribe/file_library.h"
#include "subscribe/sections.h"

namespace {
char s_dir[64];

std::string Dir() {
  if (!s_dir[0]) {
    std::strcpy(s_dir, "/tmp/fuzz_filelibXXXXXX");
    if (!mkdtemp(s_dir)) abort();
    atexit([] { std::filesystem::remove_all(s_dir); });
  }
  return std::string(s_dir) + "/";
}

void Put(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* out = fopen(path.c_str(), "wb")) {
    if (size) fwrite(data, 1, size, out);  // no bytes may come with no buffer
    fclose(out);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const FileSizeOf sizeOf = [](const std::string& name) -> int64_t {
    if (!IsPlainFileName(name)) abort();
    return static_cast<int64_t>(name.size());
  };
  for (const std::string& line : lines) {
    FormatFileListLine(line, sizeOf);
    const ModLine mod = ParseModLine(line);
    const std::string rebuilt = BuildModLine(mod);
    if (rebuilt.find_first_of("\r\n") != std::string::npos) abort();
    SuggestedFileName("", line, line, text);
    for (const std::string& stem : ResumeStems(line))
      if (!IsPlainFileName(SafeResumeStem(stem) + ".res")) abort();
    LibraryAccessesArg(line);
  }
  FileListFromMod(lines, sizeOf);
  // A finder's message never names a file outside the library.
  const FinderFile found = ParseFinderMessage(text);
  if (!found.file.empty() && !IsPlainFileName(found.file)) abort();
  MessageFirstLine(text);
  ResumeAuthor(size % 2 == 0, text, text);
  struct tm today = {};
  today.tm_year = 126;
  LibraryAge(lines, today);
  LibrarySearch search;
  search.description = text;
  search.title = text;
  // A field's text can never end the action's block early.
  const std::string action = LibrarySearchAction(search);
  DvnUpload upload;
  upload.description = text;
  const std::string body = DvnUploadAction(upload);
  if (body.find("\n/EXIT\n") + 7 != body.size()) abort();

  const std::string dir = Dir();
  Put(dir + "f.nam", data, size);
  Put(dir + "libs.lst", data, size);
  LoadSelectionList(size && (data[0] & 1) ? "Libraries Available" : "Message Sections", (dir + "libs.lst").c_str(),
                    dir.c_str(), true, [](const std::string&) {});
  ReadPlainSectionList("forum", (dir + "f.nam").c_str());
  for (int i = 0; i < SelConf.Count(); ++i) {
    const auto* e = static_cast<const SectionEntry*>(SelConf.At(i));
    if (!e || !memchr(e->name, 0, sizeof e->name) || !memchr(e->namFile, 0, sizeof e->namFile)) abort();
  }
  SectionRows(true, "Libraries Available");
  LibraryListText();
  SelConf.SetSize(0);
  return 0;
}
