// What the toolbox's connection dialogs share, and the defaults of their
// hooks.
#include "conn_dialog_parts.h"

#include <stdio.h>

#include <string>

#include "conn_dialogs.h"
#include "core/text1252.h"
#include "internal.h"

namespace conndlg {
namespace {

// Each dialog keeps its context under LPCON. A 64-bit build's pointers do not
// fit the 32-bit property, so there the property holds the pointer itself.
const char kContextProp[] = "LPCON";

std::string LettersAndDigits(const std::string& text) {
  std::string out;
  for (char c : text)
    if (IsCharAlphaNumericA(c)) out += c;
  return out;
}

// The help key: notice 775 to the owner with the dialog's title and the
// label of the focused control (its own text for a button, else the static
// text before it), each reduced to letters and digits; nothing when either
// is empty.
void SendHelp(HWND dialog) {
  std::string title = LettersAndDigits(TextOf(dialog));
  HWND focus = GetFocus();
  if (!focus || !IsChild(dialog, focus)) return;
  char kind[32] = {};
  GetClassNameA(focus, kind, int(sizeof kind));
  HWND labelled = focus;
  if (!SameText1252(kind, "Button")) {
    for (labelled = GetWindow(focus, GW_HWNDPREV); labelled; labelled = GetWindow(labelled, GW_HWNDPREV)) {
      GetClassNameA(labelled, kind, int(sizeof kind));
      if (SameText1252(kind, "Static")) break;
    }
  }
  std::string label = labelled ? LettersAndDigits(TextOf(labelled)) : std::string();
  if (title.empty() || label.empty()) return;
  std::string context = title + ":" + label;
  HelpRecord record{title.c_str(), context.c_str(), 0};
  Notify(GetWindow(dialog, GW_OWNER), kNoticeHelp, reinterpret_cast<LPARAM>(&record));
}

// Every control of a dialog hears the help key itself; the procedure it had
// is kept in a property.
const char kHelpProp[] = "conn.help";
// The control's last message gives it back its own procedure.
void ForgetHelpKey(HWND control, WNDPROC previous) {
  SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  RemovePropA(control, kHelpProp);
}

LRESULT CALLBACK HelpKeyProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropA(control, kHelpProp));
  switch (message) {
    case WM_KEYDOWN:
      if (wParam != VK_F1) break;
      SendHelp(GetParent(control));
      return 0;
    case WM_NCDESTROY: ForgetHelpKey(control, previous); break;
    default: break;
  }
  return previous ? CallWindowProcA(previous, control, message, wParam, lParam)
                  : DefWindowProcA(control, message, wParam, lParam);
}
BOOL CALLBACK HearHelpKey(HWND control, LPARAM) {
  auto previous = SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HelpKeyProc));
  SetPropA(control, kHelpProp, reinterpret_cast<HANDLE>(previous));
  return TRUE;
}

}  // namespace

HINSTANCE Instance() { return g_commkitInstance ? g_commkitInstance : GetModuleHandleA(nullptr); }

void SetContext(HWND window, void* context) {
#ifdef _WIN64
  SetPropA(window, kContextProp, context);
#else
  SetProp32(window, kContextProp, uint32_t(reinterpret_cast<uintptr_t>(context)));
#endif
}
void* ContextPointer(HWND window) {
#ifdef _WIN64
  return GetPropA(window, kContextProp);
#else
  return reinterpret_cast<void*>(uintptr_t(GetProp32(window, kContextProp)));
#endif
}
void DropContext(HWND window) {
#ifdef _WIN64
  RemovePropA(window, kContextProp);
#else
  RemoveProp32(window, kContextProp);
#endif
}

void Centre(HWND dialog, bool topmost) {
  RECT box, area;
  GetWindowRect(dialog, &box);
  HWND owner = GetWindow(dialog, GW_OWNER);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT over = area;
  if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &over);
  int width = box.right - box.left, height = box.bottom - box.top;
  int x = over.left + (over.right - over.left - width) / 2;
  int y = over.top + (over.bottom - over.top - height) / 2;
  if (x < area.left || y < area.top || x + width > area.right || y + height > area.bottom) {
    x = area.left + (area.right - area.left - width) / 2;
    y = area.top + (area.bottom - area.top - height) / 2;
  }
  SetWindowPos(dialog, topmost ? HWND_TOPMOST : nullptr, x, y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | (topmost ? 0 : SWP_NOZORDER));
}

LRESULT Notify(HWND window, unsigned code, LPARAM lParam) {
  return window ? SendMessageA(window, WM_USER, code, lParam) : 0;
}

std::string TextOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, int(sizeof text));
  return text;
}

void HelpKeyForControls(HWND dialog) { EnumChildWindows(dialog, HearHelpKey, 0); }

}  // namespace conndlg

INT_PTR DefaultDialogBox(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param) {
  return DialogBoxParamA(module, name, owner, proc, param);
}
int DefaultListPorts(void* port, void (*add)(void* list, const char* name, uint32_t data), void* list) {
  uint16_t count = 0;
  ChoiceRow* rows = ChoiceList(static_cast<PortObject*>(port), port ? 0 : 1, &count);
  if (!rows) return 0;
  for (uint16_t i = 0; i < count; ++i) add(list, rows[i].text, rows[i].item);
  void* block = rows;
  ZrtMemFree(&block);
  return count;
}
bool DefaultReadCountryFile(std::string* bytes) {
  char directory[MAX_PATH] = {};
  ToolboxServiceDir(directory, int(sizeof directory));
  std::string path = directory;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += "support\\country.dat";
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) bytes->append(chunk, got);
  bool whole = !ferror(f);
  fclose(f);
  return whole;
}
// A seam for the whole process, replaced by tests.
DialogHooks g_dialogHooks = kDefaultDialogHooks;
