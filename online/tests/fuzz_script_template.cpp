// Any bytes as a command and a template: splitting, the mail mapping and the
// expansion never overrun their bounds, a written entry has one header, and a
// dialog's message, in an entry, ends a counted block only at its terminator
// and starts no entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/lines.h"
#include "core/text1252.h"
#include "online/action_file.h"
#include "online/forum_address.h"
#include "online/script_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t cut = text.find('\n');
  std::string command = text.substr(0, cut), templ = cut == std::string::npos ? "" : text.substr(cut + 1);
  bool internal = !command.empty() && command[0] == '!';
  ScriptArgs args = SplitScriptArgs(internal ? command.substr(1) : command, internal);
  if (args.given > kScriptArgs) abort();
  for (const std::string& arg : args.args)
    if (arg.size() > kScriptArgSize) abort();
  MailFolderCommand(command, args);
  ScriptContext context;
  context.folderOpen = size % 2;
  context.folder = "chat/general";
  context.message = 3;
  ExpandedTemplate e = ExpandScriptTemplate(templ, &args, context);
  if (e.values.size() > static_cast<size_t>(kScriptArgs)) abort();
  for (const ScriptPrompt& p : e.prompts)
    if (p.slot >= kScriptArgs) abort();
  std::string error;
  std::string entry = FormatScriptAction("ann", "T", 1, e, args, "s", context, &error);
  if (!entry.empty() && entry.find('\n') < entry.find(" #:\t") && !e.values.empty()) abort();
  if (ScriptEditLabels(templ, command).size() > static_cast<size_t>(kScriptArgs)) abort();
  FindEditTemplate(text, command);
  if (ForumWebAddress(text, command, templ).size() > kForumAddressMax) abort();
  PrefillFromMessage(text, command);
  SectionItemValue(text);
  ValidScriptNumber(command);
  // The message block ends with its terminator; in a counted entry no line of
  // the text ends the block before it, and in any entry none starts another.
  std::string block = ScriptMessageBlock(templ, size % 3 == 0);
  const std::string end = size % 3 == 0 ? "/exit\n" : ".\n";
  if (block.size() < end.size() || block.compare(block.size() - end.size(), end.size(), end) != 0) abort();
  for (const char* head : {"2Cmd\narg\n", "Cmd\narg\n"}) {
    const std::string entry = std::string(";-; id:\tann type:\tscript script:\tT\n") + head;
    const std::string text = ScriptMessageLines(entry, block);
    const std::vector<std::string_view> lines = SplitLines(text);
    for (size_t i = 0; i + 1 < lines.size(); i++) {
      if (IsActionHeader(lines[i].data(), lines[i].size())) abort();
      if (head[0] == '2' && (SameText1252(lines[i], ".") || SameText1252(lines[i], "/exit"))) abort();
    }
  }
  return 0;
}
