// What a service offers to join and what the user chose: the two lists of the
// subscribe window, the forms of the list files that fill them, and the
// selection and collection files that carry the choices to a connection.
// Portable: the files come through the C library and SubscribeFileHooks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/safe_write.h"
#include "core/virtual_array.h"

// The list records are byte-packed, in the sizes the lists always had.
#pragma pack(push, 1)
// One conference, forum or newsgroup of a service's list.
struct SubscribeEntry {
  char name[101];
  char description[201];
  int32_t pointer;  // net: confs.sel's pointer (0 all, -N the last N); else the join's last-N count, -1 unset
  int32_t days;     // Dravenet: the join's last-N-days count, -1 unset
  int32_t closed;
  int32_t readOnly;
  int32_t moderated;
  int32_t state;       // shown choice: 0 none, 2 headers only, 3 full messages
  int32_t savedState;  // as loaded or last applied
  char handle[102];
};
static_assert(sizeof(SubscribeEntry) == 432, "the list's records keep their stored size");

// One message section of a Dravenet forum: "forum/S<n>_<name>".
struct SectionEntry {
  char name[101];
  char namFile[21];
  uint32_t flags;  // SectionFlags
  char spare[4];
};
#pragma pack(pop)
static_assert(sizeof(SectionEntry) == 130, "the list's records keep their stored size");

enum SectionFlags : uint32_t {
  SectionWaiting = 0x0100,
  SectionHeaders = 0x0200,
  SectionFull = 0x0400,
  SectionListed = 0x0800,
  SectionFromYou = 0x1000,
  SectionRoots = 0x2000,
  SectionChoices = SectionWaiting | SectionHeaders | SectionFull | SectionFromYou | SectionRoots,
};

// Which rules apply, from the service chooser's text "key (Kind)".
struct SubscribeKind {
  char key[32];
  bool isNet;
  bool isDravenet;
  bool isQuorl;
  bool newsgroupMode;  // the Quorl newsgroup list, which follows the net rules
};
SubscribeKind SubscribeKindOf(const char* chooserText);

// The lists, built before start-up, each for the program's run.
extern VirtualArray g_subscribeList;     // "Subscribe", by name without regard to case
extern VirtualArray g_subscribeSelConf;  // "SubscribeSelConf", by the folder order
int CompareSubscribeEntries(const void* a, const void* b);

// Constructs an array of SectionEntry records in place.
void SelConfArrayInit(VirtualArray* array, const char* name, VirtualArrayCompare compare, uint32_t flags);

// The files of the subscription code. Defaults: the C library natively; the
// Windows calls and the program's safe rewrite in the program.
struct SubscribeFileHooks {
  // Opens for shared reading; *busy is set when another holds it exclusively.
  FILE* (*openRead)(const char* path, bool* busy);
  // Size and modification time; false when the file cannot be examined.
  bool (*examine)(const char* path, int64_t* size, time_t* modified);
  bool (*setModified)(const char* path, time_t modified);
  bool (*remove)(const char* path);
  // The file names (without directory) of dir matching "*.nam".
  std::vector<std::string> (*namFiles)(const char* dir);
  const SafeWriteHooks* safeWrite;
};
extern SubscribeFileHooks g_subscribeFileHooks;
extern const SubscribeFileHooks kDefaultSubscribeFileHooks;

// --- List forms ---------------------------------------------------------------
enum class ListForm { QuorlConferences, Net, DravenetHeaded, DravenetPlain, QuorlNewsgroups };

// Line by line reader of one list file: skips the heading of its form and
// turns each data line into an entry. A line that breaks the form's rules,
// or whose name does not fit the entry, gives nothing; a long description is
// cut to fit.
class ListLineReader {
 public:
  explicit ListLineReader(ListForm form) : form_(form) {}
  // The form of a Dravenet list follows from its first line.
  static ListForm DravenetForm(const char* firstLine);
  // line has no line end and no trailing blanks.
  bool Next(const char* line, SubscribeEntry* out);

