/*
 * Tests the macro file format. SerializeMacroFile writes a four-byte head and then 20 bytes per
 * event. The head holds a form byte, a platform byte and a little-endian event count.
 * ParseMacroFile reads that form or an older one with 10-byte records, and sorts any input into
 * events, a text link, a file of the other form, or damaged data. IsRecordedMacroEvent decides
 * which input messages a recording keeps.
 */
#include "shell/macros.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds raw file bytes from small integers, each cut to one byte.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// One 20-byte record in the current form: message, paramL, paramH 1, time 77 and window 0, each
// written as four little-endian bytes, so 256 becomes 00 01 00 00.
std::string Record20(uint32_t message, uint32_t paramL) {
  std::string out;
  for (uint32_t v : {message, paramL, 1u, 77u, 0u})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xff));
  return out;
}

}  // namespace

TEST(MacroFileTest, SavedMacroReadsBackWithItsHeadInThisPlatformsForm) {
  std::vector<MacroEvent> events = {{256, 0x41, 1, 10, 0}, {257, 0x41, 1, 11, 0x1234}, {256, 0x1e42, 0x8000, 12, 0}};
  for (bool nt : {true, false}) {
    std::string bytes = SerializeMacroFile(events, nt);
    // Three events give 4 + 3 * 20 = 64 bytes.
    ASSERT_EQ(bytes.size(), 4u + 20 * events.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), nt ? 4 : 3);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), nt ? 0 : 255);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[3], 0);
    MacroFile back = ParseMacroFile(bytes, nt);
    ASSERT_EQ(back.kind, MacroFileKind::Events);
    ASSERT_EQ(back.events.size(), events.size());
    EXPECT_EQ(back.events[1].window, 0x1234u);
    EXPECT_EQ(back.events[2].paramL, 0x1e42u);
    EXPECT_EQ(back.events[2].paramH, 0x8000u);
    // The other platform's form is refused, not misread.
    EXPECT_EQ(ParseMacroFile(bytes, !nt).kind, MacroFileKind::OtherVersion);
  }
  // An empty list and a list one over MACRO_MAX_EVENTS both serialize to an empty string.
  EXPECT_TRUE(SerializeMacroFile({}, true).empty());
  EXPECT_TRUE(SerializeMacroFile(std::vector<MacroEvent>(MACRO_MAX_EVENTS + 1, {256, 1, 1, 0, 0}), true).empty());
}

TEST(MacroFileTest, LoadCasesOfBothForms) {
  std::string one = Record20(256, 0x41);
  // Old form: head 3,0 with count 1, then one 10-byte record holding 16-bit message 256, paramL
  // 0x41 and paramH 1, and a 32-bit time of 5.
  std::string old = Bytes({3, 0, 1, 0, 0, 1, 0x41, 0, 1, 0, 5, 0, 0, 0});
  struct Case {
    const char* what;
    std::string bytes;
    bool nt;
    MacroFileKind kind;
    size_t count;
  } cases[] = {
      {"nt form on nt", Bytes({4, 0, 1, 0}) + one, true, MacroFileKind::Events, 1},
      {"other form on the older platform", Bytes({3, 255, 1, 0}) + one, false, MacroFileKind::Events, 1},
      {"old 10-byte form where it was written", old, false, MacroFileKind::Events, 1},
      {"old form on nt", old, true, MacroFileKind::OtherVersion, 0},
      {"count 40000", Bytes({4, 0, 0x40, 0x9c}) + one, true, MacroFileKind::Damaged, 0},
      {"count 2001 with records enough", Bytes({4, 0, 0xd1, 0x07}) + std::string(2001 * 20, '\x01'), true,
       MacroFileKind::Damaged, 0},
      {"one record short", Bytes({4, 0, 2, 0}) + one, true, MacroFileKind::Damaged, 0},
      {"head cut after the form", Bytes({4, 0, 1}), true, MacroFileKind::Damaged, 0},
      {"count 2000", Bytes({4, 0, 0xd0, 0x07}) + std::string(2000 * 20, '\x01'), true, MacroFileKind::Events, 2000},
      {"count 0", Bytes({4, 0, 0, 0}), true, MacroFileKind::Events, 0},
  };
  // Count 2000 loads while 2001 is damaged even with records enough, so the count is bounded on
  // its own and not only by the bytes that follow.
  for (const Case& c : cases) {
    MacroFile file = ParseMacroFile(c.bytes, c.nt);
    EXPECT_EQ(file.kind, c.kind) << c.what;
    EXPECT_EQ(file.events.size(), c.count) << c.what;
  }
  // Reading the old form widens each 16-bit field into the event's 32-bit field with its value
  // kept.
  MacroFile widened = ParseMacroFile(old, false);
  EXPECT_EQ(widened.events[0].message, 256u);
  EXPECT_EQ(widened.events[0].paramL, 0x41u);
  EXPECT_EQ(widened.events[0].paramH, 1u);
  EXPECT_EQ(widened.events[0].time, 5u);
}

TEST(MacroFileTest, TextFileIsFollowedAsALinkByItsFirstLine) {
  struct Case {
    std::string bytes;
    std::string link;
  } cases[] = {
      {"cix:pelmora/chatter\r\nsecond line", "cix:pelmora/chatter"},
      {"http://example.invalid/x\n", "http://example.invalid/x"},
      {"c", "c"},
      {"", ""},
      {std::string(5000, 'a'), std::string(MACRO_LINK_MAX, 'a')},
  };
  // The link is the first line without its CR or LF, cut to MACRO_LINK_MAX characters; input with
  // no line end becomes the link whole.
  for (const Case& c : cases) {
    MacroFile file = ParseMacroFile(c.bytes, true);
    EXPECT_EQ(file.kind, MacroFileKind::Text) << c.bytes.substr(0, 20);
    EXPECT_EQ(file.link, c.link);
    EXPECT_TRUE(file.events.empty());
  }
}

TEST(MacroFileTest, RecordsOnlyKeysAndNeverTheRecordKey) {
  struct Case {
    MacroEvent event;
    bool recorded;
  } cases[] = {
      {{256, 0x1e41, 1, 0, 0}, true},     // "a" down, NT form
      {{257, 0x1e41, 1, 0, 0}, true},     // up
      {{260, 0x12, 0, 0, 0}, true},       // system key
      {{256, 0x4176, 1, 0, 0}, false},    // F7 down, key code in paramL
      {{257, 0x4176, 1, 0, 0}, false},    // F7 up
      {{256, 0x4100, 118, 0, 0}, false},  // the older form's F7
      {{512, 0x41, 1, 0, 0}, false},      // a mouse move
      {{255, 0x41, 1, 0, 0}, false},     {{265, 0x41, 1, 0, 0}, false},
  };
  // Messages 256, 257 and 260 are kept, while 255, 265 and 512 are dropped; F7 is dropped whether
  // it sits in paramL's low byte or in paramH.
  for (const Case& c : cases)
    EXPECT_EQ(IsRecordedMacroEvent(c.event), c.recorded) << c.event.message << " " << c.event.paramL;
}
