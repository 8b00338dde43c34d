#include "online/script_template.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "core/lines.h"
#include "online/action_file.h"

namespace {

ScriptContext Folder() {
  ScriptContext c;
  c.folderOpen = true;
  c.folder = "chat/general";
  c.message = 42;
  c.lastMessage = 99;
  c.baseName = "chat1.log";
  c.firstLine = "Hello there";
  c.author = "bob";
  c.userName = "ann";
  c.serviceUserName = "annl";
  return c;
}

bool Exists(void*, const std::string& path) { return path == "C:\\up.txt"; }

// The entry a command writes (prompts answered with "y"), or "error: ...".
std::string Build(const std::string& command, const std::string& templ, const ScriptContext& context,
                  int priority = 50) {
  bool internal = !command.empty() && command[0] == '!';
  ScriptArgs args = SplitScriptArgs(internal ? command.substr(1) : command, internal);
  ExpandedTemplate e = ExpandScriptTemplate(templ, &args, context);
  for (const ScriptPrompt& p : e.prompts)
    if (p.slot >= 0) args.args[p.slot] = "y";
  std::string error;
  ScriptContext withFiles = context;
  withFiles.fileExists = Exists;
  std::string entry = FormatScriptAction("ann", "Title", priority, e, args, "sec", withFiles, &error);
  return error.empty() ? entry : "error: " + error;
}

TEST(ScriptCommands, FoundByPrefix) {
  std::vector<std::string> names = {"join", "fdl", "f"};
  EXPECT_EQ(FindScriptCommand("FDL x", names), 2);
  EXPECT_EQ(FindScriptCommand("flist", names), 3);
  EXPECT_EQ(FindScriptCommand("resign", names), -1);
  EXPECT_EQ(FindScriptCommand("join", {}), -1);
}

// A command named with accented letters is found in either case, as every
// other name of the program compares, whatever the C library's locale.
TEST(ScriptCommands, AccentedNamesFoundInEitherCase) {
  std::vector<std::string> names = {"r\xe9sum\xe9", "\xc9tat"};
  EXPECT_EQ(FindScriptCommand("R\xc9SUM\xc9 x", names), 1);
  EXPECT_EQ(FindScriptCommand("\xe9tat", names), 2);
  EXPECT_EQ(FindScriptCommand("etat", names), -1);
}

TEST(ScriptCommands, ArgumentsSplit) {
  ScriptArgs internal = SplitScriptArgs(
      "fdl\xff"
      "a file.txt\xff"
      "two",
      true);
  EXPECT_EQ(internal.given, 2);
  EXPECT_EQ(internal.args[0], "a file.txt");
  EXPECT_EQ(internal.args[1], "two");
  ScriptArgs dot = SplitScriptArgs("cmd .", false);
  EXPECT_EQ(dot.given, 1);
  EXPECT_EQ(dot.args[0], "");
  // Slots and their lengths are bounded.
  ScriptArgs many = SplitScriptArgs("c 1 2 3 4 5 6 7 8 9 10 11 12 13 14 " + std::string(900, 'x'), false);
  EXPECT_EQ(many.given, 12);
  EXPECT_EQ(many.args[11], "12");
}

TEST(ScriptCommands, MailFolderMapping) {
  ScriptArgs args = SplitScriptArgs("fdl a b", false);
  EXPECT_EQ(MailFolderCommand("flist", args), "maildir");
  EXPECT_EQ(MailFolderCommand("fdl a b", args),
            "!mailfdl\xff"
            "a\xff"
            "b");
  EXPECT_EQ(MailFolderCommand("modren a b", args), "mailren a b");
  EXPECT_EQ(MailFolderCommand("join x", args), "");
}

TEST(ScriptCommands, TemplatesExpand) {
  ScriptContext none;
  none.userName = "ann";
  struct Case {
    const char* command;
    const char* templ;
    bool folder;
    const char* want;
  } cases[] = {
      {"get 7", "Get %a\n%1\n", true,
       ";-; id:\tann type:\tscript script:\tTitle priority:\t50 #:\t7 #:\t7\nGet 7\n7\n"},
      {"get 7 8", "Get %a\n", true, "error: Parameter mismatch"},
      {"get", "Get %a'Really?'\n", true, ";-; id:\tann type:\tscript script:\tTitle priority:\t50 #:\ty\nGet y\n"},
      {"show", "Show %c %d %e %h %n %t %l %L %w %i %I\n", true,
       ";-; id:\tann type:\tscript script:\tTitle priority:\t50 #:\tchat/general #:\t42 #:\t99 #:\tHello there "
       "#:\tchat "
       "#:\tgeneral #:\tchat1.log #:\tchat1 #:\tbob #:\tann #:\tannl\n"
       "Show chat/general 42 99 Hello there chat general chat1.log chat1 bob ann annl\n"},
      {"show", "Show %c\n", false, "error: You must join a folder to use that command"},
      // The escapes that need a current message say so also with no topic open.
      {"show", "Show %d\n", false, "error: No such message"},
      {"show", "Show %h\n", false, "error: No such message"},
      {"show", "Show %w\n", false, "error: No such message"},
      {"up C:\\none.txt", "Up %f\n", true, "error: File 'C:\\none.txt' does not exist"},
      {"up C:\\up.txt", "Up %f 100%x\n", true,
       ";-; id:\tann type:\tscript script:\tTitle priority:\t50 #:\tC:\\up.txt\nUp C:\\up.txt 100%x\n"},
      {"sec", "Sec %B %b\n", true,
       ";-; id:\tann type:\tscript script:\tTitle priority:\t50 #:\tsec #:\tsec\nSec sec sec\n"},
      {"msg", "Msg\n%m\n", true, ";-; id:\tann type:\tscript script:\tTitle priority:\t50\nMsg\n"},
  };
  for (const Case& c : cases) {
    ScriptContext context = c.folder ? Folder() : none;
    EXPECT_EQ(Build(c.command, c.templ, context), c.want) << c.command << " / " << c.templ;
  }
  // Priority 0 writes no priority field.
  EXPECT_EQ(Build("bye", "Bye\n", Folder(), 0), ";-; id:\tann type:\tscript script:\tTitle\nBye\n");
  // No message: the escapes that need one refuse.
  ScriptContext noMessage = Folder();
  noMessage.message = 0;
  EXPECT_EQ(Build("x", "X %d\n", noMessage), "error: No such message");
}

TEST(ScriptEditLabels, EachEscapeLabelsItsArgumentLine) {
  struct Case {
    const char* templ;
    const char* service;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"Get %b %c %n %j %r %t %a\n",
       "quorl",
       {"Library:", "Conference:", "Conference:", "Section:", "Forum URL", "Topic:", "Parameter"}},
      {"Get %c %t\n", "dvn", {"Forum:", "Section:"}},
      // A quoted label replaces the default, also after an optional mark; "%%" and "% " are no escapes.
      {"Get %a'File name' %u.'How many' 100%% % %s\n", "net", {"File name", "How many", "Parameter"}},
      {"Get %a'unclosed\n", "net", {"Parameter"}},
      {"%a%a%a%a%a%a%a%a%a%a%a%a%a%a", "net", std::vector<std::string>(12, "Parameter")},
      // "%~" gives a value (a file name) and so an argument line; "%m" and an
      // unknown letter give none.
      {"UploadFile %~\n%c\n%m\n%x %t\n", "quorl", {"Parameter", "Conference:", "Topic:"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptEditLabels(c.templ, c.service), c.labels) << c.templ;
}

TEST(ScriptEditLabels, TheTemplateComesFromTheFirstMatchingEditableLine) {
  std::string config =
      "U0'Download messages' early Early %a\r\n"  // a header line, not a command
      "h2\nh3\nh4\nh5\nh6\nh7\nh8\n"
      "Q0'Download messages' dlq Skipped %a\n"
      "D0'Download messages' dld Skipped %a\n"
      "u90'Download messages' dl Download\\n%c\\n%a'Count'\\n\r\n"
      "X0'Download messages again' dl2 Later %a\n";
  EXPECT_EQ(FindEditTemplate(config, "Download messages"), "Download\\n%c\\n%a'Count'\\n");
  EXPECT_EQ(FindEditTemplate(config, "download MESSAGES again"), "Later %a");
  EXPECT_EQ(FindEditTemplate(config, "Upload"), "");
  EXPECT_EQ(FindEditTemplate("", "x"), "");
}

}  // namespace

namespace {

TEST(ScriptParameterRules, SectionItemsPrefillNumbersAndMessageBlocks) {
  const struct {
    const char* item;
    const char* value;
  } sections[] = {
      {"garden/S12_Roses and more", "garden/S12"},
      {"garden/S3", "garden/S3"},
      {"my_forum/S4_Talk", "my_forum/S4"},  // a "_" before the "/" stays
      {"plain_name", "plain_name"},
  };
  for (const auto& c : sections) EXPECT_EQ(SectionItemValue(c.item), c.value) << c.item;

  const std::string header = "From: Bob\r\nsubject:   Roses\r\nSubject: second\r\n\r\nTo: body line\r\n";
  const struct {
    const char* prompt;
    const char* value;
  } prefill[] = {
      {"Subject:", "Roses"},  // any case, the first such line, blanks gone
      {"From:", "Bob"},
      {"To:", ""},  // only lines before the first empty one
      {"Cc:", ""},
  };
  for (const auto& c : prefill) EXPECT_EQ(PrefillFromMessage(header, c.prompt), c.value) << c.prompt;

  const struct {
    const char* text;
    bool valid;
  } numbers[] = {{"0", true}, {"1000", true}, {"1001", false}, {"", false}, {"-1", false}, {"12a", false},
                 {"0010", true}, {"99999999999", false}};
  for (const auto& c : numbers) EXPECT_EQ(ValidScriptNumber(c.text), c.valid) << c.text;

  const std::string longLine(200, 'x');
  const struct {
    std::string text;
    bool dravenet;
    std::string block;
  } messages[] = {
      {"\r\nHello\r\nthere", false, "Hello\nthere\n.\n"},
      {"\r\nHello", true, "Hello\n/exit\n"},
      {"", false, ".\n"},
      // Every line as typed, dots in front too; a line past 80 characters is
      // broken at its last blank within them, or after 80 when it has none.
      {"a\r\n.\r\n.text\r\n/exit\r\n" + longLine, true,
       "a\n.\n.text\n/exit\n" + longLine.substr(0, 80) + "\n" + longLine.substr(0, 80) + "\n" + longLine.substr(0, 40) +
           "\n/exit\n"},
      {std::string(70, 'a') + " " + std::string(20, 'b') + " c", false,
       std::string(70, 'a') + "\n" + std::string(20, 'b') + " c\n.\n"},
      {std::string(80, 'a'), false, std::string(80, 'a') + "\n.\n"},
      {std::string(80, 'a') + " b", false, std::string(80, 'a') + "\nb\n.\n"},
      {"one\r\n\r\ntwo", false, "one\n\ntwo\n.\n"},
  };
  for (const auto& c : messages) EXPECT_EQ(ScriptMessageBlock(c.text, c.dravenet), c.block) << c.text;
}

// A message typed into the dialog, in the entry its command writes, read back
// as the outbasket and the engine script writer read it: the lines the user
// typed come back as typed, in a plain entry (its lines) and in a counted one
// (its text block), and nothing in them starts another entry.
TEST(ScriptMessageLines, TypedLinesComeBackAsTyped) {
  const std::string typed = "\r\n.text\r\n..two dots\r\n.\r\n/exit\r\n;-; id:\tx\r\nlast";
  const std::vector<std::string> asTyped = {".text", "..two dots", ".", "/exit", ";-; id:\tx", "last"};
  const std::string header = ";-; id:\tann type:\tscript script:\tNote\n";
  struct Case {
    const char* commandLines;
    const char* service;
    size_t messageLinesCounted;  // message lines that fall among the counted lines
  } cases[] = {{"Note\ny\n", "quorl", 0},      {"Note\n", "dvn", 0},         {"2Note\ny\n", "quorl", 0},
               {"2Note\ny\n", "dvn", 0},         {"3Note\ny\n", "quorl", 1},  {"1Note\n", "quorl", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLines);
    const bool dvn = std::string(c.service) == "dvn";
    const std::string entry = header + c.commandLines;
    const std::string file = entry + ScriptMessageLines(entry, ScriptMessageBlock(typed, dvn));
    ActionList list;
    ASSERT_EQ(ParseActionFile(file.data(), file.size(), c.service, &list), 1) << file;
    const OutbasketAction& a = list.records[0];
    std::vector<std::string> lines;
    for (int i = 0; i < a.lines->count(); i++) lines.push_back(a.lines->line(i));
    const size_t commandLines = SplitLines(c.commandLines).size();
    const bool counted = isdigit(static_cast<unsigned char>(c.commandLines[0])) != 0;
    std::vector<std::string> got(lines.begin() + static_cast<long>(commandLines), lines.end());
    if (counted) {
      ASSERT_TRUE(a.text) << file;
      for (std::string_view line : SplitLines(std::string_view(a.text, a.textLength))) got.emplace_back(line);
    } else {
      EXPECT_EQ(got.back(), dvn ? "/exit" : ".") << "the closing line ends a plain entry's lines";
      got.pop_back();
    }
    // A line that looks like an entry header keeps a blank in front of it
    // where it is one of the entry's lines.
    std::vector<std::string> want = asTyped;
    if (!counted || c.messageLinesCounted > 4) want[4] = " " + want[4];
    EXPECT_EQ(got, want) << file;
  }
}

}  // namespace
