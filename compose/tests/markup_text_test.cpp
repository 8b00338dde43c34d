// The view's line markup: which text becomes a link, which lines are quoted,
// which phrases are emphasised, and the forum lists that "GO " links need.
#include "compose/markup_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The line as runs: links <L:...>, hidden markers <H:...>, bold <B:...>,
// underline <U:...>, italic <I:...>, search hit <S:...>; the line end dropped.
std::string Render(const MarkedLine& line) {
  // Concatenates each run's slice of the line in order, so the result holds every byte the markup
  // kept; for example "a *bold* word" comes back as "a <H:*><B:bold><H:*> word".
  std::string out;
  for (const MarkupRun& r : line.runs) {
    std::string t(line.text().substr(r.start, r.length));
    const char* tag = nullptr;
    switch (r.style) {
      case MarkupStyle::Line: break;
      case MarkupStyle::Link: tag = "L"; break;
      case MarkupStyle::Hidden: tag = "H"; break;
      case MarkupStyle::Bold: tag = "B"; break;
      case MarkupStyle::Underline: tag = "U"; break;
      case MarkupStyle::Italic: tag = "I"; break;
      case MarkupStyle::Hit: tag = "S"; break;
    }
    // A Line run has no tag and is copied bare, so unmarked text reads as it was written.
    out += tag ? "<" + std::string(tag) + ":" + t + ">" : t;
  }
  // The markup ends each line with "\r\n" (see the control-character case below), and dropping it
  // here keeps every expected string free of the line end.
  if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

// The names are sorted with SortForumNames before KnownForumName looks them up, the same order the
// ForumNames case keeps; "go x" is listed so that "GO X" is known.
bool KnowsPelmora(void*, const char* link) {
  std::vector<std::string> names = {"go PELMORA", "join chatter", "go x"};
  SortForumNames(&names);
  return KnownForumName(names, link);
}

// A default lookup is set only when the caller gave none, and a fresh state is made each call so
// no quote block carries over between cases.
std::string Markup(const std::string& line, MarkupOptions o = MarkupOptions()) {
  if (!o.knownForum) o.knownForum = KnowsPelmora;
  MarkupState state;
  MarkedLine out;
  markupMessageText(line.data(), line.size(), o, state, &out);
  return Render(out);
}

// Emphasis needs both options: with fontStyles alone "a *bold* word" stays plain, as the last
// lines of MarkupEmphasis show.
MarkupOptions Styled() {
  MarkupOptions o;
  o.fontStyles = o.highlightQuotes = true;
  return o;
}

// A line to mark up and its expected rendering in Render's tags.
struct Case {
  const char* line;
  const char* shown;
};

TEST(MarkupLinks, EachPrefixAndItsEnd) {
  const Case cases[] = {
      {"see www.example.com.", "see <L:www.example.com>."},
      {"see WWW.example.com, then", "see <L:WWW.example.com>, then"},
      {"http://a.b/c?d=1;x", "<L:http://a.b/c?d=1>;x"},
      {"(https://a.b/)", "(<L:https://a.b/>)"},
      {"ftp://host/file \"x\"", "<L:ftp://host/file> \"x\""},
      {"at gopher://g.h/1 and telnet://t.u", "at <L:gopher://g.h/1> and <L:telnet://t.u>"},
      {"HELP:Reading_Mail", "<L:HELP:Reading_Mail>"},
      {"DOWNLOAD:dvn:lib/x.zip", "<L:DOWNLOAD:dvn:lib/x.zip>"},
      {"mailto:bob@x.org>", "<L:mailto:bob@x.org>>"},
      {"PL:net:comp.misc#12\"", "<L:PL:net:comp.misc#12>\""},
      {"PL:x'y", "<L:PL:x'y>"},
      {"Quorl:main/news'", "<L:Quorl:main/news>'"},
      {"QuorlFILE:lib/a.txt", "<L:QuorlFILE:lib/a.txt>"},
      {"<URL:http://a.b/c> next", "<L:http://a.b/c>> next"},
      {"FILE:c:\\x<y", "<L:FILE:c:\\x><y"},
      {"FILE:c:\\x\"y", "<L:FILE:c:\\x\"y>"},
      {"open FILE://\"C:\\My Files\\a b.txt\" now", "open <L:FILE://C:\\My Files\\a b.txt> now"},
      {"**COPIED FROM: >>>main/1", "<L:**COPIED FROM: >>>main/1>"},
      {"xhttp://a.b", "xhttp://a.b"},
      {"http:// alone", "http:// alone"},
      {"[see http://a.b]", "[see <L:http://a.b>]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Markup(c.line), c.shown) << c.line;
}

// An address needs a dot after the '@' ("bob@localhost" stays plain) and text before it.
// Message-Id, References and In-Reply-To lines keep their addresses plain whatever the case of the
// header.
TEST(MarkupLinks, MailAddresses) {
  const Case cases[] = {
      {"write to bob@example.org.", "write to <L:bob@example.org>."},
      {"<bob@example.org>", "<<L:bob@example.org>>"},
      {"bob@localhost here", "bob@localhost here"},
      {"@example.org", "@example.org"},
      {"Message-Id: <12@example.org>", "Message-Id: <12@example.org>"},
      {"references: <12@example.org>", "references: <12@example.org>"},
      {"In-Reply-To: <12@example.org>", "In-Reply-To: <12@example.org>"},
      {"From: a@b.c", "From: <L:a@b.c>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Markup(c.line), c.shown) << c.line;
}

// The lookup matches "go PELMORA" for "GO PELMORA" whatever the case, yet "go PELMORA" in the text
// is not linked, and neither are "gO X" and "Go X", so the markup itself asks for "GO" in
// capitals. "JOIN chatter" is linked in either case.
TEST(MarkupLinks, ForumsOnlyWhenKnown) {
  const Case cases[] = {
      {"GO PELMORA now", "<L:GO PELMORA> now"},
      {"GO PELMORA.", "<L:GO PELMORA>."},
      {"GO ELSEWHERE", "GO ELSEWHERE"},
      {"go PELMORA", "go PELMORA"},
      // "GO" in capitals however little of the line is left.
      {"GO X", "<L:GO X>"},
      {"gO X", "gO X"},
      {"Go X", "Go X"},
      {"join chatter, please", "<L:join chatter>, please"},
      {"JOIN chatter", "<L:JOIN chatter>"},
      {"join nowhere", "join nowhere"},
      // Right after an address whose "<URL:" is not shown, the name is
      // shown whole.
      {"<URL:http://a.b/c>GO PELMORA", "<L:http://a.b/c>><L:GO PELMORA>"},
      {"<URL:a.b>join chatter", "<L:a.b>><L:join chatter>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Markup(c.line), c.shown) << c.line;
}

// A notice line in brackets becomes one link from '[' to ']', and text after the ']' stays outside
// it.
TEST(MarkupLinks, NoticeLinesAreOneLink) {
  const Case cases[] = {
      {"[Message contains attachment(s).  Extract a.zip?]", "<L:[Message contains attachment(s).  Extract a.zip?]>"},
      {"[Message contains multipart attachment(s).  Extract?]",
       "<L:[Message contains multipart attachment(s).  Extract?]>"},
      {"[Double-click here to mark the message for collection]",
       "<L:[Double-click here to mark the message for collection]>"},
      {"[Mark the message for collection]\tmore", "<L:[Mark the message for collection]>\tmore"},
  };
  for (const Case& c : cases) EXPECT_EQ(Markup(c.line), c.shown) << c.line;
}

// Without pgpProgram a BEGIN marker stays as written; with it the marker shows as kPgpNotice. An
// END marker is left alone either way.
TEST(MarkupLinks, PgpMarkersBecomeTheNoticeOnlyWithAProgram) {
  MarkupOptions with;
  with.pgpProgram = true;
  for (const char* marker : {"-----BEGIN PGP SIGNED MESSAGE-----", "-----BEGIN PGP MESSAGE-----",
                             "-----BEGIN PGP SIGNATURE-----", "-----BEGIN PGP PUBLIC KEY BLOCK-----"}) {
    EXPECT_EQ(Markup(marker, with), std::string("<L:") + kPgpNotice + ">") << marker;
    EXPECT_EQ(Markup(marker), marker) << marker;
  }
  EXPECT_EQ(Markup("-----END PGP SIGNATURE-----", with), "-----END PGP SIGNATURE-----");
}

// A marker must open and close a phrase at a word's edge: "2*3*4", "**not**" and "a *b*c" stay
// plain, and a '#' inside stops the phrase. An underscore inside an underlined phrase shows as a
// blank ("under lined").
TEST(MarkupEmphasis, MarkersPhrasesAndTheirLimits) {
  const Case cases[] = {
      {"a *bold* word", "a <H:*><B:bold><H:*> word"},
      {"*bold*", "<H:*><B:bold><H:*>"},
      {"a /slanted text/ here", "a <H:/><I:slanted text><H:/> here"},
      {"_under_", "<H:_><U:under><H:_>"},
      {"an _under_lined_ word", "an <H:_><U:under lined><H:_> word"},
      {"_two words_ end", "<H:_><U:two words><H:_> end"},
      {"2*3*4", "2*3*4"},
      {"a **not** b", "a **not** b"},
      {"a * b*", "a * b*"},
      {"a *b*c", "a *b*c"},
      {"a *b#c* d", "a *b#c* d"},
      {"a *yes!*, no", "a <H:*><B:yes!><H:*>, no"},
      {"and/or this/that", "and/or this/that"},
      {"_x", "_x"},
      {"_x_y", "_x_y"},
      {"*a* *b*", "<H:*><B:a><H:*> <H:*><B:b><H:*>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Markup(c.line, Styled()), c.shown) << c.line;
  MarkupOptions half;
  half.fontStyles = true;  // without "Highlight Quotes" there is no emphasis
  EXPECT_EQ(Markup("a *bold* word", half), "a *bold* word");
}

// FindEmphasisEnd gives the offset of the closing '_' for the '_' at 0, or npos. In "_a_b_ c" the
// '_' at 2 is followed by a letter, so the end is the one at 4. In "_a_, x" the comma after the
// closer gives none.
TEST(MarkupEmphasis, FindEmphasisEnd) {
  struct EndCase {
    const char* text;
    long end;  // -1 for none
  } cases[] = {
      {"_a_", 2},          {"_a b_ c", 4},  {"_a_b_ c", 4},   {"_ab", -1},  {"_ a_", -1},
      {"_a_\tnext", 2},    {"_a_ b_", 2},   {"_a#b_", -1},    {"_a_b", -1}, {"_a_, x", -1},
  };
  for (const EndCase& c : cases) {
    size_t end = FindEmphasisEnd(c.text, std::strlen(c.text), 0);
    // npos is mapped to -1 so one long field can hold both outcomes.
    EXPECT_EQ(end == std::string::npos ? -1 : static_cast<long>(end), c.end) << c.text;
  }
}

// A quote mark may follow one blank but not two. Smileys such as ":-)" and ":)" are not quotes,
// and noColonQuotes turns off the ':' and '|' forms.
TEST(MarkupQuotes, WhichLinesAreQuoted) {
  struct QuoteCase {
    const char* line;
    bool quoted;
    bool noColon;
  } cases[] = {
      {"> a", true, false},  {" > a", true, false},  {"  > a", false, false}, {": a", true, false},
      {":-)", false, false}, {":(", false, false},   {":}", false, false},    {":)", false, false},
      {": a", false, true},  {"| a", true, false},   {"| a", false, true},    {") a", true, false},
      {"] a", true, false},  {"plain", false, false}, {"", false, false},
  };
  for (const QuoteCase& c : cases) {
    MarkupOptions o;
    o.noColonQuotes = c.noColon;
    MarkupState state;
    MarkedLine out;
    markupMessageText(c.line, std::strlen(c.line), o, state, &out);
    EXPECT_EQ(out.quoted, c.quoted) << '"' << c.line << '"' << (c.noColon ? " without colon quotes" : "");
  }
}

// Lines of one display in order, each with whether it comes out quoted.
void ExpectQuoting(const MarkupOptions& o, const std::vector<std::pair<const char*, bool>>& lines) {
  // One state and one MarkedLine serve every line, so a block opened on one line stays open on the
  // next until its closing line.
  MarkupState state;
  MarkedLine out;
  for (const auto& [line, quoted] : lines) {
    markupMessageText(line, std::strlen(line), o, state, &out);
    EXPECT_EQ(out.quoted, quoted) << line;
  }
}

// An included-message block is quoted from its Begin line to its End line, both included. "<<"
// opens a stretch only with dvnAngleQuotes, and a line holding both "<<" and ">>" is quoted alone.
// dvnReverseQuotes reverses the pair.
TEST(MarkupQuotes, BlocksAndStretchesCarryOver) {
  ExpectQuoting(MarkupOptions(), {{"before", false},
                                  {"- ----- Begin Included Message -----", true},
                                  {"inside", true},
                                  {"- ----- End Included Message -----", true},
                                  {"after", false},
                                  {"<< not a stretch", false}});
  MarkupOptions angle;
  angle.dvnAngleQuotes = true;
  ExpectQuoting(angle, {{"<< opened", true}, {"inside", true}, {"closed >>", true}, {"after", false},
                        {" << one line >>", true}, {"after", false}});
  MarkupOptions reverse;
  reverse.dvnReverseQuotes = true;
  ExpectQuoting(reverse, {{">> opened", true}, {"inside", true}, {"closed <<", true}, {"after", false}});
}

TEST(MarkupLine, ControlCharactersAndTheSearchHit) {
  // Codes 1, 12 and 16 become blanks while the tab is kept.
  EXPECT_EQ(Markup(std::string("a\x01" "b\x0c" "c\x10" "d\te")), "a b c d\te");
  // Only the control's own codes (1, 12, 14 to 22) become blanks.
  EXPECT_EQ(Markup(std::string("\x02" "\x08" "\x0b" "\x0e" "\x16" "\x17" "\x1f" "x")),
            std::string("\x02" "\x08" "\x0b" "  " "\x17" "\x1f" "x"));
  MarkupState state;
  MarkedLine out;
  const char* line = "two\nlines\r";
  // An inner "\n" and a lone "\r" each come out as "\r\n", so this line becomes two lines of text.
  markupMessageText(line, std::strlen(line), MarkupOptions(), state, &out);
  EXPECT_EQ(out.text(), "two\r\nlines\r\n");

  MarkupOptions o = Styled();
  o.searchText = "EXAMPLE";
  EXPECT_EQ(Markup("see www.example.com or example", o), "see <L:www.><S:example><L:.com> or example");
  // The state and MarkedLine from above are reused, and hit is set afresh for each line.
  markupMessageText("nothing here", 12, o, state, &out);
  EXPECT_FALSE(out.hit);
  markupMessageText("an Example", 10, o, state, &out);
  EXPECT_TRUE(out.hit);
}

// A search of several words marks, in each line, the first place of any of
// them, only that one; of two starting at one place the longer.
TEST(MarkupLine, TheFirstPlaceOfAnyOfSeveralWords) {
  // "apple pie" and "APPLE" both start at 0 in "apple pie for two", and the longer one is the one
  // marked.
  const std::vector<std::string> words = {"pear", "APPLE", "apple pie"};
  MarkupOptions o;
  o.searchWords = &words;
  const Case cases[] = {
      {"a pear and an apple", "a <S:pear> and an apple"},
      {"an Apple, a pear", "an <S:Apple>, a pear"},
      {"apple pie for two", "<S:apple pie> for two"},
      {"plums only", "plums only"},
  };
  for (const Case& c : cases) EXPECT_EQ(Markup(c.line, o), c.shown) << c.line;
}

// One MarkedLine for a display's lines, as the view keeps it: a short line
// after a long one shows only itself, and the search finds nothing of what
// the long one held.
TEST(MarkupLine, AShortLineAfterALongOneShowsOnlyItself) {
  MarkupOptions o = Styled();
  o.searchText = "example";
  MarkupState state;
  MarkedLine out;
  const std::string longLine = "a long line that names www.example.com and example twice, *bold* at its end";
  markupMessageText(longLine.data(), longLine.size(), o, state, &out);
  EXPECT_TRUE(out.hit);
  // After the long line with its hit and bold phrase, the short line must clear both.
  markupMessageText("short", 5, o, state, &out);
  EXPECT_EQ(out.text(), "short\r\n");
  EXPECT_FALSE(out.hit);
  ASSERT_EQ(out.runs.size(), 1u);
  // The one run covers all seven bytes of "short\r\n".
  EXPECT_EQ(out.runs[0].length, 7u);
  // An empty line still gets its "\r\n" and no hit.
  markupMessageText("", 0, o, state, &out);
  EXPECT_EQ(out.text(), "\r\n");
  EXPECT_FALSE(out.hit);
}

TEST(MarkupLinks, FindLinksListsEveryLinkOfALine) {
  // Links come in line order; the mail address loses its ';' and the FILE link its quotes.
  const std::string line = "go to www.a.org, http://b.org/x and c@d.org; FILE://\"c:\\x y\"";
  EXPECT_EQ(FindLinks(line.data(), line.size(), MarkupOptions()),
            (std::vector<std::string>{"www.a.org", "http://b.org/x", "c@d.org", "FILE://c:\\x y"}));
}

// Runs one parser over the whole text and returns the names it appended, in order.
std::vector<std::string> Parse(void (*parse)(const char*, size_t, std::vector<std::string>*), const std::string& t) {
  std::vector<std::string> names;
  parse(t.data(), t.size(), &names);
  return names;
}

TEST(ForumNames, DravenetListInBothFormsAndQuorlConferences) {
  const std::string dashes(40, '-');
  // Names are read only after the dashed line, from rows with blanks up to column 35. "short" and
  // the row of x's give no name, and each name found comes back with "go " in front.
  const std::string listed = "FORUMS.LST  Forum list\r\nheader\r\n" + dashes + "\r\n" +
                             std::string(35, ' ') + "PELMORA  Pelmora users\r\n" + "short\r\n" +
                             std::string(35, 'x') + "\r\n" + std::string(35, ' ') + "ALPHA\r\n";
  EXPECT_EQ(Parse(ParseDravenetForums, listed), (std::vector<std::string>{"go PELMORA", "go ALPHA"}));

  std::string row = "Pelmora Users Forum";
  row.resize(55, ' ');
  row += "PELMORA";
  std::string shortRow = "Too short";
  std::string noLetter = std::string(55, 'x') + " ";
  // In the table form the name is the word at column 55. The short row and the row with only a
  // blank there give nothing, and without a "--" line the parser finds no names at all.
  const std::string table = "Name   Go word\n-- --\n" + row + "   \n" + shortRow + "\n" + noLetter + "\n";
  EXPECT_EQ(Parse(ParseDravenetForums, table), (std::vector<std::string>{"go PELMORA"}));
  EXPECT_TRUE(Parse(ParseDravenetForums, "no list at all\n" + row + "\n").empty());

  // Only "c " and "o " lines after the "--" line are read, and names come back with "join " in
  // front; "c before" sits above it and gives nothing.
  const std::string quorl = "c before\n--\nc chatter  Talk\no news\nc forum\no it\nx other\nc \n";
  EXPECT_EQ(Parse(ParseQuorlConferences, quorl), (std::vector<std::string>{"join chatter", "join news"}));

  std::vector<std::string> names = {"join news", "go PELMORA"};
  SortForumNames(&names);
  // Lookups ignore the case of the whole name, but the prefix must match: "go news" is not the
  // listed "join news".
  EXPECT_TRUE(KnownForumName(names, "GO pelmora"));
  EXPECT_TRUE(KnownForumName(names, "JOIN NEWS"));
  EXPECT_FALSE(KnownForumName(names, "go news"));
}

}  // namespace
