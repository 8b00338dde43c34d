// The log walk of a rebuild on several threads. The log is cut into pieces;
// the calling thread walks the first, and each other piece is walked by a
// worker with its own source and reader from the first line start after its
// cut, while the calling thread takes the messages in log order. A piece's messages count from the first offset at
// which the walk that reached its cut (the one before it, or the calling
// thread) and the piece's own walk both stood between messages: from there
// on both read the same bytes from the same place. Where they never meet,
// the calling thread walks on by itself, so the result is the one-thread
// walk's for any log. Portable.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "msgbase/records.h"
#include "msgbase/topic_log.h"
#include "msgbase/topic_scan.h"

// What a rebuild keeps of each message, handed over in log order. The texts
// stay valid until the callback returns.
struct ScanRecord {
  long number = 0;
  long parent = 0;  // 0 none; -1 a comment to an unknown message
  uint32_t logOffset = 0;
  time_t date = 0;
  uint16_t flags = 0;
  ThreadRecord thread = {};  // plain text
  const char* subject = "";  // the "Subject" field
  const char* strippedSubject = "";  // the same without reply prefixes (StripReplyPrefix)
  const char* messageId = "";
};

using ScanRecordCallback = void (*)(void* context, const ScanRecord& record);

// Further sources on the log being walked, one per worker.
struct LogSourceOpener {
  void* context = nullptr;
  // Another source on the same log with a position of its own; false when
  // none can be opened (the walk then uses fewer threads, or one).
  bool (*open)(void* context, LogSource* source) = nullptr;
  void (*close)(void* context, LogSource* source) = nullptr;
};

struct ParallelScanSetup {
  LogSourceOpener opener;
  long logSize = 0;  // bytes in the log as the walk begins
  // Threads that walk, the calling thread among them: 0 from the processor
  // count (at most four workers beside it), 1 the calling thread alone.
  int threads = 0;
  // Bytes per piece; 0 sizes them from the log (small logs are one piece).
  // Tests make it tiny so the cuts fall everywhere.
  long pieceBytes = 0;
  // The log's name for a walk ahead (WalkAhead): when one of that name,
  // options and size was asked for, the walk takes its messages instead of
  // walking the log itself. Null takes none.
  const char* aheadKey = nullptr;
  uint64_t logStamp = 0;  // the log's last write, as the walk ahead noted it
};

// The threads a walk of the log would use, the calling thread among them:
// 1 when it runs on the calling thread alone.
int ParallelScanThreads(const ParallelScanSetup& setup);

// Walks the log from offset 0 to its end as ScanTopicLog does and calls
// back once per message, in log order, on the calling thread; the reader's
// notices (read errors, damaged headers) reach its notice functions there,
// as the one-thread walk would give them. Returns the number of messages.
// Not reentrant: one walk at a time.
long ScanTopicLogParallel(LogReader& reader, const ScanOptions& options, const ParallelScanSetup& setup,
                          ScanRecordCallback callback, void* context);

// ---- walks ahead ----
// A reindex rebuilds log after log. Each log it will rebuild next can be
// walked whole on a worker while the calling thread rebuilds the one before;
// the rebuild of that log then only takes the messages. A walk ahead is
// taken only by a walk of the same key, options, scrambling, size and last
// write; any other walk walks the log as usual, so the result is always the
// one-thread walk's. Walks are taken in the order asked: taking one forgets
// those asked before it. Each is cut into a piece for every worker (a log
// of a few megabytes or more), so a log is walked in a fraction of the time
// its rebuild would otherwise wait for it; the walk that takes it meets the
// pieces as it meets a walk's own.
struct WalkAheadRequest {
  std::string key;  // the log, as the later walk's aheadKey names it
  ScanOptions options;  // copied: its texts need not outlive the call
  bool scrambled = false;
  bool suppressHeaderWarning = false;
  long logSize = 0;  // bytes in the log when asked
  uint64_t logStamp = 0;  // its last write when asked
  // Opens the log on the worker; with a null context, the context is the
  // request's key (a const char*).
  LogSourceOpener opener;
  // Bytes per piece at least; 0 as for a walk's own pieces. Tests make it
  // tiny so the cuts fall everywhere.
  long pieceBytes = 0;
};

// Workers that walk ahead: the logs worth asking for at once. 0 when the
// processor count gives none.
int WalkAheadWorkers();
// Starts the workers now: a thread takes a while to start on some systems,
// and the first walk asked for is waited on at once.
void StartWalkAheadWorkers();
// Queues the walk; workers take the walks in the order asked. False when
// none was queued.
bool WalkAhead(const WalkAheadRequest& request);
// Walks ahead taken since the process began (for the tests and the bench).
long WalksAheadTaken();
// Forgets every walk ahead not taken (the reindex is over) and returns once
// no worker walks any more: no opener is called after it.
void DropWalksAhead();
