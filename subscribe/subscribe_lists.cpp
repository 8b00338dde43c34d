#include "subscribe/subscribe_lists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string_view>

#include "core/text1252.h"
#include "msgbase/conf_list.h"
#include "online/action_file.h"

namespace {
constexpr size_t kNameMax = sizeof(SubscribeEntry::name) - 1;
constexpr size_t kDescriptionMax = sizeof(SubscribeEntry::description) - 1;
constexpr int64_t kLargeFile = 300000;

// Copies a name when it fits; a longer one would be some other name.
bool SetName(char (&field)[101], const char* text, size_t length) {
  if (length == 0 || length > kNameMax) return false;
  std::memcpy(field, text, length);
  field[length] = 0;
  return true;
}

// A description is only shown: cut it to fit.
void SetDescription(SubscribeEntry* entry, const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  CopyBounded(entry->description, sizeof entry->description, text, std::min(strlen(text), kDescriptionMax));
}

void ClearEntry(SubscribeEntry* entry) { std::memset(entry, 0, sizeof *entry); }

std::string JoinDir(const std::string& dir, const char* file) { return dir + file; }

SubscribeEntry* EntryAt(VirtualArray& list, int index) { return static_cast<SubscribeEntry*>(list.At(index)); }
SectionEntry* SectionIn(VirtualArray& array, int index) { return static_cast<SectionEntry*>(array.At(index)); }
SectionEntry* SectionAt(int index) { return SectionIn(g_subscribeSelConf, index); }

// Index of the entry called name (any case), or -1.
int FindByName(const char* name) {
  SubscribeEntry key;
  ClearEntry(&key);
  CopyBounded(key.name, sizeof key.name, name, strlen(name));
  return g_subscribeList.Find(&key);
}

// Inserts a joined folder's entry at its sorted place unless one of that name
// is there; either way it counts as joined.
void InsertJoined(const char* name) {
  SubscribeEntry entry;
  ClearEntry(&entry);
  if (!SetName(entry.name, name, strlen(name))) return;
  entry.pointer = -1;
  int at = g_subscribeList.InsertSorted(&entry);
  if (at < 0) return;
  if (SubscribeEntry* e = EntryAt(g_subscribeList, at)) e->state = e->savedState = 3;
}
}  // namespace

int CompareSubscribeEntries(const void* a, const void* b) {
  if (!a || !b) return 0;
  // Names are ended within their field; the bound only guards a damaged record.
  const char* x = static_cast<const SubscribeEntry*>(a)->name;
  const char* y = static_cast<const SubscribeEntry*>(b)->name;
  return CompareNoCase1252(std::string_view(x, strnlen(x, sizeof(SubscribeEntry::name))),
                           std::string_view(y, strnlen(y, sizeof(SubscribeEntry::name))));
}

void SelConfArrayInit(VirtualArray* array, const char* name, VirtualArrayCompare compare, uint32_t flags) {
  new (array) VirtualArray(name, sizeof(SectionEntry), compare, flags);
}

// The program's one subscription list and section selection, shared by its windows.
VirtualArray g_subscribeList("Subscribe", sizeof(SubscribeEntry), CompareSubscribeEntries);
VirtualArray g_subscribeSelConf("SubscribeSelConf", sizeof(SectionEntry), CompareSelConfEntries);

SubscribeKind SubscribeKindOf(const char* chooserText) {
  SubscribeKind kind = {};
  const char* blank = std::strchr(chooserText, ' ');
  const size_t keyLength = blank ? static_cast<size_t>(blank - chooserText) : strlen(chooserText);
  CopyBounded(kind.key, sizeof kind.key, chooserText, keyLength);
  kind.isNet = SameText1252(kind.key, "net");
  kind.isDravenet = SameText1252(kind.key, "dvn");
  kind.isQuorl = SameText1252(kind.key, "quorl");
  if (kind.isQuorl && blank && std::strcmp(blank + 1, "(Newsgroups)") == 0) {
    kind.newsgroupMode = kind.isNet = true;
    kind.isQuorl = false;
  }
  return kind;
}

