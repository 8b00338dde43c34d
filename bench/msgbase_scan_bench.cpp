// Walks a topic log of 100,000 news messages of about 3 KB, filling and
// saving the message-id list as a rebuild does, on one thread and on several
// (the same rounds, the same log), and compares the time with
// plain reads of the same file: through the reader's own 8 KB blocks, and
// through the 64 KB blocks the walk reads. The best of five rounds counts;
// the first round is shown too. By CPU time, the mean of the rounds counts
// (the read three times a round): the clock's ticks are too coarse for one
// read. The index entries and the id file written
// are checked against the plain path's: the walk through 8 KB reads, with
// the id list settled through its arrays; and the records against what
// each message was written with. The walk's floor, the least any walk
// does (WalkFloor), is shown beside it, checked to have seen every line.
// With "repeat N" first, only the walk with the id list runs, N times, for
// a profiler.
// Usage: msgbase_scan_bench [repeat N] [messages] [directory]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "bench/bench_clock.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <immintrin.h>
#define PELMORA_BENCH_VECTORS 1
#endif

#include "bench/bench_check.h"
#include "bench/bench_cpu.h"
#include "core/small_text.h"
#include "msgbase/msgid_list.h"
#include "msgbase/topic_scan.h"
#include "msgbase/topic_scan_parallel.h"

