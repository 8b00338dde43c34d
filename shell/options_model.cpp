// The Options dialog's pages as data and the rules between stored values and
// control states.
#include "shell/options_model.h"

#include <cstdlib>
#include <cstring>

#include "core/folder_names.h"
#include "core/lines.h"
#include "core/service_keys.h"
#include "core/text1252.h"

// One name per page, in the order of the page indexes.
const char* const kOptionsPageNames[OPTIONS_PAGE_COUNT] = {
    "OPTIONS_APPEARANCE", "OPTIONS_TOOLBAR", "OPTIONS_READORDER", "OPTIONS_EDITOR", "OPTIONS_SPELL", "OPTIONS_GENERAL",
    "OPTIONS_DECODE",     "OPTIONS_DISPLAY", "OPTIONS_NAVIGATE",  "OPTIONS_USERS",  "OPTIONS_SYSTEM"};

namespace {

using R = OptionRule;
// The two files a row can read and write: the user's settings and the program's main settings.
constexpr OptionFile U = OptionFile::User;
constexpr OptionFile M = OptionFile::Main;

// The OptionRow fields, in order, are page, control, key, rule, bit, maxChars, low, high, file and
// administratorOnly. The helpers below fill in only the fields their rule uses.
constexpr OptionRow Check(int page, int control, const char* key, OptionFile file = U) {
  return {page, control, key, R::Check, 0, 0, 0, 0, file, false};
}
// The box is ticked when the stored value is zero.
constexpr OptionRow Inverted(int page, int control, const char* key) {
  return {page, control, key, R::CheckInverted, 0, 0, 0, 0, U, false};
}
// A single bit of a flags value. With admin set, non-administrators see the box disabled and their
// form never changes the bit.
constexpr OptionRow Bit(int page, int control, const char* key, uint32_t bit, bool admin = false) {
  return {page, control, key, R::Bit, bit, 0, 0, 0, U, admin};
}
// The box is ticked when the bit is clear.
constexpr OptionRow BitInverted(int page, int control, const char* key, uint32_t bit) {
  return {page, control, key, R::BitInverted, bit, 0, 0, 0, U, false};
}
// The limits apply only when high is above zero. For example, Right Margin (40 to 80) stores 80
// when 100 is typed and 40 when 12 is typed, while rows with high 0 store any typed value.
constexpr OptionRow Number(int page, int control, const char* key, int chars, uint32_t low = 0, uint32_t high = 0,
                           OptionFile file = U) {
  return {page, control, key, R::Number, 0, chars, low, high, file, false};
}
// Always in the main file. A typed value below 1 leaves the stored value as it was.
constexpr OptionRow Positive(int page, int control, const char* key, int chars) {
  return {page, control, key, R::NumberPositive, 0, chars, 0, 0, M, false};
}
// A choice from 0 to last. A stored value above last shows as no choice (-1) and is never written
// back.
constexpr OptionRow Index(int page, int control, const char* key, uint32_t last) {
  return {page, control, key, R::Index, 0, 0, 0, last, U, false};
}
// The text is cut to chars both when shown and when stored.
constexpr OptionRow Text(int page, int control, const char* key, int chars, OptionFile file) {
  return {page, control, key, R::Text, 0, chars, 0, 0, file, false};
}

constexpr int kGeneral = OPTIONS_PAGE_GENERAL, kEditor = OPTIONS_PAGE_EDITOR, kSpell = OPTIONS_PAGE_SPELL,
              kDecode = OPTIONS_PAGE_DECODE, kDisplay = OPTIONS_PAGE_DISPLAY, kNavigate = OPTIONS_PAGE_NAVIGATE,
              kSystem = OPTIONS_PAGE_SYSTEM;

}  // namespace

