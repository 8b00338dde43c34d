// Keyboard macros in the running program: recording through the journal
// record hook, playback through the journal playback hook or, where that hook
// is never asked for events, the same records sent as input paced by a timer;
// the macro file commands, the Macros menu's files and More Macros.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/browser_ops.h"
#include "app/shell_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/folder_paths.h"
#include "core/resstr.h"
#include "core/system_helpers.h"
#include "core/user_settings.h"
#include "core/text1252.h"
#include "core/safe_write.h"
#include "resources/tools_ids.h"
#include "shell/admin_tools.h"
#include "shell/commands.h"
#include "shell/macros.h"
#include "app/status_bar.h"
#include "shell/status_bar.h"

namespace {

const char kWindowClass[] = "VUD_MACROWINDOW";
const char kFilter[] = "Macro Files (*.kbd)\0*.kbd\0All Files (*.*)\0*.*\0";
// How long the playback hook may stay unasked before the input path takes
// over, and the pace of that path.
constexpr UINT kHookWaitMs = 400;
constexpr UINT kInputPaceMs = 15;
constexpr UINT_PTR kWaitTimer = 1, kInputTimer = 2;

// One macro is recorded or played at a time in the process; the system's hook has no window to hang it on.
std::vector<MacroEvent> s_events;
size_t s_index = 0;
HWND s_owner = nullptr;
HWND s_window = nullptr;
HHOOK s_hook = nullptr;
bool s_recording = false, s_playing = false, s_pending = false;
bool s_hookAsked = false;

// The NT form is what this program writes and reads.
constexpr bool kNtForm = true;

void Notify(int what) {
  if (s_owner) PostMessageA(s_owner, MSG_MACRO_ENDED, what, 0);
}

void DestroyHiddenWindow() {
  if (s_window) DestroyWindow(s_window);
  s_window = nullptr;
}

void Unhook() {
  if (s_hook) UnhookWindowsHookEx(s_hook);
  s_hook = nullptr;
}

void StopRecording() {
  if (!s_recording) return;
  Unhook();
  s_recording = false;
  DestroyHiddenWindow();
  DebugLogF("Macro: recorded %d records\n", static_cast<int>(s_events.size()));
  Notify(1);
}

void EndPlayback() {
  Unhook();
  if (s_window) {
    KillTimer(s_window, kWaitTimer);
    KillTimer(s_window, kInputTimer);
  }
  s_playing = false;
  DestroyHiddenWindow();
  DebugLog("Macro: played\n");
  Notify(2);
}

// Keys meant for this program's own windows only, and never a password.
bool Recordable(HWND window) {
  if (!window) return true;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return false;
  char cls[16] = "";
  GetClassNameA(window, cls, sizeof cls);
  return !SameText1252(cls, "Edit") || !(GetWindowLongA(window, GWL_STYLE) & ES_PASSWORD);
}

LRESULT CALLBACK RecordProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && s_recording) {
    const auto* record = reinterpret_cast<const EVENTMSG*>(lParam);
    MacroEvent event = {record->message, record->paramL, record->paramH, record->time,
                        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record->hwnd))};
    if (IsRecordedMacroEvent(event) && Recordable(record->hwnd) && s_events.size() < MACRO_MAX_EVENTS) {
      s_events.push_back(event);
      if (s_events.size() >= MACRO_MAX_EVENTS) {
        Unhook();
        PostMessageA(s_window, WM_USER, 1, 0);
      }
    }
  }
  return CallNextHookEx(s_hook, code, wParam, lParam);
}

LRESULT CALLBACK PlaybackProc(int code, WPARAM wParam, LPARAM lParam) {
  if (s_index >= s_events.size()) return CallNextHookEx(s_hook, code, wParam, lParam);
  s_hookAsked = true;
  if (code == HC_GETNEXT) {
    auto* record = reinterpret_cast<EVENTMSG*>(lParam);
    const MacroEvent& event = s_events[s_index];
    record->message = event.message;
    record->paramL = event.paramL;
    record->paramH = event.paramH;
    record->time = GetTickCount();
    record->hwnd = GetFocus();
    return 0;
  }
  if (code == HC_SKIP && ++s_index >= s_events.size()) EndPlayback();
  return 0;
}

