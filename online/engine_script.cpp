/*
 * Turns an action file into a script for the engine and later drops the actions the engine
 * confirmed. Lines walks the bytes line by line, and SplitActionEntries cuts the file into spans
 * at each header line, jumping over counted message bodies so body text never starts a new span.
 * MakeReplyScript numbers each live span from 1 and sends message blocks through ReadMessageBlock
 * and ScriptWriter::Message, and other entries through ScriptWriter::Script. Body text goes out
 * through the ReplyScriptFiles callbacks, not into the script. ApplySuccessNumbers counts live
 * spans the same way, so the numbers in the success log match the ones the script gave.
 */
#include "online/engine_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text1252.h"
#include "online/action_file.h"

namespace {

// Line walking over a byte range as the action file reader walks it: each
// line without its line end (LF, CR LF or a CR alone); a soft break keeps
// its first CR.
struct Lines {
  std::string_view text;
  // Offset where the next line starts; callers may move it forward to skip bytes, as
  // SplitActionEntries does over a counted body.
  size_t pos = 0;
  bool next(std::string_view* line, size_t* lineStart = nullptr) {
    if (pos >= text.size()) return false;
    if (lineStart) *lineStart = pos;
    size_t after = 0;
    // end is where the line's content stops and after is where the next line begins, past its line
    // end.
    size_t end = ActionLineEnd(text.data(), text.size(), pos, &after);
    *line = text.substr(pos, end - pos);
    pos = after;
    return true;
  }
};

bool IsHeader(std::string_view line) { return IsActionHeader(line.data(), line.size()); }

// "Body: n" at the start of a line: n when it is all digits and the n bytes
// after this line are followed by a line end and "MessageEnd:", as the
// action file reader demands; else -1.
long long CountedBody(std::string_view file, std::string_view line, size_t afterLine) {
  // The prefix ignores case and needs exactly one space, so "Body:12" or "Body:  12" give -1.
  if (!StartsWithNoCase(line, "Body: ")) return -1;
  std::string_view digits = line.substr(6);
  // At most 10 digits, so strtoull cannot overflow.
  if (digits.empty() || digits.size() > 10) return -1;
  for (char c : digits)
    if (!isdigit(static_cast<unsigned char>(c))) return -1;
  unsigned long long length = strtoull(std::string(digits).c_str(), nullptr, 10);
  // The body must fit in the bytes left. With a 100-byte file and afterLine 40, "Body: 60" passes
  // this test, but rest is then empty and fails the line-end test below, so the result is still
  // -1.
  if (length > file.size() - afterLine) return -1;
  std::string_view rest = file.substr(afterLine + length);
  if (rest.substr(0, 2) == "\r\n")
    rest.remove_prefix(2);
  else if (rest.substr(0, 1) == "\n" || rest.substr(0, 1) == "\r")
    rest.remove_prefix(1);
  else
    return -1;
  return StartsWithNoCase(rest, "MessageEnd:") ? static_cast<long long>(length) : -1;
}

// --- message blocks --------------------------------------------------------

struct Address {
  std::string name, address;
};

struct MessageBlock {
  bool faxing = false, mailing = false, say = false, reply = false, comment = false, news = false, receipt = false,
       mime = false, sendAsShown = false, sendToSelf = false;
  std::string references, customHeaders, folders, subject, faxName, faxNumber, realName, email, importance, sensitivity;
  std::vector<Address> to, cc, bcc;
  std::vector<std::string> attachments;
  // Points into the action file's bytes, so it is valid only while those bytes live.
  std::string_view body;  // in the action file's bytes
  bool hasBody = false;
};

// "\r" becomes CR and "\n" becomes LF. Any other escaped character stands for itself, and a lone
// backslash at the end is kept.
std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char c = text[++i];
      out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A tab splits name from address. Without one the whole value is the address, so "Ann\ta@b" gives
// name "Ann", and "a@b" gives an empty name.
Address ReadAddress(std::string_view value) {
  size_t tab = value.find('\t');
  if (tab == std::string_view::npos) return {"", std::string(value)};
  return {std::string(value.substr(0, tab)), std::string(value.substr(tab + 1))};
}

// The block from the line after "MessageStart: 1.0" to the end of the span.
MessageBlock ReadMessageBlock(std::string_view span, size_t pos) {
  MessageBlock m;
  Lines lines{span, pos};
  std::string_view line;
  // Unknown keys and lines without a colon are skipped. A repeated text key overwrites the earlier
  // value, while To, CC and BCC lines add to their lists.
  while (lines.next(&line)) {
    if (StartsWithNoCase(line, "MessageEnd:")) break;
    // A "Body: n" line that fails the CountedBody checks falls through, and it matches no key.
    long long count = CountedBody(span, line, lines.pos);
    if (count >= 0) {
      m.body = span.substr(lines.pos, static_cast<size_t>(count));
      m.hasBody = true;
      break;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    // The key keeps its colon so it can match table entries such as "szSubject:".
    std::string_view key = line.substr(0, colon + 1);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    // A value starting with y or Y sets a flag; anything else, an empty value included, clears it.
    bool yes = StartsWithNoCase(value, "y");
    struct Flag {
      const char* key;
      bool* flag;
    } flags[] = {{"bFaxing:", &m.faxing},        {"bMailing:", &m.mailing}, {"bSay:", &m.say},
                 {"bReply:", &m.reply},          {"bComment:", &m.comment}, {"bNews:", &m.news},
                 {"bReceipt:", &m.receipt},      {"bMime:", &m.mime},       {"bSendAsShown:", &m.sendAsShown},
                 {"bSendToSelf:", &m.sendToSelf}};
    struct Text {
      const char* key;
      std::string* text;
    } texts[] = {{"szFolders:", &m.folders},       {"szSubject:", &m.subject},        {"szFaxName:", &m.faxName},
                 {"szFaxNumber:", &m.faxNumber},   {"szRealname:", &m.realName},      {"szEmail:", &m.email},
                 {"szImportance:", &m.importance}, {"szSensitivity:", &m.sensitivity}};
    for (const Flag& f : flags)
      if (SameText1252(key, f.key)) *f.flag = yes;
    for (const Text& t : texts)
      if (SameText1252(key, t.key)) t.text->assign(value);
    if (SameText1252(key, "szReferences:")) m.references = Unescape(value);
    if (SameText1252(key, "szCustomHeaders:")) m.customHeaders = Unescape(value);
    if (SameText1252(key, "To:")) m.to.push_back(ReadAddress(value));
    if (SameText1252(key, "CC:")) m.cc.push_back(ReadAddress(value));
    if (SameText1252(key, "BCC:")) m.bcc.push_back(ReadAddress(value));
    if (SameText1252(key, "Attachments:") && !value.empty()) m.attachments.emplace_back(value);
  }
  return m;
}

// A CR CR LF is a soft break. With makeHard it becomes CR LF; otherwise it is dropped and the
// lines join, so "ab\r\r\ncd" gives "abcd".
std::string RemoveSoftBreaks(std::string_view text, bool makeHard) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text.substr(i, 3) == "\r\r\n") {
      if (makeHard) out += "\r\n";
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

bool HasLineStarting(std::string_view headers, std::string_view key) {
  Lines lines{headers};
  std::string_view line;
  while (lines.next(&line))
    if (StartsWithNoCase(line, key)) return true;
  return false;
}

std::string FormatAddressDisplay(const std::string& name, const std::string& address) {
  return name.empty() ? address : name + " <" + address + ">";
}

// A display name as the Internet engines read it.
std::string DisplayName(const std::string& name, bool dravenet) {
  // For dravenet the name is returned as it is. Elsewhere a name holding a special is quoted and
  // each special is escaped, so Smith, J becomes "Smith\, J". The c test keeps the NUL, which
  // strchr would find, from being escaped.
  static const char kSpecials[] = "\"'()<>,;:\\[]";
  if (dravenet || name.find_first_of(kSpecials) == std::string::npos) return name;
  std::string out = "\"";
  for (char c : name) {
    if (strchr(kSpecials, c) && c) out += '\\';
    out += c;
  }
  return out + "\"";
}

// Encodes 45 input bytes per line: a length character, then 4 characters per 3 bytes, with zero
// padding. A value of 0 encodes as a backtick. For 46 bytes this gives a line starting "M" (45+32)
// and one starting "!" (1+32). Empty input gives only the begin, backtick and end lines.
std::string Uuencode(const std::string& name, const std::string& bytes) {
  auto enc = [](int v) { return static_cast<char>(v ? (v & 63) + 32 : '`'); };
  std::string out = "begin 644 " + name + "\r\n";
  for (size_t i = 0; i < bytes.size(); i += 45) {
    size_t n = std::min<size_t>(45, bytes.size() - i);
    out += enc(static_cast<int>(n));
    for (size_t j = 0; j < n; j += 3) {
      unsigned char b[3] = {0, 0, 0};
      for (size_t k = 0; k < 3 && j + k < n; k++) b[k] = static_cast<unsigned char>(bytes[i + j + k]);
      out += enc(b[0] >> 2);
      out += enc(((b[0] << 4) | (b[1] >> 4)) & 63);
      out += enc(((b[1] << 2) | (b[2] >> 6)) & 63);
      out += enc(b[2] & 63);
    }
    out += "\r\n";
  }
  return out + "`\r\nend\r\n";
}

std::string BaseName(const std::string& path) {
  // Keeps the text after the last backslash, slash or colon, so "C:\a\b.txt" gives "b.txt".
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Holds files_ by reference, so the ReplyScriptFiles passed in must outlive the writer.
class ScriptWriter {
 public:
  ScriptWriter(const char* service, const std::string& bodyPrefix, const ReplyScriptFiles& files)
      : service_(service), bodyPrefix_(bodyPrefix), files_(files) {
    dravenet_ = service_ == "dvn";
    internet_ = service_ == "net";
  }

  // Bare user names made Internet addresses by the service's mail domain,
  // and a repeated address dropped.
  std::vector<Address> QualifiedOnce(const std::vector<Address>& to) const {
    // Addresses are compared ignoring case after the domain is appended, and the first entry with
    // a given address keeps its place and name.
    std::vector<Address> unique;
    for (Address a : to) {
      if (a.address.find('@') == std::string::npos) a.address += files_.quorlDomain;
      bool seen = false;
      for (const Address& u : unique) seen = seen || SameText1252(u.address, a.address);
      if (!seen) unique.push_back(a);
    }
    return unique;
  }

  // Pads the action number to five digits, so action 7 gives "msg00007.tmp"; larger numbers widen
  // the name.
  std::string BodyPath(long action) const {
    char name[32];
    snprintf(name, sizeof name, "msg%05ld.tmp", action);
    return bodyPrefix_ + name;
  }

  // One script entry (the header line already read); statement into out.
  // False when the action must stay out of the script.
  // *body tells whether the action ran on past its counted lines into a body
  // (the script's size is tested after such actions only).
  bool Script(std::string_view span, size_t pos, long action, std::string* out, bool* body) {
    *body = false;
    Lines lines{span, pos};
    std::string_view command;
    if (!lines.next(&command)) command = {};
    long remaining = -1;  // unbounded
    // Leading digits on the command line count the lines that follow. "3Foo" with lines a, b, c
    // gives command Foo, with a and b as quoted arguments and c starting the body. Without digits,
    // remaining stays -1, and every line becomes an argument.
    if (!command.empty() && isdigit(static_cast<unsigned char>(command[0]))) {
      remaining = 0;
      size_t i = 0;
      while (i < command.size() && isdigit(static_cast<unsigned char>(command[i]))) {
        // The cap keeps a long run of digits from overflowing.
        remaining = std::min<long>(remaining * 10 + (command[i] - '0'), 100000);
        i++;
      }
      command.remove_prefix(i);
    }
    char number[24];
    snprintf(number, sizeof number, " \"%ld\"", action);
    *out += QuoteForScript(command) + number;
    // A second line of "5 ..." marks an announcement upload, sent as written.
    bool announcement = false;
    if (SameText1252(command, "QVXUploadAnnouncements")) {
      Lines ahead = lines;
      std::string_view first, second;
      announcement = ahead.next(&first) && ahead.next(&second) && StartsWithNoCase(second, "5 ");
    }
    std::string_view line;
    while (lines.next(&line)) {
      // Consumes the remaining lines without using them.
      if (remaining == 0) continue;  // a count of 0: the lines are no part of the command
      if (remaining == 1) {
        std::string text;
        const char* terminator = dravenet_ ? "/exit" : ".";
        bool first = true;
        do {
          // The first line is never taken as the terminator. The terminator itself is not written,
          // and the body runs to the end of the span when no terminator is found.
          if (!first && SameText1252(line, terminator)) break;
          std::string one = UnescapeBlockLine(line.data(), line.size()) + "\r\n";
          text += dravenet_ && !announcement ? EscapeAtSigns(one, true) : one;
          first = false;
        } while (lines.next(&line));
        *out += ", \"" + BodyPath(action) + "\"";
        // A failed write returns false, and MakeReplyScript keeps the action queued.
        if (!files_.writeBody(files_.context, action, text)) return false;
        *body = true;
        break;
      }
      *out += ", \"" + QuoteForScript(line) + "\"";
      // An unbounded count of -1 is never decremented.
      if (remaining > 1) remaining--;
    }
    *out += "\n";
    return true;
  }

  bool Message(const MessageBlock& m, long action, std::string* out) {
    if (!m.hasBody) return false;  // a message without its body never goes
    // A message of none of these kinds gives true with an empty statement, so MakeReplyScript
    // neither writes it nor lists it as left.
    if (!(m.say || m.comment || m.mailing || m.faxing)) return true;
    std::string file;
    file.reserve(m.body.size() + m.body.size() / 32 + 512);
    if (m.mailing && m.reply && !m.references.empty()) file += "In-Reply-To: " + m.references + "\r\n";
    // From and Reply-To are added only when the custom headers lack them. References goes only on
    // posts; replying mail gets In-Reply-To above.
    if (internet_ && (m.say || m.comment || m.mailing)) {
      if (!HasLineStarting(m.customHeaders, "From:"))
        file += "From: " + FormatAddressDisplay(m.realName, m.email) + "\r\n";
      if (!HasLineStarting(m.customHeaders, "Reply-To:")) file += "Reply-To: " + m.email + "\r\n";
      if (!m.mailing && !m.references.empty()) file += "References: " + m.references + "\r\n";
      if (!m.customHeaders.empty()) file += m.customHeaders + "\r\n";
    } else if ((m.mailing || m.faxing) && dravenet_ && !m.realName.empty()) {
      file += "X-PL-From: " + m.realName + "\r\n";
    }
    if (SameText1252(m.importance, "High")) file += "Priority: High\r\n";
    if (SameText1252(m.importance, "Low")) file += "Priority: Low\r\n";
    // A blank line separates headers from body only when there are headers.
    if (!file.empty()) file += "\r\n";
    if (internet_)
      file += StuffDots(m.body);
    else if (dravenet_)
      file += EscapeAtSigns(m.body, m.sendAsShown);
    else
      file += RemoveSoftBreaks(m.body, m.sendAsShown);
    file += "\r\n";
    if (m.say || m.comment) {
      for (const std::string& path : m.attachments) {
        std::string bytes;
        // An unreadable attachment fails before any body file is written.
        if (!files_.readFile(files_.context, path, &bytes)) return false;
        file += Uuencode(BaseName(path), bytes);
      }
    }
    if (!files_.writeBody(files_.context, action, file)) return false;

    std::string addressee;
    // Gives "name [address]" when both are set, otherwise whichever one is set.
    if (dravenet_ && !m.to.empty()) {
      const Address& a = m.to.front();
      addressee = !a.name.empty() && !a.address.empty() ? a.name + " [" + a.address + "]"
                  : a.name.empty()                      ? a.address
                                                        : a.name;
    }
    // Receipt adds 1 and Private adds 2, so both give 3.
    int flags = (m.receipt ? 1 : 0) + (SameText1252(m.sensitivity, "Private") ? 2 : 0);
    std::string path = BodyPath(action);
    char text[64];
    auto q = [](const std::string& s) { return "\"" + QuoteForScript(s) + "\""; };
    if (m.say || m.comment) {
      snprintf(text, sizeof text, "%s \"%ld\", ", m.say ? "Say" : "Comment", action);
      *out += text + q(m.folders) + ", ";
      if (dravenet_) *out += q(m.realName) + ", ";
      *out += q(addressee) + ", ";
      // A comment carries its references as an argument, left empty for news.
      if (m.comment) *out += "\"" + (m.news ? std::string() : QuoteForScript(m.references)) + "\", ";
      snprintf(text, sizeof text, "%d, ", flags);
      *out += text + q(m.subject) + ", \"" + path + "\"\n";
      return true;
    }
    snprintf(text, sizeof text, "StartMail \"%ld\", %d, ", action, flags);
    *out += text + q(m.subject) + ", \"" + path + "\", \"" + (m.mailing && !m.mime ? "UU" : "MIME") + "\"\n";
    auto recipient = [&](const std::string& address, const std::string& name, const char* kind) {
      *out += "AddRecipient " + q(address) + ", " + q(DisplayName(name, dravenet_)) + ", \"" + kind + "\"\n";
    };
    bool selfInTo = false;
    if (m.mailing) {
      std::vector<Address> to = m.to;
      // Quorl sends the copy to oneself as a To recipient by Internet
      // address; the list then goes out in that form, each address once.
      // Without it every To entry goes as written.
      if (service_ == "quorl" && m.sendToSelf && !m.email.empty()) {
        to.push_back({m.realName, m.email});
        selfInTo = true;
        to = QualifiedOnce(to);
      }
      for (const Address& a : to) recipient(a.address, a.name, "to");
      for (const Address& a : m.cc) recipient(a.address, a.name, "cc");
      for (const Address& a : m.bcc) recipient(a.address, a.name, "bcc");
    } else {
      *out += "AddRecipient " + q(m.faxName) + ", \"FAX:" + QuoteForScript(m.faxNumber) + "\", \"to\"\n";
    }
    // Adds the sender as bcc unless the quorl branch already added it as To.
    if (m.sendToSelf && !m.email.empty() && !selfInTo) recipient(m.email, m.realName, "bcc");
    if (m.mailing)
      for (const std::string& a : m.attachments) *out += "AddAttachment " + q(a) + ", " + q(a) + "\n";
    *out += "EndMail\n";
    return true;
  }

 private:
  std::string service_;
  std::string bodyPrefix_;
  const ReplyScriptFiles& files_;
  bool dravenet_ = false, internet_ = false;
};

}  // namespace

// An @ becomes @@ and a CR LF becomes "@b\r\n". A soft break becomes "@b\r\n" with keepSoftBreaks,
// and is dropped otherwise. A lone CR is copied. So "a@b\r\nc" gives "a@@b@b\r\nc".
std::string EscapeAtSigns(std::string_view text, bool keepSoftBreaks) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t special = text.find_first_of("@\r", pos);
    if (special == std::string_view::npos) special = text.size();
    out.append(text.data() + pos, special - pos);
    pos = special;
    if (pos >= text.size()) break;
    if (text[pos] == '@') {
      out += "@@";
      pos++;
    } else if (text.substr(pos, 3) == "\r\r\n") {
      if (keepSoftBreaks) out += "@b\r\n";
      pos += 3;
    } else if (text.substr(pos, 2) == "\r\n") {
      out += "@b\r\n";
      pos += 2;
    } else {
      out += '\r';
      pos++;
    }
  }
  return out;
}

