/*
 * Turns a typed service command into a script action entry and supports the parameter dialog
 * around it. FindScriptCommand matches the command against the service's names, and
 * SplitScriptArgs cuts it into up to kScriptArgs slots. ExpandScriptTemplate then walks the
 * template and returns a format string with "%s" markers, the values in marker order and the
 * prompts still to ask. After the prompts fill the ScriptArgs slots and the section,
 * FormatScriptAction checks the counts and file names and writes the header line and the filled
 * template. The remaining functions find a template in a configuration text, label argument lines,
 * prefill and check answers, and lay out the message text that follows the action's lines.
 */
#include "online/script_template.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "core/text1252.h"
#include "core/lines.h"
#include "online/action_file.h"

namespace {

// Drops every kInternalSeparator byte, so a folder or topic name cannot add argument breaks where
// SplitScriptArgs splits on that byte.
std::string NoSeparators(std::string text) {
  std::string out;
  for (char c : text)
    if (c != kInternalSeparator) out += c;
  return out;
}

// A header value: no TAB or line end may start or split a field.
std::string Field(std::string text) {
  // Replaced in place, so the length is kept: "a\tb" gives "a b".
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

// An empty name is skipped because it would be a prefix of every command. The first match wins, so
// a short name listed early shadows a longer one that starts with it.
int FindScriptCommand(std::string_view command, const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); i++)
    if (!names[i].empty() && StartsWithNoCase(command, names[i])) return static_cast<int>(i) + 1;
  return -1;
}

// Each separator opens the next slot, so two blanks leave an empty slot. For example, "cmd a  b"
// puts "a" in args[0], leaves args[1] empty, puts "b" in args[2] and sets given to 3.
ScriptArgs SplitScriptArgs(std::string_view command, bool internal) {
  ScriptArgs out;
  char separator = internal ? kInternalSeparator : ' ';
  int slot = 0;  // 0: the command name
  for (char c : command) {
    if (c == separator) {
      slot++;
      continue;
    }
    // Slot 0 is the command name itself; words past the last slot are dropped.
    if (slot == 0 || slot > kScriptArgs) continue;
    std::string& arg = out.args[slot - 1];
    // Characters past kScriptArgSize are dropped, and the slot still counts as given.
    if (arg.size() < kScriptArgSize) arg += c;
    if (slot > out.given) out.given = slot;
  }
  // A "." is cleared only after the loop, so its slot still counts in given.
  for (std::string& arg : out.args)
    if (arg == ".") arg.clear();
  return out;
}

std::string MailFolderCommand(std::string_view command, const ScriptArgs& args) {
  // The name ends at the first blank or separator, so plain and internal commands both work, and
  // lowercasing lets "FLIST" match.
  std::string name(command.substr(0, command.find_first_of(std::string(" ") + kInternalSeparator)));
  name = LowerText1252(name);
  const std::string& a1 = args.args[0];
  const std::string& a2 = args.args[1];
  if (name == "ful" || name == "modful") return "mailful " + a1;
  if (name == "flist") return "maildir";
  // The "!" result is an internal command, so its arguments are joined by the separator; the other
  // results use blanks.
  if (name == "fdl") return std::string("!mailfdl") + kInternalSeparator + a1 + kInternalSeparator + a2;
  if (name == "modren") return "mailren " + a1 + " " + a2;
  if (name == "modera") return "mailera " + a1;
  if (name == "fexport") return "export " + a1;
  return "";
}

