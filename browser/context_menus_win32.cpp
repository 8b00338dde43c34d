// The browser's three context menus: the message view's, the thread list's
// and the zoom menu of the pane bar, each adjusted to the browser's state and
// tracked with the commands going to the main window.
#include <windows.h>

#include "app/browser_ops.h"
#include "app/shell_state.h"
#include "browser/browser.h"
#include "core/service_dirs.h"
#include "core/settings.h"
#include "core/user_settings.h"
#include "msgbase/topic_open.h"
#include "resources/command_ids.h"

namespace {

// Items grayed as a group when no folder log is open; the message view's own items outside this
// list stay usable.
const int kFolderItems[] = {IDM_POST_NEW_MESSAGE,
                            IDM_REPLY_TO_MESSAGE,
                            IDM_COPY,
                            IDM_PRINT,
                            IDM_SAVE_AS,
                            IDM_DOWNLOAD_FILE,
                            IDM_OPERATE_ON_MESSAGE,
                            IDM_GOTO_MESSAGE,
                            IDM_PROPORTIONAL_FONT,
                            IDM_NEXT_HEADER_MODE};
// The radio group of the order items is addressed as the ID range from IDM_ORDER_THREADS to
// IDM_ORDER_REVERSE_CHRONOLOGICAL, so CheckMenuRadioItem clears every other item between them.
const int kOrderItems[] = {IDM_ORDER_THREADS, IDM_ORDER_ROOTS_ONLY, IDM_ORDER_CHRONOLOGICAL, IDM_ORDER_UNREAD_ONLY,
                           IDM_ORDER_REVERSE_CHRONOLOGICAL};
const int kZoomItems[] = {IDM_MIXED_VIEW, IDM_ZOOM_THREAD_VIEW, IDM_ZOOM_MESSAGE_VIEW};  // by zoom mode 0, 1, 2

// Only the MessageOrder values 5, 6, 3 and 7 have their own item; every other value shows as the
// threads order.
int OrderItem() {
  switch (MessageOrder) {
    case 5: return IDM_ORDER_ROOTS_ONLY;
    case 6: return IDM_ORDER_CHRONOLOGICAL;
    case 3: return IDM_ORDER_UNREAD_ONLY;
    case 7: return IDM_ORDER_REVERSE_CHRONOLOGICAL;
    default: return IDM_ORDER_THREADS;
  }
}

// A checked radio item goes through CheckMenuRadioItem, which bullets it and unchecks the rest of
// first..last; anything else gets a plain check mark or none.
void Mark(HMENU menu, int item, bool on, bool radio, int first, int last) {
  if (radio && on)
    CheckMenuRadioItem(menu, first, last, item, MF_BYCOMMAND);
  else
    CheckMenuItem(menu, item, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// The thread menu passes radio true and gets bullets; the zoom menu passes false and gets check
// marks.
void MarkOrderAndZoom(HMENU menu, bool radio) {
  for (int item : kOrderItems)
    Mark(menu, item, item == OrderItem(), radio, IDM_ORDER_THREADS, IDM_ORDER_REVERSE_CHRONOLOGICAL);
  // A zoomMode outside 0..2 leaves all three zoom items unchecked.
  for (int mode = 0; mode < 3; ++mode)
    Mark(menu, kZoomItems[mode], mode == g_browser.zoomMode, radio, IDM_ZOOM_THREAD_VIEW, IDM_MIXED_VIEW);
}

// The browser is made the active MDI child before the menu opens, and the chosen command is posted
// as WM_COMMAND to the frame (or to the window itself without one).
void Track(HWND window, POINT point, const char* resource, void (*prepare)(HMENU)) {
  if (g_browser.window && g_shell.mdiClient)
    SendMessageA(g_shell.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(g_browser.window), 0);
  HMENU loaded = LoadMenuA(GetModuleHandleA(nullptr), resource);
  // A missing menu resource shows nothing and leaves the MDI activation done.
  if (!loaded) return;
  HMENU popup = GetSubMenu(loaded, 0);
  prepare(popup);
  ClientToScreen(window, &point);
  TrackPopupMenu(popup, TPM_RIGHTBUTTON, point.x, point.y, 0, g_shell.frame ? g_shell.frame : window, nullptr);
  // Destroying the loaded bar also destroys the popup taken from it, so the popup is used only
  // before this line.
  DestroyMenu(loaded);
}

}  // namespace

void PrepareMvwMenu(HMENU menu) {
  if (!g_topic.log)
    for (int item : kFolderItems) EnableMenuItem(menu, item, MF_BYCOMMAND | MF_GRAYED);
  // Download File is removed from the menu, not grayed, when neither service is present.
  if (!HaveQuorl() && !HaveDvn()) DeleteMenu(menu, IDM_DOWNLOAD_FILE, MF_BYCOMMAND);
  // A header mode above 2 counts as 0; mode 1, for example, bullets IDM_HEADERS_FULL + 1.
  const int header = g_user.headerMode <= 2 ? static_cast<int>(g_user.headerMode) : 0;
  for (int mode = 0; mode < 3; ++mode)
    Mark(menu, IDM_HEADERS_FULL + mode, mode == header, true, IDM_HEADERS_FULL, IDM_HEADERS_NONE);
}

void PrepareThreadMenu(HMENU menu) {
  const bool current = g_browser.open && g_browser.currentMessage > 0;
  EnableMenuItem(menu, IDM_CUT, MF_BYCOMMAND | (current ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, IDM_COPY, MF_BYCOMMAND | (current ? MF_ENABLED : MF_GRAYED));
  // Registering the same name returns the same format ID each time, so this finds messages another
  // window copied under "500_MESSAGE".
  const bool messages = IsClipboardFormatAvailable(RegisterClipboardFormatA("500_MESSAGE")) != 0;
  EnableMenuItem(menu, IDM_PASTE, MF_BYCOMMAND | (messages ? MF_ENABLED : MF_GRAYED));
  MarkOrderAndZoom(menu, true);
}

void PrepareZoomMenu(HMENU menu) { MarkOrderAndZoom(menu, false); }

void ShowMvwMenu(HWND window, POINT point) {
  // With bit 2 of reserved set, the MessageBase window opens in place of the menu.
  if (g_main.reserved & 2) {
    g_browserOps.OpenMbw();
    return;
  }
  Track(window, point, "PopMVWMenu", PrepareMvwMenu);
}

void ShowThreadMenu(HWND window, POINT point) { Track(window, point, "PopThreadMenu", PrepareThreadMenu); }

void ShowZoomMenu(HWND window, POINT point) { Track(window, point, "ZoomMenu", PrepareZoomMenu); }
