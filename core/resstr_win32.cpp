/*
 * Loads the program's user-facing strings from a language library or from the program itself,
 * expands the %PROGRAM% macro and, where wanted, American spellings in them, and shows them as
 * warning, question, status and prompt text. LoadResourceDll picks the module that ResourceModule
 * hands to every string load and dialog. The message boxes and the ASK/PASK prompt close the
 * splash window first, show the arrow cursor and go through the g_ui and g_prompt seams.
 * LocaliseDialog and DlgInitHook give each dialog the shared font, expanded texts, centring, help
 * commands and the 3-D hooks, while BeginWait and EndWait keep the nesting count that chooses the
 * wait or arrow cursor.
 */
#include "core/resstr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/appstate.h"
#include "core/fileio.h"
#include "core/help.h"
#include "core/text1252.h"
#include "core/ui_seams.h"
#include "resources/resource.h"

namespace {

// Size of each loadstr buffer and of the question boxes' local copies; loads stop kMacroRoom short
// of it so expansion can lengthen the text in place.
const size_t kStringBuffer = 4096;
// Room kept free when loading so the macros can grow the text in place.
const size_t kMacroRoom = 128;

// One language and string module for the process, its result buffers and the dialogs' font.
HMODULE g_languageDll = nullptr;
// Null until LoadResourceDll runs and again after FreeResourceDll; ResourceModule then falls back
// to the executable. g_languageDll is set only when a language library loaded, so only a library
// is ever freed.
HMODULE g_stringModule = nullptr;
// loadstr alternates between these two buffers, so a result stays valid through one more call: in
// msgwarnid the text sits in one buffer while Caption's loadstr fills the other. A third call
// overwrites the first result.
char g_buffers[2][kStringBuffer];
int g_nextBuffer = 0;
HFONT g_dialogFont = nullptr;
// Do-nothing defaults of g_ctl3dHooks: no subclassing, and a null brush lets LocaliseDialog fall
// through to FALSE.
BOOL WINAPI No3dSubclass(HWND, DWORD) { return FALSE; }
HBRUSH WINAPI No3dColour(HWND, UINT, WPARAM, LPARAM) { return nullptr; }

// Reaches PromptProc through the WM_INITDIALOG lParam and is kept in DWLP_USER. entry holds the
// starting text on the way in and the answer on the way out, never more than 78 characters.
struct PromptState {
  const char* caption;
  const char* prompt;
  char entry[80];
  bool ok;
};

// The language library when one loaded, else the instance given to LoadResourceDll, else the
// executable's own module.
HMODULE ResourceModule() { return g_stringModule ? g_stringModule : GetModuleHandleA(nullptr); }

// Copies the caption out of loadstr's rotating buffer so it survives the loads made while the box
// is shown.
const char* Caption(char* buffer, size_t size) {
  StrCopyN(buffer, loadstr(IDS_PROGRAM_CAPTION), size - 1);
  return buffer;
}

// Cuts the module path at its last backslash: "C:\Prog\x.exe" gives "C:\Prog".
void ProgramDirectory(char* out, size_t size) {
  GetModuleFileNameA(nullptr, out, static_cast<DWORD>(size));
  char* slash = std::strrchr(out, '\\');
  if (slash) *slash = 0;
}

// False when no window of this process is active, so focus is never pushed to a window on another
// thread.
bool SameThreadAsActive(HWND window) {
  HWND active = GetActiveWindow();
  return active && GetWindowThreadProcessId(window, nullptr) == GetWindowThreadProcessId(active, nullptr);
}

// Counts the warning and beeps when enabled. Focus is given back afterwards only if that window
// still exists, this is not the scheduler instance and it shares the active window's thread; the
// cursor is restored last.
void WarningBox(const char* text) {
  ++g_app.warningsShown;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_ARROW));
  if (g_app.beep) g_ui.beep(0);
  CloseSplash();
  HWND focus = GetFocus();
  char caption[64];
  g_ui.messageBox(focus, text, Caption(caption, sizeof caption), MB_OK | MB_ICONEXCLAMATION);
  if (focus && IsWindow(focus) && !IsSchedulerInstance() && SameThreadAsActive(focus)) SetFocus(focus);
  SetCursor(previous);
}

