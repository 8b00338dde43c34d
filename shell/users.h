// Users sharing one data directory: the rules for names and passwords that
// become file names and 20-byte fields, the head of a user folder file, and
// the texts the administration dialogs write. Portable.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "msgbase/conf_list.h"

// The user folder file's head: version, name and password fields (stored
// nibble-swapped), then the count of folder records.
constexpr size_t USER_FIELD_SIZE = 20;
constexpr size_t USER_NAME_MAX = USER_FIELD_SIZE - 1;
constexpr size_t USER_HEAD_SIZE = 64;
constexpr size_t USER_STEM_MAX = 8;
extern const char kUserFileVersion[];  // "Version5.00"

struct UserHead {
  std::string version;
  std::string name;      // unscrambled
  std::string password;  // unscrambled
  unsigned long count = 0;
};

// False when the bytes are shorter than the head.
bool ParseUserHead(const std::string& bytes, UserHead* head);
// The bytes with the password field replaced (scrambled, NUL-padded); the
// bytes unchanged when they hold no head or the password does not fit.
std::string WithUserPassword(const std::string& bytes, const std::string& password);
bool IsCurrentUserFileVersion(const UserHead& head);

// The first 8 characters: the stem of every file of the user.
std::string UserStem(const std::string& name);
// Whether two names lead to the same files (stems equal without regard to case).
bool SameUserStem(const std::string& a, const std::string& b);

enum class UserNameCheck {
  Ok,
  Empty,
  NotPrintable,  // a control character
  Reserved,      // begins with the program INI file's stem
  BadCharacter,  // a path or wildcard character, or a leading "."
  TooLong,       // more than the 20-byte field holds
};
UserNameCheck CheckNewUserName(const std::string& name);

enum class PasswordCheck { Ok, Empty, TooLong };
PasswordCheck CheckNewPassword(const std::string& password);

// The administrator password as log-in compares it: the held copy is
// unscrambled and compared with the typed text without regard to case.
bool AdministratorPasswordMatches(const std::string& typed, const std::string& heldScrambled);

// A user folder file is listed when its stored name begins with the file
// name's first character (both upper-cased).
bool IsListedUserFile(const std::string& fileName, const std::string& storedName);

// The user's files beside the folder file, removed in this order.
std::vector<std::string> UserSideFiles(const std::string& stem);

// One line of the list of users logged in: the name, a tab, the lock's time
// with every control character made a blank.
std::string WhoLine(const std::string& name, const std::string& ctimeText);

// One user's part of the participants report.
std::string ParticipantReport(const std::string& administrator, const std::string& user, bool join,
                              const std::vector<std::string>& changedFolders);
// "reason" follows "Unable to join user 'x':".
std::string ParticipantProblemReport(const std::string& administrator, const std::string& user, bool join,
                                     const std::string& reason);
std::string ParticipantLoggedInReport(const std::string& administrator, const std::string& user, bool join);

// Joins a user's folder records to the chosen folders (each a record of the
// administrator's list) or removes them: a folder the user lacks comes in as
// a copy with nothing read, resigned when removing. Returns the names of the
// folders whose joined state changed, in the chosen order.
std::vector<std::string> ApplyParticipation(std::vector<ConfRec>& userFolders, const std::vector<ConfRec>& chosen,
                                            bool join);