namespace {

#ifdef _WIN32
struct File {
  HANDLE h = INVALID_HANDLE_VALUE;
  size_t maxRead = 0;  // most bytes a read asks for; 0 no limit
  bool Open(const std::string& path) {
    h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    return h != INVALID_HANDLE_VALUE;
  }
  void Close() { CloseHandle(h); }
  static long Read(void* context, char* buffer, size_t size) {
    File* f = static_cast<File*>(context);
    if (f->maxRead && size > f->maxRead) size = f->maxRead;
    DWORD got = 0;
    if (!ReadFile(f->h, buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    return static_cast<long>(got);
  }
  static long Seek(void* context, long offset) {
    DWORD at = SetFilePointer(static_cast<File*>(context)->h, offset, nullptr, FILE_BEGIN);
    return at == INVALID_SET_FILE_POINTER ? -1 : static_cast<long>(at);
  }
};
#else
struct File {
  int fd = -1;
  size_t maxRead = 0;
  bool Open(const std::string& path) {
    fd = ::open(path.c_str(), O_RDONLY);
    return fd >= 0;
  }
  void Close() { ::close(fd); }
  static long Read(void* context, char* buffer, size_t size) {
    File* f = static_cast<File*>(context);
    if (f->maxRead && size > f->maxRead) size = f->maxRead;
    return static_cast<long>(::read(f->fd, buffer, size));
  }
  static long Seek(void* context, long offset) {
    return static_cast<long>(::lseek(static_cast<File*>(context)->fd, offset, SEEK_SET));
  }
};
#endif

std::string NewsMessage(long number) {
  std::string body;
  body += "Path: news.example.net!feed.example.org!not-for-mail\r\n";
  body +=
      "From: Poster " + std::to_string(number % 977) + " <poster" + std::to_string(number % 977) + "@example.com>\r\n";
  body += "Newsgroups: comp.lang.c\r\n";
  body += "Subject: " + std::string(number % 2 ? "Re: " : "") + "Question number " + std::to_string(number / 2) +
          " about pointers\r\n";
  body += "Date: Tue, 5 Mar 1996 14:07:33 -0500\r\n";
  body += "Message-ID: <" + std::to_string(number) + "@example.com>\r\n";
  body += "Lines: 40\r\n\r\n";
  if (number % 2) {
    body += "In article <" + std::to_string(number - 1) + "@example.com>, someone@example.org wrote:\r\n";
    for (int i = 0; i < 8; ++i) body += "> A quoted line of the earlier message that goes on for a while.\r\n";
    body += "\r\n";
  }
  while (body.size() < 2900)
    body += "This is the text of the message, written to fill about three kilobytes of body.\r\n";
  size_t size = 0;
  for (char c : body)
    if (c != '\r') ++size;
  std::string m = "==========\r\nnet:comp.lang.c/all #" + std::to_string(number) + ", from poster" +
                  std::to_string(number % 977) + "@example.com, " + std::to_string(size) +
                  " chars, Tue, 5 Mar 1996 14:07:33 -0500\r\n";
  if (number % 2) m += "Comment to " + std::to_string(number - 1) + "\r\n";
  m += "----------\r\n" + body;
  return m;
}

#ifndef _WIN32
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
#endif

double Seconds(double since) { return Now() - since; }

// The file read through in blocks of blockSize bytes.
double PlainRead(const std::string& path, size_t blockSize, long long* bytes) {
  File f;
  if (!f.Open(path)) return -1;
  static char buffer[1 << 16];
  if (blockSize > sizeof buffer) blockSize = sizeof buffer;
  auto start = Now();
  long long total = 0;
  for (long n; (n = File::Read(&f, buffer, blockSize)) > 0;) total += n;
  double s = Seconds(start);
  f.Close();
  *bytes = total;
  return s;
}

// The line breaks and CRs of a block, sixteen bytes at a time, counted per
// byte lane and added up before a lane can overflow.
#ifdef PELMORA_BENCH_VECTORS
__attribute__((target("sse2"))) long long LaneSum(__m128i counts) {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}

// The same in 32-byte vectors, as the walk passes bodies where the
// processor has them; gives how far it counted (whole 64-byte steps).
__attribute__((target("avx2"))) long long WideLaneSum(__m256i counts) {
  const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
  const __m128i pairs = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return _mm_cvtsi128_si32(pairs) + _mm_cvtsi128_si32(_mm_srli_si128(pairs, 8));
}

__attribute__((target("avx2"))) long CountBreaksWide(const char* p, long n, long long* lfs, long long* crs) {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
  long i = 0;
  while (n - i >= 64) {
    __m256i lfCounts = _mm256_setzero_si256(), crCounts = _mm256_setzero_si256();
    // At most 2 a lane a step: 120 steps stay below 256.
    for (int step = 0; step < 120 && n - i >= 64; ++step, i += 64) {
      const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
      lfCounts = _mm256_sub_epi8(lfCounts, _mm256_add_epi8(_mm256_cmpeq_epi8(v0, lf), _mm256_cmpeq_epi8(v1, lf)));
      crCounts = _mm256_sub_epi8(crCounts, _mm256_add_epi8(_mm256_cmpeq_epi8(v0, cr), _mm256_cmpeq_epi8(v1, cr)));
    }
    *lfs += WideLaneSum(lfCounts);
    *crs += WideLaneSum(crCounts);
  }
  _mm256_zeroupper();
  return i;
}

bool HaveWideVectors() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

__attribute__((target("sse2"))) void CountBreaks(const char* p, long n, long long* lfs, long long* crs) {
  static const bool wide = HaveWideVectors();
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  long i = wide ? CountBreaksWide(p, n, lfs, crs) : 0;
  while (n - i >= 64) {
    __m128i lfCounts = _mm_setzero_si128(), crCounts = _mm_setzero_si128();
    // At most 4 a lane a step: 60 steps stay below 256.
    for (int step = 0; step < 60 && n - i >= 64; ++step, i += 64) {
      const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
      const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
      const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48));
      // Each compare gives -1 for a match.
      lfCounts = _mm_sub_epi8(lfCounts, _mm_add_epi8(_mm_add_epi8(_mm_cmpeq_epi8(v0, lf), _mm_cmpeq_epi8(v1, lf)),
                                                     _mm_add_epi8(_mm_cmpeq_epi8(v2, lf), _mm_cmpeq_epi8(v3, lf))));
      crCounts = _mm_sub_epi8(crCounts, _mm_add_epi8(_mm_add_epi8(_mm_cmpeq_epi8(v0, cr), _mm_cmpeq_epi8(v1, cr)),
                                                     _mm_add_epi8(_mm_cmpeq_epi8(v2, cr), _mm_cmpeq_epi8(v3, cr))));
    }
    *lfs += LaneSum(lfCounts);
    *crs += LaneSum(crCounts);
  }
  for (; i < n; ++i) {
    *lfs += p[i] == '\n';
    *crs += p[i] == '\r';
  }
}
#else
void CountBreaks(const char* p, long n, long long* lfs, long long* crs) {
  for (long i = 0; i < n; ++i) {
    *lfs += p[i] == '\n';
    *crs += p[i] == '\r';
  }
}
#endif

// The least any walk does: the log read in the walk's 64 KB blocks and each
// byte looked at once, in the widest vectors the walk uses, its line breaks
// counted (a message starts after one) and its CRs (a message's size leaves
// them out). The headers' fields, the
// records and the id list are the walk's own work and not in it.
double WalkFloor(const std::string& path, long long* lfs, long long* crs) {
  File f;
  if (!f.Open(path)) return -1;
  static char buffer[kScanBlockSize];
  *lfs = *crs = 0;
  auto start = Now();
  for (long n; (n = File::Read(&f, buffer, sizeof buffer)) > 0;) CountBreaks(buffer, n, lfs, crs);
  double s = Seconds(start);
  f.Close();
  return s;
}

struct Rebuild {
  std::vector<IndexRec> index;
  MessageIdList* ids = nullptr;
  std::string* detail = nullptr;  // when checking: the rest of what each message gave
};

void Keep(void* context, const ScannedMessage& m) {
  auto* rebuild = static_cast<Rebuild*>(context);
  rebuild->index.push_back({m.logOffset, 0, static_cast<int32_t>(m.date)});
  if (rebuild->ids) {
    // Stripped as the rebuild's walker strips it.
    char stripped[kStrippedSubjectSize];
    StripReplyPrefixInto(m.fields.subject, sizeof m.fields.subject, stripped);
    MsgIdListAdd(*rebuild->ids, m.fields.messageId, stripped, m.number, m.date);
  }
  if (rebuild->detail)
    *rebuild->detail += std::to_string(m.number) + " " + std::to_string(m.parent) + " " + std::to_string(m.flags) +
                        " " + m.thread.author + "|" + m.thread.subject + "\n";
}

void KeepRecord(void* context, const ScanRecord& m) {
  auto* rebuild = static_cast<Rebuild*>(context);
  rebuild->index.push_back({m.logOffset, 0, static_cast<int32_t>(m.date)});
  if (rebuild->ids) MsgIdListAdd(*rebuild->ids, m.messageId, m.strippedSubject, m.number, m.date);
  if (rebuild->detail)
    *rebuild->detail += std::to_string(m.number) + " " + std::to_string(m.parent) + " " + std::to_string(m.flags) +
                        " " + m.thread.author + "|" + m.thread.subject + "\n";
}

// The workers of the walk on several threads each open the log again.
bool OpenAgain(void* context, LogSource* source) {
  auto* f = new File;
  if (!f->Open(*static_cast<const std::string*>(context))) {
    delete f;
    return false;
  }
  source->context = f;
  source->read = File::Read;
  source->seek = File::Seek;
  return true;
}
void CloseAgain(void*, LogSource* source) {
  auto* f = static_cast<File*>(source->context);
  f->Close();
  delete f;
}

// What a walk wrote, for the check against the plain path.
struct Written {
  std::vector<IndexRec> index;
  std::string ids, detail;
};

long long FileSize(const std::string& path) {
  long long size = 0;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::fclose(f);
  }
  return size;
}

