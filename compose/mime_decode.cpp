// The decoders of the message view and the save-name rules: base64,
// uuencode, enriched text, the type-to-extension table, safe and unique save
// names and the overwrite question.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compose/mime_walker.h"
#include "core/device_names.h"
#include "core/small_text.h"
#include "core/text1252.h"

namespace {
// The alphabet as a table: large attachments are decoded a character at a time.
struct Base64Table {
  // Each entry is base64val of the byte; a negative entry marks a byte outside the alphabet, which
  // is where Line stops a quantum or a line.
  signed char value[256];
  Base64Table() {
    for (int c = 0; c < 256; ++c) value[c] = static_cast<signed char>(base64val(static_cast<unsigned char>(c)));
  }
};
// Built once at static initialisation, so each character costs one array index instead of a call.
const Base64Table kBase64;
}  // namespace

// Decodes one line into out and returns the byte count; out needs room for three bytes per four
// characters. The value and count members carry a quantum cut by the line end into the next call,
// so a body split at any character still decodes. Example: "TWFu" gives the values 19, 22, 5 and
// 46, packed into 0x4D616E and written as the bytes "Man".
size_t Base64Decoder::Line(const char* text, size_t size, unsigned char* out) {
  size_t n = 0;
  size_t i = 0;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  // Whole quanta at once while no partial one is pending.
  while (count == 0 && i + 4 <= size) {
    int a = kBase64.value[in[i]], b = kBase64.value[in[i + 1]], c = kBase64.value[in[i + 2]],
        d = kBase64.value[in[i + 3]];
    // Any negative value makes the OR negative, so a quantum holding "=", a line end or another
    // non-alphabet byte falls to the loop below at the same index, which handles it.
    if ((a | b | c | d) < 0) break;
    unsigned v = static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12 | static_cast<unsigned>(c) << 6 |
                 static_cast<unsigned>(d);
    out[n++] = static_cast<unsigned char>(v >> 16);
    out[n++] = static_cast<unsigned char>(v >> 8);
    out[n++] = static_cast<unsigned char>(v);
    i += 4;
  }
  for (; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int v = kBase64.value[c];
    // "=" is padding: Finish writes the pending bits and resets the state, so the next line starts
    // a new quantum. Any other stray byte ends this line with the partial quantum kept for the
    // next one.
    if (v < 0) {
      if (c == '=') n += Finish(out + n);
      break;
    }
    value = (value << 6) | static_cast<unsigned>(v);
    if (++count == 4) {
      out[n++] = static_cast<unsigned char>(value >> 16);
      out[n++] = static_cast<unsigned char>(value >> 8);
      out[n++] = static_cast<unsigned char>(value);
      value = 0;
      count = 0;
    }
  }
  return n;
}

