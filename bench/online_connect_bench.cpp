// The engine script and the success log over 10,000 prepared actions (a
// tenth of them messages with 4-64 KB bodies), each against a plain pass in
// the same run that writes the same files. The script's run reads the file,
// writes the script and a body file per message: its plain pass reads the
// file, writes every line to one file and each body to a file of its own.
// The log's run reads both and writes the kept actions: its plain pass reads
// the file line by line and writes every line to a new file. Prints the
// ratios; checks its own results, the kept actions against the ones the
// success log leaves unconfirmed. The success log's goal is judged by CPU
// time: its whole-file read and write are kernel copies, which an
// instruction count leaves out and a loaded machine's wall clock swells.
// Each run works in a directory of its own, so copies may run at once.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_cpu.h"
#include "bench/bench_files.h"
#include "online/engine_script.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string MakeFile(int actions) {
  std::mt19937 random(7);
  std::string out;
  for (int i = 0; i < actions; i++) {
    if (i % 10 == 0) {
      std::string body(4096 + random() % (60 * 1024), 'x');
      for (size_t j = 70; j < body.size(); j += 72) body[j] = '\n';
      out +=
          ";-; id:\tann type:\tedit\r\nMessageStart: 1.0\r\nbSay: yes\r\nszFolders: chat/general\r\nszSubject: "
          "Subject " +
          std::to_string(i) + "\r\nBody: " + std::to_string(body.size()) + "\r\n" + body + "\r\nMessageEnd:\r\n";
    } else {
      out += ";-; id:\tann type:\tscript script:\tDownload priority:\t90 #:\tchat/t" + std::to_string(i) +
             "\r\nDownload\r\nchat/t" + std::to_string(i) + "\r\n";
    }
  }
  return out;
}

// The actions of the file the success log leaves, worked out from how
// MakeFile writes them: the log confirms the odd-numbered ones, so the even
// ones stay, each whole and in order.
std::string KeptActions(const std::string& file) {
  std::string kept;
  size_t at = 0;
  for (long action = 1; at < file.size(); ++action) {
    size_t next = file.find(";-; ", at + 1);
    if (next == std::string::npos) next = file.size();
    if (action % 2 == 0) kept.append(file, at, next - at);
    at = next;
  }
  return kept;
}

std::string g_dir;

// A directory no other run holds: creating it is the claim.
std::string OwnDirectory() {
  std::random_device seed;
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path dir = temp / ("online_connect_bench_" + std::to_string(seed()));
    std::error_code error;
    if (std::filesystem::create_directory(dir, error)) return dir.string() + "/";
  }
  return "";
}

// One plain pass: the file read line by line and every line written out.
size_t PlainPass(const std::string& from, const std::string& to) {
  FILE* in = std::fopen(from.c_str(), "rb");
  FILE* out = std::fopen(to.c_str(), "wb");
  size_t lines = 0;
  static char line[4096];
  while (in && out && std::fgets(line, sizeof line, in)) {
    std::fputs(line, out);
    lines++;
  }
  if (in) std::fclose(in);
  if (out) std::fclose(out);
  return lines;
}

// The plain pass of the script: every line to one file, and the bytes
// after each "Body: n" line to a file of their own, as many files as the
// script writes. The number of body files.
size_t PlainPassWithBodies(const std::string& from, const std::string& to) {
  const std::string text = ReadAll(from);
  FILE* out = std::fopen(to.c_str(), "wb");
  size_t bodies = 0, at = 0;
  while (out && at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::fwrite(text.data() + at, 1, end - at, out);
    if (text.compare(at, 6, "Body: ") == 0) {
      const size_t length = std::strtoul(text.c_str() + at + 6, nullptr, 10);
      if (end + length > text.size()) break;
      if (WriteAll(g_dir + "plain" + std::to_string(++bodies) + ".tmp", text.substr(end, length))) end += length;
    }
    at = end;
  }
  if (out) std::fclose(out);
  return bodies;
}

bool WriteBody(void*, long action, const std::string& bytes) {
  return WriteAll(g_dir + "msg" + std::to_string(action) + ".tmp", bytes);
}
bool ReadFile(void*, const std::string&, std::string*) { return false; }

}  // namespace

