// The Options dialog's pages as data: which control shows which setting by
// which rule, and the rules that turn stored values into control states and
// back. Portable, so every rule is tested without a window.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Tab indexes, in the order the pages are added.
enum : int {
  OPTIONS_PAGE_APPEARANCE = 0,
  OPTIONS_PAGE_TOOLBAR,
  OPTIONS_PAGE_READORDER,
  OPTIONS_PAGE_EDITOR,
  OPTIONS_PAGE_SPELL,
  OPTIONS_PAGE_GENERAL,
  OPTIONS_PAGE_DECODE,
  OPTIONS_PAGE_DISPLAY,
  OPTIONS_PAGE_NAVIGATE,
  OPTIONS_PAGE_USERS,
  OPTIONS_PAGE_SYSTEM,  // only for the administrator
  OPTIONS_PAGE_COUNT
};
// The page templates' resource names, by tab index.
extern const char* const kOptionsPageNames[OPTIONS_PAGE_COUNT];

enum class OptionRule : uint8_t {
  Check,          // a check box shows the flag
  CheckInverted,  // a check box shows the flag's opposite
  Bit,            // a check box shows one bit of the word
  BitInverted,
  Number,          // an edit of up to maxChars digits; clamped to low..high when high > 0
  NumberPositive,  // as Number, stored only when 1 or more
  Index,           // a list's selection index, 0..high
  Text,            // an edit of up to maxChars characters
};

// Which settings file a row's key lives in.
enum class OptionFile : uint8_t { User, Main };

struct OptionRow {
  int page;
  int control;
  const char* key;
  OptionRule rule;
  uint32_t bit;  // Bit rules: the bit's value
  int maxChars;  // Number and Text rules
  uint32_t low, high;
  OptionFile file;
  bool administratorOnly;  // shown always, enabled and stored only for the administrator
};
extern const OptionRow kOptionRows[];
extern const size_t kOptionRowCount;

// Controls whose rule is more than a row's.
enum : int {
  OPT_SEND_AS_SHOWN = 5841,
  OPT_DECODE_MODE = 5930,
  OPT_DECODE_PATH = 5916,
  OPT_MAIN_LANGUAGE = 5837,
  OPT_SECOND_LANGUAGE = 5838,
  OPT_REVIEW_BEFORE_CONNECT = 4176,
  OPT_AUTO_LOGIN = 4019,
  OPT_PGP_PROGRAM = 5935,
  OPT_PGP_BROWSE = 5973,
  OPT_PGP_USER_ID = 5940,  // the key list; its text is the chosen row's
};
constexpr int kPgpProgramMax = 249;  // the characters a settings value holds
constexpr uint32_t kDictionaryAlwaysOn = 0x80;  // OK always sets it
constexpr int kDecodePathMax = 259;             // the characters a path may have, its "\" included

// A stored value by key, in one of the two settings files.
class OptionSettings {
 public:
  virtual ~OptionSettings() = default;
  virtual bool GetNumber(OptionFile file, const char* key, uint32_t* value) const = 0;
  virtual void SetNumber(OptionFile file, const char* key, uint32_t value) = 0;
  virtual bool GetText(OptionFile file, const char* key, std::string* value) const = 0;
  virtual void SetText(OptionFile file, const char* key, const std::string& value) = 0;
};

// One control's state: a check box's 0/1 or a list's index (-1: none), an
// edit's text, whether it is enabled.
struct OptionControl {
  int state = 0;
  std::string text;
  bool enabled = true;
};
using OptionForm = std::map<int, OptionControl>;

// A spelling language: lexicon file, shown name, language id.
struct SpellLanguage {
  const char* file;
  const char* name;
  uint32_t id;
};
extern const SpellLanguage kSpellLanguages[];
extern const size_t kSpellLanguageCount;

struct OptionContext {
  bool administrator = false;
  bool allReview = false;           // the Main key All Review
  std::string dataDir;              // ends with a separator
  std::vector<uint32_t> languages;  // ids of the languages whose lexicon is present, in table order
  bool pgpAvailable = false;        // the encryption part is there: its fields are shown and stored
};

// Fills the form from the settings. Pages the user does not see are left out.
void FillOptionForm(const OptionSettings& settings, const OptionContext& context, OptionForm* form);

enum class OptionStoreError { None, DecodePathTooLong };
// Stores the form's values; a refused value stores nothing at all.
OptionStoreError StoreOptionForm(const OptionForm& form, const OptionContext& context, OptionSettings* settings);

// The Send as Shown list: a stored value's entry and an entry's value.
int SendAsShownIndex(const std::string& value);
const char* SendAsShownValue(int index);
// The Decode Path as stored: a "\" added, the data directory for an empty
// path; false when the result would exceed kDecodePathMax characters.
bool NormaliseDecodePath(const std::string& typed, const std::string& dataDir, std::string* out);

// The key id of a key list row "user id[key id]": the text after its last
// "[" less the row's last character; empty when the row has no "[".
std::string PgpUserIdOfRow(const std::string& row);

// The log-on password change: checked before anything is stored.
enum class PasswordChange { None, Change, WrongOld, Empty, Mismatch };
PasswordChange CheckPasswordChange(const std::string& typedOld, const std::string& current, const std::string& typedNew,
                                   const std::string& verify);
// The most characters a password field takes so that its scrambled form
// still fits a value buffer of valueSize bytes.
int PasswordFieldLimit(size_t valueSize);

// Read Order: a folder of the conference list as the candidates need it.
struct OrderFolder {
  std::string name;
  uint32_t flags;
};
std::vector<std::string> ReadOrderCandidates(const std::vector<OrderFolder>& folders);
// The order file's lines as the list shows them, and the list as the file.
std::vector<std::string> ParseOrderFile(const std::string& text);
std::string OrderFileText(const std::vector<std::string>& lines);
