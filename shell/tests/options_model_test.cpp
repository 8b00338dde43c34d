/*
 * Tests the Options dialog's model without any window. A row table ties each control to a settings
 * file, a key, a page and a rule; FillOptionForm reads settings through OptionSettings into
 * per-control states, texts and enabled flags, and StoreOptionForm writes a form back, refusing
 * the whole store with an error when a value does not fit. MapSettings keeps both files in one
 * map, so comparing whole maps shows exactly which keys a store touched. The last tests cover the
 * PGP key id of a list row, password-change checks and the read-order candidates and file.
 */
#include "shell/options_model.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Both settings files as key/value text, as the INI files hold them.
class MapSettings : public OptionSettings {
 public:
  using Values = std::map<std::pair<OptionFile, std::string>, std::string>;
  // Keyed by file and key name, with numbers held as decimal text, so one map compare checks every
  // key of both files.
  Values values;

  // Returns false for a missing key, leaving *value as it was.
  bool GetNumber(OptionFile file, const char* key, uint32_t* value) const override {
    auto it = values.find({file, key});
    if (it == values.end()) return false;
    *value = static_cast<uint32_t>(std::stoul(it->second));
    return true;
  }
  void SetNumber(OptionFile file, const char* key, uint32_t value) override {
    values[{file, key}] = std::to_string(value);
  }
  bool GetText(OptionFile file, const char* key, std::string* value) const override {
    auto it = values.find({file, key});
    if (it == values.end()) return false;
    *value = it->second;
    return true;
  }
  void SetText(OptionFile file, const char* key, const std::string& value) override { values[{file, key}] = value; }
  std::string User(const char* key) const {
    auto it = values.find({OptionFile::User, key});
    return it == values.end() ? "<none>" : it->second;
  }
  std::string Main(const char* key) const {
    auto it = values.find({OptionFile::Main, key});
    return it == values.end() ? "<none>" : it->second;
  }
};

// The data directory ends in a backslash and is what an empty decode path becomes; the language
// order fixes the list indexes: 1033, 2057 and 1031 sit at 0, 1 and 2 in the main list and at 1, 2
// and 3 after "*None*" in the second.
OptionContext Administrator() {
  OptionContext context;
  context.administrator = true;
  context.dataDir = "C:\\data\\";
  context.languages = {1033, 2057, 1031};
  return context;
}

// Settings where every row's key holds a value its control can show.
MapSettings Stored() {
  MapSettings s;
  // n numbers the rows from 1, so neighbouring rows get different values and Check rows alternate
  // between 0 and 1.
  uint32_t n = 0;
  for (size_t i = 0; i < kOptionRowCount; ++i) {
    const OptionRow& row = kOptionRows[i];
    ++n;
    switch (row.rule) {
      case OptionRule::Check:
      case OptionRule::CheckInverted: s.SetNumber(row.file, row.key, n % 2); break;
      // A bounded number stays in low..high-1: low 40, high 80 and n 45 give 40 + 45 % 40 = 45, so
      // typing high later always changes it.
      case OptionRule::Number: s.SetNumber(row.file, row.key, row.high ? row.low + n % (row.high - row.low) : n); break;
      case OptionRule::NumberPositive: s.SetNumber(row.file, row.key, n); break;
      // n % (high + 1) keeps the index within the list's entries 0..high.
      case OptionRule::Index: s.SetNumber(row.file, row.key, n % (row.high + 1)); break;
      case OptionRule::Text: s.SetText(row.file, row.key, "C:\\scan\\scan.exe"); break;
      case OptionRule::Bit:
      case OptionRule::BitInverted: break;  // set below as whole words
    }
  }
  // Words of bits with bits no box holds, which must survive.
  s.SetNumber(OptionFile::User, "User Flags", 0x4 | 0x10 | 0x1);
  s.SetNumber(OptionFile::User, "Dictionary Options", (1u << 25) | (1u << 8) | (1u << 30) | 0x80);
  s.SetNumber(OptionFile::User, "Information Bar Flags", 0x2 | 0x40 | 0x100);
  // "NO" is one of the send list's entries, so it shows and stores back unchanged.
  s.SetText(OptionFile::User, "Auto Send As Shown", "NO");
  s.SetNumber(OptionFile::User, "Auto Decode", 0);
  s.SetNumber(OptionFile::User, "Decode Unread Only", 1);
  // Already ending in a backslash, so an unchanged store adds none.
  s.SetText(OptionFile::User, "Decode Path", "C:\\decoded\\");
  // 2057 and 1031 show as main entry 1 and second entry 3, the states the language test expects.
  s.SetNumber(OptionFile::User, "Dictionary 1", 2057);
  s.SetNumber(OptionFile::User, "Dictionary 2", 1031);
  return s;
}

