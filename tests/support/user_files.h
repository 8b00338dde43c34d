// The folder list and users' files a test writes into a data directory before
// it starts the program, as the program itself writes them.
#pragma once
#include <string>

#include "core/virtual_array.h"

namespace testdemo {

// The program's folder list (conf.ww in data, which ends with a separator)
// holding the folders of list; false when it could not be written.
bool WriteFolderList(const std::string& data, VirtualArray& list);

// The user's file (<name>.usr in data) with the password, holding the
// folders of list; false when it could not be written.
bool WriteUserFile(const std::string& data, const std::string& name, VirtualArray& list, const char* password);

// The folder list and the user demo's file (password "secret"), both holding
// the folders of list.
bool WriteDemoFolders(const std::string& data, VirtualArray& list);

}  // namespace testdemo
