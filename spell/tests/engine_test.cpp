/*
 * Exercises the spell engine's public SORN_ calls and its scoring, suggestion-list and possessive
 * helpers with GoogleTest. Before each Engine test, the fixture packs a small word list into a
 * compressed lexicon in a scratch directory, then opens a session and that lexicon; after the test
 * it closes the session and detaches the time log. CheckAll drives a block through alternating
 * check and advance calls and turns each report into a "word=result>replacement" string, so
 * table-driven cases compare whole runs at once. The SpellScores tests call the helpers directly
 * and need no session.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "spell/engine.h"
#include "spell/sorn.h"
#include "spell/spellfile.h"
#include "spell/suggest.h"
#include "spell/tests/spell_fixtures.h"

namespace {

// Holds possessive, contraction and capitalised entries ("dog's", "can't", "Paris", "James") so
// the tests can tell a stored form from one the engine derives, and "form"/"from" share letters
// for the anagram checks.
const std::vector<std::string> kSmallDictionary = {
    "a",       "I",        "is",    "it",    "the",     "house", "dog",   "dog's", "cat",   "well",
    "known",   "form",     "from",  "some",  "thing",   "apple", "Paris", "can't", "any",   "one",
    "receive", "separate", "there", "their", "they",    "then",  "them",  "these", "quick", "brown",
    "fox",     "jumps",    "over",  "lazy",  "parties", "James", "and"};

// A session over a compressed lexicon packed from a small word list.
class Engine : public ::testing::Test {
 protected:
  // Each test gets its own pack, session and main lexicon; a failed ASSERT ends SetUp early,
  // leaving the id fields at whatever they reached so TearDown can tell what to close.
  void SetUp() override {
    clx = dir.Path("small.clx");
    PackLexicon(kSmallDictionary, clx);
    session = SORN_OpenSession();
    ASSERT_GE(session, 0);
    mainLex = SORN_OpenLex(session, clx.c_str(), 0);
    ASSERT_GE(mainLex, 0);
  }
  // Closing the session is left to TearDown for every test, and timelogSetFile(nullptr) undoes any
  // log file a test set so later tests do not write to it.
  void TearDown() override {
    if (session >= 0) SORN_CloseSession(session);
    timelogSetFile(nullptr);
  }

  // Checks the whole text, collecting each reported word as "word=result>replacement".
  std::vector<std::string> CheckAll(std::string text, uint32_t options) {
    // Copies the text into a writable buffer with 64 spare bytes; the size passed as capacity is
    // the buffer's, the length is the text's.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.resize(text.size() + 64);
    // The last argument 0 makes the block work in the caller's buffer, as
    // BlocksReplaceDeleteAndCount shows by reading text after replacing.
    int16_t block = SORN_OpenBlock(session, buffer.data(), uint32_t(text.size()), uint32_t(buffer.size()), 0);
    EXPECT_GE(block, 0);
    std::vector<std::string> reports;
    // The guard caps the walk at 100 reports so a block that never signals its end cannot hang the
    // test.
    for (int guard = 0; guard < 100; ++guard) {
      char word[SORN_WORD_SIZE], replacement[SORN_WORD_SIZE];
      // Any result other than SORN_END_OF_BLOCK or an error is a report: for "teh quick fox" under
      // lookup alone it yields "teh=1>teh".
      int16_t rc = SORN_CheckBlock(session, block, options, word, replacement);
      if (rc == SORN_END_OF_BLOCK || rc < 0) break;
      reports.push_back(std::string(word) + "=" + std::to_string(rc) + ">" + replacement);
      // The walk advances explicitly after each report, and a failed advance ends it.
      if (SORN_NextBlockWord(session, block) < 0) break;
    }
    SORN_CloseBlock(session, block);
    return reports;
  }

  // Scratch directory holding the packed lexicon and any files a test writes.
  ScratchDir dir;
  std::string clx;
  // Both ids start at -1 so TearDown skips SORN_CloseSession when SetUp failed before opening one.
  int16_t session = -1;
  int16_t mainLex = -1;
};

TEST_F(Engine, ChecksWordsUnderTheirOptions) {
  const uint32_t base = SORN_OPT_LOOKUP;  // case-insensitive lookup only
  struct Case {
    const char* text;
    uint32_t options;
    std::vector<std::string> reports;
  };
  // Pairs of cases differ only in options: "The cat's house" passes with SORN_OPT_POSSESSIVE but
  // reports "cat's" under plain lookup because only "cat" is listed, while "dog's" is listed
  // itself; under exact case "PARIS" and "Apple" pass but "paris" is reported.
  const Case cases[] = {
      {"the quick brown fox", base, {}},
      {"teh quick fox", base, {"teh=1>teh"}},
      {"teh quick fox", base | SORN_OPT_MARK_LETTERS_ONLY, {"teh=33>teh"}},
      {"THe house", SORN_OPT_REPORT_MIXED | SORN_OPT_EXACT_CASE, {"THe=17>The"}},
      {"THe house", SORN_OPT_REPORT_MIXED, {"THe=16>The"}},
      {"the house. the dog", SORN_OPT_SENTENCE_CAPITAL, {"the=8>The"}},
      {"1st house", SORN_OPT_SENTENCE_CAPITAL, {}},
      {"the the dog", SORN_OPT_DOUBLED, {"the=128>the"}},
      {"the, the dog", SORN_OPT_DOUBLED, {}},
      {"The dog's house", SORN_OPT_POSSESSIVE, {}},
      {"The cat's house", SORN_OPT_POSSESSIVE, {}},
      {"The cat's house", base, {"cat's=1>cat's"}},
      {"the parties' house and James's dog, 'parties'", SORN_OPT_POSSESSIVE, {}},
      {"the parties' house", base, {"parties'=1>parties'"}},
      {"well-known thing", SORN_OPT_HYPHEN_PARTS, {}},
      {"well-known thing", base, {"well-known=1>well-known"}},
      {"something", SORN_OPT_RUN_TOGETHER, {}},
      {"somethingx", SORN_OPT_RUN_TOGETHER, {"somethingx=1>somethingx"}},
      {"Zork is 1234 apple", base | SORN_OPT_ACCEPT_CAPITALISED, {}},
      {"Zork", base, {"Zork=1>Zork"}},
      {"NASA", base | SORN_OPT_ACCEPT_ALLCAPS, {}},
      {"x2y apple", base | SORN_OPT_ACCEPT_NONLETTER, {}},
      {"McZork", base | SORN_OPT_ACCEPT_MIXED, {}},
      {"PARIS", SORN_OPT_EXACT_CASE, {}},
      {"Apple", SORN_OPT_EXACT_CASE, {}},
      {"paris", SORN_OPT_EXACT_CASE, {"paris=1>paris"}},
  };
  Session* s = SessionOf(session);
  for (const Case& c : cases) {
    // The session's own options would add to the case's: clear them here.
    s->options = 0;
    // The failure message prints the options in hex so the set flags can be read off.
    EXPECT_EQ(c.reports, CheckAll(c.text, c.options)) << c.text << " / " << std::hex << c.options;
  }
}

TEST_F(Engine, UserLexiconsChangeSuggestAndRefuse) {
  // Creates a change lexicon with a null name and a suggest lexicon with an empty name, both for
  // language 1033.
  int16_t change = SORN_CreateLex(session, nullptr, SORN_LEX_CHANGE, 1033);
  int16_t suggest = SORN_CreateLex(session, "", SORN_LEX_SUGGEST, 1033);
  ASSERT_GE(change, 0);
  ASSERT_GE(suggest, 0);
  ASSERT_EQ(0, SORN_AddToLex(session, change, "teh", "the"));
  ASSERT_EQ(0, SORN_AddToLex(session, suggest, "recieve", "receive"));
  // A change entry with no replacement is refused with -10, and the packed main lexicon refuses
  // additions with -9.
  EXPECT_EQ(-10, SORN_AddToLex(session, change, "adn", nullptr));
  EXPECT_EQ(-9, SORN_AddToLex(session, mainLex, "word", nullptr));
  SessionOf(session)->options = 0;
  // "teh" gets its change entry "the", while "Recieve" at a sentence start comes back as
  // "Receive", the suggest entry in the typed word's case.
  EXPECT_EQ((std::vector<std::string>{"teh=2>the", "Recieve=4>Receive"}),
            CheckAll("teh dog. Recieve it", SORN_OPT_LOOKUP));

  // An excluded word stays wrong although the main lexicon (opened earlier) holds it...
  SORN_CloseLex(session, mainLex);
  std::string excluded = dir.Path("exclude.tlx");
  WriteFileText(excluded, "#LID 1033 3 1\nthing\n");
  int16_t exclude = SORN_OpenLex(session, excluded.c_str(), 0);
  ASSERT_GE(exclude, 0);
  // Reopening the main lexicon after the exclude list gives it a higher id, which ASSERT_GT
  // confirms, yet the exclusion still decides.
  mainLex = SORN_OpenLex(session, clx.c_str(), 0);
  ASSERT_GT(mainLex, exclude);
  EXPECT_EQ((std::vector<std::string>{"thing=1>thing"}), CheckAll("the thing", SORN_OPT_LOOKUP));
  // ...and is never offered as a suggestion.
  char buffer[512];
  int16_t scores[16];
  // The buffer holds NUL-terminated suggestions and ends with an empty string, which is what stops
  // the loop below.
  int16_t n = SORN_Suggest(session, "thinh", kCLexLevelAuto, buffer, sizeof buffer, scores, 16);
  ASSERT_GE(n, 0);
  for (const char* p = buffer; *p; p += strlen(p) + 1) EXPECT_STRNE("thing", p);
}

// A pair lexicon's line without ":" holds a word with no replacement: the
// word is reported with itself as the replacement, never with nothing (a
// check that changes automatically would delete it from the message), and
// a hyphen or run-together piece's replacement never stands for the whole
// word.
TEST_F(Engine, AnEntryWithoutAReplacementKeepsTheWord) {
  std::string changeFile = dir.Path("change.tlx"), suggestFile = dir.Path("suggest.tlx");
  // Two bare words and one pair, so both kinds of line are tested from a file.
  WriteFileText(changeFile, "#LID 1033 0 3\nteh\nwrod\nadn:and\n");
  WriteFileText(suggestFile, "#LID 1033 2 1\nrecieve\n");
  ASSERT_GE(SORN_OpenLex(session, changeFile.c_str(), 0), 0);
  ASSERT_GE(SORN_OpenLex(session, suggestFile.c_str(), 0), 0);
  struct Case {
    const char* text;
    uint32_t options;
    std::vector<std::string> reports;
  };
  // "see" is not in the dictionary, so it is reported with result 1; "teh" and "recieve" come back
  // as themselves; "adn" gets "and" only when it is the whole word, and in "cat-adn" or "catadn"
  // the match on the piece reports the whole word unchanged.
  const Case cases[] = {
      {"I see teh cat", SORN_OPT_LOOKUP, {"see=1>see", "teh=2>teh"}},
      {"Teh cat", SORN_OPT_LOOKUP, {"Teh=2>Teh"}},
      {"the wrod's house", SORN_OPT_LOOKUP | SORN_OPT_POSSESSIVE, {"wrod's=2>wrod's"}},
      {"dog adn cat", SORN_OPT_LOOKUP, {"adn=2>and"}},
      {"they recieve it", SORN_OPT_LOOKUP, {"recieve=4>recieve"}},
      {"a cat-adn dog", SORN_OPT_HYPHEN_PARTS, {"cat-adn=2>cat-adn"}},
      {"a catadn dog", SORN_OPT_RUN_TOGETHER, {"catadn=2>catadn"}},
  };
  Session* s = SessionOf(session);
  for (const Case& c : cases) {
    s->options = 0;
    EXPECT_EQ(c.reports, CheckAll(c.text, c.options)) << c.text;
  }
}

TEST_F(Engine, SuggestionsAreRankedAndKeepTheWordsForm) {
  char buffer[512];
  int16_t scores[8];
  // Leads with "The" at 83, the same score WordSimilarity gives "teh"/"the", but shown in the
  // typed word's case.
  int16_t n = SORN_Suggest(session, "Teh", kCLexLevelAuto, buffer, sizeof buffer, scores, 8);
  ASSERT_GT(n, 0);
  EXPECT_STREQ("The", buffer);
  EXPECT_EQ(83, scores[0]);
  std::vector<std::string> words;
  // The count returned must equal the number of strings in the buffer, and the scores must never
  // rise along the list.
  for (const char* p = buffer; *p; p += strlen(p) + 1) words.push_back(p);
  EXPECT_EQ(size_t(n), words.size());
  for (int i = 1; i < n; ++i) EXPECT_GE(scores[i - 1], scores[i]);

  // Possessive endings are stripped before suggesting and restored after: "dgo's" gives "dog's",
  // "prties'" gives "parties'", and all-capital "HOUES" gives "HOUSE".
  n = SORN_Suggest(session, "dgo's", kCLexLevelAuto, buffer, sizeof buffer, scores, 8);
  ASSERT_GT(n, 0);
  EXPECT_STREQ("dog's", buffer);
  n = SORN_Suggest(session, "prties'", kCLexLevelAuto, buffer, sizeof buffer, scores, 8);
  ASSERT_GT(n, 0);
  EXPECT_STREQ("parties'", buffer);
  n = SORN_Suggest(session, "HOUES", kCLexLevelAuto, buffer, sizeof buffer, scores, 8);
  ASSERT_GT(n, 0);
  EXPECT_STREQ("HOUSE", buffer);

  // "'s" strips to an empty word and gets no suggestions, while a 3-byte output buffer makes the
  // call fail with -8.
  EXPECT_EQ(0, SORN_Suggest(session, "'s", kCLexLevelAuto, buffer, sizeof buffer, scores, 8));
  EXPECT_EQ(-8, SORN_Suggest(session, "teh", kCLexLevelAuto, buffer, 3, scores, 8));
}

TEST_F(Engine, SuggestsSplitsAndAnagramsWhenAsked) {
  SuggestList list;
  ASSERT_TRUE(SuggestListInit(list, 16));
  // With the split option, "anyone" is offered as "any one" because both halves are listed.
  ASSERT_EQ(0, SuggestWords(SessionOf(session), "anyone", 1, SORN_OPT_SUGGEST_SPLIT | SORN_OPT_LOOKUP, list));
  ASSERT_GE(list.count, 1);
  EXPECT_STREQ("any one", list.entries[0].word);
  SuggestListFree(list);

  ASSERT_TRUE(SuggestListInit(list, 16));
  // With the anagram option, "from" is given its candidates, and at least two are expected.
  ASSERT_EQ(0, SuggestWords(SessionOf(session), "from", 3, SORN_OPT_SUGGEST_ANAGRAM, list));
  ASSERT_GE(list.count, 2);
  EXPECT_EQ(100, list.entries[0].score);  // "form" and "from" hold the same letters and sounds
  SuggestListFree(list);
}

TEST(SpellScores, WordSimilarity) {
  struct Case {
    const char* word;
    const char* candidate;
    int16_t score;
  };
  // Swapped letters score 87 in "form"/"from" but 83 in "teh"/"the"; a case-only difference scores
  // 99, a much longer candidate such as "category" scores 0, and two empty strings score 100.
  const Case cases[] = {
      {"form", "from", 87},
      {"form", "form", 100},
      {"teh", "the", 83},
      {"The", "the", 99},
      {"cafe", "caf\xE9", 98},
      {"aple", "apple", 90},
      {"cat", "cot", 83},
      {"cat", "cst", 66},
      {"cat", "category", 0},
      {"recieve", "receive", 92},
      {"international", "international", 100},
      {"internationally", "internationalyl", 96},
      {"", "", 100},
      {"abcdefgh", "zyxwvuts", 31},
  };
  for (const Case& c : cases) {
    // With a floor, the score comes back only when it is above that floor: for "teh"/"the" (83),
    // floors 1 to 82 return 83 and floors 83 to 101 return 0.
    EXPECT_EQ(c.score, WordSimilarity(c.word, c.candidate, 0)) << c.word << "/" << c.candidate;
    // Against a floor: the exact score above it, nothing at or below it.
    for (int16_t floor = 1; floor <= 101; ++floor)
      EXPECT_EQ(c.score > floor ? c.score : 0, WordSimilarity(c.word, c.candidate, 0, floor))
          << c.word << "/" << c.candidate << " floor " << floor;
  }
}

// The same letters in another order score 100, one extra letter ("thee"/"the") scores 85, and no
// shared letters ("cat"/"dog") score 0.
TEST(SpellScores, AnagramScore) {
  EXPECT_EQ(0, AnagramScore("cat", "dog", 0));
  EXPECT_EQ(100, AnagramScore("form", "from", 0));
  EXPECT_EQ(100, AnagramScore("teh", "the", 0));
  EXPECT_EQ(85, AnagramScore("thee", "the", 0));
}

TEST(SpellScores, SuggestionListOrderAndLimits) {
  SuggestList list;
  ASSERT_TRUE(SuggestListInit(list, 3));
  // In a three-slot list, equal scores keep their insertion order, so a fourth 80 is dropped,
  // while a higher score goes to the front and pushes the last entry out.
  AddSuggestion(list, "one", 80, false);
  AddSuggestion(list, "two", 80, false);
  AddSuggestion(list, "three", 80, false);
  AddSuggestion(list, "four", 80, false);  // full of 80s: dropped
  EXPECT_EQ(3, list.count);
  EXPECT_STREQ("three", list.entries[2].word);
  AddSuggestion(list, "five", 81, false);  // first, and the last one goes
  EXPECT_STREQ("five", list.entries[0].word);
  EXPECT_STREQ("two", list.entries[2].word);
  AddSuggestion(list, "two", 99, true);  // already there: only marked refused
  EXPECT_EQ(3, list.count);
  // The existing "two" keeps its slot at index 2 and gains only the refused mark, not the new
  // score's position.
  EXPECT_EQ(1, list.entries[2].refused);
  SuggestListFree(list);
}

// The stripped word is what is looked up and what suggestions are made for;
// giving the suggestion back its ending must restore the word as typed.
TEST(SpellScores, PossessivesStripAndComeBack) {
  struct Case {
    const char* word;
    const char* stripped;
  };
  // "'s" strips to nothing and skips the round trip; "can't", "'tis" and "o'" keep their
  // apostrophes; the \x92 byte is stripped where ' is.
  const Case cases[] = {
      {"cat's", "cat"},
      {"parties'", "parties"},
      {"James's", "James"},
      {"James'", "James"},
      {"DOG'S", "DOG"},
      {"dogs\x92", "dogs"},
      {"boss\x92s", "boss"},
      {"'s", ""},
      {"s'", "s"},
      {"can't", "can't"},
      {"'tis", "'tis"},
      {"o'", "o'"},
      {"x", "x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char out[SORN_WORD_SIZE];
    // With SORN_OPT_POSSESSIVE the ending is removed; the call at the end of the loop passes 0 and
    // must copy the word untouched.
    StripPossessive(c.word, 0, SORN_OPT_POSSESSIVE, out);
    EXPECT_STREQ(c.stripped, out) << c.word;
    if (!out[0]) continue;
    // Rewrites out from the typed word's ending, so each stripped form must come back exactly as
    // typed.
    AddPossessive(c.word, out, 0);
    EXPECT_STREQ(c.word, out) << c.word;
    StripPossessive(c.word, 0, 0, out);
    EXPECT_STREQ(c.word, out) << "kept without the option: " << c.word;
  }
  char out[SORN_WORD_SIZE];
  // Even without the option, a 100-character word is copied out cut to 63 characters.
  StripPossessive(std::string(100, 'a').c_str(), 0, 0, out);
  EXPECT_EQ(63u, strlen(out));
}

TEST(SpellScores, SuggestionsTakeTheWordsCaseAndEnding) {
  struct Case {
    const char* word;
    const char* candidate;
    const char* shown;
  };
  // The candidate takes the typed word's case ("TEH" gives "THE") and ending ("partys'" gives
  // "parties'"), but a capitalised candidate is not lowered: "paris" against "Paris" stays
  // "Paris".
  const Case cases[] = {
      {"teh", "the", "the"},
      {"Teh", "the", "The"},
      {"TEH", "the", "THE"},
      {"teh's", "the", "the's"},
      {"dgos'", "dogs", "dogs'"},
      {"partys'", "parties", "parties'"},
      {"Jaems's", "james", "James's"},
      {"paris", "Paris", "Paris"},
      {"PARIS", "paris", "PARIS"},
      // A candidate that has the ending already does not get it twice.
      {"dgos'", "dogs'", "dogs'"},
      {"dgo's", "dog's", "dog's"},
  };
  for (const Case& c : cases) {
    char candidate[SORN_WORD_SIZE];
    strcpy(candidate, c.candidate);
    AddPossessive(c.word, candidate, 0);
    EXPECT_STREQ(c.shown, candidate) << c.word;
  }
  // The ending never runs past the word's 63 characters.
  char candidate[SORN_WORD_SIZE];
  std::string full(63, 'a');
  strcpy(candidate, full.c_str());
  // The 63-character candidate has no room for "'s", so it comes back unchanged.
  AddPossessive("aa's", candidate, 0);
  EXPECT_EQ(full, candidate);
}

TEST_F(Engine, BlocksReplaceDeleteAndCount) {
  // The 64-byte array leaves room for replacements to grow the text in place.
  char text[64] = "Teh cat sat, e.g. here; the dogs' toy. tom' x";
  uint32_t length = uint32_t(strlen(text));
  int16_t block = SORN_OpenBlock(session, text, length, sizeof text, 0);
  ASSERT_GE(block, 0);
  std::vector<std::string> words;
  std::vector<uint32_t> counts;
  Block* b = SessionOf(session)->blocks[block];
  do {
    char word[SORN_WORD_SIZE];
    // Words are read without the punctuation around them, but "e.g." and "dogs'" keep their dots
    // and apostrophe while "tom'" reads as "tom".
    ASSERT_EQ(0, BlockReadWord(b, word, nullptr));
    words.push_back(word);
    uint32_t count = 0;
    // The count reported is the index of the current word, counting from 0.
    SORN_GetBlockInfo(session, block, nullptr, nullptr, nullptr, &count);
    counts.push_back(count);
  } while (SORN_NextBlockWord(session, block) == 0);
  EXPECT_EQ((std::vector<std::string>{"Teh", "cat", "sat", "e.g.", "here", "the", "dogs'", "toy", "tom", "x"}), words);
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), counts);
  SORN_CloseBlock(session, block);

  block = SORN_OpenBlock(session, text, length, sizeof text, 0);
  // "Teh" becomes "The" at the same length, "cat" grows to "caterpillar" and shifts the rest, and
  // deleting "sat" leaves the space before its comma.
  ASSERT_EQ(0, SORN_ReplaceBlockWord(session, block, "The"));
  ASSERT_EQ(0, SORN_NextBlockWord(session, block));
  ASSERT_EQ(0, SORN_ReplaceBlockWord(session, block, "caterpillar"));
  ASSERT_EQ(0, SORN_NextBlockWord(session, block));
  ASSERT_EQ(0, SORN_DelBlockWord(session, block));
  uint32_t newLength = 0, cursor = 0;
  // The new length comes from the block, since the text now differs in size from the length it was
  // opened with.
  ASSERT_EQ(0, SORN_GetBlockInfo(session, block, &newLength, nullptr, &cursor, nullptr));
  EXPECT_EQ("The caterpillar , e.g. here; the dogs' toy. tom' x", std::string(text, newLength));
  // Any current word is at most 11 characters, so 40 characters would take the 51-character text
  // to at least 80, past the 64-byte capacity; the call fails with -8 and the text is left as it
  // was.
  EXPECT_EQ(-8, SORN_ReplaceBlockWord(session, block, std::string(40, 'w').c_str()));
  EXPECT_EQ("The caterpillar , e.g. here; the dogs' toy. tom' x", std::string(text, newLength));
  SORN_CloseBlock(session, block);

  // A length larger than the capacity is refused with -8.
  EXPECT_EQ(-8, SORN_OpenBlock(session, text, 100, 50, 0));
  char emptied[32] = "bad word here";
  block = SORN_OpenBlock(session, emptied, uint32_t(strlen(emptied)), sizeof emptied, 0);
  ASSERT_EQ(0, SORN_ReplaceBlockWord(session, block, ""));  // the walk goes on after an empty replacement
  char word[SORN_WORD_SIZE], replacement[SORN_WORD_SIZE];
  SessionOf(session)->options = 0;
  // After "bad" is replaced with nothing, the first report is "word", which is not in the
  // dictionary.
  EXPECT_EQ(SORN_NOTFOUND, SORN_CheckBlock(session, block, SORN_OPT_LOOKUP, word, replacement));
  EXPECT_STREQ("word", word);
  SORN_CloseBlock(session, block);
  std::string copy = "one two";
  // The last argument 1 makes the block take its own copy, with a capacity of 32, so the caller's
  // string keeps "one two".
  block = SORN_OpenBlock(session, copy.data(), uint32_t(copy.size()), 32, 1);
  ASSERT_GE(block, 0);
  ASSERT_EQ(0, SORN_ReplaceBlockWord(session, block, "three"));
  EXPECT_EQ("one two", copy);  // the block works on its own copy
  SORN_CloseBlock(session, block);
}

TEST_F(Engine, IdsAreCheckedAndSlotsLimited) {
  std::string log = dir.Path("spell.log");
  // Sends the time log to a file so the error lines can be read back below.
  timelogSetFile(log.c_str());
  // Session 16 and session -1 are bad ids; lexicon 9 and blocks 3 and 4 are not open; lexicon type
  // 4 is refused; and the packed main lexicon cannot be read back or cleared.
  EXPECT_EQ(-2, SORN_OpenLex(16, clx.c_str(), 0));
  EXPECT_EQ(-2, SORN_CloseSession(-1));
  EXPECT_EQ(-7, SORN_CloseLex(session, 9));
  EXPECT_EQ(-16, SORN_CloseBlock(session, 3));
  EXPECT_EQ(-16, SORN_CheckBlock(session, 4, 0, nullptr, nullptr));
  EXPECT_EQ(-6, SORN_CreateLex(session, nullptr, 4, 1033));
  EXPECT_EQ(-13, SORN_GetLex(session, mainLex, nullptr, 0));
  EXPECT_EQ(-9, SORN_ClearLex(session, mainLex));
  std::string text = ReadFileText(log);
  for (const char* line :
       {"SORN_OpenLex: bad session id 16", "SORN_CloseLex: bad lex id 9", "SORN_CloseBlock: bad block id 3",
        "SORN_CreateLex: bad lex type 4", "SORN_GetLex: unsupported action"})
    EXPECT_NE(std::string::npos, text.find(line)) << line;

  std::vector<int16_t> sessions;
  // The fixture's session already holds one slot, so SORN_MAX_SESSIONS - 1 more fill them all and
  // the next open returns -1.
  for (int i = 1; i < SORN_MAX_SESSIONS; ++i) sessions.push_back(SORN_OpenSession());
  for (int16_t id : sessions) EXPECT_GE(id, 0);
  EXPECT_EQ(-1, SORN_OpenSession());
  for (int16_t id : sessions) EXPECT_EQ(0, SORN_CloseSession(id));

  // The main lexicon holds one slot, so these creations fill the rest, and both kinds of open are
  // then refused with -5.
  for (int i = 1; i < SORN_MAX_LEXICONS; ++i) EXPECT_GE(SORN_CreateLex(session, nullptr, 1, 1033), 0);
  EXPECT_EQ(-5, SORN_CreateLex(session, nullptr, 1, 1033));
  EXPECT_EQ(-5, SORN_OpenLex(session, clx.c_str(), 0));
  EXPECT_EQ(0, SORN_CloseLex(session, 3));
  // Closing lexicon 3 frees that id and the next creation gets it back.
  EXPECT_EQ(3, SORN_CreateLex(session, nullptr, 1, 1033));  // ids are reused

  char text4[4][8] = {"a", "b", "c", "d"};
  // Four blocks open, and a fifth is refused with -15.
  for (auto& t : text4) EXPECT_GE(SORN_OpenBlock(session, t, 1, 8, 0), 0);
  char extra[8] = "e";
  EXPECT_EQ(-15, SORN_OpenBlock(session, extra, 1, 8, 0));
}

TEST_F(Engine, OpensEitherFormatAndReportsIt) {
  std::string notClx = dir.Path("looks.clx");
  // 3000 bytes of 'x' ending in a newline, named .clx but not a packed lexicon.
  std::vector<uint8_t> bytes(3000, 'x');
  bytes[2999] = '\n';
  WriteFileBytes(notClx, bytes);
  int16_t asText = SORN_OpenLex(session, notClx.c_str(), 0);  // wrong version: read as a word list
  ASSERT_GE(asText, 0);
  uint32_t size = 0;
  uint16_t format = 9, language = 0;
  int16_t type = -1;
  ASSERT_EQ(0, SORN_GetLexInfo(session, asText, &size, &format, &type, &language));
  EXPECT_EQ(SORN_FORMAT_TEXT, format);
  EXPECT_EQ(1, type);
  // The text lexicon reports type 1 and size 3001, while the packed one reports size 0 and its
  // language 1033; a missing file gives -4.
  EXPECT_EQ(3001u, size);
  ASSERT_EQ(0, SORN_GetLexInfo(session, mainLex, &size, &format, &type, &language));
  EXPECT_EQ(SORN_FORMAT_COMPRESSED, format);
  EXPECT_EQ(0u, size);
  EXPECT_EQ(1033, language);
  EXPECT_EQ(-4, SORN_OpenLex(session, dir.Path("absent.tlx").c_str(), 0));

  std::string user = dir.Path("user.tlx");
  int16_t created = SORN_CreateLex(session, user.c_str(), SORN_LEX_ACCEPT, 2057);
  ASSERT_GE(created, 0);
  // "colour's" is stored as "colour", and a second delete of "zebra" fails with -3.
  EXPECT_EQ(0, SORN_AddToLex(session, created, "colour's", nullptr));
  EXPECT_EQ(0, SORN_AddToLex(session, created, "zebra", nullptr));
  EXPECT_EQ(0, SORN_DelFromLex(session, created, "zebra"));
  EXPECT_EQ(-3, SORN_DelFromLex(session, created, "zebra"));
  char image[64];
  // GetLex returns the entry count and writes the entries into the image.
  EXPECT_EQ(1, SORN_GetLex(session, created, image, sizeof image));
  EXPECT_STREQ("colour", image);
  // The file holds the header line and the one remaining word, and creating a lexicon at the same
  // path again fails with -14.
  EXPECT_EQ("#LID 2057 1 1\ncolour\n", ReadFileText(user));
  EXPECT_EQ(-14, SORN_CreateLex(session, user.c_str(), SORN_LEX_ACCEPT, 2057));
}

}  // namespace