// The owner is g_app.modalOwner when set, else the focused window; returns the pressed button's
// id, such as IDYES.
int QuestionBox(const char* text, UINT buttons) {
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_ARROW));
  CloseSplash();
  HWND owner = g_app.modalOwner ? g_app.modalOwner : GetFocus();
  char caption[64];
  int result = g_ui.messageBox(owner, text, Caption(caption, sizeof caption), buttons | MB_ICONQUESTION);
  SetCursor(previous);
  return result;
}

// Copies a loaded text and expands it once more: an id form of a box expands
// even a text kept unexpanded by "!".
void LoadExpanded(int id, char* out, size_t size) {
  // Leaves kMacroRoom free so the second expansion has room to grow the text.
  StrCopyN(out, loadstr(id), size - kMacroRoom - 1);
  ExpandTextMacros(out, size);
}

// Stores the state first so later messages find it. A null prompt shows empty, and a null or empty
// caption uses the program's. The limit of 78 matches entry[80] and the copies in RunPrompt.
// Existing text is selected so typing replaces it, and the scheduler instance does not take focus.
INT_PTR OnPromptInitDialog(HWND dialog, PromptState* state) {
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  CloseSplash();
  SetDlgItemTextA(dialog, IDC_ASK_PROMPT, state->prompt ? state->prompt : "");
  char caption[64];
  SetWindowTextA(dialog, state->caption && *state->caption ? state->caption : Caption(caption, sizeof caption));
  HWND entry = GetDlgItem(dialog, IDC_ASK_ANSWER);
  SendMessageA(entry, EM_LIMITTEXT, 78, 0);
  if (state->entry[0]) {
    SetWindowTextA(entry, state->entry);
    SendMessageA(entry, EM_SETSEL, 0, -1);
  }
  SetActiveWindow(dialog);
  if (!IsSchedulerInstance()) SetFocus(entry);
  return FALSE;  // the focus is set
}

void StoreAnswer(HWND dialog, PromptState* state) {
  state->ok = true;
  // At most 78 characters plus the terminator, matching the edit limit.
  GetDlgItemTextA(dialog, IDC_ASK_ANSWER, state->entry, 79);
}

INT_PTR OnPromptCommand(HWND dialog, PromptState* state, int id) {
  switch (id) {
    case IDOK:
      StoreAnswer(dialog, state);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      // Cleared so no default text is mistaken for an answer; ok stays false, so RunPrompt empties
      // the caller's buffer.
      state->entry[0] = 0;
      EndDialog(dialog, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

// DlgInitHook sees every message first. DWLP_USER is still null before WM_INITDIALOG stores the
// state, which is why that case takes the state from lParam instead.
INT_PTR CALLBACK PromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook(dialog, message, wParam, lParam);
  auto* state = reinterpret_cast<PromptState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: return OnPromptInitDialog(dialog, reinterpret_cast<PromptState*>(lParam));
    case WM_COMMAND: return OnPromptCommand(dialog, state, LOWORD(wParam));
  }
  return FALSE;
}

// answer is both the default text in and the result out. A size below 2 cannot hold one character,
// so it is emptied and false returned. Copies take min(answerSize - 1, 78) characters: size 40
// gives 39, size 200 gives 78. A g_prompt.answer hook replaces the dialog entirely. hidden picks
// the "PASK" template. False leaves answer empty.
bool RunPrompt(const char* caption, const char* prompt, char* answer, size_t answerSize, bool hidden, HWND owner) {
  if (!answer || answerSize < 2) {
    if (answer && answerSize) answer[0] = 0;
    return false;
  }
  PromptState state{caption, prompt, {}, false};
  StrCopyN(state.entry, answer, answerSize - 1 < 78 ? answerSize - 1 : 78);
  if (g_prompt.answer) {
    state.ok = g_prompt.answer(caption, prompt, state.entry, sizeof state.entry, hidden);
  } else {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_ARROW));
    g_ui.dialogBox(ResourceModule(), hidden ? "PASK" : "ASK", owner, PromptProc, reinterpret_cast<LPARAM>(&state));
    SetCursor(previous);
  }
  if (state.ok)
    StrCopyN(answer, state.entry, answerSize - 1 < 78 ? answerSize - 1 : 78);
  else
    answer[0] = 0;
  return state.ok;
}

// Static, combo and list boxes get the font, and so does every button whose type, the low four
// style bits, is not a group box. Returning TRUE keeps the enumeration going.
BOOL CALLBACK SetChildFont(HWND child, LPARAM font) {
  char cls[32];
  GetClassNameA(child, cls, sizeof cls);
  bool wanted = SameText1252(cls, "static") || SameText1252(cls, "combobox") || SameText1252(cls, "listbox");
  if (SameText1252(cls, "button")) wanted = (GetWindowLongA(child, GWL_STYLE) & 0x0F) != BS_GROUPBOX;
  if (wanted) SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  return TRUE;
}