// Several rows share a key ("User Flags", "Dictionary Options", "Information Bar Flags"), each
// owning one bit. On store, each row changes only its own bit of the value it reads. The rows on
// the System page are shown only to administrators.
const OptionRow kOptionRows[] = {
    Check(kGeneral, OPT_REVIEW_BEFORE_CONNECT, "Review Before Connect"),
    Check(kGeneral, 4278, "Warn On Replys"),
    Number(kGeneral, 5927, "Review Timeout", 3),
    Bit(kGeneral, OPT_AUTO_LOGIN, "User Flags", 0x4, true),
    Bit(kGeneral, 4020, "User Flags", 0x1),
    Check(kGeneral, 4311, "Show Post Its"),
    Check(kGeneral, 14347, "Import To Foreground"),
    Check(kGeneral, 4143, "Sound"),
    Inverted(kGeneral, 14636, "Address Book Sort First"),

    Check(kEditor, 4398, "Auto Indent"),
    Check(kEditor, 4492, "Always Internet Quote"),
    Check(kEditor, 14760, "Auto Complete"),
    Number(kEditor, 4389, "Right Margin", 3, 40, 80),
    Number(kEditor, 4310, "Editor Tab Size", 2),

    Bit(kSpell, 7521, "Dictionary Options", 1u << 0),
    Bit(kSpell, 7525, "Dictionary Options", 1u << 2),
    Bit(kSpell, 7522, "Dictionary Options", 1u << 8),
    Bit(kSpell, 14217, "Dictionary Options", 1u << 9),
    BitInverted(kSpell, 5812, "Dictionary Options", 1u << 25),
    Bit(kSpell, 14697, "Dictionary Options", 1u << 26),
    Bit(kSpell, 5926, "Dictionary Options", 1u << 23),
    Check(kSpell, 4484, "Auto Spellcheck"),

    Check(kDecode, 5907, "Multi Part"),
    Check(kDecode, 5915, "Shell Execute"),
    Check(kDecode, 14243, "View Inline"),
    Check(kDecode, 14244, "Save Images"),
    Check(kDecode, 14245, "Save Files"),
    Index(kDecode, 14749, "Warn Before Overwrite", 3),
    Check(kDecode, 14751, "Single Click"),
    Check(kDecode, 14764, "Avoid Html"),

    Inverted(kDisplay, 5943, "Hide Deleted"),
    Check(kDisplay, 4495, "Portrait Window"),
    Check(kDisplay, 4494, "Status Bar"),
    Check(kDisplay, 14761, "DVN <<>> Quote"),
    Check(kDisplay, 14762, "DVN >><< Quote"),
    Check(kDisplay, 4486, "MessageBase Unread"),
    Check(kDisplay, 4121, "Always Refresh Unread"),
    Index(kDisplay, 4496, "MessageBase Style", 2),
    Bit(kDisplay, 5548, "Information Bar Flags", 1),
    Bit(kDisplay, 5551, "Information Bar Flags", 2),
    Bit(kDisplay, 5549, "Information Bar Flags", 4),
    Bit(kDisplay, 5553, "Information Bar Flags", 8),
    Bit(kDisplay, 5550, "Information Bar Flags", 16),
    Bit(kDisplay, 5552, "Information Bar Flags", 32),
    Bit(kDisplay, 5554, "Information Bar Flags", 64),
    Bit(kDisplay, 5912, "Information Bar Flags", 128),

    Index(kNavigate, 5896, "Movement Mode B", 4),
    Index(kNavigate, 5897, "Movement Mode D", 4),
    Index(kNavigate, 5898, "Movement Mode F", 4),
    Index(kNavigate, 5899, "Movement Mode I", 4),
    Index(kNavigate, 5900, "Movement Mode K", 4),
    Index(kNavigate, 5901, "Movement Mode L", 4),

    Check(kSystem, 4239, "Protect Read Only", M),
    Check(kSystem, 4081, "New Users", M),
    Check(kSystem, 4272, "Debug Log", M),
    Check(kSystem, 4162, "Network Names", M),
    Check(kSystem, 4214, "Open Moderators", M),
    Check(kSystem, 4086, "Local Mail", M),
    Check(kSystem, 4213, "All Review", M),
    Number(kSystem, 4271, "Reply Backups", 3, 0, 0, M),
    Text(kSystem, 4163, "Virus", 259, M),
    Positive(kSystem, 4111, "Poll Period", 4),
    Positive(kSystem, 4394, "Import Idle", 4),
    Check(kSystem, 5758, "Close Import", M),
    Check(kSystem, 5852, "Stop Import", M),
    Check(kSystem, 4359, "Inherit Keep", M),
    Check(kSystem, 4054, "Inherit Delete", M),
};
const size_t kOptionRowCount = sizeof kOptionRows / sizeof kOptionRows[0];

