// Shows a 10 MB message holding one base64 attachment (decoded to a file)
// against the same work done plainly: a readmsgline walk of the message that
// decodes the body with a table decoder and writes the same bytes to a file;
// and a 1 MB plain text message against a walk with readmsgline alone. One
// run; checks both decoded files and the lines.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_check.h"
#include "compose/mime_walker.h"
#include "compose/tests/mime_test_util.h"

namespace {

// The message as a file, read as the topic log is.
struct Source {
  // Adapts an open stdio file to the callback pair that LogSource takes, with the Source itself
  // passed as the context pointer.
  FILE* file;
  static long Read(void* c, char* buffer, size_t size) {
    // Returns the number of bytes read, which is 0 at end of file or on a read error.
    return static_cast<long>(std::fread(buffer, 1, size, static_cast<Source*>(c)->file));
  }
  static long Seek(void* c, long offset) {
    // Seeks from the start of the file and returns the new offset on success or -1 on failure.
    return std::fseek(static_cast<Source*>(c)->file, offset, SEEK_SET) == 0 ? offset : -1;
  }
};
std::string g_dir;
std::string Stored(const std::string& message) {
  // Every call writes to the same path, so each stored message replaces the previous one.
  std::string path = g_dir + "message.log";
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before any caller reopens it.
  std::ofstream(path, std::ios::binary) << message;
  return path;
}

// Counts lines passed to the text callback during Display; main resets it before the text run.
long g_lines = 0;
void CountLine(void*, const char*, bool) { ++g_lines; }

// Times a bare readmsgline pass. Storing and opening the message happen before the clock starts,
// so only the reading is measured.
double Walk(const std::string& message, long* lines) {
  std::string path = Stored(message);
  Source source{std::fopen(path.c_str(), "rb")};
  auto reader = std::make_unique<LogReader>();
  auto start = std::chrono::steady_clock::now();
  LogReaderOpen(*reader, LogSource{&source, Source::Read, Source::Seek}, false);
  long remaining = static_cast<long>(message.size());
  long count = 0;
  // The walk stops when the message's byte count is used up or when readmsgline returns no more
  // input, whichever comes first.
  while (remaining > 0) {
    long n = readmsgline(*reader);
    if (n <= 0) break;
    remaining -= n;
    ++count;
  }
  *lines = count;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fclose(source.file);
  return seconds;
}

// The plain counterpart of showing the attachment: the body's lines decoded
// by one table lookup a character and written out as they come.
double WalkAndDecode(const std::string& message, const std::string& outPath) {
  // Maps each byte to its six-bit base64 value, or -1. Bytes outside the alphabet, such as '='
  // padding and line ends, are skipped by the decoder.
  static signed char value[256];
  std::memset(value, -1, sizeof value);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
  std::string path = Stored(message);
  Source source{std::fopen(path.c_str(), "rb")};
  auto reader = std::make_unique<LogReader>();
  auto start = std::chrono::steady_clock::now();
  // The output file is opened inside the timed span, to match Display, which also creates its file
  // while being timed.
  FILE* out = std::fopen(outPath.c_str(), "wb");
  LogReaderOpen(*reader, LogSource{&source, Source::Read, Source::Seek}, false);
  long remaining = static_cast<long>(message.size());
  bool body = false;
  unsigned char bytes[256];
  while (remaining > 0) {
    long n = readmsgline(*reader);
    if (n <= 0) break;
    remaining -= n;
    const char* line = reader->line;
    size_t length = static_cast<size_t>(reader->lineLength);
    while (length && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
    if (!body) {
      // Header lines are skipped until the first empty line; that separator line is skipped as
      // well.
      body = length == 0;
      continue;
    }
    // Each line is decoded on its own, so the bit state restarts per line. A 76-character line
    // gives 76×6/8 = 57 bytes, well within the 256-byte buffer.
    size_t made = 0;
    unsigned bits = 0;
    int held = 0;
    for (size_t i = 0; i < length && made < sizeof bytes; ++i) {
      int v = value[static_cast<unsigned char>(line[i])];
      if (v < 0) continue;
      bits = (bits << 6) | static_cast<unsigned>(v);
      // `held` counts the undecoded low bits in `bits`. For example, after the first two
      // characters held is 12, so one byte is taken from bits >> 4, leaving held at 4.
      if ((held += 6) >= 8) {
        held -= 8;
        bytes[made++] = static_cast<unsigned char>(bits >> held);
      }
    }
    std::fwrite(bytes, 1, made, out);
  }
  // Closing the file before the clock stops means the final flush is included in the timing.
  std::fclose(out);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fclose(source.file);
  return seconds;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

double Display(const std::string& message, const std::string& dir) {
  std::string path = Stored(message);
  Source source{std::fopen(path.c_str(), "rb")};
  auto reader = std::make_unique<LogReader>();
  SavedNames saved;
  auto start = std::chrono::steady_clock::now();
  LogReaderOpen(*reader, LogSource{&source, Source::Read, Source::Seek}, false);
  MimeWalk walk;
  walk.reader = reader.get();
  walk.remaining = static_cast<long>(message.size());
  // Decoding writes to dir; main expects the attachment there as big.bin, the name given in its
  // Content-Type.
  walk.options.decode = true;
  walk.options.warnBeforeOverwrite = 1;
  walk.options.decodePath = dir;
  walk.options.tempDir = dir;
  walk.saved = &saved;
  walk.out = MakeMimeOutput(nullptr);
  // Replaces the text output with CountLine, so the shown lines are counted rather than written
  // anywhere.
  walk.out.text = CountLine;
  WalkMessage(walk);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fclose(source.file);
  return seconds;
}

}  // namespace

int main() {
  // The trailing slash is needed because file paths are built by appending names to this string.
  std::string dir = (std::filesystem::temp_directory_path() / "view_bench").string() + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  g_dir = dir;
  // The payload is 7,647,232 bytes. Its base64 form is about 10.2 million characters before line
  // breaks.
  const std::string data = Binary(7 * 1024 * 1024 + 300 * 1024, 1);
  const std::string header = "From: a@b.org\r\nSubject: big\r\nMIME-Version: 1.0\r\n";
  std::string attachment = header +
                           "Content-Type: application/octet-stream; name=\"big.bin\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\n" +
                           Base64Encode(data, 76);
  std::string text = header + "Content-Type: text/plain\r\n\r\n";
  while (text.size() < 1024 * 1024) text += "A line of plain text in a long message, quoted > and all.\r\n";

  double plainAttachment = WalkAndDecode(attachment, dir + "plain.bin");
  double showAttachment = Display(attachment, dir);
  // Each file is read and closed before the directory goes: Windows keeps an
  // open file's directory.
  std::string decoded = ReadWhole(dir + "big.bin");
  // When BenchPlant is on, the middle byte is corrupted so that the comparison below must fail.
  if (BenchPlant() && !decoded.empty()) decoded[decoded.size() / 2] ^= 1;  // a byte decoded wrong
  if (!BenchCheck(decoded == data && ReadWhole(dir + "plain.bin") == data, "a decoded attachment differs")) {
    std::filesystem::remove_all(dir);
    return BenchExitCode();
  }
  long textLines = 0;
  double walkText = Walk(text, &textLines);
  g_lines = 0;
  double showText = Display(text, dir);
  // Allows for five lines, such as the headers and the blank separator, that the raw walk counts
  // but the display might not pass to CountLine.
  if (!BenchCheck(g_lines >= textLines - 5, "%ld lines shown of %ld", g_lines, textLines)) {
    std::filesystem::remove_all(dir);
    return BenchExitCode();
  }
  // Each ratio divides the display time by the plain walk's time, so values below the stated goal
  // are better.
  std::printf("attachment %.1f MB: display and decode to a file %.3f s, readmsgline walk with a table decode to"
              " a file %.3f s, ratio %.2f (goal 2)\n",
              attachment.size() / 1048576.0, showAttachment, plainAttachment, showAttachment / plainAttachment);
  std::printf("text %.1f MB: display %.3f s, readmsgline walk %.3f s, ratio %.2f (goal 10)\n", text.size() / 1048576.0,
              showText, walkText, showText / walkText);
  std::filesystem::remove_all(dir);
  return BenchExitCode();
}
