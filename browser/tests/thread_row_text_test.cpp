// The author and subject a thread record shows: full fields (no terminator in
// the file) show whole, each record is read within its own bytes (the record
// under test is a heap block of exactly its size, so the sanitizer sees any
// read past it), and the folder's underscore rules.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "browser/thread_row_text.h"
#include "msgbase/topic_index.h"

namespace {

std::unique_ptr<ThreadRecord> Record(const std::string& author, const std::string& subject) {
  auto r = std::make_unique<ThreadRecord>(MakeThreadRecord(author.c_str(), subject.c_str()));
  return r;
}

std::string Author(const ThreadRecord& r, const AuthorShowRules& rules = AuthorShowRules()) {
  char out[kShownAuthorSize];
  ShownAuthor(r, rules, out, sizeof out);
  return out;
}

std::string Subject(const ThreadRecord& r) {
  char out[kShownSubjectSize];
  ShownSubject(r, out, sizeof out);
  return out;
}

const std::string kFullAuthor = "abcdefghijklmnopqrstuvwxy";  // 25
const std::string kFullSubject = std::string(99, 's') + "Z";  // 100

TEST(ThreadRowText, FullFieldsShowWholeAndOnlyTheirOwnBytes) {
  struct Case {
    const char* name;
    std::string author, subject, shownAuthor, shownSubject;
  } cases[] = {
      {"short fields", "ann@x.org", "Lunch", "ann@x.org", "Lunch"},
      {"full fields", kFullAuthor, kFullSubject, kFullAuthor, kFullSubject},
      {"longer text cut to the widths", kFullAuthor + "zzz", kFullSubject + "tail", kFullAuthor, kFullSubject},
      {"a full author sent to someone", "!" + kFullAuthor.substr(0, 24), "", "To:" + kFullAuthor.substr(0, 24), ""},
      {"empty", "", "", "", ""},
  };
  for (const Case& c : cases) {
    auto r = Record(c.author, c.subject);
    EXPECT_EQ(c.shownAuthor, Author(*r)) << c.name;
    EXPECT_EQ(c.shownSubject, Subject(*r)) << c.name;
  }
  // A record from another program: full fields, and bytes after a
  // terminator that are not zero.
  auto dirty = std::make_unique<ThreadRecord>();
  std::memset(dirty.get(), 'q', sizeof *dirty);
  EXPECT_EQ(std::string(25, 'q'), Author(*dirty));
  EXPECT_EQ(std::string(100, 'q'), Subject(*dirty));
  dirty->author[3] = 0;
  EXPECT_EQ("qqq", Author(*dirty));
  // A buffer smaller than the field cuts the text, terminated.
  char small[8];
  ShownSubject(*dirty, small, sizeof small);
  EXPECT_EQ(std::string(7, 'q'), small);
  ShownAuthor(*dirty, AuthorShowRules(), small, 0);
}

TEST(ThreadRowText, ScrambledRecordsTurnBackWhole) {
  for (bool scrambled : {false, true}) {
    unsigned char stored[sizeof(ThreadRecord)];
    EncodeThreadRecord(*Record(kFullAuthor, kFullSubject), scrambled, stored);
    auto r = std::make_unique<ThreadRecord>();
    std::memcpy(r.get(), stored, sizeof stored);
    if (scrambled) UnscrambleThreadRecord(r.get());
    EXPECT_EQ(kFullAuthor, Author(*r)) << scrambled;
    EXPECT_EQ(kFullSubject, Subject(*r)) << scrambled;
  }
}

TEST(ThreadRowText, UnderscoresFollowTheFolder) {
  struct Case {
    const char* folder;
    bool library, mail, news;
    const char* author;
    const char* shown;
  } cases[] = {
      {"quorl:chat/general", false, false, false, "jo_ann", "jo_ann"},
      {"quorl:chat/general", false, false, false, "Jo_Ann", "Jo Ann"},  // a capital: blanks everywhere
      {"dvn:forum/s1", false, false, false, "jo_ann", "jo ann"},
      {"caucus:a/b", false, false, false, "jo_ann", "jo ann"},
      {"local:mail/demo", false, true, false, "jo_ann", "jo ann"},
      {"net:comp.lang.c/all", false, false, true, "jo_ann@my_host", "jo_ann@my host"},
      {"dvn:forum/lib1", true, false, false, "Jo_Ann", "Jo_Ann"},  // a library shows names as stored
      {"nocolon", false, false, false, "jo_ann", "jo_ann"},
  };
  for (const Case& c : cases) {
    auto r = Record(c.author, "");
    EXPECT_EQ(c.shown, Author(*r, AuthorRulesOf(c.folder, c.library, c.mail, c.news))) << c.folder << " " << c.author;
  }
  // In news, a Dravenet member's numeric address is the member id.
  const struct {
    const char* author;
    const char* shown;
  } numeric[] = {
      {"71234.567@dvn.example", "71234,567"},
      {"71234.567@dvn.EXAMPLE", "71234.567@dvn.EXAMPLE"},  // a capital: every underscore a blank instead
      {"71234.567@other.example", "71234.567@other.example"},
      {"71a34.567@dvn.example", "71a34.567@dvn.example"},
      {"71234.@dvn.example", "71234.@dvn.example"},
      {".567@dvn.example", ".567@dvn.example"},
      {"7.5.6@dvn.example", "7.5.6@dvn.example"},
      {"71234567@dvn.example", "71234567@dvn.example"},
  };
  for (const auto& c : numeric) {
    AuthorShowRules news = AuthorRulesOf("net:comp.lang.c/all", false, false, true);
    news.dravenetDomain = "dvn.example";
    EXPECT_EQ(c.shown, Author(*Record(c.author, ""), news)) << c.author;
    AuthorShowRules mail = AuthorRulesOf("net:mail/in", false, true, false);
    mail.dravenetDomain = "dvn.example";
    EXPECT_EQ(c.author, Author(*Record(c.author, ""), mail)) << "only in news: " << c.author;
  }
  auto full = Record(std::string(24, 'a') + "_", "");
  EXPECT_EQ(std::string(24, 'a') + " ", Author(*full, AuthorRulesOf("dvn:x/y", false, false, false)))
      << "the 25th character counts too";
}

}  // namespace
