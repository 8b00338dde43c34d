/*
 * Holds the platform-free rules for user accounts: decoding and patching the 64-byte head of a
 * user folder file, checking new names and passwords, deriving the 8-character file stem, and
 * building the texts of the administration reports. The name and password fields are 20 bytes
 * each, with the two nibbles of every byte swapped. Swapped is its own inverse, so the same
 * function both scrambles and unscrambles. ApplyParticipation edits a user's folder records in
 * place and returns the folders whose state changed, which ParticipantReport then lists.
 */
#include "shell/users.h"

#include <cstring>

#include "core/folder_names.h"
#include "core/text1252.h"

const char kUserFileVersion[] = "Version5.00";

namespace {

// Swaps the two halves of the byte, e.g. 0x4A becomes 0xA4; swapping twice gives the byte back.
char Swapped(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return static_cast<char>((b << 4 | b >> 4) & 0xff);
}

// Reads up to USER_FIELD_SIZE bytes from at and stops at the first NUL. The bytes must reach at +
// 20, which callers ensure through the USER_HEAD_SIZE check.
std::string Field(const std::string& bytes, size_t at, bool scrambled) {
  std::string text;
  for (size_t i = at; i < at + USER_FIELD_SIZE && bytes[i]; ++i)
    text.push_back(scrambled ? Swapped(bytes[i]) : bytes[i]);
  return text;
}

}  // namespace

// The fields sit at offsets 0, 20 and 40; bytes 60 to 63 hold the record count, least significant
// first, e.g. 05 01 00 00 gives 261.
bool ParseUserHead(const std::string& bytes, UserHead* head) {
  if (bytes.size() < USER_HEAD_SIZE) return false;
  head->version = Field(bytes, 0, false);
  head->name = Field(bytes, 20, true);
  head->password = Field(bytes, 40, true);
  head->count = static_cast<unsigned char>(bytes[60]) |
                static_cast<unsigned long>(static_cast<unsigned char>(bytes[61])) << 8 |
                static_cast<unsigned long>(static_cast<unsigned char>(bytes[62])) << 16 |
                static_cast<unsigned long>(static_cast<unsigned char>(bytes[63])) << 24;
  return true;
}

std::string WithUserPassword(const std::string& bytes, const std::string& password) {
  if (bytes.size() < USER_HEAD_SIZE || password.size() > USER_NAME_MAX) return bytes;
  std::string out = bytes;
  // The whole field from offset 40 is rewritten. A password of at most 19 characters therefore
  // always leaves at least one NUL behind it, and no old bytes remain.
  for (size_t i = 0; i < USER_FIELD_SIZE; ++i) out[40 + i] = i < password.size() ? Swapped(password[i]) : 0;
  return out;
}

// Only the first 11 characters of the version are compared, so anything after them is ignored.
bool IsCurrentUserFileVersion(const UserHead& head) { return head.version.compare(0, 11, kUserFileVersion) == 0; }

std::string UserStem(const std::string& name) { return name.substr(0, USER_STEM_MAX); }

bool SameUserStem(const std::string& a, const std::string& b) {
  return SameText1252(UserStem(a).c_str(), UserStem(b).c_str());
}

// The checks run in this order, so a name with both a control character and a slash reports
// NotPrintable; length is checked last.
UserNameCheck CheckNewUserName(const std::string& name) {
  if (name.empty()) return UserNameCheck::Empty;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return UserNameCheck::NotPrintable;
  if (StartsWithNoCase(std::string_view(name), std::string_view("fenwold"))) return UserNameCheck::Reserved;
  if (name[0] == '.' || name.find_first_of("\\/:*?\"<>|") != std::string::npos) return UserNameCheck::BadCharacter;
  if (name.size() > USER_NAME_MAX) return UserNameCheck::TooLong;
  return UserNameCheck::Ok;
}

PasswordCheck CheckNewPassword(const std::string& password) {
  if (password.empty()) return PasswordCheck::Empty;
  if (password.size() > USER_NAME_MAX) return PasswordCheck::TooLong;
  return PasswordCheck::Ok;
}