// A line that is only "." gets a trailing space. CR and LF each end a line, and the <= lets a last
// line without a line end be checked. So "x\r\n.\r\n" gives "x\r\n. \r\n", while ".." is left
// alone.
std::string StuffDots(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    out.append(text.data() + pos, end - pos);
    if (end - pos == 1 && text[pos] == '.') out += ' ';
    if (end >= text.size()) break;
    out += text[end];
    pos = end + 1;
  }
  return out;
}

// Keeps text up to the first CR or LF, trims trailing spaces and doubles each quote, so a value
// ending in "hi"  gives ""hi"" with no trailing spaces.
std::string QuoteForScript(std::string_view text) {
  size_t cut = text.find_first_of("\r\n");
  if (cut != std::string_view::npos) text = text.substr(0, cut);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out;
}

std::vector<ActionSpan> SplitActionEntries(std::string_view file) {
  std::vector<ActionSpan> spans;
  Lines lines{file};
  std::string_view line;
  size_t start = 0;
  bool inEntry = false, message = false, firstLine = false;
  // Lines before the first header belong to no span. Each span runs from its header to the next
  // header, or to the end of the file.
  while (lines.next(&line, &start)) {
    if (IsHeader(line)) {
      if (inEntry) spans.back().end = start;
      // A header whose second character is '-' marks a held action.
      spans.push_back({start, file.size(), line[1] == '-'});
      inEntry = true;
      firstLine = true;
      message = false;
      continue;
    }
    if (!inEntry) continue;
    // Only an entry whose first line is "MessageStart: 1.0" has a counted body to skip.
    if (firstLine) message = SameText1252(line, "MessageStart: 1.0");
    firstLine = false;
    if (message) {
      long long count = CountedBody(file, line, lines.pos);
      if (count >= 0) {
        // Skipping the body keeps lines inside it that look like headers from splitting the entry.
        lines.pos += static_cast<size_t>(count);
        message = false;
      }
    }
  }
  return spans;
}

