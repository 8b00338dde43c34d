// Find over 100 folders of 1,000 messages each (RunFind in set mode over all
// folders) beside a plain read of the same logs with the same hits counted
// by strstr per message (a pass per term), and beside one pass a message
// that looks for all the terms at once (the fairer baseline for several
// terms): one rare word, eight OR terms, a word in every second message;
// and the flag-only searches (Unread, Unanswered) beside opening and
// closing the folders alone. The best of three rounds counts.
// Usage: find_bench [messages per folder] [directory]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_files.h"
#include "browser/bookmarks.h"
#include "browser/find.h"
#include "core/appstate.h"
#include "core/settings.h"
#include "core/ui_seams.h"
#include "msgbase/conf_list.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"

namespace {

constexpr int kFolders = 100;
const char* const kRareWords[8] = {"zebra", "walrus", "ocelot", "narwhal", "ibex", "quokka", "tapir", "okapi"};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Quiet(HWND, const char* text, const char*, UINT) {
  std::fprintf(stderr, "box: %s\n", text);
  return IDOK;
}

std::string FolderName(int folder) { return "quorl:bench/topic" + std::to_string(folder); }

// Removes the folders' logs and what their opens wrote beside them however
// the run ends.
struct FolderFiles {
  std::string dir;
  ~FolderFiles() {
    logclose();
    for (int folder = 0; folder < kFolders; ++folder)
      for (const char* extension : {".log", ".ind", ".thr", ".id"})
        DeleteFileA((dir + "find" + std::to_string(folder) + extension).c_str());
  }
};

// Message n of a folder: every second one says "even", one in a hundred
// names one of the rare words in its body; every third one replies.
std::string Message(int folder, long n) {
  std::string body = "Subject: Note " + std::to_string(n) + "\r\n\r\n";
  for (int line = 0; line < 12; ++line)
    body += "A line of ordinary text that fills the body of this message a little.\r\n";
  if (n % 2 == 0) body += "This one is even.\r\n";
  if ((n + folder) % 100 == 0) body += "Spotted a " + std::string(kRareWords[(n / 100 + folder) % 8]) + " today.\r\n";
  size_t size = 0;
  for (char c : body)
    if (c != '\r') ++size;
  std::string m = "==========\r\n" + FolderName(folder) + " #" + std::to_string(n) + ", from poster" +
                  std::to_string(n % 97) + ", " + std::to_string(size) + " chars, Tue, 5 Mar 1996 14:07:33 -0500\r\n";
  if (n % 3 == 0) m += "Comment to " + std::to_string(n - 1) + "\r\n";
  return m + "----------\r\n" + body;
}

// The plain path: each log read whole, cut at the separators, and the
// messages counted whose text holds any of the words.
double PlainSearch(const std::string& dir, const std::vector<const char*>& words, long* hits) {
  auto start = std::chrono::steady_clock::now();
  long found = 0;
  static const char kSeparator[] = "==========\r\n";
  for (int folder = 0; folder < kFolders; ++folder) {
    std::string log = ReadAll(dir + "find" + std::to_string(folder) + ".log");
    size_t at = 0;
    while (at < log.size()) {
      size_t next = log.find(kSeparator, at + 1);
      if (next == std::string::npos) next = log.size();
      const char saved = log[next < log.size() ? next : log.size() - 1];
      if (next < log.size()) log[next] = 0;
      for (const char* word : words)
        if (std::strstr(log.c_str() + at, word)) {
          ++found;
          break;
        }
      if (next < log.size()) log[next] = saved;
      at = next;
    }
  }
  *hits = found;
  return Seconds(start);
}

// The same logs, each read with one fread and scanned in one pass for the
// separators and all the words at once: a table of the first two bytes of
// each marks where a word or a separator may start, so a byte costs one
// look-up and only candidates are compared; a message with a hit compares
// no further words.
double OnePassSearch(const std::string& dir, const std::vector<const char*>& words, long* hits) {
  auto start = std::chrono::steady_clock::now();
  enum : uint8_t { kWord = 1, kSeparatorStart = 2 };
  static const char kSeparator[] = "==========\r\n";
  const size_t separatorLength = sizeof kSeparator - 1;
  static std::vector<uint8_t> starts(65536);
  std::fill(starts.begin(), starts.end(), 0);
  std::vector<std::pair<const char*, size_t>> terms;
  for (const char* word : words) {
    const size_t length = std::strlen(word);
    if (length < 2) continue;
    terms.emplace_back(word, length);
    starts[uint8_t(word[0]) | uint8_t(word[1]) << 8] |= kWord;
  }
  starts['=' | '=' << 8] |= kSeparatorStart;
  long found = 0;
  // One read a log into a buffer kept from log to log: no fresh memory.
  static std::vector<char> buffer;
  for (int folder = 0; folder < kFolders; ++folder) {
    FILE* file = std::fopen((dir + "find" + std::to_string(folder) + ".log").c_str(), "rb");
    if (!file) continue;
    std::fseek(file, 0, SEEK_END);
    const size_t length = size_t(std::ftell(file));
    std::fseek(file, 0, SEEK_SET);
    if (buffer.size() < length) buffer.resize(length);
    const size_t size = std::fread(buffer.data(), 1, length, file);
    std::fclose(file);
    const char* const data = buffer.data();
    bool hit = false;
    for (size_t i = 0; i + 1 < size; ++i) {
      const uint8_t kind = starts[uint8_t(data[i]) | uint8_t(data[i + 1]) << 8];
      if (!kind) continue;
      if ((kind & kSeparatorStart) && i > 0 && size - i >= separatorLength &&
          std::memcmp(data + i, kSeparator, separatorLength) == 0) {
        found += hit;
        hit = false;
        i += separatorLength - 1;
        continue;
      }
      if (hit || !(kind & kWord)) continue;
      for (const auto& term : terms)
        if (term.second <= size - i && std::memcmp(data + i, term.first, term.second) == 0) {
          hit = true;
          break;
        }
    }
    found += hit;
  }
  *hits = found;
  return Seconds(start);
}

double OpenAndClose() {
  auto start = std::chrono::steady_clock::now();
  MaintenanceRun quiet;
  for (int folder = 0; folder < kFolders; ++folder)
    if (OpenFolderTopic(FolderName(folder).c_str()) == 1) logclose();
  return Seconds(start);
}

double Find(const FindQuery& query, long* hits) {
  ClearBookmarks();
  SetCurrentSet(0);
  auto start = std::chrono::steady_clock::now();
  *hits = RunFindQuery(query);
  const double s = Seconds(start);
  if (Bookmarks().Count(CurrentSetBit()) != *hits) return -1;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  InstallConferenceList();
  const long perFolder = argc > 1 ? std::atol(argv[1]) : 1000;
  char full[MAX_PATH];
  if (!GetFullPathNameA(argc > 2 ? argv[2] : ".", sizeof full, full, nullptr)) return 1;
  std::string dir = full;
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  g_ui.messageBox = Quiet;
  lstrcpynA(g_app.dataDir, dir.c_str(), sizeof g_app.dataDir);
  InitDefaults();
  lstrcpynA(g_main.messagePathExpanded, dir.c_str(), sizeof g_main.messagePathExpanded);
  g_hconf.warned = true;

  Conferences.SetSize(0);
  FolderFiles files{dir};
  for (int folder = 0; folder < kFolders; ++folder) {
    const std::string base = "find" + std::to_string(folder) + ".log";
    std::string log;
    for (long n = 1; n <= perFolder; ++n) log += Message(folder, n);
    if (!WriteAll(dir + base, log)) return 1;
    DeleteFileA((dir + "find" + std::to_string(folder) + ".ind").c_str());
    ConfRec rec = {};
    std::strcpy(rec.name, FolderName(folder).c_str());
    std::strcpy(rec.baseName, base.c_str());
    rec.first = 1;
    rec.last = static_cast<int32_t>(perFolder);
    rec.waiting = static_cast<int32_t>(perFolder);
    rec.order = -1;
    Conferences.Append(&rec);
  }
  OpenAndClose();  // the first opens build the indexes

  struct Case {
    const char* name;
    std::vector<const char*> words;
    FindQuery query;
    double goal;
  };
  FindQuery one;
  one.text = "zebra";
  one.headers = false;
  FindQuery eight = one;
  eight.text = "zebra | walrus | ocelot | narwhal | ibex | quokka | tapir | okapi";
  FindQuery half = one;
  half.text = "even";
  const Case cases[] = {
      {"one word", {"zebra"}, one, 4},
      {"eight OR terms", {kRareWords, kRareWords + 8}, eight, 10},
      {"every second message", {"even"}, half, 4},
  };
  bool allMet = true, right = true;
  for (const Case& c : cases) {
    double plain = 1e9, onePass = 1e9, find = 1e9;
    long plainHits = 0, onePassHits = 0, findHits = 0;
    for (int round = 0; round < 3; ++round) {
      plain = std::min(plain, PlainSearch(dir, c.words, &plainHits));
      onePass = std::min(onePass, OnePassSearch(dir, c.words, &onePassHits));
      const double f = Find(c.query, &findHits);
      if (!BenchCheck(f >= 0, "%s: Find failed", c.name)) return BenchExitCode();
      find = std::min(find, f);
    }
    if (BenchPlant()) --findHits;  // a message Find passed over
    const bool met = plainHits == findHits && find <= c.goal * plain;
    allMet = allMet && met;
    right = BenchCheck(plainHits == findHits && onePassHits == findHits, "%s: Find's hits differ from the plain "
                       "searches'", c.name) && right;
    std::printf("%-22s %ld hits (plain %ld, one pass %ld): Find %.1f ms, fread+strstr a term %.1f ms: %.2fx (goal %gx)%s; "
                "fread+one multi-term pass %.1f ms: %.2fx\n",
                c.name, findHits, plainHits, onePassHits, find * 1e3, plain * 1e3, find / plain, c.goal,
                met ? "" : "  [goal missed]", onePass * 1e3, find / onePass);
  }
  // Every message is unread; a message that no other comments on and that
  // comments on none is unanswered: every third one from the first.
  long unanswered = 0;
  for (long n = 1; n <= perFolder; ++n) {
    const bool replies = n % 3 == 0, answered = n + 1 <= perFolder && (n + 1) % 3 == 0;
    if (!replies && !answered) ++unanswered;
  }
  const struct {
    const char* name;
    uint16_t state, exclude;
    long expected;
  } flags[] = {{"Unread", 0, 0x0001, kFolders * perFolder}, {"Unanswered", 0x8000, 0, kFolders * unanswered}};
  for (const auto& f : flags) {
    double open = 1e9, find = 1e9;
    long hits = 0;
    FindQuery query;
    query.state = f.state;
    query.exclude = f.exclude;
    for (int round = 0; round < 3; ++round) {
      open = std::min(open, OpenAndClose());
      const double s = Find(query, &hits);
      if (!BenchCheck(s >= 0, "%s: Find failed", f.name)) return BenchExitCode();
      find = std::min(find, s);
    }
    const bool met = hits == f.expected && find <= 2 * open;
    allMet = allMet && met;
    right = BenchCheck(hits == f.expected, "%s: %ld hits, not %ld", f.name, hits, f.expected) && right;
    std::printf("%-22s %ld hits (expected %ld): Find %.1f ms, open and close alone %.1f ms: %.2fx (goal 2x)%s\n",
                f.name, hits, f.expected, find * 1e3, open * 1e3, find / open, met ? "" : "  [goal missed]");
  }
  std::printf("%s\n", !right ? "RESULTS WRONG" : allMet ? "every goal met" : "goals missed (figures above)");
  // A missed goal is a figure, not a failure: the run was right.
  return BenchExitCode();
}