TEST(OptionRows, EveryControlHasOneRowPerKeyAndBit) {
  // Each control id must occur in exactly one row; then the bits of Bit rows are OR-ed per key in
  // turn, so a bit already present means two boxes share it.
  std::map<int, int> controls;
  for (size_t i = 0; i < kOptionRowCount; ++i) ++controls[kOptionRows[i].control];
  for (const auto& [control, count] : controls) EXPECT_EQ(count, 1) << control;
  std::map<std::string, uint32_t> bits;
  for (size_t i = 0; i < kOptionRowCount; ++i) {
    const OptionRow& row = kOptionRows[i];
    if (row.rule != OptionRule::Bit && row.rule != OptionRule::BitInverted) continue;
    EXPECT_EQ(bits[row.key] & row.bit, 0u) << row.key << " bit " << row.bit << " held by two boxes";
    bits[row.key] |= row.bit;
  }
}

// Filling and then storing with no change must write back every value as read, bits no box holds
// included.
TEST(OptionForm, ShownAndStoredUnchangedKeepsEveryValue) {
  const OptionContext context = Administrator();
  MapSettings settings = Stored();
  const MapSettings before = settings;
  OptionForm form;
  FillOptionForm(settings, context, &form);
  ASSERT_EQ(StoreOptionForm(form, context, &settings), OptionStoreError::None);
  EXPECT_EQ(settings.values, before.values);
}

// One row at a time, only that row's control changes: a number is typed as high or 7, a text
// becomes another path, an index flips between 0 and 1, and a check or bit is toggled.
TEST(OptionForm, EachControlChangesItsOwnKeyOnly) {
  const OptionContext context = Administrator();
  for (size_t i = 0; i < kOptionRowCount; ++i) {
    const OptionRow& row = kOptionRows[i];
    MapSettings settings = Stored();
    const MapSettings before = settings;
    OptionForm form;
    FillOptionForm(settings, context, &form);
    OptionControl& control = form[row.control];
    switch (row.rule) {
      case OptionRule::Number:
      case OptionRule::NumberPositive: control.text = row.high ? std::to_string(row.high) : "7"; break;
      case OptionRule::Text: control.text = "D:\\other.exe"; break;
      case OptionRule::Index: control.state = control.state == 0 ? 1 : 0; break;
      default: control.state = !control.state;
    }
    ASSERT_EQ(StoreOptionForm(form, context, &settings), OptionStoreError::None);
    for (const auto& [key, value] : before.values) {
      // For a Bit row the key is the whole word, so this checks that the word changed while every
      // other key of both files stayed equal.
      if (key.first == row.file && key.second == row.key)
        EXPECT_NE(settings.values[key], value) << row.control << " did not change " << row.key;
      else
        EXPECT_EQ(settings.values[key], value) << row.control << " changed " << key.second;
    }
    // The changed form shows again as it was stored.
    OptionForm again;
    // Filling from what was stored must show the edited state and text again, so fill and store
    // agree on each rule.
    FillOptionForm(settings, context, &again);
    EXPECT_EQ(again[row.control].state, control.state) << row.control;
    EXPECT_EQ(again[row.control].text, control.text) << row.control;
  }
}