// Each entry pairs a dictionary file and a display name with a number matching the Windows
// language identifier of that language.
const SpellLanguage kSpellLanguages[] = {
    {"sornam1.clx", "American-English", 1033},
    {"sornbr1.clx", "British-English", 2057},
    {"sornca1.clx", "Catalan", 1027},
    {"sorncz1.clx", "Czech", 1029},
    {"sornda1.clx", "Danish", 1030},
    {"sorndu1.clx", "Dutch-Nederlands", 1043},
    {"sornfi1.clx", "Finnish", 1035},
    {"sornfr1.clx",
     "French-Fran\xe7"
     "ais",
     1036},
    {"sornge1.clx", "German-Deutsch", 1031},
    {"sornhu1.clx", "Hungarian", 1038},
    {"sornit1.clx", "Italian-Italiano", 1040},
    {"sornno1.clx", "Norwegian (Bokmal)", 1044},
    {"sornno2.clx", "Norwegian (Nynorsk)", 2068},
    {"sornpo1.clx", "Polish", 1045},
    {"sornpg1.clx", "Portuguese (Brazilian)", 1046},
    {"sornpg2.clx", "Portuguese (Iberian)", 2070},
    {"sornru1.clx", "Russian", 1049},
    {"sornsp1.clx", "Spanish-Espa\xf1ol", 1034},
    {"sornsw1.clx", "Swedish", 1053},
};
const size_t kSpellLanguageCount = sizeof kSpellLanguages / sizeof kSpellLanguages[0];