namespace {

// Only the first error is kept; expansion goes on, but later failures do not replace it.
void FailExpansion(ExpandedTemplate& out, const char* text) {
  if (out.error.empty()) out.error = text;
}

void AddValue(ExpandedTemplate& out, ScriptValue value) {
  // Values stop at kScriptArgs. "%s" is appended only with a stored value, which keeps the format
  // markers and the values in step.
  if (static_cast<int>(out.values.size()) >= kScriptArgs) {
    FailExpansion(out, "Parameter mismatch");  // more values than an action holds
    return;
  }
  out.values.push_back(std::move(value));
  out.format += "%s";
}

// A value the user types (%a %u %H %S %Z %s %z, or a file name for %F %f):
// asked for when the arguments given do not reach its slot. A quoted 'text'
// right after the escape is the prompt; a "." makes it optional. `i` is left
// on the last character the escape takes.
void AskParameter(std::string_view templ, size_t& i, char e, ExpandedTemplate& out) {
  bool file = e == 'F' || e == 'f';
  ScriptPrompt prompt;
  prompt.kind = file ? 'f' : e;
  prompt.text = e == 'u' ? "Number: " : file ? "" : "Parameter: ";
  // For example, "%a'Name'." gives the prompt "Name", marks it optional and leaves i on the ".".
  // Without a closing quote, the quote stays in the format as text.
  if (i + 1 < templ.size() && templ[i + 1] == '\'') {
    size_t close = templ.find('\'', i + 2);
    if (close != std::string_view::npos) {
      prompt.text = std::string(templ.substr(i + 2, close - i - 2)).substr(0, 59);
      i = close;
    }
  }
  // A "." after %F or %f is not taken and stays in the format as text.
  if (i + 1 < templ.size() && templ[i + 1] == '.' && !file) {
    prompt.optional = true;
    i++;
  }
  // Escapes take slots in template order. With given 1, a first %a uses slot 0 without a prompt,
  // while a second %a prompts for slot 1 and raises available to 2.
  int slot = out.consumed;
  if (slot >= kScriptArgs) {
    FailExpansion(out, "Parameter mismatch");
    return;
  }
  out.consumed++;
  if (file) out.fileSlots.push_back(slot);
  if (slot >= out.available) {
    prompt.slot = slot;
    out.prompts.push_back(prompt);
    out.available = slot + 1;
  }
  // Only the slot number is kept; FormatScriptAction reads the slot after the prompts have filled
  // it.
  AddValue(out, {ScriptValue::Slot, slot, ""});
}

// %M or %m: the message is asked for, and its lines follow the command's
// ("\n%m\n" becomes "\n").
void AskMessage(std::string_view templ, size_t& i, char e, ExpandedTemplate& out) {
  // No value or marker is added, because the message text is not part of the format.
  ScriptPrompt prompt;
  prompt.kind = e;
  prompt.text = "Message:";
  out.prompts.push_back(prompt);
  out.wantsMessage = true;
  // When the format ends in a line end and the template's next character is one too, that
  // character is skipped, so "\n%m\n" leaves a single "\n".
  if (!out.format.empty() && out.format.back() == '\n' && i + 1 < templ.size() && templ[i + 1] == '\n') i++;
}

}  // namespace