TEST(OptionForm, TypedValuesAreStoredByTheirRules) {
  struct Case {
    int control;
    const char* typed;
    OptionFile file;
    const char* key;
    const char* stored;
  };
  // Traced from the cases: Right Margin is clamped to 40..80 and empty gives 40; Editor Tab Size
  // stores 0 for empty or non-numeric text; Poll Period and Import Idle keep their stored value
  // for 0 or empty; the decode path gains a final backslash, and empty becomes the data directory.
  const Case cases[] = {
      {4389, "25", OptionFile::User, "Right Margin", "40"},
      {4389, "120", OptionFile::User, "Right Margin", "80"},
      {4389, "", OptionFile::User, "Right Margin", "40"},
      {4310, "", OptionFile::User, "Editor Tab Size", "0"},
      {4310, "x4", OptionFile::User, "Editor Tab Size", "0"},
      {5927, "30", OptionFile::User, "Review Timeout", "30"},
      {4111, "0", OptionFile::Main, "Poll Period", "17"},  // kept
      {4111, "", OptionFile::Main, "Poll Period", "17"},
      {4111, "5", OptionFile::Main, "Poll Period", "5"},
      {4394, "0", OptionFile::Main, "Import Idle", "9"},
      {OPT_DECODE_PATH, "D:\\in", OptionFile::User, "Decode Path", "D:\\in\\"},
      {OPT_DECODE_PATH, "D:\\in\\", OptionFile::User, "Decode Path", "D:\\in\\"},
      {OPT_DECODE_PATH, "", OptionFile::User, "Decode Path", "C:\\data\\"},
  };
  const OptionContext context = Administrator();
  for (const Case& c : cases) {
    MapSettings settings = Stored();
    // Known values for the keys whose rule keeps the stored number, so the kept cases compare
    // against 17 and 9.
    settings.SetNumber(OptionFile::Main, "Poll Period", 17);
    settings.SetNumber(OptionFile::Main, "Import Idle", 9);
    OptionForm form;
    FillOptionForm(settings, context, &form);
    form[c.control].text = c.typed;
    ASSERT_EQ(StoreOptionForm(form, context, &settings), OptionStoreError::None);
    const std::string stored = c.file == OptionFile::User ? settings.User(c.key) : settings.Main(c.key);
    EXPECT_EQ(stored, c.stored) << c.control << " typed \"" << c.typed << "\"";
  }
}

TEST(OptionForm, ADecodePathThatDoesNotFitStoresNothing) {
  const OptionContext context = Administrator();
  for (size_t length : {size_t{258}, size_t{259}, size_t{300}}) {
    MapSettings settings = Stored();
    const MapSettings before = settings;
    OptionForm form;
    FillOptionForm(settings, context, &form);
    // A valid Right Margin change on the same form; on the error it is refused too, as the whole
    // store is.
    form[4389].text = "60";
    form[OPT_DECODE_PATH].text = "D:\\" + std::string(length - 3, 'p');
    const OptionStoreError result = StoreOptionForm(form, context, &settings);
    if (length == 258) {  // with its "\" it is 259: fits
      EXPECT_EQ(result, OptionStoreError::None);
      EXPECT_EQ(settings.User("Decode Path").size(), 259u);
    } else {
      EXPECT_EQ(result, OptionStoreError::DecodePathTooLong) << length;
      EXPECT_EQ(settings.values, before.values) << length;
    }
  }
}