// --- List forms ---------------------------------------------------------------
ListForm ListLineReader::DravenetForm(const char* firstLine) {
  return std::strncmp(firstLine, "FORUMS.LST", 10) == 0 ? ListForm::DravenetHeaded : ListForm::DravenetPlain;
}

bool ListLineReader::Next(const char* line, SubscribeEntry* out) {
  ++lineNumber_;
  ClearEntry(out);
  out->pointer = -1;
  const size_t length = strlen(line);
  switch (form_) {
    case ListForm::QuorlConferences:
    case ListForm::DravenetPlain:
      // The first line and every line up to the first "--" line are a heading.
      if (inHeading_) {
        if (lineNumber_ > 1 && std::strncmp(line, "--", 2) == 0) inHeading_ = false;
        return false;
      }
      break;
    case ListForm::DravenetHeaded:
      if (inHeading_) {
        if (lineNumber_ > 1 && length >= 40 && std::string_view(line, 40) == std::string(40, '-')) inHeading_ = false;
        return false;
      }
      break;
    default: break;
  }

  switch (form_) {
    case ListForm::QuorlConferences: {
      if (length < 3 || (line[0] != 'c' && line[0] != 'o') || line[1] != ' ') return false;
      if (!IsAlnum1252(static_cast<unsigned char>(line[2]))) return false;
      const char* end = std::strchr(line + 2, ' ');
      const size_t nameLength = end ? static_cast<size_t>(end - (line + 2)) : length - 2;
      if (!SetName(out->name, line + 2, nameLength)) return false;
      out->closed = line[0] == 'c';
      // The description column starts at offset 17; a longer name pushes it on.
      if (end) SetDescription(out, end - line >= 17 ? end + 1 : length > 17 ? line + 17 : "");
      return true;
    }
    case ListForm::Net: {
      const char* blank1 = std::strchr(line, ' ');
      const char* blank2 = blank1 ? std::strchr(blank1 + 1, ' ') : nullptr;
      const char* blank3 = blank2 ? std::strchr(blank2 + 1, ' ') : nullptr;
      if (!blank3) return false;
      if (!SetName(out->name, line, static_cast<size_t>(blank1 - line))) return false;
      const char flag = blank3[1];
      out->readOnly = flag == 'n';
      out->moderated = flag == 'm';
      if (flag && blank3[2] == ' ') SetDescription(out, blank3 + 3);
      return true;
    }
    case ListForm::DravenetHeaded: {
      if (length < 36) return false;
      const char* name = line + 35;
      const char* end = std::strchr(name, ' ');
      if (!SetName(out->name, name, end ? static_cast<size_t>(end - name) : strlen(name))) return false;
      std::string description(line, 34);
      rtrim(description.data());
      SetDescription(out, description.c_str());
      return true;
    }
    case ListForm::DravenetPlain: {
      if (length < 56 || !IsAlnum1252(static_cast<unsigned char>(line[55]))) return false;
      const char* last = std::strrchr(line, ' ');
      if (!last) return false;
      if (!SetName(out->name, last + 1, strlen(last + 1))) return false;
      std::string description(line, static_cast<size_t>(last - line));
      rtrim(description.data());
      SetDescription(out, description.c_str());
      return true;
    }
    case ListForm::QuorlNewsgroups: {
      size_t nameLength = 0;
      while (line[nameLength] && !IsBlankChar(line[nameLength])) ++nameLength;
      if (!SetName(out->name, line, nameLength)) return false;
      SetDescription(out, line + nameLength);
      return true;
    }
  }
  return false;
}