ReplyScript MakeReplyScript(std::string_view replyBsc, const char* service, bool withWaitingMessages,
                            const std::string& bodyPrefix, const ReplyScriptFiles& files) {
  ReplyScript result;
  result.script = "Sub Script()\n";
  ScriptWriter writer(service, bodyPrefix, files);
  bool internet = strcmp(service, "net") == 0;
  // Set when an action with a message or a body took the script past the
  // limit: reading stops before the next action, which waits for the next
  // connection with every one after it.
  bool full = false;
  for (const ActionSpan& span : SplitActionEntries(replyBsc)) {
    if (!span.live) continue;  // held actions never go
    if (full) {
      result.limitReached = true;
      break;
    }
    // Every live action takes a number, including those left queued, so the numbers match
    // ApplySuccessNumbers.
    long action = ++result.actions;
    std::string_view entry = replyBsc.substr(span.start, span.end - span.start);
    Lines lines{entry};
    std::string_view header, first;
    lines.next(&header);
    size_t afterHeader = lines.pos;
    bool message = lines.next(&first) && SameText1252(first, "MessageStart: 1.0");
    std::string statement;
    bool body = false;
    bool ok = message ? writer.Message(ReadMessageBlock(entry, lines.pos), action, &statement)
                      : writer.Script(entry, afterHeader, action, &statement, &body);
    // Runs once for each live action read, whether or not it was written.
    if (files.eachAction) files.eachAction(files.context);
    if (!ok) {
      result.left.push_back(action);
      continue;
    }
    if (!statement.empty()) {
      result.script += statement;
      result.written.push_back(action);
    }
    // Only actions with a message or a body can fill the script, and the net service has no limit.
    // The next live action then stops the loop.
    if (!internet && (message || body) && result.script.size() > kReplyScriptLimit) full = true;
  }
  // The net service also asks for waiting messages when the caller wants them.
  if (internet && withWaitingMessages) result.script += "GetWaitingMessages \"9999\"\n";
  result.script += "End Sub\n";
  return result;
}

