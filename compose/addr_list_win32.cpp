// The list in edit, list-box and combo-box controls, its small file, and its
// services from the program's settings and the open topic.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "compose/addr_list.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/ini.h"
#include "core/resstr.h"
#include "core/safe_write.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "msgbase/topic_open.h"

namespace {

// Forwards to ServiceMailDomains; the first and second buffers are each size bytes long.
void SettingsDomains(const char* service, char* first, char* second, size_t size) {
  ServiceMailDomains(service, first, second, size);
}

// A key that is missing from the service's settings comes back as an empty string, so callers of
// the hook never receive null.
const char* SettingsValue(const char* service, const char* key) {
  const char* v = GetServiceIniString(nullptr, service, key);
  return v ? v : "";
}

const char* LoggedInUser() { return g_app.userName; }

// Returns an empty name while no topic log is open, so callers need not look at g_topic
// themselves.
const char* OpenTopic() { return g_topic.log ? g_topic.openName : ""; }

// Returns false without calling scanmsg when no topic log is open. NextMessageLine reads from the
// message that a true result here has positioned.
bool OpenTopicMessage(long number) { return g_topic.log && scanmsg(number) != 0; }

// Reads the next stored line of the message that OpenTopicMessage positioned, counting its length
// off g_logReader.remaining. Returns false, with an empty buffer, when the count is used up or the
// read fails. A line longer than the buffer is cut to fit.
bool NextMessageLine(char* buffer, size_t size) {
  buffer[0] = 0;
  if (g_logReader.remaining <= 0) return false;
  long n = readmsgline(g_logReader);
  if (n <= 0) return false;
  g_logReader.remaining -= n;
  CopyBounded(buffer, size, g_logReader.line, g_logReader.lineLength);
  return true;
}

enum class ControlKind { None, Edit, ListBox, ComboBox };

// Compares the window class name without regard to case. The buffer holds 20 characters, so a
// longer class name is cut and matches none of the three kinds. A null handle or a failed lookup
// gives None.
ControlKind KindOf(HWND control) {
  char cls[21] = "";
  if (!control || !GetClassNameA(control, cls, sizeof cls)) return ControlKind::None;
  if (SameText1252(cls, "edit")) return ControlKind::Edit;
  if (SameText1252(cls, "listbox")) return ControlKind::ListBox;
  if (SameText1252(cls, "combobox")) return ControlKind::ComboBox;
  return ControlKind::None;
}

}  // namespace

// These defaults connect the list to the settings, the logged-in user and the open topic. The
// functions must appear in the order of AddrListHooks' fields.
const AddrListHooks kDefaultAddrListHooks = {SettingsDomains, SettingsValue,    LoggedInUser,
                                             OpenTopic,       OpenTopicMessage, NextMessageLine};
// A seam for the whole process, replaced by tests.
AddrListHooks g_addrListHooks = kDefaultAddrListHooks;

// Returns 1 and changes nothing for a control of any other class, otherwise 0. Without append the
// control is emptied first. An edit receives the entries joined by ';', for example "a" followed
// by entries b and c gives "a;b;c". A list box or combo box gets one item per entry.
int CAddrList::FillControl(HWND control, const char* service, bool append) {
  ControlKind kind = KindOf(control);
  if (kind == ControlKind::None) return 1;
  if (!append) {
    if (kind == ControlKind::Edit) SetWindowTextA(control, "");
    if (kind == ControlKind::ListBox) SendMessageA(control, LB_RESETCONTENT, 0, 0);
    if (kind == ControlKind::ComboBox) SendMessageA(control, CB_RESETCONTENT, 0, 0);
  }
  // The service name is compared to "dvn" without regard to case, and a null service counts as
  // another service. The flag changes how FormatEntry writes each entry.
  bool dvn = service && SameText1252(service, "dvn");
  for (int i = 0; i < Count(); ++i) {
    const char* form = FormatEntry(i, dvn);
    if (kind == ControlKind::Edit) {
      // The caret is moved to the end before each entry, so text is appended even when the user
      // has selected something elsewhere. The separator goes in only when the edit already holds
      // text.
      int length = GetWindowTextLengthA(control);
      SendMessageA(control, EM_SETSEL, length, length);
      if (length) SendMessageA(control, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(";"));
      SendMessageA(control, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(form));
    } else {
      SendMessageA(control, kind == ControlKind::ListBox ? LB_ADDSTRING : CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(form));
    }
  }
  return 0;
}

// An edit's whole text is handed to ReadText in one piece. A list is emptied unless append is set
// and then read item by item. Returns 1 for an unknown control or when an allocation fails;
// entries already added stay in the list.
int CAddrList::ReadControl(HWND control, bool append) {
  ControlKind kind = KindOf(control);
  if (kind == ControlKind::None) return 1;
  if (kind == ControlKind::Edit) {
    int length = GetWindowTextLengthA(control);
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!text) return 1;
    GetWindowTextA(control, text, length + 1);
    ReadText(text, append);
    std::free(text);
    return 0;
  }
  if (!append) Clear();
  bool list = kind == ControlKind::ListBox;
  int count = static_cast<int>(SendMessageA(control, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    int length = static_cast<int>(SendMessageA(control, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, i, 0));
    // A negative length (LB_ERR or CB_ERR) skips the item.
    if (length < 0) continue;
    char* item = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!item) return 1;
    // Starting the buffer empty means a failed get adds an empty entry rather than uninitialised
    // bytes.
    item[0] = 0;
    SendMessageA(control, list ? LB_GETTEXT : CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    AddEntry(item, nullptr);
    std::free(item);
  }
  return 0;
}

int CAddrList::SaveToFile(const char* path) {
  // The sender forms are the user's data: written beside and moved over.
  bool ok = WriteFileSafely(path, [&](FILE* f) {
    for (int i = 0; i < Count(); ++i) {
      AddrListEntry* e = At(i);
      if (!e) continue;
      if (e->name[0])
        std::fprintf(f, "%s\t%s\n", e->name, e->address);
      else
        std::fprintf(f, "%s\n", e->address);
    }
    return true;
  });
  if (!ok) {
    MsgBoxF(MB_OK | MB_ICONEXCLAMATION, "Unable to write '%s'.", path);
    return 1;
  }
  return 0;
}

// The list is cleared even when the file cannot be opened, and a missing file still returns 0.
// fgets reads at most 199 characters at a time.
int CAddrList::LoadFromFile(const char* path) {
  Clear();
  FILE* f = fopen_r(path, FO_QUIET);
  if (!f) return 0;
  char line[200];
  while (std::fgets(line, sizeof line, f)) {
    size_t n = std::strlen(line);
    // Whether the line was whole is decided before the line ends are stripped. For example, a
    // 250-character line becomes an entry of its first 199 characters, and the remaining 51 are
    // skipped.
    bool whole = n && line[n - 1] == '\n';
    while (n && (line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = 0;
    AddEntry(line, nullptr);
    // The rest of an overlong line is not a line of its own.
    if (!whole) {
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {}
    }
  }
  fileclose(f);
  return 0;
}