bool ReadListLine(FILE* in, std::string* line, size_t max) {
  line->clear();
  char block[4096];
  bool any = false;
  // A block at a time: the C library's character reads lock the stream each.
  while (fgets(block, sizeof block, in)) {
    any = true;
    size_t n = strlen(block);
    const bool ended = n > 0 && block[n - 1] == '\n';
    if (ended) --n;
    // A NUL byte hides the rest of its block: a damaged line, read on safely.
    if (line->size() < max) line->append(block, std::min(n, max - line->size()));
    if (ended) break;
  }
  if (!any) return false;
  while (!line->empty() && (line->back() == '\r' || line->back() == ' ' || line->back() == '\t')) line->pop_back();
  return true;
}

std::string NetListLine(const SubscribeEntry& entry) {
  const char flag = entry.readOnly ? 'n' : entry.moderated ? 'm' : 'y';
  std::string line = std::string(entry.name) + " 0 0 " + flag;
  if (entry.description[0]) line += std::string(" ") + entry.description;
  return line + "\n";
}

std::string NetSelectionLine(const SubscribeEntry& entry) {
  char text[160];
  snprintf(text, sizeof text, "%s %010ld %c\n", entry.name, static_cast<long>(entry.pointer),
           entry.state == 3 ? 'f' : 'h');
  return text;
}

// --- Loading ------------------------------------------------------------------
namespace {
// Reads a list file into the array; progress runs to scale percent.
void ReadList(FILE* in, const SubscribeKind& kind, int64_t size, int scale, const std::function<void(int)>& progress,
              bool* outOfOrder) {
  std::string line;
  ListForm form = kind.newsgroupMode ? ListForm::QuorlNewsgroups
                  : kind.isNet       ? ListForm::Net
                                     : ListForm::QuorlConferences;
  bool first = true;
  int shown = -1;
  std::string previous;
  ListLineReader reader(form);
  long done = 0;
  while (ReadListLine(in, &line)) {
    if (first && kind.isDravenet) reader = ListLineReader(ListLineReader::DravenetForm(line.c_str()));
    first = false;
    SubscribeEntry entry;
    if (reader.Next(line.c_str(), &entry)) {
      if (kind.isNet && !previous.empty() && CompareNoCase1252(entry.name, previous) < 0) *outOfOrder = true;
      previous = entry.name;
      if (kind.isNet) entry.pointer = 0;
      g_subscribeList.Append(&entry);
    }
    if (progress && size > 0) {
      done = ftell(in);
      const int percent = static_cast<int>(done * scale / size);
      if (percent != shown) progress(shown = percent);
    }
  }
}

// desc.lis: "name<TAB>...description" lines replace the entries' descriptions.
bool MergeDescriptions(FILE* in, int64_t size, const std::function<void(int)>& progress) {
  std::string line;
  bool changed = false;
  int shown = -1;
  while (ReadListLine(in, &line)) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos && tab > 0 && tab <= kNameMax) {
      const int at = FindByName(line.substr(0, tab).c_str());
      if (at >= 0)
        if (SubscribeEntry* e = EntryAt(g_subscribeList, at)) {
          SetDescription(e, line.c_str() + tab + 1);
          changed = true;
        }
    }
    if (progress && size > 0) {
      const int percent = 50 + static_cast<int>(ftell(in) * 50 / size);
      if (percent != shown) progress(shown = percent);
    }
  }
  return changed;
}

// confs.sel: "name pointer mode" per line. A missing newsgroup joins the list.
bool ReadNetSelection(FILE* in) {
  std::string line;
  bool changed = false;
  while (ReadListLine(in, &line)) {
    char* words[3] = {};
    int n = 0;
    for (char* p = line.data(); *p && n < 3;) {
      while (IsBlankChar(*p)) ++p;
      if (!*p) break;
      words[n++] = p;
      while (*p && !IsBlankChar(*p)) ++p;
      if (*p) *p++ = 0;
    }
    if (n < 2) continue;
    SubscribeEntry entry;
    ClearEntry(&entry);
    if (!SetName(entry.name, words[0], strlen(words[0]))) continue;
    int at = g_subscribeList.Find(&entry);
    if (at < 0) {
      at = g_subscribeList.InsertSorted(&entry);
      changed = true;
    }
    SubscribeEntry* e = at >= 0 ? EntryAt(g_subscribeList, at) : nullptr;
    if (!e) continue;
    e->pointer = static_cast<int32_t>(std::strtol(words[1], nullptr, 10));
    e->days = 0;
    const char mode = n > 2 ? words[2][0] : 0;
    e->state = mode == 'f' ? 3 : mode == 'h' ? 2 : 0;
    e->savedState = e->state;
  }
  return changed;
}