void ExpandWindowText(HWND window) {
  if (!window) return;
  char text[1024];
  // Reads at most 1024 - kMacroRoom bytes so expansion can grow the text; an empty or unreadable
  // text is left alone.
  if (GetWindowTextA(window, text, static_cast<int>(sizeof text - kMacroRoom)) <= 0) return;
  ExpandTextMacros(text, sizeof text);
  SetWindowTextA(window, text);
}

}  // namespace

// Keeps instance as the fallback string module. An "ENG" sLanguage in the Intl section sets
// britishEnglish, which stops the American spellings. For an abbreviation such as "ENU" it tries
// "<dir>\pl32EN_.dll" and then "<dir>\pl32ENU.dll"; the first that loads becomes both the string
// module and the library to free. No abbreviation, or no library, keeps instance.
HMODULE LoadResourceDll(HINSTANCE instance) {
  g_stringModule = instance;
  char intl[16] = "";
  GetProfileStringA("Intl", "sLanguage", "", intl, sizeof intl);
  g_app.britishEnglish = lstrcmpiA(intl, "ENG") == 0;

  char language[20] = "";
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, language, sizeof language);
  if (!language[0]) return g_stringModule;
  char dir[MAX_PATH], name[MAX_PATH + 32];
  ProgramDirectory(dir, sizeof dir);
  // The library for the whole language (EN_ for ENU and ENG) is preferred.
  char whole[20];
  StrCopyN(whole, language, sizeof whole - 1);
  // language is known to be non-empty here, so the index is at least zero.
  whole[std::strlen(whole) - 1] = '_';
  for (const char* lang : {static_cast<const char*>(whole), static_cast<const char*>(language)}) {
    std::snprintf(name, sizeof name, "%s\\pl32%s.dll", dir, lang);
    if (HMODULE dll = LoadLibraryA(name)) {
      g_languageDll = g_stringModule = dll;
      break;
    }
  }
  return g_stringModule;
}

// Frees only a loaded library; both are cleared so ResourceModule falls back to the executable
// afterwards.
void FreeResourceDll() {
  if (g_languageDll) FreeLibrary(g_languageDll);
  g_languageDll = nullptr;
  g_stringModule = nullptr;
}

HMODULE StringModule() { return ResourceModule(); }

// Every id in a range loads that range's first string: 7150 loads 7100, 1500 loads 1489, 1050
// loads 1013. A missing or empty string becomes "LoadString(<id>)" with the id asked for. A
// leading "!" is skipped and the text returned unexpanded.
const char* loadstr(int id) {
  g_nextBuffer ^= 1;
  char* buffer = g_buffers[g_nextBuffer];
  int load = id;
  if (id >= 7100 && id <= 7200)
    load = 7100;
  else if (id >= 1489 && id <= 1688)
    load = 1489;
  else if (id >= 1013 && id <= 1098)
    load = 1013;
  buffer[0] = 0;
  LoadStringA(ResourceModule(), static_cast<UINT>(load), buffer, static_cast<int>(kStringBuffer - kMacroRoom));
  if (!buffer[0]) std::snprintf(buffer, kStringBuffer, "LoadString(%d)", id);
  if (buffer[0] == '!') return buffer + 1;
  ExpandTextMacros(buffer, kStringBuffer);
  return buffer;
}

// Null, empty or zero-sized text is left as it is. A leading "!" is removed and nothing else
// expanded. Spellings are Americanised only when no language library is loaded and the user is not
// British English; the "&" forms keep the menu mnemonic.
void ExpandTextMacros(char* text, size_t size) {
  if (!text || !*text || size == 0) return;
  if (text[0] == '!') {
    // strlen(text) bytes from text + 1 carry the rest of the text and its terminator one place
    // down.
    std::memmove(text, text + 1, std::strlen(text));
    return;
  }
  for (int i = 0; i < 2; ++i) strrepl(text, size, "%PROGRAM%", g_app.programName);
  if (g_languageDll || g_app.britishEnglish) return;
  static const char* const kSpellings[][2] = {
      {"C&olour", "C&olor"},       {"Co&lour", "Co&lor"},
      {"Colour", "Color"},         {"colour", "color"},
      {"Customise", "Customize"},  {"Favourite", "Favorite"},
      {"Fav&ourite", "Fav&orite"}, {"Organisation", "Organization"},
  };
  for (auto& s : kSpellings) strrepl(text, size, s[0], s[1]);
}