TEST(OptionForm, ListsShowStoredValuesAndStoreTheirEntries) {
  const OptionContext context = Administrator();
  struct SendCase {
    const char* stored;
    int shown;
    const char* storedAgain;
  };
  // The stored text matches the entries "", YES, NO and ALL at 0 to 3 whatever its case, and is
  // stored back in capitals; unknown text such as "maybe" shows entry 0 and stores "".
  for (const SendCase& c : {SendCase{"", 0, ""}, SendCase{"yes", 1, "YES"}, SendCase{"No", 2, "NO"},
                            SendCase{"ALL", 3, "ALL"}, SendCase{"maybe", 0, ""}}) {
    MapSettings settings = Stored();
    settings.SetText(OptionFile::User, "Auto Send As Shown", c.stored);
    OptionForm form;
    FillOptionForm(settings, context, &form);
    EXPECT_EQ(form[OPT_SEND_AS_SHOWN].state, c.shown) << c.stored;
    StoreOptionForm(form, context, &settings);
    EXPECT_EQ(settings.User("Auto Send As Shown"), c.storedAgain) << c.stored;
  }
  // Decode mode: both flags cleared before the choice is stored.
  for (int mode : {0, 1, 2}) {
    // Both flags set still show mode 0; storing mode 0 sets only Auto Decode, mode 1 only Decode
    // Unread Only, and mode 2 neither.
    MapSettings settings = Stored();
    settings.SetNumber(OptionFile::User, "Auto Decode", 1);
    settings.SetNumber(OptionFile::User, "Decode Unread Only", 1);
    OptionForm form;
    FillOptionForm(settings, context, &form);
    EXPECT_EQ(form[OPT_DECODE_MODE].state, 0);
    form[OPT_DECODE_MODE].state = mode;
    StoreOptionForm(form, context, &settings);
    EXPECT_EQ(settings.User("Auto Decode"), mode == 0 ? "1" : "0");
    EXPECT_EQ(settings.User("Decode Unread Only"), mode == 1 ? "1" : "0");
  }
  // A stored index beyond the list shows no entry and is kept.
  MapSettings settings = Stored();
  // 9 lies past every entry, so the list shows -1, and an unchanged -1 leaves the stored 9 in
  // place.
  settings.SetNumber(OptionFile::User, "Movement Mode B", 9);
  OptionForm form;
  FillOptionForm(settings, context, &form);
  EXPECT_EQ(form[5896].state, -1);
  StoreOptionForm(form, context, &settings);
  EXPECT_EQ(settings.User("Movement Mode B"), "9");
}

TEST(OptionForm, LanguagesByIdAndTheSecondNeverEqualsTheFirst) {
  const OptionContext context = Administrator();  // 1033, 2057, 1031 present
  struct Case {
    int main, second;  // list entries; the second list starts with "*None*"
    const char* first;
    const char* secondStored;
  };
  // Traced through the second list *None*, 1033, 2057, 1031: entry 0 stores 0; {1, 3} stores 2057
  // and 1031; {2, 3} gives 1031 twice, so the second stores 0; {0, 1} gives 1033 twice and also
  // stores 0.
  const Case cases[] = {{0, 0, "1033", "0"}, {1, 3, "2057", "1031"}, {2, 3, "1031", "0"}, {0, 1, "1033", "0"}};
  for (const Case& c : cases) {
    MapSettings settings = Stored();
    OptionForm form;
    FillOptionForm(settings, context, &form);
    EXPECT_EQ(form[OPT_MAIN_LANGUAGE].state, 1);
    EXPECT_EQ(form[OPT_SECOND_LANGUAGE].state, 3);
    form[OPT_MAIN_LANGUAGE].state = c.main;
    form[OPT_SECOND_LANGUAGE].state = c.second;
    StoreOptionForm(form, context, &settings);
    EXPECT_EQ(settings.User("Dictionary 1"), c.first);
    EXPECT_EQ(settings.User("Dictionary 2"), c.secondStored);
    EXPECT_EQ(settings.User("Dictionary 3"), "<none>");  // no page holds them
    EXPECT_EQ(settings.User("Dictionary 4"), "<none>");
  }
  // A language whose lexicon is missing shows as none and is kept.
  MapSettings settings = Stored();
  // 1049 is not among the context's languages, so the main list shows -1 and storing keeps it.
  settings.SetNumber(OptionFile::User, "Dictionary 1", 1049);
  OptionForm form;
  FillOptionForm(settings, context, &form);
  EXPECT_EQ(form[OPT_MAIN_LANGUAGE].state, -1);
  StoreOptionForm(form, context, &settings);
  EXPECT_EQ(settings.User("Dictionary 1"), "1049");
}