void AddJoinedFolders(const SubscribeLoad& load) {
  const SubscribeKind& kind = load.kind;
  std::string previous;
  for (const std::string& folder : load.folders) {
    const size_t colon = folder.find(':');
    std::string name = colon == std::string::npos ? folder : folder.substr(colon + 1);
    if (kind.newsgroupMode) {
      if (!stristr(folder.c_str(), ":usenet_")) continue;
      strirepl(name.data(), "usenet_", "");
      name.resize(strlen(name.c_str()));
      std::replace(name.begin(), name.end(), '/', '.');
    } else if (kind.isQuorl) {
      name = name.substr(0, name.find('/'));
      if (SameText1252(name, "mail") || SameText1252(name, "actions") || name == previous) continue;
      previous = name;
    } else {
      continue;
    }
    InsertJoined(name.c_str());
  }
  if (kind.isDravenet) {
    for (int i = 0; i < g_subscribeSelConf.Count(); ++i) {
      const SectionEntry* s = SectionAt(i);
      if (!s) break;
      std::string forum(s->name, strnlen(s->name, sizeof s->name));
      forum = UpperText1252(forum.substr(0, forum.find('/')));
      if (forum == previous) continue;
      previous = forum;
      InsertJoined(forum.c_str());
    }
  }
}

bool WriteNetList(const std::string& path) {
  return WriteFileSafely(
      path.c_str(),
      [](FILE* out) {
        for (int i = 0; i < g_subscribeList.Count(); ++i) {
          const SubscribeEntry* e = EntryAt(g_subscribeList, i);
          if (!e) return false;
          const std::string line = NetListLine(*e);
          if (fputs(line.c_str(), out) == EOF) return false;
        }
        return true;
      },
      *g_subscribeFileHooks.safeWrite);
}
}  // namespace

SubscribeLoadResult LoadSubscribeLists(const SubscribeLoad& load) {
  SubscribeLoadResult result;
  const SubscribeKind& kind = load.kind;
  const SubscribeFileHooks& files = g_subscribeFileHooks;
  g_subscribeList.SetSize(0);

  int64_t descSize = 0;
  time_t descTime = 0;
  const std::string descPath = JoinDir(load.serviceDir, "desc.lis");
  const bool descLarge = kind.isNet && files.examine(descPath.c_str(), &descSize, &descTime) && descSize > kLargeFile;

  const std::string listPath = JoinDir(load.serviceDir, kind.newsgroupMode ? "news.lis" : "conf.lis");
  int64_t listSize = 0;
  time_t listTime = 0;
  if (!files.examine(listPath.c_str(), &listSize, &listTime)) {
    result.queueQuietRefresh = true;
  } else {
    result.listTime = listTime;
  }
  bool outOfOrder = false;
  bool busy = false;
  if (FILE* in = files.openRead(listPath.c_str(), &busy)) {
    const bool showProgress = listSize > kLargeFile || descLarge;
    ReadList(in, kind, listSize, descLarge ? 50 : 100, showProgress ? load.progress : nullptr, &outOfOrder);
    fclose(in);
  }
  if (kind.isDravenet || kind.isQuorl || kind.newsgroupMode || outOfOrder) g_subscribeList.Sort();

  if (kind.isDravenet) LoadSectionSelection(load.selectionPath.c_str(), load.serviceDir.c_str());
  AddJoinedFolders(load);

  if (kind.isNet && !kind.newsgroupMode) {
    bool changed = false;
    bool descMerged = false;
    if (FILE* in = files.openRead(descPath.c_str(), &busy)) {
      // Merged, it has done its work and goes, whether or not it named a listed group.
      MergeDescriptions(in, descSize, descLarge ? load.progress : nullptr);
      changed = descMerged = true;
      fclose(in);
    }
    busy = false;
    const std::string selPath = JoinDir(load.serviceDir, "confs.sel");
    if (FILE* in = files.openRead(selPath.c_str(), &busy)) {
      changed |= ReadNetSelection(in);
      fclose(in);
    }
    result.selectionBusy = busy;
    if (g_subscribeList.Count() > 0 && changed) {
      // The list keeps its old time: its age tells when it was collected.
      int64_t size = 0;
      time_t modified = 0;
      const bool known = files.examine(listPath.c_str(), &size, &modified);
      if (WriteNetList(listPath)) {
        result.rewroteList = true;
        if (known) files.setModified(listPath.c_str(), modified);
        // Only once its descriptions are safely in the list.
        if (descMerged) files.remove(descPath.c_str());
      }
    }
  }
  if (load.progress) load.progress(0);
  return result;
}