std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// The walk, and with withIds the message-id list filled and saved as well.
// With plain, the walk reads no more than 8 KB a read and the id list is
// settled through its arrays before it is saved; written (when given) gets
// what the walk wrote. With threads the walk is the one on several threads
// (0 as many as the processors allow), and *used gets their number.
double Walk(const std::string& path, long* messages, bool withIds, bool plain = false, Written* written = nullptr,
            int threads = -1, int* used = nullptr) {
  File f;
  if (!f.Open(path)) return -1;
  if (plain) f.maxRead = kLogBlockSize;
  LogSource source;
  source.context = &f;
  source.read = File::Read;
  source.seek = File::Seek;
  static LogReader reader;
  ScanOptions options;
  options.folderName = "net:comp.lang.c/all";
  options.kind = FolderKindFromName(options.folderName);
  options.identity = "me@home.org";
  options.nameList = "Poster_1*";
  Rebuild rebuild;
  // The records go where the last walk's went, as a rebuild's go into the
  // blocks the open topic's arrays keep from the topic before; a vector grown
  // afresh each walk measured the allocator's fresh pages, not the walk.
  static std::vector<IndexRec> kept;
  kept.clear();
  rebuild.index.swap(kept);
  VirtualArray ids("msgid", sizeof(MsgIdEntry), CompareMsgIdKeys);
  VirtualArray subjects("subject", sizeof(MsgIdEntry), CompareMsgIdKeys);
  MessageIdList list;
  list.msgid = &ids;
  list.subject = &subjects;
  if (withIds) rebuild.ids = &list;
  if (written) rebuild.detail = &written->detail;
  std::string idPath = path + ".id";
  auto start = Now();
  LogReaderOpen(reader, source, false);
  if (threads < 0) {
    *messages = ScanTopicLog(reader, options, Keep, &rebuild);
  } else {
    ParallelScanSetup setup;
    setup.opener.context = const_cast<std::string*>(&path);
    setup.opener.open = OpenAgain;
    setup.opener.close = CloseAgain;
    setup.logSize = static_cast<long>(FileSize(path));
    setup.threads = threads;
    if (used) *used = ParallelScanThreads(setup);
    *messages = ScanTopicLogParallel(reader, options, setup, KeepRecord, &rebuild);
  }
  if (withIds) {
    if (plain) MsgIdListFindMessageId(list, "<>");
    FILE* out = std::fopen(idPath.c_str(), "wb");
    MsgIdListSave(list, out);
    if (out) std::fclose(out);
  }
  double s = Seconds(start);
  if (written) {
    written->index = rebuild.index;
    written->ids = FileBytes(idPath);
  }
  if (withIds) std::remove(idPath.c_str());
  kept.swap(rebuild.index);
  LogReaderClose(reader);
  f.Close();
  return s;
}