namespace {

// Only the System page depends on the user. Every other row is always shown.
bool RowShown(const OptionRow& row, const OptionContext& context) {
  return row.page != OPTIONS_PAGE_SYSTEM || context.administrator;
}

// The digits the user typed first, held to 32 bits.
uint32_t TypedNumber(const std::string& text) {
  const char* p = text.c_str();
  const uint64_t value = ReadDigits(p);
  // Values too large for 32 bits are clamped rather than wrapped: "99999999999" stores 4294967295.
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

// The entry of a language list for a stored id: -1 when the id is absent.
int LanguageIndex(const std::vector<uint32_t>& languages, uint32_t id) {
  // Returns the first match, so a repeated id always maps to its earliest entry.
  for (size_t i = 0; i < languages.size(); ++i)
    if (languages[i] == id) return static_cast<int>(i);
  return -1;
}

const OptionControl* Find(const OptionForm& form, int control) {
  auto it = form.find(control);
  // A control absent from the form makes StoreOptionForm skip it, so parts of the form that were
  // never filled leave their stored values untouched.
  return it == form.end() ? nullptr : &it->second;
}

}  // namespace

int SendAsShownIndex(const std::string& value) {
  // Only the first character counts, case-folded: "yes" gives 1, "No" gives 2 and "all" gives 3.
  // An empty or any other value gives 0.
  switch (value.empty() ? 0 : ToUpperAscii(static_cast<unsigned char>(value[0]))) {
    case 'Y': return 1;
    case 'N': return 2;
    case 'A': return 3;
    default: return 0;
  }
}

const char* SendAsShownValue(int index) {
  static const char* const kValues[] = {"", "YES", "NO", "ALL"};
  // The inverse of SendAsShownIndex. Any index outside 1 to 3 stores the empty value, so "y"
  // becomes index 1 and then "YES".
  return index >= 1 && index <= 3 ? kValues[index] : kValues[0];
}

bool NormaliseDecodePath(const std::string& typed, const std::string& dataDir, std::string* out) {
  // An empty field means the data directory. A trailing backslash is added unless one of either
  // kind is there, so "C:\dl" becomes "C:\dl\".
  std::string path = typed.empty() ? dataDir : typed;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  // The length is checked after the separator is added. On failure, out is left unchanged.
  if (path.size() > static_cast<size_t>(kDecodePathMax)) return false;
  *out = path;
  return true;
}

std::string PgpUserIdOfRow(const std::string& row) {
  // Takes the text after the last '[' and drops the row's final character. For example, "Name
  // [abc]" has '[' at 5 and size 10, giving substr(6, 3) = "abc". A row without '[' or ending in
  // it gives an empty id.
  const size_t open = row.rfind('[');
  if (open == std::string::npos || open + 1 >= row.size()) return std::string();
  return row.substr(open + 1, row.size() - open - 2);
}

PasswordChange CheckPasswordChange(const std::string& typedOld, const std::string& current, const std::string& typedNew,
                                   const std::string& verify) {
  // An empty old password means no change is asked for, even if a new one was typed.
  if (typedOld.empty()) return PasswordChange::None;
  // Exactly as held: a change asks for the password itself, case and all.
  if (typedOld != current) return PasswordChange::WrongOld;
  // The new password is checked for emptiness before it is compared with the verification.
  if (typedNew.empty()) return PasswordChange::Empty;
  if (typedNew != verify) return PasswordChange::Mismatch;
  return PasswordChange::Change;
}

int PasswordFieldLimit(size_t valueSize) {
  // The scrambled form is one character longer and needs its terminating zero.
  return valueSize > 2 ? static_cast<int>(valueSize - 2) : 0;
}

void FillOptionForm(const OptionSettings& settings, const OptionContext& context, OptionForm* form) {
  for (size_t i = 0; i < kOptionRowCount; ++i) {
    const OptionRow& row = kOptionRows[i];
    if (!RowShown(row, context)) continue;
    // Indexing creates the control's entry, so every shown row appears in the form even before it
    // is given a value.
    OptionControl& control = (*form)[row.control];
    uint32_t number = 0;
    std::string text;
    if (row.rule == R::Text) {
      settings.GetText(row.file, row.key, &text);
      // Text rows take no number and skip the rules below.
      control.text = text.substr(0, static_cast<size_t>(row.maxChars));
      continue;
    }
    settings.GetNumber(row.file, row.key, &number);
    switch (row.rule) {
      case R::Check: control.state = number != 0; break;
      case R::CheckInverted: control.state = number == 0; break;
      case R::Bit: control.state = (number & row.bit) != 0; break;
      case R::BitInverted: control.state = (number & row.bit) == 0; break;
      case R::Number:
      case R::NumberPositive: control.text = std::to_string(number); break;
      // A stored value above the row's last choice is shown as none (-1).
      case R::Index: control.state = number <= row.high ? static_cast<int>(number) : -1; break;
      case R::Text: break;
    }
    if (row.administratorOnly && !context.administrator) control.enabled = false;
  }
  (*form)[OPT_REVIEW_BEFORE_CONNECT].enabled = context.administrator || context.allReview;

  std::string text;
  settings.GetText(OptionFile::User, "Auto Send As Shown", &text);
  (*form)[OPT_SEND_AS_SHOWN].state = SendAsShownIndex(text);

  uint32_t autoDecode = 0, unreadOnly = 0;
  settings.GetNumber(OptionFile::User, "Auto Decode", &autoDecode);
  settings.GetNumber(OptionFile::User, "Decode Unread Only", &unreadOnly);
  (*form)[OPT_DECODE_MODE].state = autoDecode ? 0 : unreadOnly ? 1 : 2;
  text.clear();
  settings.GetText(OptionFile::User, "Decode Path", &text);
  (*form)[OPT_DECODE_PATH].text = text;

  // Without the encryption part its fields stay empty and disabled.
  OptionControl& pgpProgram = (*form)[OPT_PGP_PROGRAM];
  OptionControl& pgpUser = (*form)[OPT_PGP_USER_ID];
  // No user row is chosen at first, so storing an untouched form keeps the stored id.
  pgpUser.state = -1;
  pgpProgram.enabled = pgpUser.enabled = (*form)[OPT_PGP_BROWSE].enabled = context.pgpAvailable;
  if (context.pgpAvailable) {
    text.clear();
    settings.GetText(OptionFile::User, "Pgp Program", &text);
    pgpProgram.text = text.substr(0, kPgpProgramMax);
  }

  uint32_t first = 0, second = 0;
  settings.GetNumber(OptionFile::User, "Dictionary 1", &first);
  settings.GetNumber(OptionFile::User, "Dictionary 2", &second);
  (*form)[OPT_MAIN_LANGUAGE].state = LanguageIndex(context.languages, first);
  const int secondIndex = LanguageIndex(context.languages, second);
  (*form)[OPT_SECOND_LANGUAGE].state = secondIndex < 0 ? 0 : secondIndex + 1;  // entry 0 is "*None*"
}

OptionStoreError StoreOptionForm(const OptionForm& form, const OptionContext& context, OptionSettings* settings) {
  std::string decodePath;
  const OptionControl* path = Find(form, OPT_DECODE_PATH);
  // The path is checked before anything is written, so a path that is too long stores no value at
  // all.
  if (path && !NormaliseDecodePath(path->text, context.dataDir, &decodePath))
    return OptionStoreError::DecodePathTooLong;

  for (size_t i = 0; i < kOptionRowCount; ++i) {
    const OptionRow& row = kOptionRows[i];
    const OptionControl* control = Find(form, row.control);
    if (!control || !RowShown(row, context)) continue;
    // Administrator-only rows are skipped for other users, whatever their control holds.
    if (row.administratorOnly && !context.administrator) continue;
    if (row.rule == R::Text) {
      settings->SetText(row.file, row.key, control->text.substr(0, static_cast<size_t>(row.maxChars)));
      continue;
    }
    uint32_t number = 0;
    // The current value is read first so that Bit rows keep every other bit of the shared key.
    settings->GetNumber(row.file, row.key, &number);
    const bool on = control->state != 0;
    switch (row.rule) {
      case R::Check: number = on; break;
      case R::CheckInverted: number = !on; break;
      case R::Bit: number = on ? number | row.bit : number & ~row.bit; break;
      case R::BitInverted: number = on ? number & ~row.bit : number | row.bit; break;
      case R::Number:
        number = TypedNumber(control->text);
        if (row.high > 0 && number < row.low) number = row.low;
        if (row.high > 0 && number > row.high) number = row.high;
        break;
      case R::NumberPositive: {
        const uint32_t typed = TypedNumber(control->text);
        // Leaves the loop step before SetNumber, so a typed value of 0 keeps the stored value.
        if (typed < 1) continue;
        number = typed;
        break;
      }
      case R::Index:
        // No entry chosen (a stored value out of range shown as none) keeps the value.
        if (control->state < 0 || static_cast<uint32_t>(control->state) > row.high) continue;
        number = static_cast<uint32_t>(control->state);
        break;
      case R::Text: break;
    }
    settings->SetNumber(row.file, row.key, number);
  }

  if (const OptionControl* send = Find(form, OPT_SEND_AS_SHOWN))
    settings->SetText(OptionFile::User, "Auto Send As Shown", SendAsShownValue(send->state));
  if (const OptionControl* mode = Find(form, OPT_DECODE_MODE)) {
    // Mode 2 clears both flags.
    settings->SetNumber(OptionFile::User, "Auto Decode", mode->state == 0);
    settings->SetNumber(OptionFile::User, "Decode Unread Only", mode->state == 1);
  }
  if (path) settings->SetText(OptionFile::User, "Decode Path", decodePath);
  if (context.pgpAvailable) {
    if (const OptionControl* program = Find(form, OPT_PGP_PROGRAM))
      settings->SetText(OptionFile::User, "Pgp Program", program->text.substr(0, kPgpProgramMax));
    // No row chosen keeps the stored id.
    const OptionControl* user = Find(form, OPT_PGP_USER_ID);
    const std::string id = user ? PgpUserIdOfRow(user->text) : std::string();
    // A row without a bracketed id is treated like no choice.
    if (!id.empty()) settings->SetText(OptionFile::User, "Pgp User Id", id);
  }

  const OptionControl* mainLanguage = Find(form, OPT_MAIN_LANGUAGE);
  const OptionControl* secondLanguage = Find(form, OPT_SECOND_LANGUAGE);
  uint32_t first = 0;
  // Read first so that, when the main language is unchanged, the second is still compared with the
  // stored main one.
  settings->GetNumber(OptionFile::User, "Dictionary 1", &first);
  if (mainLanguage && mainLanguage->state >= 0 && static_cast<size_t>(mainLanguage->state) < context.languages.size()) {
    first = context.languages[static_cast<size_t>(mainLanguage->state)];
    settings->SetNumber(OptionFile::User, "Dictionary 1", first);
  }
  if (secondLanguage) {
    uint32_t second = 0;
    const int at = secondLanguage->state - 1;
    if (at >= 0 && static_cast<size_t>(at) < context.languages.size())
      second = context.languages[static_cast<size_t>(at)];
    // A second language equal to the main one is stored as 0. For example, both set to 1033 leave
    // Dictionary 2 at 0.
    settings->SetNumber(OptionFile::User, "Dictionary 2", second == first ? 0 : second);
  }
  uint32_t options = 0;
  // Control 7521 is the first Spell row. When it is in the form, the kDictionaryAlwaysOn bits are
  // ORed into the stored options after the row bits are applied.
  if (Find(form, 7521)) {
    settings->GetNumber(OptionFile::User, "Dictionary Options", &options);
    settings->SetNumber(OptionFile::User, "Dictionary Options", options | kDictionaryAlwaysOn);
  }
  return OptionStoreError::None;
}

std::vector<std::string> ReadOrderCandidates(const std::vector<OrderFolder>& folders) {
  std::vector<std::string> out;
  out.push_back("*:Mail/*");
  std::string lastService, lastConference;
  // The same text before its case is fixed gives the same line, and most
  // folders share their service and conference with the one before: their
  // case is fixed once for the run.
  std::string lastServiceText, lastConferenceText;
  std::vector<char> buffer;
  auto fixCase = [&buffer](std::string text) {
    buffer.assign(text.begin(), text.end());
    buffer.push_back(0);
    FixNameCase(buffer.data());
    return std::string(buffer.data());
  };
  for (const OrderFolder& folder : folders) {
    // Folders with bit 0 of their flags set are left out.
    if (folder.flags & 1) continue;
    const char* name = folder.name.c_str();
    const bool newsOnly = isnewsfolder(name) && !ismailfolder(name);
    std::string escaped;
    for (char c : folder.name) {
      // Wildcard characters are escaped with a backslash. The test on c keeps a zero character
      // from matching strchr's terminator.
      if (std::strchr("[]\\^*?", c) && c) escaped += '\\';
      escaped += c;
    }
    // The conference is the name up to the first '/', '\\' or space, or the whole name when there
    // is none.
    std::string conference = folder.name.substr(0, folder.name.find_first_of("/\\ "));
    if (newsOnly) {
      const size_t slash = escaped.find('/');
      if (slash != std::string::npos) escaped[slash] = '.';
      conference += ".*";
    } else {
      conference += "/*";
    }
    std::string serviceText = ServiceKeyOf(name) + ":*";
    // The comparisons use the text before its case is fixed, which is what the cached results
    // below stand for.
    const bool sameService = serviceText == lastServiceText, sameConference = conference == lastConferenceText;
    const std::string service = sameService ? lastService : fixCase(serviceText);
    lastServiceText = std::move(serviceText);
    lastConferenceText = conference;
    if (!sameConference) conference = fixCase(conference);
    else conference = lastConference;
    escaped = fixCase(escaped);
    // A service or conference line is written only when it differs case-insensitively from the
    // previous one, so each folder run shares one pair of header lines.
    if (!SameText1252(service, lastService)) out.push_back(service);
    if (!SameText1252(conference, lastConference)) out.push_back(conference);
    out.push_back(escaped);
    lastService = service;
    lastConference = conference;
  }
  return out;
}

std::vector<std::string> ParseOrderFile(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view row : SplitLines(text)) {
    std::string line(row);
    while (!line.empty() && (line.back() == '\r')) line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    // Lines are lowered before FixNameCase, so their case comes only from that function. Blank
    // lines, and lines that become empty, are dropped.
    line = LowerText1252(line.substr(start));
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    FixNameCase(buffer.data());
    if (buffer[0]) lines.push_back(buffer.data());
  }
  return lines;
}

std::string OrderFileText(const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last included, ends with "\n". An empty list gives an empty text.
  for (const std::string& line : lines) text += line + "\n";
  return text;
}