// --- Dravenet sections ------------------------------------------------------------
std::string ForumNamFileName(const char* forum) { return LowerText1252(forum).substr(0, 8) + ".nam"; }

namespace {
std::string ForumOf(const char* sectionName, size_t size) {
  std::string name(sectionName, strnlen(sectionName, size));
  return name.substr(0, name.find('/'));
}

// The section number of "forum/S<n>...", or -1.
int SectionNumber(const char* name) {
  const char* s = std::strstr(name, "/S");
  if (!s || s[2] < '0' || s[2] > '9') return -1;
  int n = s[2] - '0';
  if (s[3] >= '0' && s[3] <= '9') n = n * 10 + (s[3] - '0');
  return n;
}
}  // namespace

std::string MergeSectionNames(const char* path, const char* namFile, const char* marker) {
  SectionMerge merge;
  merge.into = &g_subscribeSelConf;
  return MergeSectionNames(path, namFile, marker, merge);
}

std::string MergeSectionNames(const char* path, const char* namFile, const char* marker, const SectionMerge& merge) {
  VirtualArray& into = *merge.into;
  auto log = [&merge](const std::string& line) {
    if (merge.log) merge.log(line);
  };
  bool busy = false;
  FILE* in = g_subscribeFileHooks.openRead(path, &busy);
  if (!in) return "";
  log("dvnnamparse: opened ok\n");
  std::string line, forum;
  while (ReadListLine(in, &line, 100))
    if (!line.empty() && line[0] == '#') {
      forum = LowerText1252(line.size() > 7 ? std::string_view(line).substr(7) : std::string_view());
      break;
    }
  log("dvnnamparse: conf=" + forum + "\n");
  bool found = false;
  if (!forum.empty())
    while (ReadListLine(in, &line, 100))
      if (line.find(marker) != std::string::npos) {
        found = true;
        log("dvnnamparse: found section ok\n");
        // The heading line itself is not a section.
        log("dvnnamparse: skipped line ok\n");
        break;
      }
  const std::string stem = merge.prefix + forum;
  int before = -1;
  while (found && ReadListLine(in, &line, 100) && line.size() > 1 && line[1] >= '0' && line[1] <= '9') {
    log("dvnnamparse: ln='" + line + "'\n");
    const int number = std::atoi(line.c_str());
    log("dvnnamparse: num=" + std::to_string(number) + "\n");
    if (number < before) break;
    before = number;
    std::string text = line.substr(line[0] == ' ' ? 1 : 0);
    std::replace(text.begin(), text.end(), ' ', '_');
    std::string name = stem + "/S" + text;
    if (name.back() == '/') continue;
    if (name.size() > merge.nameMax) {
      if (!merge.cutLongNames) continue;
      name.resize(merge.nameMax);
    }
    if (name.size() >= sizeof(SectionEntry::name)) continue;
    log("dvnnamparse: topic='" + name + "'\n");
    // A section keeps its choice when its name changes: match by number.
    const size_t prefix = stem.size() + 2 + 2;
    int hit = -1;
    for (int i = 0; i < into.Count(); ++i) {
      SectionEntry* s = SectionIn(into, i);
      if (!s) break;
      if (strnlen(s->name, sizeof s->name) < prefix || std::strncmp(s->name, name.c_str(), prefix) != 0) continue;
      hit = i;
      break;
    }
    log("dvnnamparse: firsthit=" + std::to_string(hit) + ", Count=" + std::to_string(into.Count()) + "\n");
    if (hit >= 0) {
      log("dvnnamparse: found, overwrite name\n");
      SectionEntry* s = SectionIn(into, hit);
      CopyBounded(s->name, sizeof s->name, name.data(), name.size());
      CopyBounded(s->namFile, sizeof s->namFile, namFile, strlen(namFile));
      s->flags |= SectionListed;
      log("dvnnamparse: found, overwrite name - done\n");
    } else {
      log("dvnnamparse: not found, adding\n");
      SectionEntry entry = {};
      CopyBounded(entry.name, sizeof entry.name, name.data(), name.size());
      CopyBounded(entry.namFile, sizeof entry.namFile, namFile, strlen(namFile));
      entry.flags = SectionListed;
      into.InsertSorted(&entry);
      log("dvnnamparse: not found, adding - done\n");
    }
  }
  log("dvnnamparse: after for() loop\n");
  log("dvnnamparse: before fclose()\n");
  fclose(in);
  log("dvnnamparse: end\n");
  return found ? forum : "";
}