ExpandedTemplate ExpandScriptTemplate(std::string_view templ, ScriptArgs* args, const ScriptContext& context) {
  ExpandedTemplate out;
  // Slots already given need no prompt; AskParameter raises this for each slot it prompts for.
  out.available = args->given;
  // These record an error but return false rather than stopping, so the rest of the template is
  // still walked.
  auto needFolder = [&] {
    if (!context.folderOpen) FailExpansion(out, "You must join a folder to use that command");
    return context.folderOpen;
  };
  // With no topic open there is no current message either.
  auto needMessage = [&] {
    bool have = context.folderOpen && context.message > 0;
    if (!have) FailExpansion(out, "No such message");
    return have;
  };
  auto addValue = [&](ScriptValue value) { AddValue(out, std::move(value)); };
  // Any number of %B or %b escapes share one Section prompt, and all of them take the same section
  // value.
  bool sectionAsked = false;
  for (size_t i = 0; i < templ.size(); i++) {
    char c = templ[i];
    // A lone "%" at the end of the template is copied as it is.
    if (c != '%' || i + 1 >= templ.size()) {
      out.format += c;
      continue;
    }
    char e = templ[++i];
    switch (e) {
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      // %1 to %9 read a slot as it stands now; they consume no slot and ask nothing.
      case '9': addValue({ScriptValue::Text, 0, args->args[e - '1']}); break;
      case 'a':
      case 'u':
      case 'H':
      case 'S':
      case 'Z':
      case 's':
      case 'z':
      case 'F':
      case 'f': AskParameter(templ, i, e, out); break;
      case 'B':
      case 'b':
        if (!sectionAsked) {
          ScriptPrompt prompt;
          prompt.text = "Section:";
          prompt.kind = e;
          out.prompts.push_back(prompt);
          sectionAsked = true;
        }
        addValue({ScriptValue::Section, 0, ""});
        break;
      case 'c':
        if (needFolder())
          addValue({ScriptValue::Text, 0, NoSeparators(context.newsService ? context.newsgroup : context.folder)});
        break;
      case 'd':
        if (needMessage()) addValue({ScriptValue::Text, 0, std::to_string(context.message)});
        break;
      case 'e':
        if (needFolder()) addValue({ScriptValue::Text, 0, std::to_string(context.lastMessage)});
        break;
      case 'h':
        // Only the first 79 characters of the message's first line are kept.
        if (needMessage()) addValue({ScriptValue::Text, 0, context.firstLine.substr(0, 79)});
        break;
      case 'i': addValue({ScriptValue::Text, 0, context.userName}); break;
      case 'I': addValue({ScriptValue::Text, 0, context.serviceUserName}); break;
      case 'l':
        if (needFolder()) addValue({ScriptValue::Text, 0, context.baseName});
        break;
      case 'L':
        // The base name up to its first dot: "abc.txt" gives "abc".
        if (needFolder()) addValue({ScriptValue::Text, 0, context.baseName.substr(0, context.baseName.find('.'))});
        break;
      case 'M':
      case 'm': AskMessage(templ, i, e, out); break;
      case 'n':
        // The folder up to its first "/": "forum/topic" gives "forum", while %t below gives
        // "topic". %t is empty when the folder has no "/".
        if (needFolder()) addValue({ScriptValue::Text, 0, context.folder.substr(0, context.folder.find('/'))});
        break;
      case 'r':
        if (needFolder()) addValue({ScriptValue::Text, 0, context.forumWebAddress});
        break;
      case 't':
        if (needFolder()) {
          size_t slash = context.folder.find('/');
          addValue(
              {ScriptValue::Text, 0, slash == std::string::npos ? "" : NoSeparators(context.folder.substr(slash + 1))});
        }
        break;
      case 'w':
        if (needMessage()) addValue({ScriptValue::Text, 0, context.author});
        break;
      // Without a newTempFile callback, %~ gives an empty value.
      case '~': addValue({ScriptValue::Text, 0, context.newTempFile ? context.newTempFile(context.files) : ""}); break;
      default:
        // An unknown escape stays in the format with its "%".
        out.format += '%';
        out.format += e;
        break;
    }
  }
  return out;
}

