// Collected mail in the import form: the header lines, the ids that thread
// replies by subject, and the entry's character count.
#include "compose/mapi_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

MapiMessageFields Message(const char* originator, const char* subject) {
  MapiMessageFields m;
  m.originator = originator;
  m.firstRecipient = "Demo User";
  m.dateReceived = "1996/12/01 10:00";
  m.subject = subject;
  m.noteText = "Body line.\r\n";
  return m;
}

TEST(MapiText, HeadersAndThreadingIds) {
  const struct {
    const char* originator;
    const char* subject;
    std::string text;
  } cases[] = {
      {"Ann Lee", "Lunch",
       "From: Ann Lee\r\nTo: Demo User\r\nDate: 1996/12/01 10:00\r\nSubject: Lunch\r\nMessage-Id: <Lunch>\r\n\r\nBody line.\r\n"},
      {"Bob", "RE: Lunch",
       "From: Bob\r\nTo: Demo User\r\nDate: 1996/12/01 10:00\r\nSubject: RE: Lunch\r\nIn-Reply-To: <Lunch>\r\n\r\nBody line.\r\n"},
      {"", "", "From: FAX\r\nTo: Demo User\r\nDate: 1996/12/01 10:00\r\nMessage-Id: <No Subject>\r\n\r\nBody line.\r\n"},
      // Line breaks and brackets stay out of the id; a line break in the
      // subject line becomes blanks.
      {"Eve", "  a <b>\r\nc  ",
       "From: Eve\r\nTo: Demo User\r\nDate: 1996/12/01 10:00\r\nSubject:   a <b>  c  \r\nMessage-Id: <a bc>\r\n\r\nBody line.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(MapiMessageText(Message(c.originator, c.subject)), c.text) << c.subject;
}

TEST(MapiText, EntryCountsEveryCharacterButCarriageReturns) {
  MapiMessageFields m = Message("Ann Lee", "Lunch");
  m.attachments = {{"C:\\mail\\menu.txt", "menu.txt"}};
  const std::string text = MapiMessageText(m);
  long count = 0;
  for (char c : text) count += c != '\r';
  count += 16 + 8 + 16;
  const std::string entry = MapiImportEntry(m, "demo");
  EXPECT_EQ(entry, "==========\r\nmail/demo #0, from Ann_Lee, " + std::to_string(count) +
                       " chars, 1996/12/01 10:00\r\n----------\r\nAttachment: C:\\mail\\menu.txt (menu.txt)\r\n" + text +
                       "\r\n");
}

TEST(MapiText, LongNotesAreWhole) {
  // The note is not cut to a block sized by the note alone.
  MapiMessageFields m = Message(std::string(5000, 'o').c_str(), std::string(5000, 's').c_str());
  m.noteText = std::string(100000, 'n');
  const std::string text = MapiMessageText(m);
  EXPECT_EQ(text.size(), 6 + 5000 + 6 + 9 + 8 + 16 + 11 + 5000 + 15 + 5000 + 5 + 100000u);
}

}  // namespace