// Only the line reader, without the header and field rules.
double ReadLines(const std::string& path, long* lines) {
  File f;
  if (!f.Open(path)) return -1;
  LogSource source;
  source.context = &f;
  source.read = File::Read;
  source.seek = File::Seek;
  static LogReader reader;
  auto start = Now();
  LogReaderOpen(reader, source, false);
  *lines = 0;
  while (readmsgline(reader) > 0) ++*lines;
  double s = Seconds(start);
  LogReaderClose(reader);
  f.Close();
  return s;
}

// What the walk must give for each message of the log, worked out from how
// NewsMessage writes it rather than by the walk's own rules: the number, the
// parent ("Comment to 0" is a comment to an unknown message), the flags
// (the sender's name "Poster 1..." matches the name list "Poster_1*"), the
// author of the header line and, for a reply to a known message, the first
// line of its own text (the attribution, the quotes and the blank line are no
// summary), else its subject.
std::string ExpectedDetail(long count) {
  std::string detail;
  for (long number = 1; number <= count; ++number) {
    const long poster = number % 977;
    const long parent = number % 2 ? (number == 1 ? -1 : number - 1) : 0;
    const int flags = std::to_string(poster)[0] == '1' ? kMsgConcernsUser : 0;
    detail += std::to_string(number) + " " + std::to_string(parent) + " " + std::to_string(flags) + " poster" +
              std::to_string(poster) + "@example.com|" +
              (parent > 0 ? std::string("This is the text of the message, written to fill about three kilobytes of body.")
                          : (number % 2 ? "Re: " : "") + ("Question number " + std::to_string(number / 2) + " about pointers")) +
              "\n";
  }
  return detail;
}

// Where each message's separator line starts in the log.
std::vector<uint32_t> MessageOffsets(long count) {
  std::vector<uint32_t> offsets;
  uint32_t at = 0;
  for (long number = 1; number <= count; ++number) {
    offsets.push_back(at);
    at += static_cast<uint32_t>(NewsMessage(number).size());
  }
  return offsets;
}