// For a non-administrator, System page rows are left out of the form and auto login and review
// before connect are disabled; a store ignores both a state posted to the disabled box and a
// System control added to the form. Setting allReview alone enables the review box.
TEST(OptionForm, AUserSeesNoSystemPageAndCannotSetAutoLogin) {
  OptionContext context = Administrator();
  context.administrator = false;
  MapSettings settings = Stored();
  settings.SetNumber(OptionFile::User, "User Flags", 0x1);
  const MapSettings before = settings;
  OptionForm form;
  FillOptionForm(settings, context, &form);
  for (size_t i = 0; i < kOptionRowCount; ++i) {
    if (kOptionRows[i].page != OPTIONS_PAGE_SYSTEM) continue;
    EXPECT_EQ(form.count(kOptionRows[i].control), 0u);
  }
  EXPECT_FALSE(form[OPT_AUTO_LOGIN].enabled);
  EXPECT_FALSE(form[OPT_REVIEW_BEFORE_CONNECT].enabled);
  form[OPT_AUTO_LOGIN].state = 1;  // posted to a disabled box anyway
  form[4111] = {0, "3", true};     // and a System control the page lacks
  StoreOptionForm(form, context, &settings);
  EXPECT_EQ(settings.User("User Flags"), "1");
  EXPECT_EQ(settings.values, before.values);

  context.allReview = true;
  OptionForm reviewed;
  FillOptionForm(settings, context, &reviewed);
  EXPECT_TRUE(reviewed[OPT_REVIEW_BEFORE_CONNECT].enabled);
}

// The encryption fields: without the encryption part they are disabled and
// neither shown nor stored; with it the program is shown and stored and a
// chosen key row stores its key id, no row keeping the stored one.
TEST(OptionForm, PgpFieldsShowAndStoreOnlyWithTheEncryptionPart) {
  MapSettings stored = Stored();
  stored.SetText(OptionFile::User, "Pgp Program", "C:\\pgp\\pgp.exe");
  stored.SetText(OptionFile::User, "Pgp User Id", "1A2B3C4D");
  OptionContext context = Administrator();
  for (bool available : {false, true}) {
    SCOPED_TRACE(available);
    context.pgpAvailable = available;
    MapSettings settings = stored;
    OptionForm form;
    FillOptionForm(settings, context, &form);
    for (int id : {OPT_PGP_PROGRAM, OPT_PGP_BROWSE, OPT_PGP_USER_ID}) EXPECT_EQ(form[id].enabled, available) << id;
    EXPECT_EQ(form[OPT_PGP_PROGRAM].text, available ? "C:\\pgp\\pgp.exe" : "");
    EXPECT_EQ(form[OPT_PGP_USER_ID].state, -1) << "the dialog selects the own key from the list";
    ASSERT_EQ(StoreOptionForm(form, context, &settings), OptionStoreError::None);
    EXPECT_EQ(settings.values, stored.values) << "shown and stored unchanged";

    form[OPT_PGP_PROGRAM].text = "D:\\pgp263\\pgp";
    // A chosen key row: state 1 with the row's text, whose last bracketed id is what gets stored.
    form[OPT_PGP_USER_ID] = {1, "Bob [old] <bob@example.com>[5E6F7A8B]", available};
    ASSERT_EQ(StoreOptionForm(form, context, &settings), OptionStoreError::None);
    // Without the encryption part, both the typed program and the chosen row are ignored.
    EXPECT_EQ(settings.User("Pgp Program"), available ? "D:\\pgp263\\pgp" : "C:\\pgp\\pgp.exe");
    EXPECT_EQ(settings.User("Pgp User Id"), available ? "5E6F7A8B" : "1A2B3C4D");
  }
}

