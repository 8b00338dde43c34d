/*
 * Watches a broadcast text file in the data directory, shows each new line on the status bar, and
 * lets the user append a line of their own. s_position is the byte offset already shown. The first
 * poll after ResetBroadcastPosition only records the file's current size, so each later poll shows
 * just what was appended since. SendBroadcast appends under a lock and then polls at once.
 */
#include <cstdio>
#include <cstring>

#include "app/shell_state.h"
#include "core/appstate.h"
#include "core/fileio.h"
#include "core/paths.h"
#include "core/resstr.h"
#include "resources/shell_ids.h"
#include "shell/broadcast.h"
#include "shell/poll_rules.h"
#include "shell/status_bar.h"

namespace {

// How far the process has shown the broadcast file, whichever window is open.
long s_position = -1;

void BroadcastPath(char* out) { JoinPath(out, MAX_PATH, {g_app.dataDir, "broadcst.txt"}); }

}  // namespace

long PolledFileSize(const char* path) {
  FileStamp stamp = FileStamp::Of(path);
  if (!stamp.present) return -1;
  // Clamps the size to 0x7FFFFFFF when the high part is set or the low part would not fit a long;
  // -1 means the file is absent.
  return stamp.sizeHigh || stamp.sizeLow > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<long>(stamp.sizeLow);
}

void ResetBroadcastPosition() { s_position = -1; }

void PollBroadcasts() {
  char path[MAX_PATH];
  BroadcastPath(path);
  if (s_position < 0) {
    s_position = 0;
    // The size from the directory: nothing older than this instance is shown.
    long size = PolledFileSize(path);
    if (size > 0) s_position = size;
    return;
  }
  // Nothing is read unless the file has grown past the offset already shown.
  if (PolledFileSize(path) <= s_position) return;
  FILE* file = fopen_r(path, FO_BINARY | FO_QUIET);
  if (!file) return;
  if (std::fseek(file, s_position, SEEK_SET) != 0) {
    fileclose(file);
    return;
  }
  char piece[80];
  bool lineStart = true;
  while (std::fgets(piece, sizeof piece, file)) {
    size_t n = std::strlen(piece);
    bool lineEnds = n && piece[n - 1] == '\n';
    // A line still being written is read whole at the next poll.
    if (!lineEnds && std::feof(file)) break;
    // The offset moves past each complete piece. A line longer than 79 characters arrives as
    // several pieces, with lineStart false for the pieces after the first.
    s_position = std::ftell(file);
    BroadcastAction action = ClassifyBroadcastPiece(piece, lineStart, g_app.userName);
    lineStart = lineEnds;
    if (action == BROADCAST_EXIT) {
      // The offset is already past this piece, so the next poll does not act on it again; the rest
      // of the file waits for that poll.
      if (g_shell.frame) PostMessageA(g_shell.frame, WM_COMMAND, 1145, 0);
      break;
    }
    StatusPrint(piece);
  }
  fileclose(file);
}

void SendBroadcast() {
  char answer[80] = "";
  if (!askstr(loadstr(IDS_SEND_BROADCAST), answer) || !answer[0]) return;
  char path[MAX_PATH];
  BroadcastPath(path);
  FILE* file = fopen_alock(path, FO_BINARY);
  bool ok = file && std::fprintf(file, "%s\n", answer) > 0;
  if (file) {
    ok = std::fflush(file) == 0 && ok;
    fileclose(file);
  }
  if (!ok) {
    msgwarn("Unable to write BROADCAST.DAT");
    return;
  }
  PollBroadcasts();
}