// One record as input: the key code in paramL's low byte, the scan code in
// the next.
void SendRecord(const MacroEvent& event) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = static_cast<WORD>(event.paramL & 0xff);
  input.ki.wScan = static_cast<WORD>((event.paramL >> 8) & 0xff);
  if (event.message == WM_KEYUP || event.message == WM_SYSKEYUP) input.ki.dwFlags |= KEYEVENTF_KEYUP;
  if (event.paramH & 0x8000) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  SendInput(1, &input, sizeof input);
}

LRESULT OnWaitTimer(HWND window) {
  KillTimer(window, kWaitTimer);
  if (!s_hookAsked && s_playing) {
    DebugLog("Macro: the playback hook was not asked; playing as input\n");
    Unhook();
    SetTimer(window, kInputTimer, kInputPaceMs, nullptr);
  }
  return 0;
}

LRESULT OnInputTimer() {
  if (s_index < s_events.size()) SendRecord(s_events[s_index++]);
  if (s_index >= s_events.size()) EndPlayback();
  return 0;
}

LRESULT CALLBACK HiddenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_USER:
      if (wParam != 1) break;
      StopRecording();
      return 0;
    case WM_TIMER:
      if (wParam == kWaitTimer) return OnWaitTimer(window);
      if (wParam == kInputTimer) return OnInputTimer();
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool CreateHiddenWindow(HWND owner) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HiddenProc;
    wc.hInstance = g_app.instance;
    wc.lpszClassName = kWindowClass;
    registered = RegisterClassA(&wc) != 0;
  }
  s_window = CreateWindowA(kWindowClass, "", WS_POPUP, 0, 0, 100, 100, owner, nullptr, g_app.instance, nullptr);
  return s_window != nullptr;
}

int StartRecording(HWND owner) {
  if (s_recording || s_playing) return 0;
  s_owner = owner;
  s_index = 0;
  s_events.clear();
  CreateHiddenWindow(owner);
  s_hook = SetWindowsHookExA(WH_JOURNALRECORD, RecordProc, g_app.instance, 0);
  DebugLogF("Macro: recording %s\n", s_hook ? "started" : "failed");
  if (!s_hook) {
    DestroyHiddenWindow();
    MessageBoxA(owner, "Macro record failed!", "Error", MB_OK | MB_ICONSTOP);
    return 0;
  }
  s_recording = true;
  return 1;
}

int StartPlayback(HWND owner) {
  if (s_recording || s_playing || s_events.empty()) return 0;
  s_owner = owner;
  s_index = 0;
  s_hookAsked = false;
  if (!CreateHiddenWindow(owner)) {
    MessageBoxA(owner, "Macro playback failed!", "Error", MB_OK | MB_ICONSTOP);
    return 0;
  }
  s_playing = true;
  s_hook = SetWindowsHookExA(WH_JOURNALPLAYBACK, PlaybackProc, g_app.instance, 0);
  SetTimer(s_window, s_hook ? kWaitTimer : kInputTimer, s_hook ? kHookWaitMs : kInputPaceMs, nullptr);
  return 1;
}

bool ReadFileBytes(const std::string& path, std::string* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, got);
  std::fclose(file);
  return true;
}

// Loads a macro file; a text one is followed as a link. 1 loaded, 2 a link
// followed, 0 nothing loaded.
int LoadMacro(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, &bytes)) return 0;
  MacroFile file = ParseMacroFile(bytes, kNtForm);
  switch (file.kind) {
    case MacroFileKind::Text:
      if (!file.link.empty()) g_browserOps.followLink(file.link.c_str());
      return 2;
    case MacroFileKind::OtherVersion:
      MessageBoxA(g_shell.frame,
                  "The keyboard macro file is from a different version.  You will need to re-record the keyboard "
                  "macro.",
                  "Error", MB_OK | MB_ICONSTOP);
      s_events.clear();
      return 0;
    case MacroFileKind::Damaged: s_events.clear(); return 0;
    case MacroFileKind::Events: s_events = file.events; return 1;
  }
  return 0;
}

std::string InDataDirectory(const char* path) {
  std::string text = path;
  return text.find('\\') == std::string::npos && text.find('/') == std::string::npos ? DataDirPath(text) : text;
}