void LoadSectionSelection(const char* selectionPath, const char* serviceDir) {
  FinishCollectSave(serviceDir);
  const SubscribeFileHooks& files = g_subscribeFileHooks;
  g_subscribeSelConf.SetSize(0);
  g_subscribeSelConf.Sort();
  bool busy = false;
  if (FILE* in = files.openRead(selectionPath, &busy)) {
    std::string line;
    while (ReadListLine(in, &line)) {
      const size_t blank = line.find(' ');
      if (blank == std::string::npos || blank == 0 || blank >= sizeof(SectionEntry::name)) continue;
      SectionEntry entry = {};
      std::memcpy(entry.name, line.data(), blank);
      entry.flags = static_cast<uint32_t>(std::strtoul(line.c_str() + blank + 1, nullptr, 10)) & SectionChoices;
      g_subscribeSelConf.InsertSorted(&entry);
    }
    fclose(in);
  }
  const std::string dir = serviceDir;
  std::set<std::string> listed;
  for (const std::string& file : files.namFiles(serviceDir)) {
    const std::string forum = MergeSectionNames((dir + file).c_str(), file.c_str(), "Message Sections");
    if (!forum.empty()) listed.insert(forum);
  }
  // A section its forum's list no longer holds goes with its choice. A forum
  // with no list at all (joined, its list deleted by the join and not yet
  // collected) keeps its choices whole, to be written and collected.
  for (int i = g_subscribeSelConf.Count() - 1; i >= 0; --i) {
    SectionEntry* s = SectionAt(i);
    if (!s) break;
    if (s->flags & SectionListed) continue;
    if (listed.count(LowerText1252(ForumOf(s->name, sizeof s->name))))
      g_subscribeSelConf.RemoveAt(i);
    else
      s->flags |= SectionListed;
  }
}

namespace {
const char kSectionList[] = " 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24";

std::string CollectAction(const char* userId, const char* title, const char* command, const std::string& forum,
                          const std::string& list) {
  const char* args[4] = {forum.c_str(), list.c_str(), nullptr, nullptr};
  return FormatScriptEntry(userId, title, 90, command, args);
}

// The whole file, or empty when there is none; false when it is there and
// cannot be read.
bool ReadWholeListFile(const char* path, std::string* out) {
  out->clear();
  bool busy = false;
  FILE* in = g_subscribeFileHooks.openRead(path, &busy);
  if (!in) return !busy;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof block, in)) > 0) out->append(block, n);
  const bool read = !ferror(in);
  fclose(in);
  return read;
}

