// Walks over a log that must agree: every line through readmsgline, and
// the walks that pass lines with SkipUnwantedLines or SkipLinesStartingWith
// and read only the rest. Shared by the reader tests and the fuzz target.
#pragma once
#include <string>
#include <vector>

#include "msgbase/topic_log.h"

struct WalkedLine {
  long offset;
  long count;
  std::string text;
  bool operator==(const WalkedLine&) const = default;
};

struct LineWalk {
  std::vector<WalkedLine> lines;  // the lines read whole
  long characters = 0;            // every character passed or read
  long endOffset = 0;             // where the reader stands afterwards
  long remaining = 0;             // what is left of a body walk's size
};

// Reads lines from the reader's position to the end of the file or, when
// size is above 0, until size characters (less each line's count) are used
// up, as a body is read. Before each line, skip(remaining) passes what the
// walk does not read and returns the characters it passed.
template <class Skip>
inline LineWalk WalkLinesSkipping(LogReader& r, long size, Skip skip) {
  LineWalk w;
  w.remaining = size;
  for (;;) {
    if (size > 0 && w.remaining <= 0) break;
    w.characters += skip(size > 0 ? &w.remaining : nullptr);
    if (size > 0 && w.remaining <= 0) break;
    long offset = msgtell(r);
    long n = readmsgline(r);
    if (n <= 0) break;
    w.characters += n;
    if (size > 0) w.remaining -= n;
    w.lines.push_back({offset, n, r.line});
  }
  w.endOffset = msgtell(r);
  return w;
}

// With wanted set, unwanted lines are passed first.
inline LineWalk WalkLines(LogReader& r, const char* wanted, long size) {
  return WalkLinesSkipping(r, size, [&](long* remaining) -> long {
    return wanted ? SkipUnwantedLines(r, wanted, remaining) : 0;
  });
}

// The same walk passing each run of lines that begin with the byte first
// (as quoted text is passed) with SkipLinesStartingWith, and reading the
// others.
inline LineWalk WalkLinesPassingRuns(LogReader& r, char first, long size) {
  return WalkLinesSkipping(r, size, [&](long* remaining) -> long { return SkipLinesStartingWith(r, first, remaining); });
}

// The same walk passing header field lines with SkipFieldLines before each
// line it reads.
inline LineWalk WalkLinesPassingFields(LogReader& r, const LineStarts& stops, long size) {
  return WalkLinesSkipping(r, size, [&](long* remaining) -> long { return SkipFieldLines(r, stops, remaining); });
}

// Empty when the skipping walk read the same log as the plain one: the same
// end, characters and leftover size, and every line of the plain walk that
// may not be passed (mayPass false for its text) read whole at the same
// place; otherwise what differs.
template <typename MayPass>
std::string CompareWalksBy(const LineWalk& plain, const LineWalk& skipping, MayPass mayPass) {
  if (plain.endOffset != skipping.endOffset)
    return "end " + std::to_string(plain.endOffset) + " != " + std::to_string(skipping.endOffset);
  if (plain.characters != skipping.characters)
    return "characters " + std::to_string(plain.characters) + " != " + std::to_string(skipping.characters);
  if (plain.remaining != skipping.remaining)
    return "remaining " + std::to_string(plain.remaining) + " != " + std::to_string(skipping.remaining);
  size_t next = 0;
  for (const WalkedLine& line : skipping.lines) {
    while (next < plain.lines.size() && plain.lines[next].offset < line.offset) {
      if (!mayPass(plain.lines[next].text))
        return "wanted line at " + std::to_string(plain.lines[next].offset) + " passed over";
      ++next;
    }
    if (next == plain.lines.size() || !(plain.lines[next] == line))
      return "line at " + std::to_string(line.offset) + " read differently";
    ++next;
  }
  for (; next < plain.lines.size(); ++next)
    if (!mayPass(plain.lines[next].text))
      return "wanted line at " + std::to_string(plain.lines[next].offset) + " passed over";
  return "";
}

// CompareWalks for a walk that passed lines beginning with none of `wanted`.
inline std::string CompareWalks(const LineWalk& plain, const LineWalk& skipping, const char* wanted) {
  return CompareWalksBy(plain, skipping, [wanted](const std::string& text) {
    return text.empty() || std::string(wanted).find(text[0]) == std::string::npos;
  });
}

// CompareWalks for a walk that passed field lines: a name of bytes above a
// blank, ended by a colon, that begins with none of stops.
inline std::string CompareFieldWalks(const LineWalk& plain, const LineWalk& passing, const LineStarts& stops) {
  return CompareWalksBy(plain, passing, [&stops](const std::string& text) {
    if (text.empty() || stops.at[static_cast<unsigned char>(text[0])]) return false;
    size_t name = 0;
    while (name < text.size() && static_cast<unsigned char>(text[name]) > ' ' && text[name] != ':') ++name;
    return name < text.size() && text[name] == ':';
  });
}

// CompareWalks for a walk that passed runs of lines beginning with first.
inline std::string CompareRunWalks(const LineWalk& plain, const LineWalk& passing, char first) {
  return CompareWalksBy(plain, passing, [first](const std::string& text) { return !text.empty() && text[0] == first; });
}
