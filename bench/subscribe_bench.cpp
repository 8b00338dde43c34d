// The subscription list over 50,000 net newsgroups out of order, with
// descriptions and 500 subscribed: loading (read, sort, descriptions and
// selection merged) and a filter pass per keystroke of "comp.lang" over the
// loaded list, against a plain read into a vector, std::sort with _stricmp
// and a stristr scan. The list box itself is not part of either side.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_clock.h"
#include "bench/bench_dir.h"
#include "core/text1252.h"
#include "subscribe/subscribe_lists.h"

namespace {
constexpr int kGroups = 50000;

std::string GroupName(int i) {
  static const char* const tops[] = {"comp", "alt", "rec", "sci", "soc", "news", "misc", "talk"};
  static const char* const middles[] = {"lang", "os", "linux", "games", "sys", "binaries", "music", "misc"};
  char text[80];
  snprintf(text, sizeof text, "%s.%s.group%05d", tops[(i * 7) % 8], middles[(i * 13) % 8], (i * 7919) % kGroups);
  return text;
}

std::string Description(int i) { return "Discussion number " + std::to_string(i) + " about things of that kind"; }

void MakeFiles(const std::string& dir) {
  FILE* list = fopen((dir + "conf.lis").c_str(), "wb");
  FILE* desc = fopen((dir + "desc.lis").c_str(), "wb");
  FILE* sel = fopen((dir + "confs.sel").c_str(), "wb");
  for (int i = 0; i < kGroups; ++i) {
    const std::string name = GroupName(i);
    fprintf(list, "%s 0 0 y\n", name.c_str());
    fprintf(desc, "%s\t%s\n", name.c_str(), Description(i).c_str());
    if (i % 100 == 0) fprintf(sel, "%s -000000050 f\n", name.c_str());
  }
  fclose(list);
  fclose(desc);
  fclose(sel);
}

// The list as loaded: every group once, in order, with its description, and
// the subscribed ones marked.
void CheckList(const char* which) {
  if (BenchPlant()) g_subscribeList.SetSize(g_subscribeList.Count() - 1);  // a group the load lost
  const int count = g_subscribeList.Count();
  BenchCheck(count == kGroups, "%s: %d entries, not %d", which, count, kGroups);
  int described = 0, subscribed = 0, outOfOrder = 0;
  for (int i = 0; i < count; ++i) {
    const auto* e = static_cast<const SubscribeEntry*>(g_subscribeList.At(i));
    if (strncmp(e->description, "Discussion number ", 18) == 0) ++described;
    if (e->state != 0) ++subscribed;
    if (i > 0 && _stricmp(static_cast<const SubscribeEntry*>(g_subscribeList.At(i - 1))->name, e->name) >= 0)
      ++outOfOrder;
  }
  BenchCheck(described == kGroups, "%s: %d entries with their description, not %d", which, described, kGroups);
  BenchCheck(subscribed == kGroups / 100, "%s: %d subscribed, not %d", which, subscribed, kGroups / 100);
  BenchCheck(outOfOrder == 0, "%s: %d entries out of order", which, outOfOrder);
}

int FilterPass(const char* text) {
  int shown = 0;
  for (int i = 0; i < g_subscribeList.Count(); ++i) {
    const auto* e = static_cast<const SubscribeEntry*>(g_subscribeList.At(i));
    if (stristr(e->name, text) || stristr(e->description, text)) ++shown;
  }
  return shown;
}
}  // namespace

int main() {
  const std::string dir = BenchTempPrefix() + "subscribe_bench\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  MakeFiles(dir);

  // Baseline: the list read into a vector and sorted, descriptions ignored.
  double t0 = Now();
  std::vector<std::string> plain;
  {
    FILE* in = fopen((dir + "conf.lis").c_str(), "rb");
    char line[4096];
    while (fgets(line, sizeof line, in)) plain.emplace_back(line);
    fclose(in);
  }
  std::sort(plain.begin(), plain.end(),
            [](const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) < 0; });
  const double baseLoad = Now() - t0;

  SubscribeLoad load;
  load.kind = SubscribeKindOf("net (Newsgroups)");
  load.serviceDir = dir;
  load.selectionPath = dir + "confs.sel";
  t0 = Now();
  LoadSubscribeLists(load);
  const double firstLoad = Now() - t0;  // with desc.lis merged and conf.lis rewritten
  CheckList("the first load");
  t0 = Now();
  LoadSubscribeLists(load);
  const double load2 = Now() - t0;  // the list as it is kept afterwards

  printf("entries %d (baseline %zu)\n", g_subscribeList.Count(), plain.size());
  CheckList("the later load");
  BenchCheck(plain.size() == size_t(kGroups), "the baseline read %zu lines, not %d", plain.size(), kGroups);
  printf("load, first (descriptions merged, list rewritten): %.3f s\n", firstLoad);
  printf("load, later: %.3f s   baseline read+sort: %.3f s   ratio %.2f\n", load2, baseLoad, load2 / baseLoad);

  // What each keystroke must show, from the groups as generated.
  std::vector<std::string> generated;
  for (int i = 0; i < kGroups; ++i) generated.push_back(GroupName(i) + "\n" + Description(i));
  const char* const keys = "comp.lang";
  double total = 0, baseTotal = 0;
  for (size_t n = 1; n <= strlen(keys); ++n) {
    const std::string typed(keys, n);
    t0 = Now();
    const int shown = FilterPass(typed.c_str());
    const double t = Now() - t0;
    t0 = Now();
    int baseShown = 0;
    for (const std::string& line : plain)
      if (stristr(line.c_str(), typed.c_str())) ++baseShown;
    const double b = Now() - t0;
    int expected = 0;
    for (const std::string& g : generated)
      if (stristr(g.c_str(), typed.c_str())) ++expected;
    BenchCheck(shown == expected, "filter \"%s\" showed %d, not %d", typed.c_str(), shown, expected);
    total += t;
    baseTotal += b;
    printf("filter \"%s\": %d shown %.4f s   baseline %d %.4f s\n", typed.c_str(), shown, t, baseShown, b);
  }
  printf("filter, all keystrokes: %.3f s   baseline %.3f s   ratio %.2f\n", total, baseTotal, total / baseTotal);
  for (const char* f : {"conf.lis", "desc.lis", "confs.sel", "conf.new"}) DeleteFileA((dir + f).c_str());
  RemoveDirectoryA(dir.c_str());
  return BenchExitCode();
}
