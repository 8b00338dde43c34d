/*
 * Writes the folder list and users' files into a data directory through the program's own writers.
 * Each function opens its file for binary writing and closes it before returning. WriteDemoFolders
 * writes the list first and writes the demo user only when the list succeeded.
 */
#include "tests/support/user_files.h"

#include <cstdio>

#include "msgbase/conf_list.h"
#include "msgbase/user_folders.h"

namespace testdemo {

bool WriteFolderList(const std::string& data, VirtualArray& list) {
  FILE* conf = std::fopen((data + "conf.ww").c_str(), "wb");
  if (!conf) return false;
  const bool written = WriteConfList(conf, list, 0);
  // fclose runs even when writing failed. A failed close, where buffered data is flushed, also
  // counts as failure.
  return std::fclose(conf) == 0 && written;
}

bool WriteUserFile(const std::string& data, const std::string& name, VirtualArray& list, const char* password) {
  FILE* user = std::fopen((data + name + ".usr").c_str(), "wb");
  if (!user) return false;
  const bool written = WriteUserFolders(user, list, name.c_str(), password);
  return std::fclose(user) == 0 && written;
}

bool WriteDemoFolders(const std::string& data, VirtualArray& list) {
  return WriteFolderList(data, list) && WriteUserFile(data, "demo", list, "secret");
}

}  // namespace testdemo
