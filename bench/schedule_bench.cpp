// A connection's run of due jobs: 200 due file-list jobs against a 10,000
// action outbasket spread over both action files (a tenth of the actions
// messages with 1-4 KB bodies, the jobs' own entries last, so every job is
// found queued and nothing is written). Against one plain pass in the same
// run that reads both files once and matches all 200 titles and arguments;
// the former way, a read of both files per job, is timed beside it. Prints
// the ratios; checks its own results. Run under Wine.
#include <windows.h>

#include <cstdio>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_clock.h"
#include "bench/bench_dir.h"
#include "core/appstate.h"
#include "core/text1252.h"
#include "online/outbasket.h"
#include "online/scheduler.h"

namespace {

constexpr int kJobs = 200;
constexpr int kActions = 10000;
const char kService[] = "quorl";

std::string JobArg(int job) { return "files/f" + std::to_string(job); }

std::string FlistEntry(int job) {
  return ";-; id:\tann type:\tscript script:\tDownload flist priority:\t50 #:\t" + JobArg(job) + "\r\nflist\r\n" +
         JobArg(job) + "\r\n";
}

std::string OtherActions(int from, int count, std::mt19937* random) {
  std::string out;
  for (int i = from; i < from + count; ++i) {
    if (i % 10 == 0) {
      std::string body(1024 + (*random)() % (3 * 1024), 'x');
      for (size_t j = 70; j < body.size(); j += 72) body[j] = '\n';
      out += ";-; id:\tann type:\tedit\r\nMessageStart: 1.0\r\nszFolders: chat/general\r\nszSubject: Subject " +
             std::to_string(i) + "\r\nBody: " + std::to_string(body.size()) + "\r\n" + body + "\r\nMessageEnd:\r\n";
    } else {
      out += ";-; id:\tann type:\tscript script:\tDownload priority:\t90 #:\tchat/t" + std::to_string(i) +
             "\r\nDownload\r\nchat/t" + std::to_string(i) + "\r\n";
    }
  }
  return out;
}

bool Write(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && ok;
}

std::string ReadAll(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char block[65536];
    for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, got);
    std::fclose(file);
  }
  return text;
}

// The plain pass: both files read once, each header line's title and first
// argument taken into a set, then every job looked up.
int PlainPass(const std::vector<std::string>& files) {
  std::unordered_set<std::string> queued;
  for (const std::string& path : files) {
    const std::string text = ReadAll(path);
    for (size_t pos = 0; pos < text.size();) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      if (text.compare(pos, 3, ";-;") == 0) {
        std::string line = LowerText1252(text.substr(pos, end - pos));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t arg = line.find("#:\t");
        if (arg != std::string::npos && line.find("script:\tdownload flist") != std::string::npos)
          queued.insert(line.substr(arg + 3));
      }
      pos = end + 1;
    }
  }
  int found = 0;
  for (int job = 0; job < kJobs; ++job) found += queued.count(JobArg(job)) ? 1 : 0;
  return found;
}

int PerJobReads() {
  int found = 0;
  for (int job = 0; job < kJobs; ++job)
    found += FindScriptAction(kService, "Download flist", JobArg(job).c_str(), "") ? 1 : 0;
  return found;
}

template <typename F>
double Best(F run, int reps = 5) {
  double best = 1e9;
  for (int rep = 0; rep < reps; ++rep) {
    const double start = Now();
    run();
    best = std::min(best, Now() - start);
  }
  return best;
}

}  // namespace

int main() {
  const std::string data = BenchTempPrefix() + "pelmora_schedule_bench\\";
  CreateDirectoryA(data.c_str(), nullptr);
  CreateDirectoryA((data + kService).c_str(), nullptr);
  lstrcpynA(g_app.dataDir, data.c_str(), sizeof g_app.dataDir);
  const std::string outbasket = data + kService + ".bsc";
  const std::string append = data + kService + "\\" + kService + ".bsc";

  std::mt19937 random(11);
  std::string list, stamps = "[Last Updated]\r\n", first = OtherActions(0, kActions / 2 - kJobs / 2, &random),
                    second = OtherActions(kActions / 2, kActions / 2 - kJobs / 2, &random);
  for (int job = 0; job < kJobs; ++job) {
    list += std::string(kService) + ":" + JobArg(job) + "\tAlways\n";
    stamps += JobArg(job) + "=2026 11 1 334 2\r\n";
    (job % 2 ? second : first) += FlistEntry(job);
  }
  if (!Write(data + kService + "\\schedule.lis", list) || !Write(data + kService + "\\sched.ini", stamps) ||
      !Write(outbasket, first) || !Write(append, second)) {
    std::fprintf(stderr, "schedule_bench: cannot write the files under %s\n", data.c_str());
    RemoveDirectoryTree(data);
    return 1;
  }

  int plainFound = 0, perJobFound = 0;
  const double plain = Best([&] { plainFound = PlainPass({append, outbasket}); });
  const double perJob = Best([&] { perJobFound = PerJobReads(); }, 1);
  const double run = Best([] { RunDueJobs(kService); });
  std::string outbasketAfter = ReadAll(outbasket);
  if (BenchPlant() && !outbasketAfter.empty()) outbasketAfter.pop_back();  // the run cut the outbasket short
  const bool untouched = outbasketAfter == first && ReadAll(append) == second;
  RemoveDirectoryTree(data);
  std::printf("schedule_bench: %d due jobs, %d actions, %.1f MB in both files\n", kJobs, kActions,
              double(first.size() + second.size()) / (1024.0 * 1024.0));
  std::printf("  plain pass (one read, one match)  %8.2f ms\n", plain * 1000);
  std::printf("  RunDueJobs                        %8.2f ms  ratio %.2fx (goal within 3x)\n", run * 1000, run / plain);
  std::printf("  a read of both files per job      %8.2f ms  ratio %.2fx\n", perJob * 1000, perJob / plain);
  BenchCheck(plainFound == kJobs && perJobFound == kJobs && untouched,
             "wrong result (plain %d, per job %d of %d jobs found, files %s)", plainFound, perJobFound, kJobs,
             untouched ? "kept" : "changed");
  return BenchExitCode();
}
