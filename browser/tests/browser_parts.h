// The browser's members of the lower tables as start-up puts them, for the
// tests that run the browser without the program's start-up.
#pragma once
#include "app/window_classes.h"
#include "browser/browser.h"
#include "browser/browser_state.h"
#include "browser/list_window.h"
#include "compose/message_view.h"
#include "msgbase/topic_open.h"
#include "subscribe/file_window.h"

inline void InstallBrowserParts() {
  AddBrowserTopicOpenHooks(g_topicOpenHooks);
  AddBrowserWindowClasses(g_windowClassProcs);
  AddBrowserStateHooks(g_browserHooks);
  AddBrowserMessageViewHooks(g_messageViewHooks);
  AddListWindowFileListHooks(g_fileListHooks);
}
