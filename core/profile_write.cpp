/*
 * Edits the text of an INI file in memory, one change at a time, and writes the result through
 * WriteFileSafelyVia. The text is cut into Line offsets. Sections are found by their header lines,
 * keys by the name before '=', and new lines take the end style of the file's first line end.
 * WriteProfileChanges reads the file inside the rewrite callback, after the temporary file is
 * made, then applies each change in order.
 */
#include "core/profile_write.h"
#include "core/text1252.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Offsets into the text being changed. Any edit shifts them, so ApplyProfileChange splits the text
// again for each change and returns after its one edit.
struct Line {
  size_t start, end;  // end stops before the line's end ("\r\n", "\n" or none)
  size_t next;        // start of the line after
};

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t newline = text.find('\n', pos);
    size_t next = newline == std::string::npos ? text.size() : newline + 1;
    size_t end = newline == std::string::npos ? text.size() : newline;
    if (end > pos && text[end - 1] == '\r') --end;
    lines.push_back({pos, end, next});
    pos = next;
  }
  return lines;
}

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(const char* a, size_t length, const char* b) {
  if (std::strlen(b) != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// The name of a "[section]" line (between the '[' and the last ']'), or false.
bool SectionName(const std::string& text, const Line& line, size_t* from, size_t* length) {
  size_t p = line.start;
  while (p < line.end && IsBlankChar(text[p])) ++p;
  if (p >= line.end || text[p] != '[') return false;
  // Searching back from the line's end can reach a ']' on an earlier line; that one lies before p
  // and is turned down by the next check. "  [Maps]" gives from 3 and length 4.
  size_t close = text.rfind(']', line.end - 1);
  if (close == std::string::npos || close <= p) return false;
  *from = p + 1;
  *length = close - p - 1;
  return true;
}

// Whether the line is the key's: its text before '=' (or the whole line),
// blanks trimmed. Comment lines name no key.
bool IsKeyLine(const std::string& text, const Line& line, const char* key) {
  size_t p = line.start;
  while (p < line.end && IsBlankChar(text[p])) ++p;
  if (p >= line.end || text[p] == ';') return false;
  size_t stop = text.find('=', p);
  // An '=' past the line's end belongs to a later line, so the whole line is the name; " Speed =
  // 3" names "Speed".
  if (stop == std::string::npos || stop > line.end) stop = line.end;
  while (stop > p && IsBlankChar(text[stop - 1])) --stop;
  return SameName(text.data() + p, stop - p, key);
}

std::string LineEnd(const std::string& text) {
  size_t newline = text.find('\n');
  // The first line end decides. A bare LF means LF throughout; CR LF, or no line end at all, means
  // CR LF.
  if (newline != std::string::npos && (newline == 0 || text[newline - 1] != '\r')) return "\n";
  return "\r\n";
}

}  // namespace

void ApplyProfileChange(std::string* text, const ProfileChange& change) {
  if (!change.section) return;
  const std::string eol = LineEnd(*text);
  std::vector<Line> lines = SplitLines(*text);
  size_t header = lines.size();
  for (size_t i = 0; i < lines.size() && header == lines.size(); ++i) {
    size_t from, length;
    if (SectionName(*text, lines[i], &from, &length) && SameName(text->data() + from, length, change.section))
      header = i;
  }
  // The section's lines: after its header up to the next header.
  size_t stop = header;
  if (header < lines.size()) {
    for (stop = header + 1; stop < lines.size(); ++stop) {
      size_t from, length;
      if (SectionName(*text, lines[stop], &from, &length)) break;
    }
  }
  const std::string keyLine = change.key && change.value ? std::string(change.key) + "=" + change.value : "";

  // A null key removes the header and every line up to the next header or the end of the text.
  if (!change.key) {
    if (header == lines.size()) return;
    size_t end = stop < lines.size() ? lines[stop].start : text->size();
    text->erase(lines[header].start, end - lines[header].start);
    return;
  }
  if (header < lines.size()) {
    for (size_t i = header + 1; i < stop; ++i) {
      if (!IsKeyLine(*text, lines[i], change.key)) continue;
      if (change.value)
        text->replace(lines[i].start, lines[i].end - lines[i].start, keyLine);
      else
        text->erase(lines[i].start, lines[i].next - lines[i].start);
      return;
    }
    if (!change.value) return;
    // After the section's last line that is not blank, so the blank line
    // before the next section stays before it.
    size_t last = header;
    for (size_t i = header + 1; i < stop; ++i) {
      size_t p = lines[i].start;
      while (p < lines[i].end && IsBlankChar((*text)[p])) ++p;
      if (p < lines[i].end) last = i;
    }
    // next equals end only for a last line with no line end, so one is added first: "[A]\r\nx=1"
    // with y=2 becomes "[A]\r\nx=1\r\ny=2\r\n".
    if (lines[last].next == lines[last].end) {
      // The file's last line, without its end.
      text->insert(lines[last].end, eol + keyLine + eol);
    } else {
      text->insert(lines[last].next, keyLine + eol);
    }
    return;
  }
  if (!change.value) return;
  // A missing section is appended, after a line end if the text does not already end with LF.
  if (!text->empty() && text->back() != '\n') *text += eol;
  *text += "[" + std::string(change.section) + "]" + eol + keyLine + eol;
}

void ProfileTempPath(const char* path, char* out, size_t size) {
  if (size == 0) return;
  size_t length = std::strlen(path);
  // sizeof ".new" is 5, counting the null, so a 10-byte path needs size 15.
  if (length + sizeof ".new" > size) {
    out[0] = 0;
    return;
  }
  std::memcpy(out, path, length);
  std::memcpy(out + length, ".new", sizeof ".new");
}

bool WriteProfileChanges(const char* path, const ProfileChange* changes, size_t count, const SafeWriteHooks& hooks) {
  bool onlyRemovals = true;
  for (size_t i = 0; i < count; ++i)
    if (changes[i].section && changes[i].key && changes[i].value) onlyRemovals = false;
  if (onlyRemovals) {
    FILE* probe = std::fopen(path, "rb");
    // With nothing to set and no file to remove from, nothing is written and no file is made.
    // Other open failures go on to the rewrite, whose read then returns false.
    if (!probe && errno == ENOENT) return true;
    if (probe) std::fclose(probe);
  }
  char temp[1024];
  ProfileTempPath(path, temp, sizeof temp);
  return WriteFileSafelyVia(
      path, temp,
      [&](FILE* out) {
        // Read under the temporary file, which another writer waits for.
        std::string text;
        errno = 0;
        if (FILE* in = std::fopen(path, "rb")) {
          char block[8192];
          size_t got;
          while ((got = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, got);
          bool read = std::ferror(in) == 0;
          std::fclose(in);
          if (!read) return false;
        } else if (errno != ENOENT) {
          return false;
        }
        for (size_t i = 0; i < count; ++i) ApplyProfileChange(&text, changes[i]);
        return std::fwrite(text.data(), 1, text.size(), out) == text.size();
      },
      hooks);
}