std::string CollectJournal(const char* serviceDir) { return std::string(serviceDir) + "confs.jnl"; }

// confs.clt and the selection file are one change: both new or both old.
// The temporary files closed whole during one WriteCollectFiles: the first
// is confs.clt's, so one closed and no second tells the selection file failed.
const SafeWriteHooks* s_collectHooks = nullptr;
int s_collectClosed = 0;
bool CountingCloseTemp(FILE* file) {
  const bool closed = s_collectHooks->closeTemp(file);
  if (closed) ++s_collectClosed;
  return closed;
}

// *selectionFailed: confs.clt was written and the selection file was not.
bool WriteCollectFiles(const char* serviceDir, const char* selectionPath, const std::string& collect,
                       const std::string& selection, bool* selectionFailed = nullptr) {
  auto writeText = [](const std::string& text) {
    return [&text](FILE* out) { return fwrite(text.data(), 1, text.size(), out) == text.size(); };
  };
  s_collectHooks = g_subscribeFileHooks.safeWrite;
  s_collectClosed = 0;
  SafeWriteHooks counting = *s_collectHooks;
  counting.closeTemp = CountingCloseTemp;
  const bool ok = WriteFilesTogether(CollectJournal(serviceDir).c_str(),
                                     {{std::string(serviceDir) + "confs.clt", writeText(collect)},
                                      {selectionPath, writeText(selection)}},
                                     counting);
  if (selectionFailed) *selectionFailed = !ok && s_collectClosed == 1;
  return ok;
}
}  // namespace

bool FinishCollectSave(const char* serviceDir) {
  return FinishFilesTogether(CollectJournal(serviceDir).c_str(), *g_subscribeFileHooks.safeWrite);
}

bool AddForumPlaceholder(const char* serviceDir, const char* selectionPath, const char* userId, const char* forum,
                         bool full, bool inMemory) {
  const std::string lower = LowerText1252(forum);
  const std::string namPath = std::string(serviceDir) + ForumNamFileName(forum);
  std::string nam = "#forum " + std::string(forum) + "\nMessage Sections Available:\n";
  std::string sections;
  for (int i = 0; i < 25; ++i) sections += " " + std::to_string(i) + " Unknown Section Name\n";
  nam += sections + "Libraries Available:\n" + sections;
  const bool namWritten = WriteFileSafely(
      namPath.c_str(), [&](FILE* out) { return fwrite(nam.data(), 1, nam.size(), out) == nam.size(); },
      *g_subscribeFileHooks.safeWrite);
  const uint32_t flags = SectionListed | (full ? SectionFull : SectionHeaders);
  if (inMemory) {
    const std::string namFile = ForumNamFileName(forum);
    for (int i = 0; i < 25; ++i) {
      SectionEntry entry = {};
      const std::string name = lower + "/S" + std::to_string(i) + "_Unknown_Section_Name";
      if (name.size() >= sizeof entry.name) return false;
      CopyBounded(entry.name, sizeof entry.name, name.data(), name.size());
      CopyBounded(entry.namFile, sizeof entry.namFile, namFile.data(), namFile.size());
      entry.flags = flags;
      // A forum joined again keeps one entry per section.
      g_subscribeSelConf.InsertSorted(&entry);
    }
    return namWritten;
  }
  const std::string action = CollectAction(userId, "Download messages", "DownMessages", lower, kSectionList);
  std::string lines;
  for (int i = 0; i < 25; ++i)
    lines += lower + "/S" + std::to_string(i) + "_Unknown_Section_Name " + std::to_string(flags) + "\n";
  const std::string cltPath = std::string(serviceDir) + "confs.clt";
  std::string collect, selection;
  return namWritten && FinishCollectSave(serviceDir) && ReadWholeListFile(cltPath.c_str(), &collect) &&
         ReadWholeListFile(selectionPath, &selection) &&
         WriteCollectFiles(serviceDir, selectionPath, collect + action, selection + lines);
}

