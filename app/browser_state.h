// The browser's state (one browser at a time). It sits below the subsystems
// because the editor reads it too: the current message it replies to and the
// message view whose selection it quotes.
#pragma once
#include <windows.h>

struct BrowserState {
  bool open = false;
  bool composite = false;  // the folder name holds the byte 0xFF
  bool mailFolder = false, newsFolder = false, libraryFolder = false;
  bool numberColumn = true;
  int zoomMode = 0;       // 0 list and view, 1 list only, 2 view only
  char folder[100] = "";  // the current folder, lower-cased
  long currentMessage = 0;
  long lastShown = -1;  // -1 forces the next refresh
  bool refreshPending = false;
  HWND window = nullptr;  // the browser MDI child
  HWND list = nullptr;    // the thread list (VLBCLASS, id 2000)
  HWND paneBar = nullptr;
  HWND view = nullptr;
  HFONT threadFont = nullptr;
  int numberDigits = 2;  // 1 + the digits of the folder's last number
  int levelOffset = 0;   // the first tree level shown, 0 to 99
  int listRows = 0;      // rows the list pane shows, from the layout
  long readSinceOpen = 0;  // messages Mark as Read read since the folder opened
};
extern BrowserState g_browser;