std::string FormatScriptAction(const std::string& userId, const std::string& title, int priority,
                               const ExpandedTemplate& expanded, const ScriptArgs& args, const std::string& section,
                               const ScriptContext& context, std::string* error) {
  error->clear();
  if (!expanded.error.empty()) {
    *error = expanded.error;
    return "";
  }
  // Every consumed slot must be given or prompted for, and no more. For example, with 3 words
  // given and two slot escapes, consumed is 2 and available is 3, which is a mismatch.
  if (expanded.available != expanded.consumed) {
    *error = "Parameter mismatch";
    return "";
  }
  std::vector<std::string> values;
  for (size_t i = 0; i < expanded.values.size(); i++) {
    const ScriptValue& v = expanded.values[i];
    // A Slot value is resolved only now, so a prompted answer stored in args is included.
    std::string value = v.kind == ScriptValue::Slot      ? args.args[v.slot]
                        : v.kind == ScriptValue::Section ? section
                                                         : v.text;
    values.push_back(value);
  }
  // A file escape's value must name an existing file.
  for (int slot : expanded.fileSlots) {
    const std::string& path = args.args[slot];
    // An empty path is not checked, and without a fileExists callback no path is checked.
    if (!path.empty() && context.fileExists && !context.fileExists(context.files, path)) {
      // snprintf cuts a very long path so the notice fits the buffer.
      char text[600];
      snprintf(text, sizeof text, "File '%s' does not exist", path.c_str());
      *error = text;
      return "";
    }
  }
  // Header values pass through Field so that no TAB or line end splits a field; the values put
  // into the template body are written as they are.
  std::string out = ";-; id:\t" + Field(userId) + " type:\tscript script:\t" + Field(title);
  if (priority != 0) out += " priority:\t" + std::to_string(priority);
  for (const std::string& value : values) out += " #:\t" + Field(value);
  out += "\n";
  size_t next = 0;
  for (size_t i = 0; i < expanded.format.size(); i++) {
    // Markers are filled in value order; a "%s" after the values run out stays as it is.
    if (expanded.format.compare(i, 2, "%s") == 0 && next < values.size()) {
      out += values[next++];
      i++;
      continue;
    }
    out += expanded.format[i];
  }
  return out;
}

std::string FindEditTemplate(std::string_view configText, std::string_view title) {
  const std::vector<std::string_view> lines = SplitLines(configText);
  // Counting starts at 8 to skip the configuration's header lines.
  for (size_t lineNumber = 8; lineNumber < lines.size(); lineNumber++) {
    std::string_view line = lines[lineNumber];
    if (line.empty() || std::string_view("UuMmXx").find(line[0]) == std::string_view::npos) continue;
    size_t open = line.find('\'');
    if (open == std::string_view::npos) continue;
    size_t close = line.find('\'', open + 1);
    if (close == std::string_view::npos) continue;
    std::string_view lineTitle = line.substr(open + 1, close - open - 1);
    // An empty title never matches, and a title matches as a prefix of the quoted one, in any
    // case.
    if (title.empty() || !StartsWithNoCase(lineTitle, title)) continue;
    // After the title: the command name, then the template.
    size_t at = line.find_first_not_of(" \t", close + 1);
    if (at == std::string_view::npos) return "";
    at = line.find_first_of(" \t", at);
    if (at == std::string_view::npos) return "";
    at = line.find_first_not_of(" \t", at);
    // For example, "U 'Read mail' read %1" with the title "read" skips the command word "read" and
    // returns "%1".
    return at == std::string_view::npos ? "" : std::string(line.substr(at));
  }
  return "";
}

std::vector<std::string> ScriptEditLabels(std::string_view templ, std::string_view service) {
  bool dvn = service == "dvn";
  std::vector<std::string> labels;
  // A "%" as the last character is not read, and labels stop at kScriptArgs.
  for (size_t i = 0; i + 1 < templ.size() && static_cast<int>(labels.size()) < kScriptArgs; i++) {
    if (templ[i] != '%') continue;
    char e = templ[++i];
    // Only the escapes that give a value have an argument line: not %M/%m,
    // nor a "%" that stays as written.
    if (std::string_view("123456789auHSZszFfBbcdehiIjlLnrtw~").find(e) == std::string_view::npos) continue;
    std::string label;
    switch (e) {
      case 'b': label = "Library:"; break;
      case 'c':
      case 'n': label = dvn ? "Forum:" : "Conference:"; break;
      case 'j': label = "Section:"; break;
      case 'r': label = "Forum URL"; break;
      case 't': label = dvn ? "Section:" : "Topic:"; break;
      default: label = "Parameter"; break;
    }
    size_t at = i + 1;
    // Here the "." comes before the quoted label, while AskParameter looks for the quote first.
    if (at < templ.size() && templ[at] == '.') at++;
    if (at < templ.size() && templ[at] == '\'') {
      size_t close = templ.find('\'', at + 1);
      if (close != std::string_view::npos) {
        label = std::string(templ.substr(at + 1, close - at - 1)).substr(0, 59);
        i = close;
      }
    }
    labels.push_back(label);
  }
  return labels;
}