std::string CollectFileText(const char* userId, VirtualArray& sections) {
  std::string out;
  std::string forum, roots, headers, messages;
  bool allFull = true, waiting = false, fromYou = false;
  auto flush = [&]() {
    if (forum.empty()) return;
    const std::string you = fromYou ? " y" : "";
    if (!roots.empty()) out += CollectAction(userId, "Download roots", "DownRoots", forum, roots + you);
    if (!headers.empty()) out += CollectAction(userId, "Download headers", "DownHeaders", forum, headers + you);
    if (!messages.empty())
      out += CollectAction(userId, "Download messages", "DownMessages", forum,
                           (allFull ? std::string("all") : messages) + you);
    if (roots.empty() && headers.empty() && messages.empty() && (waiting || fromYou))
      out += CollectAction(userId, "Download waiting messages", "DownMessages", forum, fromYou ? "y" : "");
  };
  for (int i = 0; i < sections.Count(); ++i) {
    const SectionEntry* s = SectionIn(sections, i);
    if (!s) break;
    const std::string sectionForum = ForumOf(s->name, sizeof s->name);
    if (sectionForum != forum) {
      flush();
      forum = sectionForum;
      roots.clear(), headers.clear(), messages.clear();
      allFull = true, waiting = false, fromYou = false;
    }
    char name[sizeof s->name + 1] = {};
    std::memcpy(name, s->name, sizeof s->name);
    const int number = SectionNumber(name);
    const std::string item = number >= 0 ? " " + std::to_string(number) : std::string();
    if (s->flags & (SectionHeaders | SectionFull | SectionRoots)) {
      if (s->flags & SectionFull) {
        messages += item;
      } else {
        allFull = false;
        (s->flags & SectionRoots ? roots : headers) += item;
      }
    } else {
      allFull = false;
    }
    if (s->flags & SectionWaiting) waiting = true;
    if (s->flags & SectionFromYou) fromYou = true;
  }
  flush();
  return out;
}

std::string SectionSelectionText(VirtualArray& sections) {
  std::string out;
  for (int i = 0; i < sections.Count(); ++i) {
    const SectionEntry* s = SectionIn(sections, i);
    if (!s) break;
    if (!(s->flags & SectionListed)) continue;
    out += std::string(s->name, strnlen(s->name, sizeof s->name)) + " " + std::to_string(s->flags) + "\n";
  }
  return out;
}

CollectWriteResult WriteCollectFile(const char* serviceDir, const char* selectionPath, const char* userId,
                                    VirtualArray& sections) {
  bool selectionFailed = false;
  if (!WriteCollectFiles(serviceDir, selectionPath, CollectFileText(userId, sections), SectionSelectionText(sections),
                         &selectionFailed))
    return selectionFailed ? CollectWriteResult::SelectionFailed : CollectWriteResult::CollectFailed;
  return CollectWriteResult::Written;
}

bool WriteNetSelection(const char* path, int* changed) {
  int changes = 0;
  const bool written = WriteFileSafely(
      path,
      [&](FILE* out) {
        changes = 0;
        for (int i = 0; i < g_subscribeList.Count(); ++i) {
          const SubscribeEntry* e = EntryAt(g_subscribeList, i);
          if (!e) return false;
          if (e->state == 0) continue;
          if (e->state != e->savedState) ++changes;
          if (fputs(NetSelectionLine(*e).c_str(), out) == EOF) return false;
        }
        return true;
      },
      *g_subscribeFileHooks.safeWrite);
  if (!written) return false;
  for (int i = 0; i < g_subscribeList.Count(); ++i)
    if (SubscribeEntry* e = EntryAt(g_subscribeList, i)) e->savedState = e->state;
  if (changed) *changed = changes;
  return true;
}
