// The log walk on one thread and on several over the same bytes, each
// written down as one line per message and per notice, in the order the
// caller met them: for the tests and the fuzz target that compare the two.
#pragma once
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/small_text.h"
#include "msgbase/topic_scan.h"
#include "msgbase/topic_scan_parallel.h"

// A log in memory that hands out sources of its own to the workers.
struct SharedLog {
  // Keeps a reference to the text, so the string must outlive the log and every source opened from
  // it.
  explicit SharedLog(const std::string& text) : bytes(text) {}
  const std::string& bytes;
  // npos leaves the workers the whole log, since Open takes the smaller of this and the length.
  size_t workerBytes = std::string::npos;  // the end the workers' sources see
  // -1 turns failing off; a read fails whole if any of its bytes would reach the offset, e.g.
  // position 90 and 16 bytes against 100.
  long failFrom = -1;                      // a read reaching this offset fails
  bool refuseOpens = false;
  // Counted atomically so opens made at the same time on several threads are all counted.
  std::atomic<int> opens{0};

  // One cursor per open, so readers never move each other's position; size is where this cursor's
  // data ends.
  struct Source {
    const SharedLog* log;
    size_t size;
    long position = 0;
  };
  static long Read(void* context, char* buffer, size_t size) {
    auto* s = static_cast<Source*>(context);
    // The failure check comes first, so even a read at the end fails once it would cross the
    // offset.
    if (s->log->failFrom >= 0 && s->position + static_cast<long>(size) > s->log->failFrom) return -1;
    const long left = static_cast<long>(s->size) - s->position;
    if (left <= 0) return 0;
    // Returns the smaller of what is left and what was asked: 3 of 8 at position 7 in a 10-byte
    // source; 0 at or past the end.
    const long n = left < static_cast<long>(size) ? left : static_cast<long>(size);
    std::memcpy(buffer, s->log->bytes.data() + s->position, static_cast<size_t>(n));
    s->position += n;
    return n;
  }
  static long Seek(void* context, long offset) {
    // Offsets past the end are taken, and reads there then return 0.
    if (offset < 0) return -1;
    static_cast<Source*>(context)->position = offset;
    return offset;
  }
  static LogSource SourceOf(Source* s) {
    LogSource source;
    source.context = s;
    source.read = Read;
    source.seek = Seek;
    return source;
  }
  static bool Open(void* context, LogSource* source) {
    auto* log = static_cast<SharedLog*>(context);
    if (log->refuseOpens) return false;
    ++log->opens;
    *source = SourceOf(new Source{log, std::min(log->workerBytes, log->bytes.size())});
    return true;
  }
  static void Close(void*, LogSource* source) { delete static_cast<Source*>(source->context); }
  LogSourceOpener Opener() {
    LogSourceOpener opener;
    opener.context = this;
    opener.open = Open;
    opener.close = Close;
    return opener;
  }
};

// The notice callbacks take no context, so they write through this list, which each walk points at
// its own events while it runs.
inline std::vector<std::string>* g_walkEvents = nullptr;

inline void NoteBox(const char* text) { g_walkEvents->push_back(std::string("box: ") + text); }
inline void NoteStatus(const char* text) { g_walkEvents->push_back(std::string("status: ") + text); }

// Puts every field on one line so the two walks' outputs compare as text; the thread's author and
// subject are fixed arrays read only up to their size, whether or not they end in a zero.
inline std::string DescribeMessage(long number, long parent, uint32_t offset, time_t date, uint16_t flags,
                                   const ThreadRecord& thread, const char* subject, const char* stripped,
                                   const char* messageId) {
  return std::to_string(number) + " " + std::to_string(parent) + " @" + std::to_string(offset) + " " +
         std::to_string(static_cast<long long>(date)) + " " + std::to_string(flags) + " |" +
         std::string(thread.author, strnlen(thread.author, sizeof thread.author)) + "|" +
         std::string(thread.subject, strnlen(thread.subject, sizeof thread.subject)) + "|" + subject + "|" + stripped + "|" + messageId;
}

inline void NoteScanned(void* context, const ScannedMessage& m) {
  static_cast<std::vector<std::string>*>(context)->push_back(DescribeMessage(
      m.number, m.parent, m.logOffset, m.date, m.flags, m.thread, m.fields.subject, StripReplyPrefix(m.fields.subject),
      m.fields.messageId));
}

// The single-thread walk hands over raw fields and strips the reply prefix itself; the parallel
// walk's record carries its stripped subject ready.
inline void NoteRecord(void* context, const ScanRecord& m) {
  static_cast<std::vector<std::string>*>(context)->push_back(
      DescribeMessage(m.number, m.parent, m.logOffset, m.date, m.flags, m.thread, m.subject, m.strippedSubject,
                      m.messageId));
}

inline std::unique_ptr<LogReader> SharedReader(SharedLog::Source& source, bool scrambled) {
  auto reader = std::make_unique<LogReader>();
  LogReaderOpen(*reader, SharedLog::SourceOf(&source), scrambled);
  reader->notices.box = NoteBox;
  reader->notices.status = NoteStatus;
  return reader;
}

inline std::vector<std::string> OneThreadWalk(const std::string& bytes, const ScanOptions& options, bool scrambled,
                                              long failFrom = -1) {
  SharedLog log(bytes);
  log.failFrom = failFrom;
  SharedLog::Source source{&log, bytes.size()};
  auto reader = SharedReader(source, scrambled);
  std::vector<std::string> events;
  g_walkEvents = &events;
  ScanTopicLog(*reader, options, NoteScanned, &events);
  g_walkEvents = nullptr;
  return events;
}

// threads, pieceBytes and aheadKey as ParallelScanSetup takes them.
inline std::vector<std::string> ParallelWalk(SharedLog& log, const ScanOptions& options, bool scrambled, int threads,
                                             long pieceBytes, const char* aheadKey = nullptr) {
  // The caller's reader sees the whole log; only the workers' sources are cut to workerBytes.
  SharedLog::Source source{&log, log.bytes.size()};
  auto reader = SharedReader(source, scrambled);
  ParallelScanSetup setup;
  setup.opener = log.Opener();
  setup.logSize = static_cast<long>(log.bytes.size());
  setup.threads = threads;
  setup.pieceBytes = pieceBytes;
  setup.aheadKey = aheadKey;
  std::vector<std::string> events;
  g_walkEvents = &events;
  const long found = ScanTopicLogParallel(*reader, options, setup, NoteRecord, &events);
  g_walkEvents = nullptr;
  long messages = 0;
  // Lines starting with neither notice prefix are messages; a returned count that differs from
  // their number adds a line, so a comparison with the one-thread walk catches it.
  for (const std::string& e : events) messages += e.rfind("box: ", 0) != 0 && e.rfind("status: ", 0) != 0;
  if (found != messages) events.push_back("count given " + std::to_string(found));
  return events;
}
