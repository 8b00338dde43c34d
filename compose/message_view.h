// The message view on the rich-text control: building the display of a
// message of the open topic, its fonts, and the control itself.
#pragma once
#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "compose/mime_walker.h"

// What the view asks of the other subsystems (HTML, RTF, pictures, the host
// data, the question before an overwrite). The defaults are the least
// that shows a message: lines go in as plain text (control characters as
// blanks), HTML cannot be read, RTF goes in as it stands, pictures are not
// placed (the notice stays), and the host data is not attached.
struct MessageViewHooks {
  // MarkupMessageText: styles one line and marks its links.
  void (*markupMessageText)(HWND control, const char* line, bool noColonQuotes);
  // HtmlRead: reads an HTML file into the control; false when it fails.
  bool (*htmlRead)(HWND control, const char* path);
  // InsertWrxRtf: inserts RTF text at the end.
  void (*insertWrxRtf)(HWND control, const char* text, size_t size);
  // HtmlAttach and WrxSetHostData ("ViewAcc") on a new view control.
  void (*attachHost)(HWND control, HWND parent);
  // Places a saved picture or shortcut ("View Inline"); true when the
  // attachment notice is to be left out.
  bool (*placePicture)(HWND control, const char* path);
  // The message that follows in the view's order (thread or number order);
  // 0 after the last. Split postings are looked for in this order.
  long (*nextInViewOrder)(long number);
  // The "OVERWRITE" question (1 overwrite, 2 save as, 3 cancel; never is
  // "&Never ask this again"); AskOverwrite by default.
  int (*askOverwrite)(const char* path, bool* never);
  // Notes a temporary file the view shows from, to be erased when the
  // folder is left; false when it is to be erased at once (none kept).
  bool (*viewedFile)(const char* path);
};
extern MessageViewHooks g_messageViewHooks;
extern const MessageViewHooks kDefaultMessageViewHooks;

// Shared state of the view: the files saved during the current display, the
// status bar's progress and cancel flag, and the "So&urce" flag.
extern SavedNames g_savedNames;
extern int g_viewProgress;
extern bool g_viewCancel;
extern bool g_viewSource;
// Counts the displays built, so what carries from line to line starts afresh.
extern long g_viewBuildCount;
// The line put on top of the view once a build ends (-1 none), and the view's
// scroll bar position when its control was made.
extern long g_viewScrollLine;
// The words a search went to a message for: while that message is built for
// the view, each line's first place of any of them is underlined and the
// view scrolls to the first line holding one. Showing another message drops
// them.
struct ViewSearch {
  std::vector<std::string> words;
  long number = 0;
  bool active = false;  // the build under way is the searched message's
  bool hit = false;     // a line of that build showed the text
};
extern ViewSearch g_viewSearch;
extern int g_viewStartPosition;

// False when the display was not built whole: asked for while another build
// waits (it is made after that one), or abandoned.
bool BuildMessageDisplay(HWND control, bool noColonQuotes, bool ownHeader, long number, bool append, bool copy);
// The display of a message with the files this view saved for its parts
// named, nothing written and no picture placed (the attachment remover's);
// *unsaved counts the attachments that have no saved file. False when it was
// not built.
bool BuildDisplayOfSavedParts(HWND control, bool noColonQuotes, bool ownHeader, long number, int* unsaved);
// The control's text as CR LF lines.
std::string ViewControlText(HWND control);
// True while a display is being built (an outside converter's wait lets
// other work run meanwhile).
bool MessageViewBuilding();
// While a display is being built, keeps the action to run from the main loop
// once the build has ended and returns true; otherwise false (the caller
// goes on at once). Commands that read a built display, or that would take
// the open folder from under the build, wait this way.
bool RunAfterViewBuild(std::function<void()> action);
// The view or the folder that the running build works on is going away: the
// build ends at once, touching neither its control nor the reader again.
void AbandonMessageViewBuild();
// A message of the open topic as the reader sees it, for quoting: its
// decoded text without header lines, each attachment as its notice line
// (nothing is saved), in CR LF lines. Empty when it cannot be built now.
std::string MessageDisplayText(long number, bool noColonQuotes, bool ownHeader);
void SetMessageFonts(HWND control, bool print);
HWND ResetMessageView(HWND parent);

// "File '%s' already exists!" through the "OVERWRITE" dialog (owned by
// owner): 1 overwrite, 2 save as, 3 cancel; never is "&Never ask this again".
int AskOverwrite(HWND owner, const char* path, bool* never);
INT_PTR CALLBACK OverwriteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