std::string SectionItemValue(std::string_view item) {
  size_t slash = item.find('/');
  if (slash == std::string_view::npos) return std::string(item);
  // The search for "_" starts at the slash, so "a_b/c" keeps its text whole.
  size_t cut = item.find('_', slash);
  return std::string(item.substr(0, cut));
}

std::string PrefillFromMessage(std::string_view messageStart, std::string_view prompt) {
  for (std::string_view line : SplitLines(messageStart)) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (!prompt.empty() && StartsWithNoCase(line, prompt)) {
      line.remove_prefix(prompt.size());
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
      return std::string(line);
    }
  }
  return "";
}

bool ValidScriptNumber(std::string_view text) {
  const char* p = text.data();
  const uint64_t value = ReadDigits(p, text.data() + text.size());
  // ReadDigits moves p past the digits, and requiring p at the end rejects signs, blanks and other
  // characters; empty text is rejected on its own.
  return !text.empty() && p == text.data() + text.size() && value <= 1000;
}

std::string ScriptMessageBlock(std::string_view text, bool dravenet) {
  std::string out;
  size_t start = 0;
  bool first = true;
  // Empty text gives only the closing line. Because start may equal the size, a text ending in a
  // line end gives one more empty line: "hi\n" becomes "hi\n\n.\n".
  while (start <= text.size() && !text.empty()) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!(first && line.empty())) {
      // The engine takes lines of up to 80 characters: a longer one is
      // broken at its last blank within them (else after 80), none of it lost.
      while (line.size() > kScriptMessageWidth) {
        // rfind looks at positions 0 to 80. The blank at the cut is dropped, so 85 characters with
        // a blank at 70 give a 70-character line and a 14-character rest. A cut at 0 falls back to
        // the width so that each pass shortens the line.
        size_t cut = line.rfind(' ', kScriptMessageWidth);
        size_t next = cut;
        if (cut == std::string_view::npos || cut == 0) cut = next = kScriptMessageWidth;
        else next = cut + 1;
        out.append(line.substr(0, cut)).append("\n");
        line.remove_prefix(next);
      }
      out.append(line).append("\n");
    }
    first = false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  out += dravenet ? "/exit\n" : ".\n";
  return out;
}

std::string ScriptMessageLines(std::string_view entry, std::string_view block) {
  // A command line that begins with a count N makes the entry's first N
  // lines its command and arguments and what follows its text block; a plain
  // entry has no block, and its lines reach the engine as they stand.
  const std::vector<std::string_view> entryLines = SplitLines(entry);
  size_t blockStart = SIZE_MAX;
  if (entryLines.size() >= 2 && !entryLines[1].empty() && isdigit(static_cast<unsigned char>(entryLines[1][0]))) {
    const char* digits = entryLines[1].data();
    const uint64_t count = ReadDigits(digits, digits + entryLines[1].size());
    // The count is clamped to at least 1 and at most SIZE_MAX / 2, so at can go on counting
    // without wrapping.
    blockStart = count < 1 ? 1 : count > SIZE_MAX / 2 ? SIZE_MAX / 2 : static_cast<size_t>(count);
  }
  const std::vector<std::string_view> lines = SplitLines(block);
  // at counts the entry's lines after its header line, continued through the block's lines; lines
  // at or past the count fall in the text block.
  size_t at = entryLines.empty() ? 0 : entryLines.size() - 1;  // lines after the header
  std::string out;
  for (size_t i = 0; i < lines.size(); i++, at++) {
    std::string_view line = lines[i];
    // The last line, the closing line, is never escaped.
    const bool terminator = i + 1 == lines.size();
    if (at >= blockStart && !terminator) {
      // Escaped as the block's reader and the engine script writer expect.
      out += EscapeBlockLine(line.data(), line.size());
    } else {
      if (IsActionHeader(line.data(), line.size())) out += ' ';  // no line may start the next entry
      out.append(line);
    }
    out += '\n';
  }
  return out;
}
