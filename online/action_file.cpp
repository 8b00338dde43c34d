/*
 * Reads and writes the action file of queued outbasket actions, held as bytes in memory.
 * ParseActionFile walks the bytes with a LineCursor. Each header line starts a record, and
 * ReadHeaderField pulls its fields out. The lines that follow become the record's line list, a
 * counted edit body, or an escaped text block ended by "." or "/exit". Damaged entries are kept
 * but marked held, and each one is noted in the optional problems text. WriteActionEntry produces
 * the same layout with CR LF line ends, escaping block lines by the rule UnescapeBlockLine
 * reverses. Records own their text and line list until FreeActionRecord.
 */
#include "online/action_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text1252.h"

namespace {

// Both headers are eight bytes long and differ only in their second byte, which ParseActionFile
// reads as the held flag.
const char kLiveHeader[] = ";-; id:\t";
const char kHeldHeader[] = ";#; id:\t";
// The bytes IsActionHeader compares: the whole of either header, up to and including the TAB after
// "id:".
constexpr size_t kHeaderPrefix = 8;

// One line of the file: its bytes with the line end, and the length without it.
struct Line {
  const char* text = nullptr;
  size_t size = 0;     // with the line end
  size_t content = 0;  // without CR and LF at its end
};

// Walks data one line at a time with ActionLineEnd. pos_ always sits at a line start or at size_,
// and seek clamps to size_ so that a later next simply returns false.
class LineCursor {
 public:
  LineCursor(const char* data, size_t size) : data_(data), size_(size) {}
  bool next(Line* line) {
    if (pos_ >= size_) return false;
    const char* start = data_ + pos_;
    size_t next = 0;
    size_t content = ActionLineEnd(data_, size_, pos_, &next) - pos_;
    line->text = start;
    // size counts the line end bytes too, so the bytes from text + content to text + size are the
    // exact line end, which the block reader copies back.
    line->size = next - pos_;
    // The CRs trimmed next include the first CR of a soft break (CR CR LF), which ActionLineEnd
    // leaves in the line; size still counts that CR.
    pos_ = next;
    while (content > 0 && start[content - 1] == '\r') content--;
    line->content = content;
    return true;
  }
  size_t pos() const { return pos_; }
  void seek(size_t pos) { pos_ = pos < size_ ? pos : size_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const char* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Compared with SameText1252, so a block also ends at "/EXIT" in other case.
bool IsBlockTerminator(const char* text, size_t size) {
  return SameText1252(std::string_view(text, size), ".") || SameText1252(std::string_view(text, size), "/exit");
}

// These are the lines that would be misread on the way back: a terminator, a header, or anything
// starting with ".", which also covers lines already escaped once.
bool NeedsBlockEscape(const char* text, size_t size) {
  return IsBlockTerminator(text, size) || (size > 0 && text[0] == '.') || IsActionHeader(text, size);
}

// A decimal count at the start of text, clamped; digits only.
long LeadingCount(const char* text, size_t size) {
  // ReadDigits reads the leading digits, so "3 lines" gives 3; a value above the cap returns the
  // cap.
  const uint64_t value = ReadDigits(text, text + size);
  return value > 0x7fffffff / 10 ? 0x7fffffff / 10 : static_cast<long>(value);
}

char* CopyBytes(const char* bytes, size_t size) {
  // Allocates one byte more than size for the terminating NUL. Returns null on allocation failure,
  // which callers turn into a zero textLength.
  char* copy = static_cast<char*>(malloc(size + 1));
  if (!copy) return nullptr;
  if (size) memcpy(copy, bytes, size);
  copy[size] = 0;
  return copy;
}

// Adds a line to the list; a line longer than a line may be goes in pieces,
// so nothing of it is lost.
void AddLine(ActionLines* lines, const char* text, size_t size) {
  // A do-while, so an empty line still adds one empty entry. With kActionLineMax 4095, a
  // 10000-byte line becomes pieces of 4095, 4095 and 1810 bytes.
  do {
    size_t n = size < kActionLineMax ? size : kActionLineMax;
    lines->add(text, n);
    text += n;
    size -= n;
  } while (size > 0);
}

// Does nothing without a problems string; otherwise appends one "Entry N: what" line, where N is
// the 1-based entry number.
void Problem(std::string* problems, int entry, const char* what) {
  if (!problems) return;
  char text[200];
  snprintf(text, sizeof text, "Entry %d: %s\n", entry, what);
  *problems += text;
}

// The body of an edit entry whose "Body:" line starts at bodyLine. Returns
// false when the count does not match the bytes that follow (the caller keeps
// what is there instead).
bool ReadCountedBody(LineCursor& cursor, const Line& bodyLine, OutbasketAction* action) {
  // The caller matched "Body: " (six bytes), so content is at least 6 and the value starts right
  // after it.
  const char* value = bodyLine.text + 6;
  size_t valueSize = bodyLine.content - 6;
  // Allows at most ten digits, so the count fits strtoull; any other byte, including a blank after
  // the number, rejects the count.
  if (valueSize == 0 || valueSize > 10) return false;
  for (size_t i = 0; i < valueSize; i++)
    if (!isdigit(static_cast<unsigned char>(value[i]))) return false;
  unsigned long long length = strtoull(std::string(value, valueSize).c_str(), nullptr, 10);
  // Success needs exactly length bytes, then one line end (CR LF, LF or CR), then a "MessageEnd:"
  // line. Every false return leaves the cursor just after the "Body:" line, ready for
  // KeepUncountedBody. For example, "Body: 2", "hi", CR LF, "MessageEnd:" succeeds with text "hi".
  size_t start = cursor.pos();
  size_t left = cursor.size() - start;
  if (length > left) return false;
  const char* after = cursor.data() + start + length;
  size_t afterSize = left - length;
  size_t lineEnd = 0;
  if (afterSize >= 2 && after[0] == '\r' && after[1] == '\n')
    lineEnd = 2;
  else if (afterSize >= 1 && (after[0] == '\n' || after[0] == '\r'))
    lineEnd = 1;
  else
    return false;
  if (!StartsWithNoCase(std::string_view(after + lineEnd, afterSize - lineEnd), "MessageEnd:")) return false;
  // The body may hold line ends and NUL bytes, so it is copied by length rather than read line by
  // line.
  action->text = CopyBytes(cursor.data() + start, length);
  action->textLength = action->text ? static_cast<uint32_t>(length) : 0;
  // Skips past the body and its line end, then consumes the "MessageEnd:" line, so the caller's
  // next read is the line after it.
  cursor.seek(start + length + lineEnd);
  Line end;
  cursor.next(&end);  // the "MessageEnd:" line
  return true;
}

// A body whose count is wrong: everything up to the next entry, without the
// closing "MessageEnd:" line and the line end before it.
void KeepUncountedBody(LineCursor& cursor, OutbasketAction* action) {
  // Reads up to, but not into, the next header. On finding one it seeks back to the header's
  // start, so the caller's next read returns that header.
  size_t start = cursor.pos();
  size_t end = start;
  Line line;
  size_t lineStart = start;
  while (cursor.next(&line)) {
    if (IsActionHeader(line.text, line.size)) {
      cursor.seek(lineStart);
      break;
    }
    lineStart = cursor.pos();
    end = cursor.pos();
  }
  const char* body = cursor.data() + start;
  size_t length = end - start;
  // Drop a closing "MessageEnd:" line and the line end the writer puts before it.
  size_t lastEnd = length;
  while (lastEnd > 0 && (body[lastEnd - 1] == '\n' || body[lastEnd - 1] == '\r')) lastEnd--;
  // Trace: "hi\r\nMessageEnd:\r\n" trims the final CR LF and finds the last line "MessageEnd:". It
  // cuts there, then drops the LF and CR before it, leaving "hi".
  size_t lastStart = lastEnd;
  while (lastStart > 0 && body[lastStart - 1] != '\n' && body[lastStart - 1] != '\r') lastStart--;
  if (StartsWithNoCase(std::string_view(body + lastStart, lastEnd - lastStart), "MessageEnd:")) {
    length = lastStart;
    if (length >= 1 && body[length - 1] == '\n') length--;
    if (length >= 1 && body[length - 1] == '\r') length--;
  }
  action->text = CopyBytes(body, length);
  action->textLength = action->text ? static_cast<uint32_t>(length) : 0;
}

void AppendText(std::string* out, const char* text) { out->append(text); }

// A value fit for a header field: no TAB, CR, LF or NUL.
std::string HeaderSafe(const std::string& text) {
  // Fields are separated by TABs and the header is a single line, so any of these bytes inside a
  // value would move or end a field.
  std::string value = text;
  for (char& c : value)
    if (c == '\t' || c == '\r' || c == '\n' || c == 0) c = ' ';
  return value;
}
// A null text gives an empty value.
std::string HeaderSafe(const char* text) { return HeaderSafe(std::string(text ? text : "")); }

}  // namespace

size_t ActionLineEnd(const char* data, size_t size, size_t pos, size_t* next) {
  size_t at = pos;
  while (at < size && data[at] != '\n' && data[at] != '\r') at++;
  // With no line end before size, the last line runs to size and next is size, which ends a
  // LineCursor.
  if (at >= size) {
    *next = size;
    return size;
  }
  if (data[at] == '\n') {
    *next = at + 1;
    return at;
  }
  if (at + 1 < size && data[at + 1] == '\n') {
    *next = at + 2;
    return at;
  }
  // In CR CR LF, the returned end lies after the first CR, so that CR stays in the line. For
  // example, "a\r\r\nb" gives end 2 and next 4.
  if (at + 2 < size && data[at + 1] == '\r' && data[at + 2] == '\n') {
    *next = at + 3;
    return at + 1;
  }
  *next = at + 1;
  return at;
}

bool IsActionHeader(const char* text, size_t size) {
  // Text shorter than a header cannot match, so memcmp never reads past size.
  return size >= kHeaderPrefix &&
         (memcmp(text, kLiveHeader, kHeaderPrefix) == 0 || memcmp(text, kHeldHeader, kHeaderPrefix) == 0);
}

bool ReadHeaderField(const char* header, const char* key, char* out, size_t size) {
  if (size == 0) return false;
  out[0] = 0;
  // strstr finds the first occurrence of the key anywhere in the header.
  const char* found = strstr(header, key);
  if (!found) return false;
  const char* value = found + strlen(key);
  const char* end = value;
  while (*end && *end != '\t' && *end != '\r' && *end != '\n') end++;
  // Trace for key "id:\t" in ";-; id:\tabc type:\tedit": the scan stops at the TAB after "type:"
  // and backs up to just after the blank. end lands on that blank, giving "abc".
  if (*end == '\t') {
    const char* blank = end;
    while (blank > value && blank[-1] != ' ') blank--;
    if (blank > value) end = blank - 1;  // the blank that introduces the next key
  }
  size_t n = static_cast<size_t>(end - value);
  // A value longer than the buffer is cut to size - 1 bytes, not rejected.
  if (n > size - 1) n = size - 1;
  memcpy(out, value, n);
  out[n] = 0;
  return true;
}

void FreeActionRecord(OutbasketAction* action) {
  // Zeroing after the frees leaves text and lines null, so freeing the same record again frees
  // nothing more.
  free(action->text);
  delete action->lines;
  memset(action, 0, sizeof *action);
}

OutbasketAction NewActionRecord(const char* service) {
  OutbasketAction action;
  memset(&action, 0, sizeof action);
  // A null service becomes an empty one.
  StrCopyN(action.service, service ? service : "", sizeof action.service - 1);
  action.lines = new ActionLines;
  return action;
}

ActionList::~ActionList() { clear(); }

// Frees each record's text and lines before dropping the records, because the vector holds plain
// structs with owning raw pointers.
void ActionList::clear() {
  for (OutbasketAction& action : records) FreeActionRecord(&action);
  records.clear();
}

// For example, "." becomes "..", ".x" becomes "..x", and "/exit" becomes "./exit".
std::string EscapeBlockLine(const char* line, size_t length) {
  std::string out;
  if (NeedsBlockEscape(line, length)) out += '.';
  out.append(line, length);
  return out;
}

std::string UnescapeBlockLine(const char* line, size_t length) {
  // Removes the dot only when the rest would itself need escaping, which holds for every escaped
  // line. So "..x" gives ".x", while a lone "." is left as it is.
  if (length > 0 && line[0] == '.' && NeedsBlockEscape(line + 1, length - 1)) return std::string(line + 1, length - 1);
  return std::string(line, length);
}

int ParseActionFile(const char* data, size_t size, const char* service, ActionList* list, std::string* problems) {
  LineCursor cursor(data, size);
  Line line;
  bool have = cursor.next(&line);
  int entries = 0;
  size_t skipped = 0;
  while (have) {
    // Lines before the first header or between entries count as skipped only when they are not
    // empty.
    if (!IsActionHeader(line.text, line.size)) {
      if (line.content > 0) skipped++;
      have = cursor.next(&line);
      continue;
    }
    entries++;
    // Each header starts a new record, and the record is appended below whatever goes wrong with
    // the entry's body.
    OutbasketAction action = NewActionRecord(service);
    // Header fields sit at the front; a header longer than a line is read whole.
    std::string header(line.text, line.content < 65536 ? line.content : 65536);
    // Byte 1 is "#" only in the held header.
    action.held = line.text[1] == '#';
    ReadHeaderField(header.c_str(), "id:\t", action.id, sizeof action.id);
    ReadHeaderField(header.c_str(), "script:\t", action.title, sizeof action.title);
    char priority[20];
    ReadHeaderField(header.c_str(), "priority:\t", priority, sizeof priority);
    // strtol gives 0 for a missing or non-numeric priority, since ReadHeaderField leaves the
    // buffer empty when the key is absent.
    action.priority = static_cast<int32_t>(strtol(priority, nullptr, 10));
    char type[20];
    ReadHeaderField(header.c_str(), "type:\t", type, sizeof type);
    // Any other type value, or none, reads as a script entry.
    action.edit = strcmp(type, "edit") == 0;

    have = cursor.next(&line);
    // For a script entry whose first line starts with a digit, counted holds that number, and the
    // entry carries a text block after its counted lines.
    long counted = -1;
    if (have && !action.edit && line.content > 0 && isdigit(static_cast<unsigned char>(line.text[0])))
      counted = LeadingCount(line.text, line.content);
    bool bodyRead = false;
    long added = 0;
    while (have && !IsActionHeader(line.text, line.size)) {
      // An edit entry takes lines until "Body: ", and the body, counted or not, ends the entry's
      // line list.
      if (action.edit && StartsWithNoCase(std::string_view(line.text, line.content), "Body: ")) {
        if (!ReadCountedBody(cursor, line, &action)) {
          KeepUncountedBody(cursor, &action);
          // A body that fails its count is kept as found, and the message is held.
          action.held = 1;
          Problem(problems, entries, "the message body does not match its length; the message is kept held");
        }
        bodyRead = true;
        have = cursor.next(&line);
        break;
      }
      AddLine(action.lines, line.text, line.content);
      added++;
      have = cursor.next(&line);
      // The counted lines include the count line itself, which is always taken. For example, lines
      // "2", "cmd", "hello", "." give lines "2" and "cmd" and the block "hello" plus its line end.
      if (counted >= 0 && added >= (counted > 0 ? counted : 1)) break;
    }
    // Only counted entries have a block. It runs to "." or "/exit", or up to the next header when
    // the terminator is missing; each line is unescaped but keeps its original line end bytes.
    if (counted >= 0 && have && !IsActionHeader(line.text, line.size)) {
      std::string block;
      while (have && !IsActionHeader(line.text, line.size)) {
        if (IsBlockTerminator(line.text, line.content)) {
          have = cursor.next(&line);
          break;
        }
        block += UnescapeBlockLine(line.text, line.content);
        block.append(line.text + line.content, line.size - line.content);
        have = cursor.next(&line);
      }
      // An empty block, with a terminator right after the counted lines, gives a zero-length but
      // non-null text.
      action.text = CopyBytes(block.data(), block.size());
      action.textLength = action.text ? static_cast<uint32_t>(block.size()) : 0;
    }
    // An edit entry with no "Body: " line is held as well.
    if (action.edit && !bodyRead) {
      action.held = 1;
      Problem(problems, entries, "the message has no body; the message is kept held");
    }
    // The vector's copy takes over the record's text and lines, and the local is not freed.
    list->records.push_back(action);
  }
  // Skipped lines are reported once for the whole file, not per entry.
  if (skipped && problems) {
    char text[100];
    snprintf(text, sizeof text, "%zu lines outside any entry were ignored\n", skipped);
    *problems += text;
  }
  // The count includes damaged entries, which are in the list too.
  return entries;
}

void WriteActionEntry(OutbasketAction& action, std::string* out) {
  char text[200];
  // The held flag picks the header's second byte, mirroring the read side.
  snprintf(text, sizeof text, ";%c; id:\t", action.held ? '#' : '-');
  AppendText(out, text);
  *out += HeaderSafe(action.id);
  *out += ' ';
  int count = action.lines ? action.lines->count() : 0;
  if (action.edit) {
    AppendText(out, "type:\tedit\r\n");
  } else {
    AppendText(out, "type:\tscript script:\t");
    *out += HeaderSafe(action.title);
    snprintf(text, sizeof text, " priority:\t%d", static_cast<int>(action.priority));
    AppendText(out, text);
    // Lines after the first are also repeated as " #:\t" header fields; all lines, the first
    // included, then follow as lines of their own.
    for (int i = 1; i < count; i++) {
      AppendText(out, " #:\t");
      *out += HeaderSafe(action.lines->line(i));
    }
    AppendText(out, "\r\n");
  }
  for (int i = 0; i < count; i++) {
    *out += action.lines->line(i);
    AppendText(out, "\r\n");
  }
  if (action.edit) {
    // The count is textLength and the body bytes are written raw, which is what ReadCountedBody
    // needs to find "MessageEnd:" right after them.
    snprintf(text, sizeof text, "Body: %u\r\n", static_cast<unsigned>(action.textLength));
    AppendText(out, text);
    if (action.text) out->append(action.text, action.textLength);
    AppendText(out, "\r\nMessageEnd:\r\n");
  } else if (action.text) {
    // Split as the reader splits, so every line that would end the block
    // is escaped; a line ended by a CR alone is written with CR LF.
    const char* block = action.text;
    size_t left = action.textLength;
    while (left > 0) {
      size_t size = 0;
      size_t content = ActionLineEnd(block, left, 0, &size);
      while (content > 0 && block[content - 1] == '\r') content--;
      *out += EscapeBlockLine(block, content);
      // A line end that finishes with LF (LF, CR LF or CR CR LF) is copied as it is; a lone CR, or
      // no line end at all, becomes CR LF. So text "a\rb" is written as "a\r\nb\r\n".
      if (content < size && block[size - 1] == '\n')
        out->append(block + content, size - content);
      else
        AppendText(out, "\r\n");
      block += size;
      left -= size;
    }
    // Written whenever text exists, even when it is empty, so the reader's block loop stops here.
    AppendText(out, strcmp(action.service, "dvn") == 0 ? "/exit\r\n" : ".\r\n");
  }
}

std::string WriteActionFile(ActionList& list, const char* service) {
  std::string out;
  for (OutbasketAction& action : list.records) {
    // Service names are matched with SameText1252, the same comparison used for block terminators.
    if (action.heading || action.dropped || !SameText1252(action.service, service)) continue;
    WriteActionEntry(action, &out);
  }
  return out;
}

std::string FormatScriptEntry(const char* userId, const char* title, int priority, const char* command,
                              const char* const args[4]) {
  // The header uses the live marker and LF line ends, unlike the CR LF of WriteActionEntry.
  std::string out = ";-; id:\t" + HeaderSafe(userId) + " type:\tscript script:\t" + HeaderSafe(title);
  char text[40];
  snprintf(text, sizeof text, " priority:\t%d", priority);
  out += text;
  for (int i = 0; i < 4; i++)
    if (args[i]) out += " #:\t" + HeaderSafe(args[i]);
  // Then comes the command line and, in order, one line per non-null argument. A null argument is
  // left out of both places rather than written empty.
  out += "\n" + HeaderSafe(command) + "\n";
  for (int i = 0; i < 4; i++)
    if (args[i]) out += HeaderSafe(args[i]) + "\n";
  return out;
}