TEST(PgpUserIdOfRow, TheTextAfterTheLastBracketLessTheLastCharacter) {
  const struct {
    const char* row;
    const char* id;
  } cases[] = {
      {"Alice Example <alice@example.com>[1A2B3C4D]", "1A2B3C4D"},
      {"Bob [work] <bob@example.com>[5E6F7A8B]", "5E6F7A8B"},
      {"short[AB]", "AB"},
      {"no bracket at all", ""},
      {"ends with[", ""},
      {"[]", ""},
      {"", ""},
  };
  // The id is what follows the last '[' with its final character dropped, so an earlier bracket
  // such as "[work]" is passed over, and no '[' or nothing after it gives "".
  for (const auto& c : cases) EXPECT_EQ(PgpUserIdOfRow(c.row), c.id) << c.row;
}

TEST(PasswordChange, CheckedInOrderWithTheOldOneExactly) {
  struct Case {
    const char *old, *current, *typed, *verify;
    PasswordChange result;
  };
  // Checked in order: an empty old password means no change; the old one must then equal the
  // current one exactly, case included; then an empty new one is refused; then new and verify must
  // match exactly.
  const Case cases[] = {
      {"", "secret", "new", "new", PasswordChange::None},
      {"wrong", "secret", "new", "new", PasswordChange::WrongOld},
      {"SECRET", "secret", "new", "new", PasswordChange::WrongOld},
      {"Secret", "Secret", "new", "new", PasswordChange::Change},
      {"secret", "Secret", "new", "new", PasswordChange::WrongOld},
      {"secret", "secret", "", "", PasswordChange::Empty},
      {"secret", "secret", "new", "New", PasswordChange::Mismatch},
      {"secret", "secret", "new", "", PasswordChange::Mismatch},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckPasswordChange(c.old, c.current, c.typed, c.verify), c.result) << c.old << "/" << c.typed;
}

TEST(PasswordChange, AFieldAtItsLimitScramblesIntoItsKey) {
  // Both cases give two less than the given size: 250 gives 248 and 2 gives 0.
  EXPECT_EQ(PasswordFieldLimit(250), 248);
  EXPECT_EQ(PasswordFieldLimit(2), 0);
}

TEST(ReadOrder, CandidatesNameServiceConferenceAndFolderOnce) {
  const std::vector<OrderFolder> folders = {
      {"quorl:chat/main", 0}, {"quorl:chat/side", 0}, {"quorl:hidden/x", 1},  // flag bit 0: not offered
      {"quorl:tools/a*b", 0}, {"net:comp/lang", 0},
  };
  const std::vector<std::string> candidates = ReadOrderCandidates(folders);
  const std::vector<std::string> expected = {"*:Mail/*",        "Quorl:*",       "Quorl:Chat/*",      "Quorl:Chat/Main",
                                             "Quorl:Chat/Side", "Quorl:Tools/*", "Quorl:Tools/A\\*B", "Net:*",
                                             "Net:Comp.*",      "Net:Comp.Lang"};  // news: "." for "/"
  EXPECT_EQ(candidates, expected);
}

TEST(ReadOrder, FileLinesRoundTripAndBlankLinesGo) {
  // Leading spaces go, blank or space-only lines are dropped, both \r\n and \n end a line, and
  // each word is capitalised; unlike the candidates, a net line keeps its "/".
  const std::vector<std::string> lines = ParseOrderFile("  QUORL:chat/*\r\n\r\n   \nnet:comp/lang\n*:mail/*");
  const std::vector<std::string> expected = {"Quorl:Chat/*", "Net:Comp/Lang", "*:Mail/*"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(ParseOrderFile(OrderFileText(lines)), lines);
  EXPECT_EQ(OrderFileText({}), "");
}

}  // namespace