// A null path plays the macro in memory; an empty one asks for the file.
void PlayMacro(const char* path, bool loadOnly) {
  if (path) {
    char chosen[MAX_PATH] = "";
    std::string file;
    if (!path[0]) {
      if (!PromptOpenFileName(g_shell.frame, "Load Keyboard Macro", chosen, kFilter, false)) return;
      file = chosen;
    } else {
      file = InDataDirectory(path);
    }
    int loaded = LoadMacro(file);
    if (loaded == 2) return;
    if (!loaded) {
      msgwarn("Unable to load keyboard macro");
      return;
    }
  }
  if (loadOnly) return;
  s_pending = true;
  if (!StartPlayback(g_shell.frame)) {
    s_pending = false;
    return;
  }
  s_pending = false;
  RepaintStatusBar();
}

void MacroRecord() {
  if (s_recording) {
    StopRecording();
    SetStatusText("Recorder Stopped");
    MessageBeep(0);
    return;
  }
  if (s_pending || s_playing) return;
  SetStatusText("Starting Recorder...");
  MessageBeep(0);
  StartRecording(g_shell.frame);
}

// A save never leaves half a file: the bytes go to a new file that then
// replaces the old one.
bool SaveMacro(const std::string& path) {
  std::string bytes = SerializeMacroFile(s_events, kNtForm);
  if (bytes.empty()) return false;
  return WriteFileSafely(path.c_str(),
                         [&](FILE* file) { return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(); });
}

void MacroSave() {
  char path[MAX_PATH] = "";
  lstrcpynA(path, UserFilePath("kbd").c_str(), sizeof path);
  if (!PromptSaveFileName(g_shell.frame, "Save Keyboard Macro", path, kFilter, "kbd")) return;
  if (!SaveMacro(path)) msgwarn("Unable to save keyboard macro");
}

void MacroStartup() {
  if (g_user.startupMacro[0]) {
    g_user.startupMacro[0] = 0;
  } else {
    char path[MAX_PATH] = "";
    if (!PromptOpenFileName(g_shell.frame, "Set Startup Keyboard Macro", path, kFilter, false)) return;
    lstrcpynA(g_user.startupMacro, path, sizeof g_user.startupMacro);
  }
  SaveSettings();
  UpdateCommandStates();
}

void FillMacroList(HWND list) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(DataDirPath("*.kbd").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string path = DataDirPath(found.cFileName);
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  SendMessageA(list, LB_SETCURSEL, 0, 0);
}

void PlayChosenMacro(HWND dialog, HWND list) {
  int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  char path[MAX_PATH] = "";
  if (at >= 0 && SendMessageA(list, LB_GETTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof path))
    SendMessageA(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(path));
  EndDialog(dialog, IDOK);
  if (path[0]) PlayMacro(path, false);
}

INT_PTR OnMoreMacrosCommand(HWND dialog, HWND list, int id, int code) {
  if (id == IDOK || (id == IDC_MACRO_LIST && code == LBN_DBLCLK)) {
    PlayChosenMacro(dialog, list);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK MoreMacrosProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  HWND list = GetDlgItem(dialog, IDC_MACRO_LIST);
  switch (message) {
    case WM_INITDIALOG: FillMacroList(list); return TRUE;
    case WM_COMMAND: return OnMoreMacrosCommand(dialog, list, LOWORD(wParam), HIWORD(wParam));
  }
  return FALSE;
}

void MoreMacros() { DialogBoxParamA(g_app.instance, "MOREMACROS", g_shell.frame, MoreMacrosProc, 0); }

bool IsPlaying() { return s_playing; }
bool Recording() { return s_recording; }
bool IsMacroLoaded() { return !s_events.empty() && s_events[0].message != 0; }

}  // namespace

LRESULT CALLBACK MacroRecordHook(int code, WPARAM wParam, LPARAM lParam) { return RecordProc(code, wParam, lParam); }
LRESULT CALLBACK MacroPlaybackHook(int code, WPARAM wParam, LPARAM lParam) {
  return PlaybackProc(code, wParam, lParam);
}

void AddMacroOperations(ShellOps& ops) {
  ops.MacroRecord = MacroRecord;
  ops.PlayMacroFile = [](const char* path) { PlayMacro(path, false); };
  ops.MacroLoad = [] { PlayMacro("", true); };
  ops.MacroSave = MacroSave;
  ops.MacroStartup = MacroStartup;
  ops.MoreMacros = MoreMacros;
  ops.macroPlaying = IsPlaying;
  ops.macroRecording = Recording;
  ops.macroLoaded = IsMacroLoaded;
}