bool AdministratorPasswordMatches(const std::string& typed, const std::string& heldScrambled) {
  std::string held;
  for (char c : heldScrambled) held.push_back(Swapped(c));
  // An empty held password never matches, whatever is typed.
  return !held.empty() && SameText1252(typed.c_str(), held.c_str());
}

bool IsListedUserFile(const std::string& fileName, const std::string& storedName) {
  // Only the first characters are compared, each upper-cased.
  return !fileName.empty() && !storedName.empty() && UpperChar1252(fileName[0]) == UpperChar1252(storedName[0]);
}

std::vector<std::string> UserSideFiles(const std::string& stem) {
  std::vector<std::string> files;
  for (const char* ext : {".ini", ".adr", ".bak", ".bmk", ".ulk", ".odr"}) files.push_back(stem + ext);
  return files;
}

std::string WhoLine(const std::string& name, const std::string& ctimeText) {
  std::string line = name + "\t";
  for (char c : ctimeText) line.push_back(static_cast<unsigned char>(c) < 32 ? ' ' : c);
  return line;
}

std::string ParticipantReport(const std::string& administrator, const std::string& user, bool join,
                              const std::vector<std::string>& changedFolders) {
  std::string text = "!start actions/admin " + administrator + "\n";
  if (!changedFolders.empty()) {
    text += "User '" + user + "' has been " + (join ? "joined to" : "removed from") + ":\n";
    for (const std::string& folder : changedFolders) {
      // A person reads the report: the folder as the program shows it.
      std::string shown = folder;
      // FixNameCase works on the copy's buffer in place, leaving the caller's list unchanged.
      FixNameCase(&shown[0]);
      text += "   " + std::string(shown.c_str()) + "\n";
    }
  }
  return text + "!end\n";
}

std::string ParticipantProblemReport(const std::string& administrator, const std::string& user, bool join,
                                     const std::string& reason) {
  return "!start actions/admin " + administrator + "\nUnable to " + (join ? "join" : "remove") + " user '" + user +
         "':" + reason + "\n!end\n";
}

std::string ParticipantLoggedInReport(const std::string& administrator, const std::string& user, bool join) {
  return "!start actions/admin " + administrator + "\nUnable to " + (join ? "join" : "remove") + " user '" + user +
         "' because they were logged in.\n!end\n";
}

std::vector<std::string> ApplyParticipation(std::vector<ConfRec>& userFolders, const std::vector<ConfRec>& chosen,
                                            bool join) {
  std::vector<std::string> changed;
  for (const ConfRec& folder : chosen) {
    ConfRec* mine = nullptr;
    // Names are matched without regard to case; when several records match, the last one is used.
    for (ConfRec& rec : userFolders)
      if (SameText1252(rec.name, folder.name)) mine = &rec;
    if (!mine) {
      ConfRec copy = folder;
      // The new record starts with nothing read; e.g. first 10 and last 25 give a read mark of 9
      // and 15 waiting.
      copy.readMark = folder.first - 1;
      copy.waiting = folder.last - folder.first;
      copy.userInfo = 0;
      copy.order = -1;
      copy.selected = 0;
      // When removing, the copy keeps no flag but CONF_RESIGNED and is not reported, as the user
      // was never joined.
      copy.flags = join ? folder.flags & ~static_cast<uint32_t>(CONF_RESIGNED) : CONF_RESIGNED;
      userFolders.push_back(copy);
      if (join) changed.push_back(folder.name);
      continue;
    }
    const bool wasJoined = !(mine->flags & CONF_RESIGNED);
    if (join)
      mine->flags &= ~static_cast<uint32_t>(CONF_RESIGNED);
    else
      mine->flags |= CONF_RESIGNED;
    // Only a real change is reported, so joining a folder already joined adds nothing.
    if (wasJoined != join) changed.push_back(folder.name);
  }
  return changed;
}