// "Tue, 5 Mar 1996 14:07:33 -0500", the date of every message.
constexpr int32_t kMessageDate = 826052853;

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 2 && std::strcmp(argv[1], "repeat") == 0 ? std::atoi(argv[2]) : 0;
  if (repeats > 0) {
    argc -= 2;
    argv += 2;
  }
  long count = argc > 1 ? std::atol(argv[1]) : 100000;
  std::string dir = argc > 2 ? argv[2] : ".";
  std::string path = dir + "/msgbase_scan_bench.log";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    return 1;
  }
  for (long i = 1; i <= count; ++i) {
    std::string m = NewsMessage(i);
    std::fwrite(m.data(), 1, m.size(), out);
  }
  std::fclose(out);
  const std::string expected = ExpectedDetail(count);
  const std::vector<uint32_t> offsets = MessageOffsets(count);

  long long bytes = 0;
  PlainRead(path, kLogBlockSize, &bytes);  // warm the file cache for every side
  if (repeats > 0) {
    long messages = 0;
    double total = 0;
    for (int i = 0; i < repeats; ++i) total += Walk(path, &messages, true);
    std::remove(path.c_str());
    std::printf("%d walks with the message-id list filled and saved: %.3f s each, %ld messages\n", repeats,
                total / repeats, messages);
    return messages == count ? 0 : 2;
  }
  double raw = 1e9, rawLarge = 1e9, walk = 1e9, lineRead = 1e9, walkIds = 1e9;
  double firstRaw = 0, firstRawLarge = 0, firstWalkIds = 0;
  long messages = 0, lines = 0, parallelMessages = 0;
  double walkParallel = 1e9;
  // The same two by this thread's CPU time (the read's kernel copy with it),
  // which a loaded machine moves far less than the wall clock. Under Wine
  // that time comes in 10 ms ticks, a third of one read: it is summed over
  // every round, the read taken three times a round, as long as the walk.
  constexpr int kCpuReads = 3;
  double rawLargeCpuSum = 0, walkIdsCpuSum = 0, floorCpuSum = 0, floor = 1e9;
  long long floorLfs = 0, floorCrs = 0;
  int cpuRounds = 0;
  int threads = 1;
  for (int round = 0; round < 5; ++round) {
    double r = PlainRead(path, kLogBlockSize, &bytes);
    BenchPartBegin();
    double cpu = BenchThreadCpu();
    double rl = PlainRead(path, 1 << 16, &bytes);
    BenchPartEnd("plain read in 64 KB reads");
    for (int again = 1; again < kCpuReads; ++again) PlainRead(path, 1 << 16, &bytes);
    rawLargeCpuSum += BenchThreadCpu() - cpu;
    cpu = BenchThreadCpu();
    for (int again = 0; again < kCpuReads; ++again) {
      BenchPartBegin();
      const double fl = WalkFloor(path, &floorLfs, &floorCrs);
      BenchPartEnd("the walk's floor", "plain read in 64 KB reads");
      if (fl < floor) floor = fl;
    }
    floorCpuSum += BenchThreadCpu() - cpu;
    double l = ReadLines(path, &lines);
    double w = Walk(path, &messages, false);
    BenchPartBegin();
    cpu = BenchThreadCpu();
    double wi = Walk(path, &messages, true);
    walkIdsCpuSum += BenchThreadCpu() - cpu;
    ++cpuRounds;
    BenchPartEnd("walk with the message-id list", "plain read in 64 KB reads");
    double wp = Walk(path, &parallelMessages, true, false, nullptr, 0, &threads);
    if (wp < walkParallel) walkParallel = wp;
    if (round == 0) {
      firstRaw = r;
      firstRawLarge = rl;
      firstWalkIds = wi;
    }
    if (r < raw) raw = r;
    if (rl < rawLarge) rawLarge = rl;
    if (l < lineRead) lineRead = l;
    if (w < walk) walk = w;
    if (wi < walkIds) walkIds = wi;
  }
  // The result, against the plain path's.
  Written fast, plain;
  long fastMessages = 0, plainMessages = 0;
  Walk(path, &fastMessages, true, false, &fast);
  Walk(path, &plainMessages, true, true, &plain);
  if (BenchPlant() && !fast.index.empty()) fast.index.pop_back();  // a message dropped from the walk
  Written onThreads;
  long threadMessages = 0;
  Walk(path, &threadMessages, true, false, &onThreads, 0);
  const bool sameOnThreads =
      onThreads.ids == plain.ids && onThreads.detail == plain.detail && onThreads.index.size() == plain.index.size() &&
      std::equal(onThreads.index.begin(), onThreads.index.end(), plain.index.begin(),
                 [](const IndexRec& a, const IndexRec& b) { return a.logOffset == b.logOffset && a.date == b.date; });
  bool sameIndex = fast.index.size() == plain.index.size();
  for (size_t i = 0; sameIndex && i < fast.index.size(); ++i)
    sameIndex = fast.index[i].logOffset == plain.index[i].logOffset && fast.index[i].date == plain.index[i].date;
  const bool sameIds = fast.ids == plain.ids && !fast.ids.empty() && fast.detail == plain.detail;
  // Both paths share the header rules: a rule that reads a field wrongly
  // gives the same wrong record on both, so the records are held against
  // what the log was written with as well.
  bool asWritten = fast.detail == expected && fast.index.size() == offsets.size();
  for (size_t i = 0; asWritten && i < offsets.size(); ++i)
    asWritten = fast.index[i].logOffset == offsets[i] && fast.index[i].date == kMessageDate;
  if (!asWritten) {
    size_t at = 0;
    while (at < fast.detail.size() && at < expected.size() && fast.detail[at] == expected[at]) ++at;
    const size_t line = expected.rfind('\n', at) == std::string::npos ? 0 : expected.rfind('\n', at) + 1;
    std::fprintf(stderr, "the records differ from the log as written; first at \"%s\" against \"%s\"\n",
                 fast.detail.substr(line, 100).c_str(), expected.substr(line, 100).c_str());
  }
  std::remove(path.c_str());
  std::printf("log: %ld messages, %lld bytes\n", messages, bytes);
  std::printf("plain read in 8 KB reads: %.3f s  in 64 KB reads: %.3f s\n", raw, rawLarge);
  std::printf("lines only: %.3f s (%ld lines)  walk: %.3f s\n", lineRead, lines, walk);
  std::printf("walk with the message-id list filled and saved: %.3f s\n", walkIds);
  std::printf("ratio lines/read: %.1f  ratio walk/read: %.1f\n", lineRead / raw, walk / raw);
  // The walk reads 64 KB blocks, so the like-for-like read is the 64 KB one;
  // the reader's own 8 KB blocks cost more calls and are shown beside it.
  std::printf("ratio walk+ids/read in 64 KB reads (the walk's blocks): %.2f (goal within 3)  in 8 KB reads: %.2f\n",
              walkIds / rawLarge, walkIds / raw);
  const double walkIdsCpu = walkIdsCpuSum / cpuRounds, rawLargeCpu = rawLargeCpuSum / (cpuRounds * kCpuReads);
  std::printf(
      "by CPU time (the mean of %d walks and of %d reads): walk+ids %.3f s, read in 64 KB reads %.3f s: ratio %.2f "
      "(goal within 3)\n",
      cpuRounds, cpuRounds * kCpuReads, walkIdsCpu, rawLargeCpu, rawLargeCpu > 0 ? walkIdsCpu / rawLargeCpu : 0.0);
  const double floorCpu = floorCpuSum / (cpuRounds * kCpuReads);
  std::printf(
      "the walk's floor (the 64 KB reads with each byte looked at once, its line breaks and CRs counted): %.3f s, "
      "ratio %.2f to the read; by CPU %.3f s, ratio %.2f to the read; the walk+ids %.2fx its floor by time, %.2fx by "
      "CPU\n",
      floor, floor / rawLarge, floorCpu, rawLargeCpu > 0 ? floorCpu / rawLargeCpu : 0.0, walkIds / floor,
      floorCpu > 0 ? walkIdsCpu / floorCpu : 0.0);
  std::printf(
      "walk on %d threads with the message-id list filled and saved: %.3f s, ratio %.2f to the 64 KB read, %.2fx "
      "faster than on one thread; its result %s the plain path's\n",
      threads, walkParallel, walkParallel / rawLarge, walkIds / walkParallel,
      sameOnThreads ? "the same as" : "DIFFERENT from");
  std::printf("first round: walk+ids %.3f s, ratios %.2f (64 KB) and %.2f (8 KB)\n", firstWalkIds,
              firstWalkIds / firstRawLarge, firstWalkIds / firstRaw);
  std::printf("result: %zu index entries, %zu bytes of ids, %s the plain path's, %s\n", fast.index.size(),
              fast.ids.size(), sameIndex && sameIds ? "the same as" : "DIFFERENT from",
              asWritten ? "each record as the log was written" : "records DIFFERENT from the log as written");
  // The floor saw the lines the line reader read, each ending in CR LF.
  if (BenchPlant()) --floorLfs;
  BenchCheck(floorLfs == lines && floorCrs == lines, "the floor counted %lld line breaks and %lld CRs of %ld lines",
             floorLfs, floorCrs, lines);
  if (messages != count || fastMessages != count || plainMessages != count || parallelMessages != count ||
      threadMessages != count || !sameIndex || !sameIds || !sameOnThreads || !asWritten) {
    BenchCheck(false, "wrong result: %ld messages expected, walked %ld/%ld/%ld; index %s, ids %s", count, messages,
               fastMessages, plainMessages, sameIndex ? "same" : "different", sameIds ? "same" : "different");
  }
  return BenchExitCode();
}