void msgwarn(const char* text) { WarningBox(text ? text : ""); }

void msgwarnid(int id) { WarningBox(loadstr(id)); }

// Up to 31 characters goes to the status line, anything longer to a warning box: 31 characters
// stay on the status line, 32 open a box.
void msgnote(const char* text) {
  if (!text) text = "";
  if (std::strlen(text) <= 31)
    setstatus(text);
  else
    WarningBox(text);
}

void msgnoteid(int id) { msgnote(loadstr(id)); }

bool askyesno(const char* text) { return QuestionBox(text, MB_YESNO) == IDYES; }

// Works on its own copy so the text is expanded once more, even a "!" text.
bool askyesnoid(int id) {
  char text[kStringBuffer];
  LoadExpanded(id, text, sizeof text);
  return askyesno(text);
}

int askyesnocancel(const char* text) { return QuestionBox(text, MB_YESNOCANCEL); }

int askyesnocancelid(int id) {
  char text[kStringBuffer];
  LoadExpanded(id, text, sizeof text);
  return askyesnocancel(text);
}

void setstatus(const char* text) { g_ui.setStatusText(text ? text : ""); }

// The text is cut at 399 characters before expansion and again after, since the macros may
// lengthen it within the kMacroRoom spare.
void setstatusid(int id) {
  char text[400 + kMacroRoom];
  StrCopyN(text, loadstr(id), 399);
  ExpandTextMacros(text, sizeof text);
  text[399] = 0;
  setstatus(text);
}

// Formats into 2048 bytes, cutting longer text. Only an exclamation or hand icon counts as a
// warning, and the owner is chosen as in QuestionBox.
static int FormattedBox(UINT style, const char* format, va_list args) {
  char text[2048];
  std::vsnprintf(text, sizeof text, format, args);
  char caption[64];
  CloseSplash();
  if (style & (MB_ICONEXCLAMATION | MB_ICONHAND)) ++g_app.warningsShown;
  HWND owner = g_app.modalOwner ? g_app.modalOwner : GetFocus();
  return g_ui.messageBox(owner, text, Caption(caption, sizeof caption), style);
}

int MsgBoxF(UINT style, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = FormattedBox(style, format, args);
  va_end(args);
  return result;
}

int WarnBoxF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = FormattedBox(MB_OK | MB_ICONEXCLAMATION, format, args);
  va_end(args);
  return result;
}

bool askstrwnd(const char* caption, const char* prompt, char* answer, size_t answerSize) {
  return RunPrompt(caption, prompt, answer, answerSize, false, GetActiveWindow());
}
bool askstr(const char* prompt, char* answer, size_t answerSize) {
  return RunPrompt(nullptr, prompt, answer, answerSize, false, GetActiveWindow());
}
bool paskstr(const char* prompt, char* answer, size_t answerSize) {
  return RunPrompt(nullptr, prompt, answer, answerSize, true, GetActiveWindow());
}
bool askstrnoowner(const char* prompt, char* answer, size_t answerSize) {
  return RunPrompt(nullptr, prompt, answer, answerSize, false, nullptr);
}
bool paskstrnoowner(const char* prompt, char* answer, size_t answerSize) {
  return RunPrompt(nullptr, prompt, answer, answerSize, true, nullptr);
}

void SetDialogFont(HFONT font) { g_dialogFont = font; }

const Ctl3dHooks kNoCtl3dHooks = {No3dSubclass, No3dColour};
// One for the process: the 3-D control library, once loaded, fills it in.
Ctl3dHooks g_ctl3dHooks = kNoCtl3dHooks;

namespace {

// The font goes on before the texts are expanded. A missing control gives a null handle, which
// ExpandWindowText ignores. The dialog is then centred on the main window.
void OnLocaliseInitDialog(HWND dialog) {
  if (g_dialogFont) EnumChildWindows(dialog, SetChildFont, reinterpret_cast<LPARAM>(g_dialogFont));
  ExpandWindowText(dialog);
  ExpandWindowText(GetDlgItem(dialog, IDC_EXPAND_TEXT1));
  ExpandWindowText(GetDlgItem(dialog, IDC_EXPAND_TEXT2));
  CentreDialog(g_app.mainWindow, dialog);
}

// The help button opens the finder topic, and any command id from 8000 to 8999 is passed straight
// on as a help context.
void OnHelpCommand(int id) {
  if (id == IDC_HELP_BUTTON)
    ShowHelp(HELPCTX_FINDER, nullptr);
  else if (id >= 8000 && id <= 8999)
    ShowHelp(id, nullptr);
}

}  // namespace

