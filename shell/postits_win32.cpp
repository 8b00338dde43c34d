/*
 * Shows post-it notes from postits.log as MDI child windows. PollPostits reads the log from the
 * byte offset kept in the user settings, runs each complete new line through ParsePostitLine and
 * PostitConcernsUser, and opens a note for each line that concerns the user. Each note owns a
 * malloc'd copy of its line, kept as a window property from WM_CREATE until WM_DESTROY frees it;
 * painting and double-click reparse that copy.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/browser_ops.h"
#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text1252.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"
#include "shell/broadcast.h"
#include "shell/poll_rules.h"
#include "shell/postits.h"
#include "shell/window_classes.h"

namespace {

void PostitsPath(char* out) { JoinPath(out, MAX_PATH, {g_app.dataDir, "postits.log"}); }

// Compares names without regard to case; the first match gives the flags.
bool FolderFlags(const char* folder, unsigned long* flags) {
  for (int i = 0; i < Conferences.Count(); ++i) {
    auto* rec = static_cast<const ConfRec*>(Conferences.At(i));
    if (rec && SameText1252(rec->name, folder)) {
      *flags = rec->flags;
      return true;
    }
  }
  return false;
}

// The note's own copy of its line.
const char kLineProp[] = "PostitLine";

void PaintNote(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  auto* line = static_cast<const char*>(GetPropA(window, kLineProp));
  PostitLine parsed;
  if (line && ParsePostitLine(line, &parsed)) {
    char text[400];
    std::snprintf(text, sizeof text, "Urgent Message!\n\nFrom: %s\nMail folder: %s\nNumber: %s", parsed.sender,
                  parsed.folder, parsed.number);
    RECT client;
    GetClientRect(window, &client);
    RECT measure = client;
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextA(dc, text, -1, &measure, DT_CENTER | DT_NOPREFIX | DT_CALCRECT | DT_WORDBREAK);
    // Measured with DT_CALCRECT first so the block can be centred vertically; a block taller than
    // the client area starts above its top.
    int height = measure.bottom - measure.top;
    RECT centred = {client.left, (client.bottom - height) / 2, client.right, client.bottom};
    DrawTextA(dc, text, -1, &centred, DT_CENTER | DT_NOPREFIX | DT_WORDBREAK);
    SelectObject(dc, old);
  }
  EndPaint(window, &ps);
}

void OpenNoteFolder(HWND window) {
  auto* line = static_cast<const char*>(GetPropA(window, kLineProp));
  PostitLine parsed;
  if (!line || !ParsePostitLine(line, &parsed)) return;
  SwitchTopic(parsed.folder);
  // atol gives 0 for a number field that is not numeric.
  if (g_topicOpenHooks.browserOpen()) g_browserOps.selectMessage(std::atol(parsed.number), parsed.folder, 1);
}

// The note's line travels in the MDI creation parameter.
void OnNoteCreate(HWND window, const CREATESTRUCTA* create) {
  // For an MDI child, lpCreateParams points to the MDICREATESTRUCTA sent with WM_MDICREATE, so its
  // lParam is the copy OpenPostitWindow made.
  auto* mdi = static_cast<MDICREATESTRUCTA*>(create->lpCreateParams);
  if (mdi) SetPropA(window, kLineProp, reinterpret_cast<HANDLE>(mdi->lParam));
}

LRESULT NoteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: OnNoteCreate(window, reinterpret_cast<CREATESTRUCTA*>(lParam)); break;
    case WM_PAINT: PaintNote(window); return 0;
    case WM_LBUTTONDBLCLK: OpenNoteFolder(window); return 0;
    // Releases the copy the window has owned since creation.
    case WM_DESTROY: std::free(RemovePropA(window, kLineProp)); break;
  }
  return DefChildProc(window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK PostitProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return GuardedWndProc<NoteProc>(window, message, wParam, lParam);
}

HWND OpenPostitWindow(const char* line) {
  if (!g_shell.mdiClient) return nullptr;
  size_t n = std::strlen(line);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, line, n + 1);
  MDICREATESTRUCTA create = {};
  create.szClass = "Thrimby Bitter";
  create.szTitle = "Urgent! Message";
  create.hOwner = g_app.instance;
  create.x = create.y = CW_USEDEFAULT;
  create.cx = 240;
  create.cy = 230;
  create.lParam = reinterpret_cast<LPARAM>(copy);
  HWND note =
      reinterpret_cast<HWND>(SendMessageA(g_shell.mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
  if (!note) {
    // No window took the copy, so it is freed here.
    std::free(copy);
    return nullptr;
  }
  ShowWindow(note, SW_SHOW);
  return note;
}

long PostitsPending() {
  char path[MAX_PATH];
  PostitsPath(path);
  long size = PolledFileSize(path);
  return size > 0 ? size : 0;
}

int PollPostits() {
  if (!g_user.showPostIts) return 0;
  char path[MAX_PATH];
  PostitsPath(path);
  long size = PolledFileSize(path);
  if (size < 0) return 0;
  // lastPostIt is the byte offset up to which the log has been read.
  long seen = static_cast<long>(g_user.lastPostIt);
  // A log cut shorter than what was seen starts again from its beginning.
  if (seen > size) seen = 0;
  if (seen == size) return 0;
  FILE* file = fopen_r(path, FO_BINARY | FO_QUIET);
  if (!file) return 0;
  // Lines before the remembered offset were seen: start at the line holding it.
  long start = 0;
  // Seen marks a line start only if the byte before it is a newline: with seen 120 and byte 119 a
  // newline, reading starts at 120. Otherwise reading starts over at 0, and the check below still
  // skips lines that begin before seen.
  if (seen > 0 && std::fseek(file, seen - 1, SEEK_SET) == 0) {
    int c = std::fgetc(file);
    if (c == '\n')
      start = seen;
    else
      std::fseek(file, 0, SEEK_SET);
  }
  if (start == 0) std::fseek(file, 0, SEEK_SET);
  PostitContext context = {g_app.userName, g_service.name, FolderFlags};
  char line[200];
  int read = 0;
  long offset = std::ftell(file);
  while (std::fgets(line, sizeof line, file)) {
    long lineStart = offset;
    offset = std::ftell(file);
    size_t n = std::strlen(line);
    // fgets takes at most 199 bytes, so a longer line comes in pieces; only a last piece without a
    // newline at end of file is left for the next poll, by moving offset back to its start.
    if (n && line[n - 1] != '\n' && std::feof(file)) {
      offset = lineStart;  // not written to its end yet
      break;
    }
    // Only skips anything when reading started over at 0.
    if (lineStart < seen) continue;
    ++read;
    line[std::strcspn(line, "\r\n")] = 0;
    PostitLine parsed;
    if (ParsePostitLine(line, &parsed) && PostitConcernsUser(parsed, context)) OpenPostitWindow(line);
  }
  fileclose(file);
  // The larger value keeps the offset from moving back when an unfinished last line begins before
  // seen.
  g_user.lastPostIt = static_cast<uint32_t>(offset > seen ? offset : seen);
  if (read) SaveSettings();
  // Counts new lines, not notes opened: lines for other users still advance the offset and save
  // the settings.
  return read ? 1 : 0;
}
