// Any bytes as every list form, selection file and section list: nothing
// crashes and every entry fits its fields.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "subscribe/folder_info.h"
#include "subscribe/join.h"
#include "subscribe/subscribe_lists.h"

namespace {
// One directory for the run, removed at its end.
char s_dir[64];

// mkdtemp fills the X's in place, so a non-empty s_dir means the directory already exists; the
// atexit handler removes it once at the end of the run.
std::string Dir() {
  if (!s_dir[0]) {
    std::strcpy(s_dir, "/tmp/fuzz_subscribeXXXXXX");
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
  const std::string dir = Dir();
  static const char* const kinds[] = {"net (Newsgroups)", "quorl (Conferences)", "quorl (Newsgroups)", "dvn (Forums)"};
  // The first byte picks the list kind so every form is reached; empty input takes the first kind.
  const char* chooser = kinds[size ? data[0] % 4 : 0];
  // The same bytes go under every list file name, so whichever files the chosen kind reads hold
  // the input.
  for (const char* file : {"conf.lis", "news.lis", "desc.lis", "confs.sel", "f.nam"}) Put(dir + file, data, size);
  SubscribeLoad load;
  load.kind = SubscribeKindOf(chooser);
  load.serviceDir = dir;
  load.selectionPath = dir + "confs.sel";
  load.folders = {std::string(reinterpret_cast<const char*>(data), size)};
  LoadSubscribeLists(load);
  for (int i = 0; i < g_subscribeList.Count(); ++i) {
    const auto* e = static_cast<const SubscribeEntry*>(g_subscribeList.At(i));
    // A NUL inside each fixed field shows that parsing kept the text within the array.
    if (!e || !memchr(e->name, 0, sizeof e->name) || !memchr(e->description, 0, sizeof e->description)) abort();
    NetListLine(*e);
    NetSelectionLine(*e);
  }
  for (int i = 0; i < g_subscribeSelConf.Count(); ++i) {
    const auto* s = static_cast<const SectionEntry*>(g_subscribeSelConf.At(i));
    if (!s || !memchr(s->name, 0, sizeof s->name)) abort();
  }
  CollectFileText("me");
  SectionSelectionText();
  for (const char* service : {"quorl", "ouc", "dvn"})
    if (FILE* in = fopen((dir + "conf.lis").c_str(), "rb")) {
      InfoNamesModerator(service, in, "alice");
      fclose(in);
    }
  const std::string typed(reinterpret_cast<const char*>(data), size);
  const std::string name = JoinName(load.kind, typed.c_str());
  // Any name JoinName produces that IsJoinableName accepts must be at most 100 characters and free
  // of spaces.
  if (IsJoinableName(name) && (name.size() > 100 || name.find(' ') != std::string::npos)) abort();
  return 0;
}
