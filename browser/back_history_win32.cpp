// The back-history in the program: the browser records the messages it shows
// and the commands that move record where they leave; Go Back (Previous
// Message) returns, opening the folder of the entry.
#include <windows.h>

#include "app/browser_ops.h"
#include "browser/back_history.h"
#include "browser/browser.h"
#include "browser/browser_state.h"
#include "browser/thread_list.h"
#include "core/folder_lookup.h"
#include "core/text1252.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"

namespace {

// One history for the program, recorded by every window that shows a message.
BackHistory s_history;

void Push(const char* folder, long number) { s_history.Push(folder, number); }
void PushCurrent() {
  if (g_topic.log && g_browser.open) s_history.Push(g_topic.openName, g_browser.currentMessage);
}

const char* OpenFolder() { return g_topic.log ? g_topic.openName : ""; }
long Shown() { return g_topic.log && g_browser.open ? g_browser.currentMessage : 0; }
bool Listed(const char* folder) {
  SmartPointer found;
  return findconf(found, folder);
}
bool SwitchTo(const char* folder) {
  if (g_topic.log) logclose();
  SwitchTopic(folder);
  if (g_topic.log && !g_browser.open) browse();
  return g_topic.log && SameText1252(g_topic.openName, folder);
}
void Select(long number) {
  if (g_topic.log && g_browser.open) SelectMessage(number, g_topic.openName, 1);
}
const GoBackHooks kProgram = {OpenFolder, Shown, Listed, SwitchTo, Select};

void GoBack() { s_history.GoBack(kProgram); }
bool HasHistory() { return s_history.Has(); }

}  // namespace

void ClearBackHistory() { s_history.Clear(); }

void AddBackHistoryHooks(BrowserHooks& hooks) { hooks.pushHistory = Push; }

void AddBackHistoryOperations(BrowserOps& ops) {
  ops.PushHistory = PushCurrent;
  ops.GoBack = GoBack;
  ops.HasHistory = HasHistory;
}
