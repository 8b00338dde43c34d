// Which service directories a chooser offers, how many there are, and the
// name and import line of a new folder. Portable.
#pragma once
#include <string>
#include <vector>

enum : int {
  SELECT_ALL_BUT_LOCAL = 0,
  SELECT_ALL = 1,
  SELECT_DVN = 2,
  SELECT_FEATURE_4 = 4,
  SELECT_FEATURE_2 = 16,
  SELECT_DVN_DELNEWS = 32,
  SELECT_ALL_TOO = 64,
  SELECT_NET = 0x100,
  SELECT_NET_QUORL_DVN = 0x200,
  SELECT_QUORL_DVN = 1024,
};
// Added to 0, 1, 2, 32 or 64: quorlnews and delnews are left out as well.
constexpr int kSelectNoNewsBit = 8;

// The service directories offered for a mode, in the order given. folders is
// the conference list's folder names (the folder rule applies while it is not
// empty).
std::vector<std::string> ServicesForMode(const std::vector<std::string>& dirs, int mode,
                                         const std::vector<std::string>& folders);
// How many service directories count; local only when asked for, and then
// under the folder rule.
int CountServiceDirs(const std::vector<std::string>& dirs, bool includeLocal, const std::vector<std::string>& folders);

// A new folder: every blank, "/", ",", "\", ":" and control character of
// group and folder becomes "_". False when a part is empty, only dots, or
// the two are longer than 90 characters together.
bool NewFolderFieldsReady(const std::string& group, const std::string& folder);
// The folder's name and the import text that asks the import program for it.
bool MakeNewFolder(const std::string& service, const std::string& group, const std::string& folder, std::string* name,
                   std::string* importText);