// Takes only lines of 1 to 9 digits with a positive value. The numbers are sorted with duplicates
// removed, so "3\r\n1\n3\nx\n7" gives {1, 3}: the 7 has no LF.
std::vector<long> ReadSuccessLog(std::string_view log) {
  std::vector<long> numbers;
  size_t pos = 0;
  while (pos < log.size()) {
    size_t newline = log.find('\n', pos);
    if (newline == std::string_view::npos) break;  // a line the engine did not finish
    std::string_view line = log.substr(pos, newline - pos);
    pos = newline + 1;
    // The line end may be CR LF; nothing else around the number is the engine's.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.size() > 9) continue;
    bool digits = true;
    for (char c : line) digits = digits && isdigit(static_cast<unsigned char>(c));
    if (!digits) continue;
    long value = strtol(std::string(line).c_str(), nullptr, 10);
    if (value > 0) numbers.push_back(value);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

std::string SortedSuccessLog(std::string_view log) {
  std::string out;
  for (long n : ReadSuccessLog(log)) out += std::to_string(n) + "\n";
  return out;
}

// Held spans are always kept and take no number. Live spans whose number is in the sorted
// confirmed list are dropped. The kept spans are joined in file order, and lastAction ends as the
// count of live spans.
AppliedLog ApplySuccessNumbers(std::string_view actionFile, const std::vector<long>& confirmed) {
  AppliedLog result;
  for (const ActionSpan& span : SplitActionEntries(actionFile)) {
    bool drop = false;
    if (span.live) {
      long action = ++result.lastAction;
      drop = std::binary_search(confirmed.begin(), confirmed.end(), action);
    }
    if (drop)
      result.confirmed++;
    else
      result.kept.append(actionFile.substr(span.start, span.end - span.start));
  }
  return result;
}