// Writes the whole bytes of a partial quantum: two characters hold 12 bits, one byte; three hold
// 18 bits, two bytes; zero or one character give nothing. Example: "TQ==" leaves value 19<<6|16 =
// 1232 with count 2, and 1232>>4 = 77, the byte "M".
size_t Base64Decoder::Finish(unsigned char* out) {
  size_t n = 0;
  if (count == 2) {
    out[n++] = static_cast<unsigned char>(value >> 4);
  } else if (count == 3) {
    out[n++] = static_cast<unsigned char>(value >> 10);
    out[n++] = static_cast<unsigned char>(value >> 2);
  }
  value = 0;
  count = 0;
  return n;
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes a quoted-printable line that still holds its line end and returns the byte count; out
// needs at most size bytes. *soft is set when "=" is followed only by blanks up to the line end or
// the string end: a soft break, whose line end is left out so the caller joins the next line.
// Example: "a=3Db" gives "a=b".
size_t QpDecodeLine(const char* line, size_t size, unsigned char* out, bool* soft) {
  *soft = false;
  size_t n = 0;
  for (size_t i = 0; i < size;) {
    if (line[i] == '=') {
      int hi = i + 1 < size ? HexDigit(line[i + 1]) : -1;
      int lo = hi >= 0 && i + 2 < size ? HexDigit(line[i + 2]) : -1;
      // An "=" that starts neither two hex digits nor a soft break is kept as a plain "=".
      if (lo >= 0) {
        out[n++] = static_cast<unsigned char>(hi << 4 | lo);
        i += 3;
        continue;
      }
      size_t rest = i + 1;
      while (rest < size && (line[rest] == ' ' || line[rest] == '\t')) ++rest;
      if (rest == size || line[rest] == '\r' || line[rest] == '\n') {
        *soft = true;
        return n;
      }
    }
    out[n++] = static_cast<unsigned char>(line[i++]);
  }
  return n;
}

// A backquote counts as zero; any other character is its code minus 32, kept to six bits.
static int UuValue(char c) { return c == '`' ? 0 : (static_cast<unsigned char>(c) - 32) & 0x3F; }

// Decodes one uuencoded line without its line end and returns its byte count, or -1 for a null or
// empty line or a count outside 0 to 45; out needs room for the count. Characters missing past the
// end count as zero. Example: "#0V%T" has count 3 and values 16, 54, 5, 52, giving 67, 97, 116,
// the bytes "Cat".
int UudecodeLine(const char* line, unsigned char* out) {
  if (!line || !*line) return -1;
  int count = line[0] == '`' ? 0 : static_cast<unsigned char>(line[0]) - 32;
  if (count < 0 || count > 45) return -1;
  size_t length = std::strlen(line);
  int written = 0;
  for (size_t i = 1; written < count; i += 4) {
    int v[4];
    for (int k = 0; k < 4; ++k) v[k] = i + k < length ? UuValue(line[i + k]) : 0;
    unsigned char bytes[3] = {static_cast<unsigned char>(v[0] << 2 | v[1] >> 4),
                              static_cast<unsigned char>(v[1] << 4 | v[2] >> 2),
                              static_cast<unsigned char>(v[2] << 6 | v[3])};
    // The last group of four may carry more bytes than the count asks for; only the counted ones
    // are written.
    for (int k = 0; k < 3 && written < count; ++k) out[written++] = bytes[k];
  }
  return written;
}

// Turns text/enriched into HTML: known commands become tags through kTags, unknown ones are shown
// as escaped text, "<<" is a literal "<", anything between "param" and "/param" is dropped, and
// ">" and "&" in text are escaped. The result always ends with a line end.
std::string EnrichedToHtml(const std::string& enriched) {
  static const char* const kTags[][2] = {
      {"nofill", "pre"}, {"/nofill", "/pre"},       {"bold", "b"},
      {"/bold", "/b"},   {"underline", "u"},        {"/underline", "/u"},
      {"italic", "i"},   {"/italic", "/i"},         {"fixed", "tt"},
      {"/fixed", "/tt"}, {"excerpt", "blockquote"}, {"/excerpt", "/blockquote"},
  };
  std::string html;
  html.reserve(enriched.size() + enriched.size() / 8 + 2);
  // Depths, not flags, so nested nofill or param commands end only at their matching closers.
  int nofill = 0;
  int param = 0;
  size_t i = 0;
  const size_t n = enriched.size();
  while (i < n) {
    char c = enriched[i];
    if (c == '<') {
      if (i + 1 < n && enriched[i + 1] == '<') {
        if (!param) html += "&lt;";
        i += 2;
        continue;
      }
      size_t end = i + 1;
      while (end < n && enriched[end] != '>' && end - i - 1 < 199) ++end;
      std::string command = enriched.substr(i + 1, end - i - 1);
      for (char& ch : command) ch = static_cast<char>(ToLower1252(static_cast<unsigned char>(ch)));
      // ">" is skipped only when it closed the command.
      i = end < n && enriched[end] == '>' ? end + 1 : end;
      if (command == "param") {
        ++param;
        continue;
      }
      if (command == "/param") {
        if (param) --param;
        continue;
      }
      if (param) continue;
      const char* tag = nullptr;
      for (const auto& t : kTags)
        if (command == t[0]) tag = t[1];
      if (command == "nofill") ++nofill;
      if (command == "/nofill" && nofill) --nofill;
      if (tag) {
        html += '<';
        html += tag;
        html += '>';
      } else {
        // The command was lowercased above, so "<Color>" is shown as "&lt;color&gt;".
        html += "&lt;" + command + "&gt;";
      }
      continue;
    }
    if (param) {
      ++i;
      continue;
    }
    // Example: "a\n\nb" gives "a\n<br>\nb\n": the first break becomes a line end, which HTML shows
    // as a blank, and the second adds "<br>".
    if (c == '\r' || c == '\n') {
      // One break: itself. Each further break of a run: "<br>".
      auto lineBreak = [&](size_t at) -> size_t {
        // One break is "\r\n", "\r" or "\n".
        if (at < n && enriched[at] == '\r') ++at;
        if (at < n && enriched[at] == '\n') ++at;
        return at;
      };
      size_t next = lineBreak(i);
      html += '\n';
      // Inside nofill, which maps to pre, every break stays one line end, since pre keeps them
      // all.
      if (nofill) {
        i = next;
        continue;
      }
      while (next < n && (enriched[next] == '\r' || enriched[next] == '\n')) {
        html += "<br>\n";
        next = lineBreak(next);
      }
      i = next;
      continue;
    }
    if (c == '>') {
      html += "&gt;";
    } else if (c == '&') {
      html += "&amp;";
    } else {
      html += c;
    }
    ++i;
  }
  html += '\n';
  return html;
}

// Returns the extension of the first table type found in contentType by stristr, so parameters
// after the type do not matter; with no match a generated name gets ".bin" and a given name
// nothing.
const char* TypeExtension(const char* contentType, bool generated) {
  static const char* const kTable[][2] = {
      {"image/jpeg", ".jpg"}, {"image/gif", ".gif"}, {"video/mpeg", ".mpg"}, {"text/plain", ".txt"}};
  for (const auto& row : kTable)
    if (stristr(contentType, row[0])) return row[1];
  return generated ? ".bin" : "";
}

// Makes a save name from a sender's name: only the part after the last "\", "/" or ":" is kept, it
// is lowercased, any character outside the letters, digits and the listed punctuation becomes "_",
// and at most 200 characters are taken. Example: "C:\docs\Report?.PDF" becomes "report_.pdf".
std::string SafeSaveName(const char* name) {
  const char* start = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
  std::string out;
  for (const char* p = start; *p && out.size() < 200; ++p) {
    unsigned char c = static_cast<unsigned char>(ToLower1252(static_cast<unsigned char>(*p)));
    // The c test keeps strchr from matching the list's own terminator for a NUL byte.
    bool keep = IsAlnum1252(c) || c == 127 || (c && std::strchr(" $%'-_@~!()^#&.`", c));
    out += keep ? static_cast<char>(c) : '_';
  }
  // Windows drops a name's trailing dots and blanks: the name shown is the
  // name the file gets, and a name of dots alone (the directory itself or its
  // parent) is none.
  size_t kept = out.find_last_not_of(". ");
  out.resize(kept == std::string::npos ? 0 : kept + 1);
  // A device's name would send the bytes to the device and save no file:
  // its device word gets a "_" ("nul.txt" is saved as "nul_.txt").
  if (IsDeviceFileName(out.c_str())) {
    size_t word = out.find('.');
    if (word == std::string::npos) word = out.size();
    while (word && out[word - 1] == ' ') --word;
    out.insert(word, 1, '_');
  }
  return out;
}

// True when fileName equals the last path element of any remembered path, compared by
// SameText1252; empty slots are skipped.
bool SavedNames::Holds(const char* fileName) const {
  for (const auto& slot : names) {
    if (!slot[0]) continue;
    const char* base = slot;
    for (const char* p = slot; *p; ++p)
      if (*p == '\\' || *p == '/') base = p + 1;
    if (SameText1252(base, fileName)) return true;
  }
  return false;
}

// Takes the first empty slot, copying at most SAVED_NAME_SIZE - 1 characters; when every slot is
// taken the path is not kept.
void SavedNames::Remember(const char* path) {
  for (auto& slot : names) {
    if (slot[0]) continue;
    StrCopyN(slot, path, SAVED_NAME_SIZE - 1);
    return;
  }
}

bool SavedNames::Full() const {
  for (const auto& slot : names)
    if (!slot[0]) return false;
  return true;
}

// Keyed by message and the offset of the part's data; the list is capped at 4096 entries, dropping
// the oldest.
void SavedNames::RememberPart(long message, long offset, const std::string& path) {
  for (Part& p : parts)
    if (p.message == message && p.offset == offset) {
      p.path = path;  // shown again: the newest file stands for the part
      return;
    }
  // A view kept open for a long time forgets its oldest parts first.
  if (parts.size() >= 4096) parts.erase(parts.begin());
  parts.push_back({message, offset, path});
}

// The pointer is into the list and holds only until the next RememberPart, which may replace or
// move its strings.
const char* SavedNames::PartPath(long message, long offset) const {
  for (const Part& p : parts)
    if (p.message == message && p.offset == offset) return p.path.c_str();
  return nullptr;
}

// A name that no remembered path ends in is used as it stands, even when such a file exists;
// ConfirmOverwrite then decides. Otherwise the first free "save0000" to "save9998" with the name's
// extension is taken, and "" when all are used. Example: "photo.jpg" already saved and
// "save0000.jpg" present gives "save0001.jpg". decodePath is joined as it is, so it carries its
// own separator.
std::string MakeSaveName(const MimeOptions& options, const SavedNames& saved, const std::string& name,
                         const MimeOutput& out) {
  if (!saved.Holds(name.c_str())) return options.decodePath + name;
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  for (int counter = 0; counter <= 9998; ++counter) {
    char base[16];
    std::snprintf(base, sizeof base, "save%04d", counter);
    std::string path = options.decodePath + base + extension;
    if (!out.fileExists(out.context, path.c_str())) return path;
  }
  return "";
}

// Settles path before a file is written: true with the path to write, false with path cleared. The
// answer is the stored warning setting or, when that is 0, the user's: 1 writes over, 2 asks for
// another name and checks it again, anything else gives up. Ticking "never" with an answer from 1
// to 3 stores it for later parts and for the host.
bool ConfirmOverwrite(MimeOptions& options, std::string& path, const MimeOutput& out) {
  while (!path.empty() && out.fileExists(out.context, path.c_str())) {
    int answer = options.warnBeforeOverwrite;
    if (answer == 0) {
      bool never = false;
      answer = out.askOverwrite(out.context, path.c_str(), &never);
      if (never && answer >= 1 && answer <= 3) {
        options.warnBeforeOverwrite = answer;
        out.storeWarning(out.context, answer);
      }
    }
    if (answer == 1) return true;
    if (answer != 2) break;
    char chosen[SAVED_NAME_SIZE];
    StrCopyN(chosen, path.c_str(), sizeof chosen - 1);
    // A declined name dialog gives up when the setting is 2, since asking again would loop; with
    // the setting 0 the loop asks the overwrite question again.
    if (out.askSaveAs(out.context, chosen, sizeof chosen)) {
      path = chosen;
    } else if (options.warnBeforeOverwrite == 2) {
      break;
    }
  }
  // Also reached after giving up or with an empty name: a path that still exists is never
  // returned.
  if (path.empty() || out.fileExists(out.context, path.c_str())) {
    path.clear();
    return false;
  }
  return true;
}

// Finds the Content-Type value, with its continuation lines, in a header; true only when it names
// a "/partial" type with id, number and total, 1 <= number <= total and a non-empty id. A
// non-numeric number or total reads as 0 and fails.
bool ParsePartialHeader(const char* header, PartialInfo* info) {
  // Header lines run to a blank line or a line that is no field; a first
  // "From " line is allowed. Continuation lines join their field.
  std::string type;
  bool inType = false;
  const char* p = header;
  bool first = true;
  while (*p) {
    const char* end = p;
    while (*end && *end != '\n') ++end;
    std::string line(p, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    p = *end ? end + 1 : end;
    if (line.empty()) break;
    if (first && line.compare(0, 5, "From ") == 0) {
      first = false;
      continue;
    }
    first = false;
    if (line[0] == ' ' || line[0] == '\t') {
      if (inType) type += line;
      continue;
    }
    size_t colon = line.find(':');
    // A line without a colon, or with a blank before it, ends the header.
    if (colon == std::string::npos || line.find(' ') < colon) break;
    // "content-type:" is 13 characters, so its colon is at index 12; a later Content-Type replaces
    // an earlier one.
    inType = colon == 12 && SameText1252(line.substr(0, 13).c_str(), "content-type:");
    if (inType) type = line.substr(13);
  }
  if (!stristr(type.c_str(), "/partial")) return false;
  char id[200], number[32], total[32];
  if (!GetHeaderParam(type.c_str(), "id", id, sizeof id) ||
      !GetHeaderParam(type.c_str(), "number", number, sizeof number) ||
      !GetHeaderParam(type.c_str(), "total", total, sizeof total))
    return false;
  info->id = id;
  info->number = std::atoi(number);
  info->total = std::atoi(total);
  return info->number >= 1 && info->total >= 1 && info->number <= info->total && !info->id.empty();
}
