// The RTF input layer: words, parameters, hex pairs, \bin data and groups.
#include "wrx/rtf_tokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tokens of an input, written out: {, }, \word(param), 'c', <bin n>, !.
std::string Tokens(const std::string& in) {
  // The guard of 1000 tokens stops the loop if Next never reaches kEnd.
  rtf::Tokenizer t(reinterpret_cast<const uint8_t*>(in.data()), in.size());
  std::string out;
  for (int guard = 0; guard < 1000; ++guard) {
    const rtf::Token k = t.Next();
    switch (k.kind) {
      case rtf::TokenKind::kEnd: return out;
      case rtf::TokenKind::kGroupOpen: out += "{"; break;
      case rtf::TokenKind::kGroupClose: out += "}"; break;
      case rtf::TokenKind::kControl:
        // The parameter appears in parentheses only when the token has one, so "\\b" and "\\b0"
        // stay distinguishable.
        out += "\\" + k.word + (k.hasParam ? "(" + std::to_string(k.param) + ")" : "");
        break;
      case rtf::TokenKind::kText: out += "'" + std::string(1, char(k.byte)) + "'"; break;
      case rtf::TokenKind::kBinary: out += "<bin " + std::to_string(k.binaryLength) + ">"; break;
      // After an error nothing more is read, so "!" is always last.
      case rtf::TokenKind::kError: out += "!"; return out;
    }
  }
  return out;
}

// Upper-case words read as lower case. A parameter keeps only its integer part. A one-digit hex
// pair reads as that value (\'4 is 0x04). CR and LF are dropped, while a backslash before a
// newline is \par. Oversized parameters clamp to the int32 limits. \bin n takes n bytes as one
// token, fewer if the input ends first. A 50th open brace is an error.
TEST(RtfTokenizerTest, WordsParametersHexAndBinaryData) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"{\\rtf1 a}", "{\\rtf(1)'a'}"},
      {"\\fs-20x", "\\fs(-20)\\x"},
      {"\\fs24abc text", "\\fs(24)\\abc't''e''x''t'"},
      {"{\\RTF1\\B\\Fs20 a}", "{\\rtf(1)\\b\\fs(20)'a'}"},
      {"\\sl1.5 a", "\\sl(1)'a'"},
      {"\\fs-2.25x", "\\fs(-2)\\x"},
      {"\\par.", "\\par'.'"},
      {"\\b0\\i", "\\b(0)\\i"},
      {"\\'e9\\'4", "'\xe9''\x04'"},
      {"\\{\\}\\\\", "'{''}''\\'"},
      {"\\~\\*\\-", "\\~\\*\\-"},
      {"a\r\nb", "'a''b'"},
      {"\\\n", "\\par"},
      {"\\fs99999999999999 ", "\\fs(2147483647)"},
      {"\\li-99999999999 x", "\\li(-2147483648)'x'"},
      {"\\bin3 {}\\x", "<bin 3>'x'"},
      {"\\bin100 ab", "<bin 2>"},
      {"\\bin0 x", "<bin 0>'x'"},
      {"{\\bin2ab}", "{<bin 2>}"},
      {"\\bin3ab", "<bin 2>"},
      {"}", "!"},
      // 49 groups open at most; the next brace is refused.
      {std::string(49, '{'), std::string(49, '{')},
      {std::string(50, '{'), std::string(49, '{') + "!"},
      {"\\", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.in), c.want) << c.in;
}

// param is the integer part cut toward zero, while real keeps the fraction. "\\li-0.25" gives 0
// and -0.25, and "\\x.5" gives 0 and 0.5. Each input is one token with nothing after it.
TEST(RtfTokenizerTest, AParameterIsReadWithItsDecimalPlaces) {
  struct Case {
    std::string in;
    int32_t param;
    double real;
  } cases[] = {{"\\sl1.5 ", 1, 1.5}, {"\\li-0.25 ", 0, -0.25}, {"\\fs24 ", 24, 24.0}, {"\\x.5 ", 0, 0.5}};
  for (const Case& c : cases) {
    rtf::Tokenizer t(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size());
    const rtf::Token k = t.Next();
    ASSERT_EQ(k.kind, rtf::TokenKind::kControl) << c.in;
    EXPECT_TRUE(k.hasParam) << c.in;
    EXPECT_EQ(k.param, c.param) << c.in;
    EXPECT_DOUBLE_EQ(k.real, c.real) << c.in;
    EXPECT_EQ(t.Next().kind, rtf::TokenKind::kEnd) << c.in;
  }
}

// PushBack makes Next return the same token again. SkipGroup, called just after the group's first
// word, reads through the nested {\title x} and the outer brace: depth returns to 0 and the next
// token is the 't' of "tail".
TEST(RtfTokenizerTest, PushBackAndSkippingAGroup) {
  const std::string in = "{\\info{\\title x}}tail";
  rtf::Tokenizer t(reinterpret_cast<const uint8_t*>(in.data()), in.size());
  ASSERT_EQ(t.Next().kind, rtf::TokenKind::kGroupOpen);
  const rtf::Token info = t.Next();
  EXPECT_EQ(info.word, "info");
  t.PushBack(info);
  EXPECT_EQ(t.Next().word, "info");
  t.SkipGroup();
  EXPECT_EQ(t.depth(), 0);
  const rtf::Token after = t.Next();
  EXPECT_EQ(after.kind, rtf::TokenKind::kText);
  EXPECT_EQ(after.byte, 't');
}

}  // namespace