// Usage: online_connect_bench [actions, a multiple of 10; 10,000 unless given]
int main(int argc, char** argv) {
  const int kActions = argc > 1 && std::atoi(argv[1]) >= 10 ? std::atoi(argv[1]) / 10 * 10 : 10000;
  g_dir = OwnDirectory();
  if (g_dir.empty()) return std::printf("cannot make a directory of its own\n"), 1;
  // Removed however the run ends, a failed check's early return as well.
  struct RemoveDir {
    ~RemoveDir() {
      std::error_code error;
      std::filesystem::remove_all(g_dir, error);
    }
  } removeDir;
  std::string file = MakeFile(kActions);
  std::string replyPath = g_dir + "reply.bsc", bscPath = g_dir + "svc.bsc";
  WriteAll(replyPath, file);
  WriteAll(bscPath, file);
  std::string log;
  for (int i = 1; i <= kActions; i += 2) log += std::to_string(i) + "\n";
  WriteAll(g_dir + "success.log", log);
  double plain = 1e9, plainBodies = 1e9, script = 1e9, apply = 1e9, plainCpu = 1e9, applyCpu = 1e9;
  for (int round = 0; round < 3; round++) {
    BenchPartBegin();
    auto t = Clock::now();
    double cpu = BenchThreadCpu();
    PlainPass(replyPath, g_dir + "copy.bsc");
    plainCpu = std::min(plainCpu, BenchThreadCpu() - cpu);
    plain = std::min(plain, Seconds(t));
    BenchPartEnd("plain pass, one file");

    BenchPartBegin();
    t = Clock::now();
    size_t bodies = PlainPassWithBodies(replyPath, g_dir + "copy.ebs");
    plainBodies = std::min(plainBodies, Seconds(t));
    BenchPartEnd("plain pass, the script's files");
    if (!BenchCheck(bodies == static_cast<size_t>(kActions / 10), "the plain pass wrote %zu bodies of %d", bodies,
                    kActions / 10))
      return BenchExitCode();

    ReplyScriptFiles files{nullptr, WriteBody, ReadFile};
    BenchPartBegin();
    t = Clock::now();
    ReplyScript r = MakeReplyScript(ReadAll(replyPath), "net", true, g_dir, files);
    bool written = WriteAll(g_dir + "reply.ebs", r.script);
    script = std::min(script, Seconds(t));
    BenchPartEnd("engine script", "plain pass, the script's files");
    if (!BenchCheck(written && r.actions == kActions && r.written.size() == static_cast<size_t>(kActions),
                    "script wrote %zu of %d actions", r.written.size(), kActions))
      return BenchExitCode();

    BenchPartBegin();
    t = Clock::now();
    cpu = BenchThreadCpu();
    AppliedLog applied = ApplySuccessNumbers(ReadAll(bscPath), ReadSuccessLog(ReadAll(g_dir + "success.log")));
    written = WriteAll(g_dir + "badcmds.bsc", applied.kept);
    applyCpu = std::min(applyCpu, BenchThreadCpu() - cpu);
    apply = std::min(apply, Seconds(t));
    BenchPartEnd("success log applied", "plain pass, one file");
    if (!BenchCheck(written && applied.confirmed == kActions / 2 && applied.lastAction == kActions,
                    "%ld confirmed of %ld", applied.confirmed, applied.lastAction))
      return BenchExitCode();
    if (BenchPlant() && !applied.kept.empty()) applied.kept.pop_back();  // a kept action cut short
    // The counts hold for any text: the kept actions must be the right ones.
    if (round == 0 && !BenchCheck(applied.kept == KeptActions(file),
                                  "the kept actions are not the unconfirmed ones (%zu bytes, %zu expected)",
                                  applied.kept.size(), KeptActions(file).size()))
      return BenchExitCode();
  }
  std::printf("%d actions, %.1f MB\n", kActions, file.size() / 1048576.0);
  std::printf("plain pass, one file written          %8.2f ms (CPU %.2f ms)\n", plain * 1000, plainCpu * 1000);
  std::printf("plain pass, the script's %d files   %8.2f ms\n", kActions / 10 + 1, plainBodies * 1000);
  std::printf("engine script       %8.2f ms  ratio %.2f to the plain pass writing the same files (goal: within 3)\n",
              script * 1000, script / plainBodies);
  std::printf("success log applied %8.2f ms (CPU %.2f ms)  ratio by CPU time %.2f (goal: within 5), by time %.2f\n",
              apply * 1000, applyCpu * 1000, plainCpu > 0 ? applyCpu / plainCpu : 0.0, apply / plain);
  return BenchExitCode();
}
