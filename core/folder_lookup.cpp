#include "core/folder_lookup.h"

#include <cstring>

#include "core/folder_names.h"

// The program's one folder list, installed by the message base at start-up.
VirtualArray* g_conferenceList = nullptr;

bool findconf(SmartPointer& pointer, const char* name) {
  VirtualArray* list = g_conferenceList;
  if (!list || !name || list->ElementSize() < CONF_RECORD_SIZE) {
    pointer.Detach();
    return false;
  }
  // The key is a record holding the name, compared by the array's own rule.
  unsigned char key[CONF_RECORD_SIZE] = {};
  std::strncpy(reinterpret_cast<char*>(key), name, CONF_NAME_SIZE - 1);
  int index = list->Find(key);
  // A reference written "local:group/folder" names the local folder kept bare.
  if (index < 0 && BareLocalName(name) != name) {
    std::memset(key, 0, sizeof key);
    std::strncpy(reinterpret_cast<char*>(key), BareLocalName(name), CONF_NAME_SIZE - 1);
    index = list->Find(key);
  }
  if (index < 0) {
    pointer.Detach();
    return false;
  }
  return pointer.Seek(*list, index) != 0;
}