 private:
  ListForm form_;
  int lineNumber_ = 0;
  bool inHeading_ = true;
};

// Reads one line of any length; keeps at most max characters of it (the rest
// of the line is dropped), without its line end and trailing blanks. False at
// end of file.
bool ReadListLine(FILE* in, std::string* line, size_t max = 4096);

// The net form's line for an entry: "%s 0 0 %c %s\n" or without description.
std::string NetListLine(const SubscribeEntry& entry);
// A confs.sel line: name, the pointer in ten characters with its sign, f or h.
std::string NetSelectionLine(const SubscribeEntry& entry);

// --- Loading ------------------------------------------------------------------
struct SubscribeLoad {
  SubscribeKind kind;
  std::string serviceDir;     // ends with the path separator
  std::string selectionPath;  // the Dravenet selection file
  // Folders of this service from the conference list, "service:conf/topic".
  std::vector<std::string> folders;
  // Progress 0..100 when the files are large; may be empty.
  std::function<void(int)> progress;
};
struct SubscribeLoadResult {
  time_t listTime = -1;  // -1 when the list file was never collected
  bool queueQuietRefresh = false;
  bool selectionBusy = false;  // confs.sel held during a connection
  bool rewroteList = false;    // conf.lis was written anew (net)
};
// Fills g_subscribeList (and g_subscribeSelConf for Dravenet).
SubscribeLoadResult LoadSubscribeLists(const SubscribeLoad& load);

// Fills g_subscribeSelConf from the selection file and the forums' .nam files.
void LoadSectionSelection(const char* selectionPath, const char* serviceDir);
// Merges one .nam file into g_subscribeSelConf; the forum it names, lower
// case, or empty when it names none.
std::string MergeSectionNames(const char* path, const char* namFile, const char* marker);
// The same reader for other arrays of sections: names begin with `prefix`
// (a service key and ":", or nothing), longer names than nameMax are cut or
// skipped, and each step is told to `log`.
struct SectionMerge {
  VirtualArray* into = nullptr;
  std::string prefix;
  size_t nameMax = sizeof(SectionEntry::name) - 1;
  bool cutLongNames = false;
  std::function<void(const std::string&)> log;
};
std::string MergeSectionNames(const char* path, const char* namFile, const char* marker, const SectionMerge& merge);

// "<forum lower case, cut to 8>.nam": the section list file of a forum, as
// the placeholder and the service write it.
std::string ForumNamFileName(const char* forum);

// A placeholder list for a forum joined before its sections are known.
// inMemory: its 25 sections go into g_subscribeSelConf; otherwise the collect
// action and the selection lines are appended to the files. False when a file
// could not be written.
bool AddForumPlaceholder(const char* serviceDir, const char* selectionPath, const char* userId, const char* forum,
                         bool full, bool inMemory);

// confs.clt's actions for g_subscribeSelConf (user's id in each header).
std::string CollectFileText(const char* userId, VirtualArray& sections = g_subscribeSelConf);
// The selection file's lines for the listed sections.
std::string SectionSelectionText(VirtualArray& sections = g_subscribeSelConf);
enum class CollectWriteResult { Written, CollectFailed, SelectionFailed };
// Writes confs.clt and the selection file as one change (the journal
// confs.jnl of the service directory): after a stop both are old or, once
// FinishCollectSave ran, both new.
CollectWriteResult WriteCollectFile(const char* serviceDir, const char* selectionPath, const char* userId,
                                    VirtualArray& sections = g_subscribeSelConf);
// Completes a change of confs.clt and the selection file that a stop cut
// short; the readers of the two files call it first. False when it is still
// pending.
bool FinishCollectSave(const char* serviceDir);

// Writes the net selection (every entry with a choice) to confs.sel whole;
// changed counts the entries whose choice differs from the saved one.
bool WriteNetSelection(const char* path, int* changed);
