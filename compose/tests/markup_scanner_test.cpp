// The tuned line markup against the plain one it replaced: lines put together
// from pieces that start, end or nearly make links, quotes and emphasis, with
// every combination of options, must come out the same in text, runs, quote
// state and search hit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "compose/markup_stops.h"
#include "compose/markup_text.h"
#include "compose/tests/markup_reference.h"

namespace {

const char* const kPieces[] = {
    "www.example.com", "WwW.x", "http://a.b/c?d=1;", "HTTPS://s.t/", "https:/", "ftp://f/g", "FTP:/",
    "gopher://g", "telnet://t", "help:x", "HELP:", "download:dvn:a", "mailto:m@n.o", "PL:net:x#1",
    "pl:'", "<URL:http://u.v/w>", "<url:", "QuorlFILE:lib/a", "quorlfile:", "Quorl:main/1", "QUORL:",
    "FILE:c:\\x", "file://\"C:\\a b\\c.txt\"", "FILE://\"", "FILE://\"\"", "**COPIED FROM: >>>m/1",
    "**copied from: >>>", "GO PELMORA", "go pelmora", "GO ", "GO OTHER", "join chatter", "JOIN chatter",
    "join ", "a@b.c", "x.y@z", "@b.c", "a@b", "a@.c", "a@b.", "bob@example.org,", "Message-Id:",
    "references:", "In-Reply-To:", "*bold*", "*bo ld*", "**", "*x", "_under line_", "_a_b_", "_x",
    "__", "/slant/", "/a b/ ", "//", "/x", "*a-b,c!*", "_it's_", " ", " ", " ", "  ", "\t", ",", ".",
    ";", ":", "(", ")", "[", "]", "<", ">", "\"", "'", "{", "}", "-", "|", "word", "Word", "text", "2*3*4",
    "\x01", "\x0c", "\r", "\n", "\r\n", "\xe9t\xe9", "\xc0", "\xff", ">", " >", ":-)", ":)", ": ",
    "<<", " <<", ">>", "- ----- Begin Included Message -----", "- ----- End Included Message -----",
    "-----BEGIN PGP MESSAGE-----", "-----BEGIN PGP SIGNATURE-----", "-----", "[Mark the message for collection]",
    "[Message contains attachment(s).  Extract", "example", "EXAMPLE", "h", "w", "f", "q", "g", "j",
    // Prefixes made across pieces, anchors the pass visits without a link,
    // and addresses whose word begins at a marker or holds anchors.
    "http", "HTTPS", "ftp", "www", "Quorl", "quorlFILE", "FILE", "<url", "pl", "help", "GO", "Go", "join",
    ":", "//", "://", "@", "G", "J", "jo", "*a@b.c", "*ab*.c@x.org", "_ab_.c@x.org", "/a/.c@d.e", "j.o@x.y",
    "G@x.y", "go@x.y", "x:y@z.w", "mailto:", "a.www.b", "**", "*", "/", "_", "x@y.z@w.v", "a@@b.c",
};

bool KnowsSome(void*, const char* link) {
  return std::strcmp(link, "GO PELMORA") == 0 || std::strcmp(link, "join chatter") == 0 ||
         std::strcmp(link, "go pelmora") == 0;
}

struct Lcg {
  uint32_t x;
  uint32_t Next(uint32_t n) {
    x = x * 1664525u + 1013904223u;
    return (x >> 8) % n;
  }
};

std::string Describe(const MarkedLine& m, const MarkupState& s) {
  std::string d = std::string(m.text()) + "|";
  for (const MarkupRun& r : m.runs)
    d += std::to_string(r.start) + "+" + std::to_string(r.length) + ":" + std::to_string(static_cast<int>(r.style)) +
         " ";
  d += m.quoted ? "Q" : "-";
  d += m.hit ? "H" : "-";
  d += s.included ? "I" : "-";
  d += std::to_string(s.stretch);
  return d;
}

TEST(MarkupScanner, SameAsThePlainScannerOverVariedLines) {
  Lcg rng{12345};
  const size_t pieces = sizeof kPieces / sizeof *kPieces;
  const char* const searches[] = {nullptr, "", "example", "A", "www"};
  int differing = 0;
  for (int round = 0; round < 512; ++round) {
    MarkupOptions o;
    o.noColonQuotes = round & 1;
    o.highlightQuotes = round & 2;
    o.fontStyles = round & 4;
    o.pgpProgram = round & 8;
    o.dvnAngleQuotes = round & 16;
    o.dvnReverseQuotes = round & 32;
    o.knownForum = (round & 64) ? nullptr : KnowsSome;
    o.searchText = searches[(round >> 7) % (sizeof searches / sizeof *searches)];
    MarkupState tuned, plain;
    MarkedLine a, b;
    for (int line = 0; line < 40; ++line) {
      std::string text;
      const uint32_t count = rng.Next(14);
      for (uint32_t k = 0; k < count; ++k) text += kPieces[rng.Next(static_cast<uint32_t>(pieces))];
      markupMessageText(text.data(), text.size(), o, tuned, &a);
      markup_reference::markupMessageText(text.data(), text.size(), o, plain, &b);
      const std::string got = Describe(a, tuned), want = Describe(b, plain);
      if (got != want && ++differing <= 5) ADD_FAILURE() << "line \"" << text << "\"\n got " << got << "\nwant " << want;
      for (size_t at = 0; at < text.size(); ++at)
        if (text[at] == '_') {
          ASSERT_EQ(FindEmphasisEnd(text.data(), text.size(), at),
                    markup_reference::FindEmphasisEnd(text.data(), text.size(), at))
              << text << " at " << at;
        }
    }
  }
  EXPECT_EQ(differing, 0);
}

// Lines of bytes drawn from the anchors, the delimiters and the letters of
// the prefixes, and of whole prefixes: links, addresses and phrases that
// start, end and overlap anywhere, with the places the line's pass looks back
// from.
TEST(MarkupScanner, SameAsThePlainScannerOverRandomBytes) {
  static const char kAlphabet[] = "::..//**__@@GGjJ  \t,;<>()\"'wWhHtTpPfFlLeEiIoOqQuUrRsSdDnNgGmMaA-1";
  static const char* const kPrefixes[] = {"FILE:", "ftp://", "help:", "http://", "HTTPS://", "download:",
                                          "gopher://", "telnet://", "mailto:", "PL:", "<URL:", "quorlfile:",
                                          "Quorl:", "www.", "**COPIED FROM: >>>", "GO ", "join ", "FILE://\""};
  Lcg rng{777};
  MarkupOptions o;
  o.highlightQuotes = o.fontStyles = true;
  o.knownForum = KnowsSome;
  int differing = 0;
  for (int line = 0; line < 30000; ++line) {
    std::string text;
    const uint32_t length = rng.Next(32);
    for (uint32_t k = 0; k < length; ++k) {
      if (rng.Next(6) == 0)
        text += kPrefixes[rng.Next(sizeof kPrefixes / sizeof *kPrefixes)];
      else
        text += kAlphabet[rng.Next(sizeof kAlphabet - 1)];
    }
    MarkupState tuned, plain;
    MarkedLine a, b;
    markupMessageText(text.data(), text.size(), o, tuned, &a);
    markup_reference::markupMessageText(text.data(), text.size(), o, plain, &b);
    const std::string got = Describe(a, tuned), want = Describe(b, plain);
    if (got != want && ++differing <= 5) ADD_FAILURE() << "line \"" << text << "\"\n got " << got << "\nwant " << want;
  }
  EXPECT_EQ(differing, 0);
}

// Long lines, about a kilobyte (where the markup stops making room for a run
// a byte ahead) and well past it, full of links and of phrases that make a
// run of nearly every byte, through one MarkedLine in turn with short ones:
// the runs must grow as they come and stay the plain scanner's.
TEST(MarkupScanner, LongLinesAsThePlainScanner) {
  Lcg rng{4242};
  const size_t pieces = sizeof kPieces / sizeof *kPieces;
  MarkupOptions o;
  o.highlightQuotes = o.fontStyles = true;
  o.knownForum = KnowsSome;
  MarkupState tuned, plain;
  MarkedLine a, b;
  const size_t lengths[] = {1019, 1020, 1021, 1022, 1023, 1024, 1025, 1100, 3000, 20, 5000, 1022, 30, 1023};
  int differing = 0;
  for (size_t length : lengths) {
    for (int kind = 0; kind < 3; ++kind) {
      std::string text;
      while (text.size() < length) {
        if (kind == 0)
          text += kPieces[rng.Next(static_cast<uint32_t>(pieces))];
        else if (kind == 1)
          text += "/a/ *b* _c_ ";  // a run of every byte or two
        else
          text += "x www.a.b ";
      }
      text.resize(length);
      markupMessageText(text.data(), text.size(), o, tuned, &a);
      markup_reference::markupMessageText(text.data(), text.size(), o, plain, &b);
      if (Describe(a, tuned) != Describe(b, plain) && ++differing <= 3)
        ADD_FAILURE() << "a line of " << length << " bytes, kind " << kind << ":\n" << text;
    }
  }
  EXPECT_EQ(differing, 0);
}

// Lines where a sixteen-byte step of a link's scan or of the line's pass could
// go wrong: the end of a link on either side of a step, at the line's end, in
// a last step shorter than sixteen, links longer than several steps, bytes
// above 127 whose low seven bits are a delimiter or a marker (a vector test
// that ignores the top bit would stop there), words of the letters and digits
// the pass stops at as well, phrases and addresses after links, and runs of
// delimiters and markers.
const char* const kStepLines[] = {
    "http://a.b/cdefghi jk",             // the blank is byte 15 of the link's first step
    "http://a.b/cdefghij k",             // byte 16
    "http://a.b/cdefghijk l",            // byte 17
    "see www.example.com/0123456789abcdef/0123456789abcdef/xyz;rest",
    "www.example.com/path/to/a/page.html",  // ends with the line, after a step of sixteen
    "www.ex",                            // shorter than a step, at the line's end
    "x www.example.com/abcdefghijklmn.",  // a closing dot after a step
    "http://h/\xa0\xa2\xa7\xa8\xa9\xac\xae\xba\xbb\xbc\xbe\xdb\xdd\xfb\xfd\xff tail",
    "http://h/\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\"quoted",
    "mailto:someone@example.org{brace} and ftp://f.example.org/[x]",
    "PL:net:comp.misc#12'x' Quorl:main/1\"y FILE:c:\\dir\\file.txt<z>",
    "<URL:http://www.example.com/a b> <URL:http://www.example.com/abcdefghijklmnop>",
    "GO PELMORA, go pelmora. join chatter;",
    "FILE://\"C:\\Program Files\\A Long Folder Name\\file.txt\" after",
    "FILE://\"C:\\unclosed path that runs to the end of the line",
    "http://a.b/c\td http://a.b/c\re http://a.b/c\nf",
    "**COPIED FROM: >>>net:comp.misc/12345678901234567890 more",
    "DOWNLOAD:dvn:abcdefghijklmnopqrstuvwxyz0123456789",
    "yYyY 0123456789 yy_yy 2*3*4 Y/y www.y.yy *yes* _y y_ /yy/",
    // Anchors the pass passes over, beside and inside what it finds.
    "Zz www.zz.zz zjoin chatter z_y_ Z*x* *z* _Z_ /z/ z@z.zz Zmailto:zz@zz.zz zGO PELMORA",
    "\xaa\xaf\xdf\xf9\xfb\xfd\xff\xda\xaa\xaf\xdf\xf9\xfb\xfd\xff\xda *bold*",
    "a.b@c.d http://x.y/z a@b.c,someone@example.org; x@y",
    "word.web@host.org after www.a.b and.then@x.y",
    "GO PELMORA.x@y.z *GO* www.q.r_s_ _t u_",
    "((((((((((((((((www.a.b))))))))))))))))//////////////**bold**",
    "_a phrase that runs past a step_ /and one more that does/ *and a third*",
    "x\t*tab*\t_under_\t/slant/\twww.tab.org\tjoin chatter",
    "0123456789012345*bold* at the second step",
    "012345678901234 *bold* after the first step",
    // Control bytes in either half of a thirty-two-byte step of the copy.
    "abcdefghijklmnopqrstuvwxyz012345678901234567890123456789\x01www.a.b \x1f*x*",
};

TEST(MarkupScanner, LinksAcrossSixteenByteStepsAsThePlainScanner) {
  MarkupOptions o;
  o.highlightQuotes = o.fontStyles = true;
  o.knownForum = KnowsSome;
  for (const char* line : kStepLines) {
    // Every suffix, so each end falls at each place of a step.
    const std::string whole = line;
    for (size_t from = 0; from < whole.size(); ++from) {
      const std::string text = whole.substr(from);
      MarkupState tuned, plain;
      MarkedLine a, b;
      markupMessageText(text.data(), text.size(), o, tuned, &a);
      markup_reference::markupMessageText(text.data(), text.size(), o, plain, &b);
      ASSERT_EQ(Describe(a, tuned), Describe(b, plain)) << "line \"" << text << "\"";
    }
  }
}

// The vector tests of the line's anchors, its stops and a link's ends
// against the byte-at-a-time ones, at every place of the lines above and of
// every byte value, and the sets themselves.
TEST(MarkupScanner, StopsAnchorsAndEndsTheSameByVectorAndByByte) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  std::vector<std::string> texts(std::begin(kStepLines), std::end(kStepLines));
  texts.push_back(all);
  texts.push_back(std::string(40, 'a') + "." + std::string(40, '\xae'));
  int compared = 0;
  for (const std::string& text : texts)
    for (size_t at = 0; at + 16 <= text.size(); ++at) {
      const char* p = text.data() + at;
      ASSERT_EQ(LineStopBits16(p), LineStopBitsBytewise(p, 16)) << "at " << at << " of \"" << text << "\"";
      ASSERT_EQ(LineAnchorBits16(p), LineAnchorBitsBytewise(p, 16)) << "at " << at << " of \"" << text << "\"";
      ASSERT_EQ(LinkEndBits16(p), LinkEndBitsBytewise(p, 16)) << "at " << at << " of \"" << text << "\"";
      ++compared;
    }
  EXPECT_GT(compared, 500);
  for (int c = 0; c < 256; ++c) {
    const char* byte = all.data() + c;
    // Every byte a link may end at or follow, and every marker, is a stop;
    // letters and bytes above 127 are none.
    const bool delimiter = c <= ' ' || std::strchr("\"'(),.:;<>[]{}", c) != nullptr;
    if (delimiter || c == '*' || c == '/' || c == '_') {
      EXPECT_EQ(LineStopBitsBytewise(byte, 1), 1u) << c;
    }
    // The anchors are the bytes the prefixes, addresses and phrases are
    // found from, and only a few others that begin nothing: a look-up at
    // every letter would cost the pass more than the test it saves.
    const bool anchor = c != 0 && std::strchr(":./*_GJj@", c) != nullptr;
    const bool passedOver = c != 0 && std::strchr("\n\x1aZz", c) != nullptr;
    EXPECT_EQ(LineAnchorBitsBytewise(byte, 1), anchor || passedOver ? 1u : 0u) << c;
    // Every byte that ends a web address, a path or a reference is a link end.
    const bool end = c <= ' ' || std::strchr("\"'();<>[]", c) != nullptr;
    if (end) {
      EXPECT_EQ(LinkEndBitsBytewise(byte, 1), 1u) << c;
    }
  }
  EXPECT_EQ(LineStopBitsBytewise("AaZz~\x80\xff", 7), 0u);
  EXPECT_EQ(LinkEndBitsBytewise("AaZz~./:\x80\xff", 10), 0u);
}

}  // namespace
