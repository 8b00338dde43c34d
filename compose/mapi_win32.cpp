// The two bindings of the simple messaging interface: one design, built once
// and used for both libraries.
#include "compose/mapi.h"

#include <windows.h>

#include <share.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/compose_ops.h"
#include "app/shell_state.h"
#include "compose/mapi_calls.h"
#include "compose/mapi_text.h"
#include "core/appstate.h"
#include "core/debuglog.h"
#include "core/resstr.h"
#include "core/service_dirs.h"
#include "core/file_exists.h"

namespace {

// Indexes Binding::functions, which Load fills from mapi::kFunctionNames in the same order, so
// each enumerator must keep the place of its name in that list.
enum Fn { Logon, Logoff, SendMail, SendDocuments, FindNext, ReadMail, SaveMail, DeleteMail, FreeBuffer };

// One mail library: its module, the entry points resolved from it, the session kept open between
// collections, and the ids read but not yet marked read. Collect and MarkRead do nothing until
// available is set, which happens only after every entry point has resolved.
struct Binding {
  Binding(const char* library, const char* readError) : library(library), readError(readError) {}
  const char* library;
  const char* readError;
  HMODULE module = nullptr;
  FARPROC functions[12] = {};
  mapi::Session session = 0;
  bool sessionOpen = false;
  bool available = false;
  std::vector<std::string> collected;  // read with the peek flag, not yet marked read
};

// The two mail libraries are loaded once for the process and shared by its windows.
Binding s_mapi{"MAPI32.DLL", "MAPIReadMail() error %ld"};
Binding s_vim{"MAPIVI32.DLL", "VIMReadMail() error %ld"};

template <typename F>
F Call(const Binding& b, Fn fn) {
  // The caller names the function type, which must match the entry at fn; the cast goes through
  // void* between the two pointer kinds.
  return reinterpret_cast<F>(reinterpret_cast<void*>(b.functions[fn]));
}

// The frame window's handle, passed to each call as the window that owns any dialog the library
// shows.
ULONG_PTR Frame() { return reinterpret_cast<ULONG_PTR>(g_shell.frame); }

// Keeps the trailing separator, so a library name can be appended directly: "C:\app\x.exe" gives
// "C:\app\". A path without a separator gives an empty string, and that directory is then skipped.
std::string DirectoryOf(const char* path) {
  std::string s = path;
  size_t slash = s.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

// Only the program's own directory and the system directory: a library of
// the same name in the data directory or on the path is never taken.
HMODULE LoadFromTrustedPlace(const char* library) {
  char directories[2][MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, directories[0], sizeof directories[0]);
  // A name that fills the buffer may be cut short, so it is dropped rather than used.
  if (!length || length >= sizeof directories[0]) directories[0][0] = 0;
  std::string program = directories[0][0] ? DirectoryOf(directories[0]) : std::string();
  length = GetSystemDirectoryA(directories[1], sizeof directories[1]);
  std::string system = length && length < sizeof directories[1] ? std::string(directories[1]) + "\\" : std::string();
  for (const std::string& dir : {program, system}) {
    if (dir.empty()) continue;
    std::string path = dir + library;
    if (!PathExists(path)) continue;
    // LOAD_WITH_ALTERED_SEARCH_PATH makes Windows look for the library's own dependencies in its
    // directory first. A directory without the file falls through to the next one.
    if (HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) return module;
  }
  return nullptr;
}

// Logs off only when a session is open and Logoff was resolved. On a binding that was never
// loaded, it only resets the fields. Ids not yet marked read are dropped, so those messages stay
// unread.
void Unload(Binding& b) {
  if (b.sessionOpen && b.functions[Logoff]) Call<mapi::LogoffFn>(b, Logoff)(b.session, Frame(), 0, 0);
  b.sessionOpen = false;
  b.session = 0;
  for (FARPROC& f : b.functions) f = nullptr;
  if (b.module) FreeLibrary(b.module);
  b.module = nullptr;
  b.available = false;
  b.collected.clear();
}

// Returns 0 when loaded, 2 when neither directory holds the library, and 4 when an entry point is
// missing; in that case available stays false. Loading again unloads first, which ends any open
// session.
int Load(Binding& b) {
  if (b.module) Unload(b);
  b.module = LoadFromTrustedPlace(b.library);
  if (!b.module) return 2;
  for (int i = 0; i < 12; ++i) {
    b.functions[i] = GetProcAddress(b.module, mapi::kFunctionNames[i]);
    if (!b.functions[i]) {
      DebugLogF("%s lacks %s\n", b.library, mapi::kFunctionNames[i]);
      return 4;
    }
  }
  b.available = true;
  return 0;
}

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Null strings from the library become empty ones. Only the first recipient is kept, and
// attachments are read only when the file list is present.
MapiMessageFields Fields(const mapi::Message& m) {
  MapiMessageFields f;
  if (m.originator) f.originator = Text(m.originator->name);
  if (m.recipCount && m.recips) f.firstRecipient = Text(m.recips[0].name);
  f.dateReceived = Text(m.dateReceived);
  f.subject = Text(m.subject);
  f.noteText = Text(m.noteText);
  for (ULONG i = 0; m.files && i < m.fileCount; ++i)
    f.attachments.emplace_back(Text(m.files[i].pathName), Text(m.files[i].fileName));
  return f;
}

// The output is held exclusively while one entry goes in.
bool AppendEntry(const char* path, const std::string& entry) {
  // Opened in binary append mode, so the entry's CR LF pairs are written unchanged, and with
  // _SH_DENYRW, so any other open fails while it is held. A failed open, short write or failed
  // close all return false.
  FILE* file = _fsopen(path, "ab", _SH_DENYRW);
  if (!file) return false;
  bool ok = fwrite(entry.data(), 1, entry.size(), file) == entry.size();
  return fclose(file) == 0 && ok;
}

// Returns 0 when the messages run out, -3 when not loaded, -2 when logon fails, -4 when the output
// cannot be written, or the nonzero ReadMail code. Logon happens once, and the session is kept for
// later calls.
int Collect(Binding& b, const char* path) {
  if (!b.available) return -3;
  b.collected.clear();
  if (!b.sessionOpen) {
    mapi::Session session = 0;
    if (Call<mapi::LogonFn>(b, Logon)(Frame(), nullptr, nullptr, mapi::kLogonUi | mapi::kNewSession, 0, &session) != 0)
      return -2;
    b.session = session;
    b.sessionOpen = true;
  }
  // Room beyond the 256 bytes a provider may fill.
  char seed[512] = "", id[512] = "";
  int count = 0, result = 0;
  for (;;) {
    id[0] = 0;
    if (Call<mapi::FindNextFn>(b, FindNext)(b.session, Frame(), nullptr, seed, 0, 0, id) != 0) break;
    // Terminated here in case the provider filled the whole buffer.
    id[sizeof id - 1] = 0;
    char status[64];
    snprintf(status, sizeof status, "Collecting Mail Message %d...", ++count);
    setstatus(status);
    // Peeking leaves the message unread until its text is queued for import:
    // a failure on the way loses nothing.
    mapi::Message* message = nullptr;
    ULONG read = Call<mapi::ReadMailFn>(b, ReadMail)(b.session, Frame(), id, mapi::kPeek, 0, &message);
    if (read != 0 || !message) {
      // A success that returns no message is reported as kFailure, so the warning and the result
      // are still nonzero.
      if (read == 0) read = mapi::kFailure;
      WarnBoxF(b.readError, static_cast<long>(read));
      result = static_cast<int>(read);
      break;
    }
    if (!(message->flags & mapi::kUnread)) {
      setstatus("Skipping previously read message...");
    } else {
      // Entries appended before a failure remain in the file, but the ids are cleared below, so
      // those messages stay unread.
      if (!AppendEntry(path, MapiImportEntry(Fields(*message), g_app.userName))) {
        Call<mapi::FreeBufferFn>(b, FreeBuffer)(message);
        result = -4;
        break;
      }
      b.collected.push_back(id);
    }
    // The seed advances past skipped messages as well as imported ones, so FindNext continues
    // after this id.
    lstrcpynA(seed, id, sizeof seed);
    if (Call<mapi::FreeBufferFn>(b, FreeBuffer)(message) != 0) break;
  }
  // After any failure nothing is marked read.
  if (result != 0) b.collected.clear();
  return result;
}

// Reads each collected message again without the peek flag, which marks it read; attachments are
// suppressed. Must follow a successful Collect, since a later Collect or Unload clears the list. A
// failure is only logged.
void MarkRead(Binding& b) {
  if (!b.available || !b.sessionOpen) return;
  for (std::string& id : b.collected) {
    mapi::Message* message = nullptr;
    ULONG read =
        Call<mapi::ReadMailFn>(b, ReadMail)(b.session, Frame(), &id[0], mapi::kSuppressAttach, 0, &message);
    if (read != 0) DebugLogF("%s: marking %s read failed (%lu)\n", b.library, id.c_str(), static_cast<unsigned long>(read));
    if (read == 0 && message) Call<mapi::FreeBufferFn>(b, FreeBuffer)(message);
  }
  b.collected.clear();
}

// The comparison binds first, so the flag and the result both mean that the load returned 0.
bool LoadMapiHook() { return (g_mapiBindings.first = LoadMapi() == 0); }
bool LoadMapiVimHook() { return (g_mapiBindings.second = LoadMapiVim() == 0); }

}  // namespace

int LoadMapi() { return Load(s_mapi); }
int LoadMapiVim() { return Load(s_vim); }
void UnloadMapi() { Unload(s_mapi); }
void UnloadMapiVim() { Unload(s_vim); }
int CollectMapiMail(const char* path) { return Collect(s_mapi, path); }
int CollectVimMail(const char* path) { return Collect(s_vim, path); }
void MarkMapiMailRead() { MarkRead(s_mapi); }
void MarkVimMailRead() { MarkRead(s_vim); }

// The loaders are wired through the hooks, so the shared flags in g_mapiBindings are updated on
// every load.
void AddMapiOperations(ComposeOps& ops) {
  ops.loadMapi = LoadMapiHook;
  ops.loadMapiVim = LoadMapiVimHook;
  ops.unloadMapi = UnloadMapi;
  ops.unloadMapiVim = UnloadMapiVim;
  ops.collectMapiMail = CollectMapiMail;
  ops.collectVimMail = CollectVimMail;
  ops.markMapiMailRead = MarkMapiMailRead;
  ops.markVimMailRead = MarkVimMailRead;
}