// Returns FALSE for everything but a brush from the 3-D hook, so the dialog's own procedure still
// handles each message.
INT_PTR LocaliseDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case 25:  // the old control-colour message, for the 3-D library
      if (HBRUSH brush = g_ctl3dHooks.ctlColor(dialog, message, wParam, lParam))
        return reinterpret_cast<INT_PTR>(brush);
      break;
    case WM_INITDIALOG: OnLocaliseInitDialog(dialog); break;
    case WM_COMMAND: OnHelpCommand(LOWORD(wParam)); break;
  }
  return FALSE;
}

void DlgInitHook3d(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return;
  // Subclasses only when the major version, the low byte of GetVersion, is below 4.
  if (LOBYTE(LOWORD(GetVersion())) < 4) g_ctl3dHooks.subclassDialog(dialog, 0xFFFF);
}

void DlgInitHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgInitHook3d(dialog, message, wParam, lParam);
  LocaliseDialog(dialog, message, wParam, lParam);
}

// Centred over a parent that exists, is visible and is not minimised: a parent from 0 to 800 wide
// and a 300-wide dialog give x = 250. Otherwise it is centred on the screen, but only if it fits;
// a larger dialog stays where it was.
void CentreDialog(HWND parent, HWND dialog) {
  RECT d;
  GetWindowRect(dialog, &d);
  int w = d.right - d.left, h = d.bottom - d.top;
  if (parent && IsWindow(parent) && IsWindowVisible(parent) && !IsIconic(parent)) {
    RECT p;
    GetWindowRect(parent, &p);
    SetWindowPos(dialog, nullptr, (p.left + p.right - w) / 2, (p.top + p.bottom - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (w <= sw && h <= sh)
    SetWindowPos(dialog, nullptr, (sw - w) / 2, (sh - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

static void ShowBusyCursor() {
  // The system's cursors are shared and never freed, so each is looked up once.
  static HCURSOR wait = nullptr, arrow = nullptr;
  // The wait cursor while any wait is open, else the arrow.
  HCURSOR& cursor = g_app.busyCount > 0 ? wait : arrow;
  if (!cursor) cursor = LoadCursor(nullptr, g_app.busyCount > 0 ? IDC_WAIT : IDC_ARROW);
  SetCursor(cursor);
}

// Only the outermost wait sets the cursor: a nested one would set the same
// cursor again, a round trip under Wine, and a topic's open nests several.
// The frame puts the cursor back on each WM_SETCURSOR (RestoreCursor).
void BeginWait() {
  if (++g_app.busyCount == 1) ShowBusyCursor();
}

void EndWait() {
  // The count never drops below zero: from 2 it goes to 1 and returns; from 1 it goes to 0 and
  // shows the arrow, as does an unmatched call.
  if (g_app.busyCount > 0 && --g_app.busyCount > 0) return;
  ShowBusyCursor();
}

void RestoreCursor() { ShowBusyCursor(); }

// The field is cleared before the wait, so a call reached from PumpMessages returns at once. The
// splash stays until 4000 ms after it was shown, unless a quit was seen.
void CloseSplash() {
  HWND splash = g_app.splashWindow;
  g_app.splashWindow = nullptr;
  if (!splash || !IsWindow(splash)) return;
  while (GetTickCount() - g_app.splashShownAt < 4000 && !g_app.quitSeen) {
    PumpMessages();
    Sleep(10);
  }
  DestroyWindow(splash);
}

HWND FocusIfActive(HWND window) {
  // Returns the window that lost focus, or null when focus was not moved.
  if (!window || !IsWindow(window) || IsSchedulerInstance() || !SameThreadAsActive(window)) return nullptr;
  return SetFocus(window);
}

void ShowWindowQuiet(HWND window, int command) {
  // The scheduler instance always shows windows minimised and inactive, whatever command is asked
  // for.
  ShowWindow(window, IsSchedulerInstance() ? SW_SHOWMINNOACTIVE : command);
}
