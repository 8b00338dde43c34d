// Every hook member of the program's tables, by name, beside its default:
// what the audit of the installed program walks. It lives with the test, not
// in the program: the program never asks itself about its tables.
#include "shell/tests/hook_audit.h"

#include <cstring>
#include <type_traits>

#include "app/child_process.h"
#include "app/browser_ops.h"
#include "app/compose_ops.h"
#include "app/maintenance_ops.h"
#include "app/online_ops.h"
#include "app/shell_ops.h"
#include "app/subscribe_ops.h"
#include "app/window_classes.h"
#include "browser/browser.h"
#include "browser/browser_state.h"
#include "browser/mbw.h"
#include "browser/run_file.h"
#include "browser/vlb.h"
#include "compose/addr_book.h"
#include "compose/addr_list.h"
#include "compose/compose.h"
#include "compose/message_block.h"
#include "compose/message_view.h"
#include "compose/outgoing.h"
#include "compose/wrx_link.h"
#include "core/fileio.h"
#include "core/folder_names.h"
#include "core/resstr.h"
#include "core/service_dirs.h"
#include "core/small_text.h"
#include "core/system_helpers.h"
#include "core/ui_seams.h"
#include "core/user_settings.h"
#include "core/virtual_array.h"
#include "msgbase/change_detect.h"
#include "msgbase/conf_list.h"
#include "msgbase/maintenance.h"
#include "msgbase/maintenance_internal.h"
#include "msgbase/message_ops.h"
#include "msgbase/msgid_list.h"
#include "msgbase/service_config.h"
#include "msgbase/topic_open.h"
#include "msgbase/user_folders.h"
#include "online/connect.h"
#include "online/connect_window.h"
#include "online/ghosts.h"
#include "online/outbasket_window.h"
#include "online/scheduler.h"
#include "online/script_cmd.h"
#include "online/script_params.h"
#include "shell/author_picture_window.h"
#include "shell/protocol_registration_win.h"
#include "spell/front.h"
#include "spell/spellfile.h"
#include "subscribe/file_window.h"
#include "subscribe/moderators.h"
#include "subscribe/sections_hooks.h"
#include "subscribe/subscribe_changes.h"
#include "subscribe/subscribe_lists.h"
#include "subscribe/subscribe_window.h"
#include "wrx/html/html.h"
#include "wrx/wrx.h"
#include "wrx/wrx_block.h"
#include "wrx/wrx_picture.h"

namespace {

// One row of the audit: where a hook member lives in the program's table, where its default lives
// in the matching constant table, and how many bytes to compare. Rows are built only through HOOK,
// so the two names are the exact spellings written in kMembers, and the two addresses point at the
// same member of a live table and its default.
struct HookMember {
  // The table's name as written in the HOOK row, for example "g_ui". Marks in kOptional are
  // matched against this text with strcmp, so the spelling must agree to the letter.
  const char* table;
  // The member's name as written in the HOOK row, for example "messageBox". For rows made from the
  // PELMORA lists, it is the name argument the list passes for that member.
  const char* member;
  // Address of the member inside the program's global table. The address is fixed when kMembers is
  // built, but the bytes behind it are read at each audit call, so a result shows whatever the
  // program has installed by then.
  const void* live;
  // Address of the same member in the default table. It is the value the live member is judged
  // against, and it is only read, never written through.
  const void* fallback;
  // The member's own size from sizeof, so AtDefault compares exactly that member's bytes and none
  // of its neighbours'. On a 64-bit build this is 8 for a pointer member and 4 for an int member.
  size_t size;
  // Set by IsFunction. When false, the row still takes part in UnwiredHooks and
  // WiredButMarkedKept, which only compare bytes. FunctionIn yields null for it, though, so
  // SharedFunctions passes it over.
  bool function;  // a function pointer, not a number kept beside them
};

// Takes the live member only to deduce its declared type. The value is never read, so the call is
// a constant expression and can fill the last field of a HOOK row. Example: for a member of type
// int (*)(HWND), Member is that pointer type and the result is true; for an int member it is
// false.
template <typename Member>
constexpr bool IsFunction(const Member&) {
  // std::is_pointer is true for any pointer type, function or object, and false for integers.
  // Deduction through const Member& already drops the reference and top-level const, so the trait
  // sees the plain member type.
  return std::is_pointer<Member>::value;
}

// Builds one brace-initialised HookMember from a table, its default and a member name; #table and
// #member turn the tokens into the two name strings. Example: HOOK(g_ui, kDefaultUiSeams, beep)
// gives { "g_ui", "beep", &g_ui.beep, &kDefaultUiSeams.beep, sizeof(g_ui.beep),
// IsFunction(g_ui.beep) }. Naming a member the table lacks fails to compile, so a renamed member
// breaks the build rather than slipping past the audit.
#define HOOK(table, fallback, member) \
  { #table, #member, &table.member, &fallback.member, sizeof(table.member), IsFunction(table.member) }
// Callbacks for the PELMORA_* member lists. Each list calls its callback once per member with four
// arguments, and only the name is used, to make a HOOK row against the matching ops table and its
// default. The trailing comma lets an operations list and a queries list expand one after the
// other inside the array initialiser. HOOK stringises its member argument after the name has been
// substituted, so the row carries the real member name, such as the "bookmarkSetName" that a
// kOptional mark looks for.
#define BROWSER_MEMBER(result, name, params, last) HOOK(g_browserOps, kDefaultBrowserOps, name),
#define COMPOSE_MEMBER(result, name, params, last) HOOK(g_composeOps, kDefaultComposeOps, name),
#define ONLINE_MEMBER(result, name, params, last) HOOK(g_onlineOps, kDefaultOnlineOps, name),
#define SUBSCRIBE_MEMBER(result, name, params, last) HOOK(g_subscribeOps, kDefaultSubscribeOps, name),
#define MAINTENANCE_MEMBER(result, name, params, last) HOOK(g_maintenanceOps, kDefaultMaintenanceOps, name),
#define SHELL_MEMBER(result, name, params, last) HOOK(g_shellOps, kDefaultShellOps, name),

// Every audited member, one row each, grouped under the header that declares its table.
// UnwiredHooks, WiredButMarkedKept and SharedFunctions report names in this order, and
// SharedFunctions puts the earlier row on the left of each pair. A member that a table gains needs
// a row here; for the hand-written tables, the size checks below stop the build until it has one.
const HookMember kMembers[] = {
    // core/ui_seams.h
    HOOK(g_ui, kDefaultUiSeams, messageBox),
    HOOK(g_ui, kDefaultUiSeams, dialogBox),
    HOOK(g_ui, kDefaultUiSeams, setStatusText),
    HOOK(g_ui, kDefaultUiSeams, winHelp),
    HOOK(g_ui, kDefaultUiSeams, statusPrint),
    HOOK(g_ui, kDefaultUiSeams, beep),
    HOOK(g_ui, kDefaultUiSeams, closeStatusWindow),
    // core/ui_seams.h
    HOOK(g_prompt, kDefaultPromptSeam, answer),
    // core/folder_names.h
    HOOK(g_folderNameHooks, kDefaultFolderNameHooks, openFolderName),
    // core/service_dirs.h
    HOOK(g_serviceDirsHooks, kDefaultServiceDirsHooks, copyFileWrite),
    // core/virtual_array.h
    HOOK(g_virtualArrayHooks, kDefaultVirtualArrayHooks, showError),
    HOOK(g_virtualArrayHooks, kDefaultVirtualArrayHooks, createSwap),
    HOOK(g_virtualArrayHooks, kDefaultVirtualArrayHooks, readSwap),
    HOOK(g_virtualArrayHooks, kDefaultVirtualArrayHooks, writeSwap),
    HOOK(g_virtualArrayHooks, kDefaultVirtualArrayHooks, swapSize),
    HOOK(g_virtualArrayHooks, kDefaultVirtualArrayHooks, closeSwap),
    HOOK(g_virtualArrayHooks, kDefaultVirtualArrayHooks, physicalMemory),
    HOOK(g_virtualArrayHooks, kDefaultVirtualArrayHooks, allocateBuffer),
    // core/small_text.h
    HOOK(g_clockHooks, kDefaultClockHooks, localZoneOffset),
    // core/small_text.h
    HOOK(g_messageLines, kNoMessageLines, readLine),
    HOOK(g_messageLines, kNoMessageLines, tell),
    HOOK(g_messageLines, kNoMessageLines, seek),
    // core/fileio.h
    HOOK(g_fileIoHooks, kDefaultFileIoHooks, getNetConnection),
    HOOK(g_fileIoHooks, kDefaultFileIoHooks, preTranslateMessage),
    HOOK(g_fileIoHooks, kDefaultFileIoHooks, getComputerName),
    // core/user_settings.h
    HOOK(g_screenHooks, kDefaultScreenHooks, metrics),
    // core/user_settings.h
    HOOK(g_userSettingsHooks, kDefaultUserSettingsHooks, readToolbarSettings),
    HOOK(g_userSettingsHooks, kDefaultUserSettingsHooks, rebuild),
    // core/resstr.h
    HOOK(g_ctl3dHooks, kNoCtl3dHooks, subclassDialog),
    HOOK(g_ctl3dHooks, kNoCtl3dHooks, ctlColor),
    // core/system_helpers.h
    HOOK(g_systemHelperHooks, kDefaultSystemHelperHooks, runFileDialog),
    // wrx/wrx_picture.h
    HOOK(g_wrxPictureHooks, kDefaultWrxPictureHooks, displayBits),
    HOOK(g_wrxPictureHooks, kDefaultWrxPictureHooks, selectPalette),
    // wrx/wrx.h
    HOOK(g_wrxHooks, kDefaultWrxHooks, messageBox),
    HOOK(g_wrxHooks, kDefaultWrxHooks, help),
    HOOK(g_wrxHooks, kDefaultWrxHooks, debugLine),
    HOOK(g_wrxHooks, kDefaultWrxHooks, beep),
    HOOK(g_wrxHooks, kDefaultWrxHooks, errorObserver),
    // wrx/wrx.h
    HOOK(g_wrxPrintHooks, kDefaultWrxPrintHooks, createDC),
    HOOK(g_wrxPrintHooks, kDefaultWrxPrintHooks, startDoc),
    HOOK(g_wrxPrintHooks, kDefaultWrxPrintHooks, startPage),
    HOOK(g_wrxPrintHooks, kDefaultWrxPrintHooks, endPage),
    HOOK(g_wrxPrintHooks, kDefaultWrxPrintHooks, endDoc),
    HOOK(g_wrxPrintHooks, kDefaultWrxPrintHooks, abortDoc),
    HOOK(g_wrxPrintHooks, kDefaultWrxPrintHooks, printDlg),
    // wrx/wrx_block.h
    HOOK(g_wrxColourHooks, kDefaultWrxColourHooks, chooseColor),
    // wrx/wrx_block.h
    HOOK(g_wrxPaginateHooks, kDefaultPaginateHooks, chunkDone),
    // wrx/html/html.h
    HOOK(g_htmlHooks, kDefaultHtmlHooks, errorBox),
    HOOK(g_htmlHooks, kDefaultHtmlHooks, debugLine),
    HOOK(g_htmlHooks, kDefaultHtmlHooks, readStep),
    // msgbase/user_folders.h
    HOOK(g_userFileRewriteHooks, kDefaultUserFileRewriteHooks, createTemp),
    HOOK(g_userFileRewriteHooks, kDefaultUserFileRewriteHooks, closeTemp),
    HOOK(g_userFileRewriteHooks, kDefaultUserFileRewriteHooks, moveOver),
    HOOK(g_userFileRewriteHooks, kDefaultUserFileRewriteHooks, eraseTemp),
    // msgbase/msgid_list.h
    HOOK(g_msgIdListHooks, kDefaultMsgIdListHooks, milliseconds),
    // msgbase/change_detect.h
    HOOK(g_importProgram, kDefaultImportProgramSeam, start),
    // msgbase/service_config.h
    HOOK(g_serviceConfigHooks, kDefaultServiceConfigHooks, rebuildMainMenu),
    // msgbase/maintenance.h
    HOOK(g_maintenanceHooks, kDefaultMaintenanceHooks, runAndWait),
    HOOK(g_maintenanceHooks, kDefaultMaintenanceHooks, editMessageSections),
    HOOK(g_maintenanceHooks, kDefaultMaintenanceHooks, dieAt),
    HOOK(g_maintenanceHooks, kDefaultMaintenanceHooks, addFolderScriptCmd),
    HOOK(g_maintenanceHooks, kDefaultMaintenanceHooks, browserMessage),
    HOOK(g_maintenanceHooks, kDefaultMaintenanceHooks, showMessage),
    // msgbase/conf_list.h
    HOOK(g_messageBaseHooks, kDefaultMessageBaseHooks, folderFilter),
    HOOK(g_messageBaseHooks, kDefaultMessageBaseHooks, fillList),
    HOOK(g_messageBaseHooks, kDefaultMessageBaseHooks, selectFolder),
    HOOK(g_messageBaseHooks, kDefaultMessageBaseHooks, isModeratedTopic),
    HOOK(g_messageBaseHooks, kDefaultMessageBaseHooks, longOperation),
    HOOK(g_messageBaseHooks, kDefaultMessageBaseHooks, applyFolderOrder),
    HOOK(g_messageBaseHooks, kDefaultMessageBaseHooks, loadUserInfo),
    HOOK(g_messageBaseHooks, kDefaultMessageBaseHooks, selection),
    HOOK(g_messageBaseHooks, kDefaultMessageBaseHooks, windowExists),
    HOOK(g_messageBaseHooks, kDefaultMessageBaseHooks, windowActive),
    HOOK(g_messageBaseHooks, kDefaultMessageBaseHooks, refreshFolders),
    HOOK(g_messageBaseHooks, kDefaultMessageBaseHooks, abortCommand),
    // msgbase/maintenance_internal.h
    HOOK(g_scanProgressHooks, kDefaultScanProgressHooks, milliseconds),
    // msgbase/topic_open.h
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, browse),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, closeBrowser),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, browserOpen),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, messageOrder),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, nextNewMessage),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, resignFilter),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, repaintList),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, updateFolderView),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, updateCommandStates),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, setMainTitle),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, repaintStatusBar),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, isIgnored),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, ghostsChanged),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, refreshGhosts),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, abortCommand),
    HOOK(g_topicOpenHooks, kDefaultTopicOpenHooks, closeBrowserWindow),
    // msgbase/topic_open.h
    HOOK(g_rebuildPaceHooks, kDefaultRebuildPaceHooks, pace),
    // msgbase/message_ops.h
    HOOK(g_messageOpsHooks, kDefaultMessageOpsHooks, makeScriptCmd),
    HOOK(g_messageOpsHooks, kDefaultMessageOpsHooks, canModerateTopic),
    HOOK(g_messageOpsHooks, kDefaultMessageOpsHooks, actionFile),
    HOOK(g_messageOpsHooks, kDefaultMessageOpsHooks, cancelFormat),
    HOOK(g_messageOpsHooks, kDefaultMessageOpsHooks, ownAddress),
    // app/child_process.h
    HOOK(g_childProcessHooks, kDefaultChildProcessHooks, winExec),
    // app/browser_ops.h
    PELMORA_BROWSER_OPERATIONS(BROWSER_MEMBER) PELMORA_BROWSER_QUERIES(BROWSER_MEMBER)
    // app/compose_ops.h
    PELMORA_COMPOSE_OPERATIONS(COMPOSE_MEMBER) PELMORA_COMPOSE_QUERIES(COMPOSE_MEMBER)
    // app/online_ops.h
    PELMORA_ONLINE_OPERATIONS(ONLINE_MEMBER) PELMORA_ONLINE_QUERIES(ONLINE_MEMBER)
    // app/subscribe_ops.h
    PELMORA_SUBSCRIBE_OPERATIONS(SUBSCRIBE_MEMBER) PELMORA_SUBSCRIBE_QUERIES(SUBSCRIBE_MEMBER)
    // app/maintenance_ops.h
    PELMORA_MAINTENANCE_OPERATIONS(MAINTENANCE_MEMBER) PELMORA_MAINTENANCE_QUERIES(MAINTENANCE_MEMBER)
    // app/shell_ops.h
    PELMORA_SHELL_OPERATIONS(SHELL_MEMBER) PELMORA_SHELL_QUERIES(SHELL_MEMBER)
    // app/window_classes.h
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, browser),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, outbasket),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, toolbar),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, toolbarTip),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, connect),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, subscribe),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, bookmarks),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, resumes),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, fileList),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, scheduler),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, portrait),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, messageBase),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, addressBook),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, editor),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, messageWindow),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, libraryList),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, fontPreview),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, tipOfTheDay),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, registerVlbClass),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, registerProgressBar),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, registerTabControl),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, htmlInit),
    HOOK(g_windowClassProcs, kDefaultWindowClassProcs, registerWrxClass),
    // compose/addr_list.h
    HOOK(g_addrListHooks, kDefaultAddrListHooks, mailDomains),
    HOOK(g_addrListHooks, kDefaultAddrListHooks, serviceSetting),
    HOOK(g_addrListHooks, kDefaultAddrListHooks, userName),
    HOOK(g_addrListHooks, kDefaultAddrListHooks, openTopicName),
    HOOK(g_addrListHooks, kDefaultAddrListHooks, openMessage),
    HOOK(g_addrListHooks, kDefaultAddrListHooks, nextLine),
    // compose/wrx_link.h
    HOOK(g_wrxLinkHooks, kDefaultWrxLinkHooks, logLine),
    HOOK(g_wrxLinkHooks, kDefaultWrxLinkHooks, open),
    HOOK(g_wrxLinkHooks, kDefaultWrxLinkHooks, importCard),
    // compose/addr_book.h
    HOOK(g_addrBookHooks, kDefaultAddrBookHooks, compareKeys),
    HOOK(g_addrBookHooks, kDefaultAddrBookHooks, sortByWholeName),
    HOOK(g_addrBookHooks, kDefaultAddrBookHooks, readFile),
    HOOK(g_addrBookHooks, kDefaultAddrBookHooks, replaceFile),
    // compose/message_view.h
    HOOK(g_messageViewHooks, kDefaultMessageViewHooks, markupMessageText),
    HOOK(g_messageViewHooks, kDefaultMessageViewHooks, htmlRead),
    HOOK(g_messageViewHooks, kDefaultMessageViewHooks, insertWrxRtf),
    HOOK(g_messageViewHooks, kDefaultMessageViewHooks, attachHost),
    HOOK(g_messageViewHooks, kDefaultMessageViewHooks, placePicture),
    HOOK(g_messageViewHooks, kDefaultMessageViewHooks, nextInViewOrder),
    HOOK(g_messageViewHooks, kDefaultMessageViewHooks, askOverwrite),
    HOOK(g_messageViewHooks, kDefaultMessageViewHooks, viewedFile),
    // compose/message_block.h
    HOOK(g_editorControlHooks, kDefaultEditorControlHooks, readFields),
    HOOK(g_editorControlHooks, kDefaultEditorControlHooks, bodyWithSoftBreaks),
    // compose/outgoing.h
    HOOK(g_outgoingHooks, kDefaultOutgoingHooks, pumpMessages),
    // compose/compose.h
    HOOK(g_editorSpellHooks, kDefaultEditorSpellHooks, checkEditor),
    // compose/compose.h
    HOOK(g_composeHooks, kDefaultComposeHooks, actionEdited),
    HOOK(g_composeHooks, kDefaultComposeHooks, queuePutResume),
    HOOK(g_composeHooks, kDefaultComposeHooks, runNotesProgram),
    HOOK(g_composeHooks, kDefaultComposeHooks, outbasketWindow),
    // spell/front.h
    HOOK(g_spellFrontHooks, kDefaultSpellFrontHooks, debugLog),
    // spell/spellfile.h
    HOOK(g_spellRewriteHooks, kDefaultSpellRewriteHooks, createTemp),
    HOOK(g_spellRewriteHooks, kDefaultSpellRewriteHooks, closeTemp),
    HOOK(g_spellRewriteHooks, kDefaultSpellRewriteHooks, moveOver),
    HOOK(g_spellRewriteHooks, kDefaultSpellRewriteHooks, eraseTemp),
    // online/ghosts.h
    HOOK(g_ghostHooks, kDefaultGhostHooks, openTopicName),
    HOOK(g_ghostHooks, kDefaultGhostHooks, dataDirectory),
    HOOK(g_ghostHooks, kDefaultGhostHooks, fileTime),
    HOOK(g_ghostHooks, kDefaultGhostHooks, readFile),
    HOOK(g_ghostHooks, kDefaultGhostHooks, refreshGhostRows),
    // online/script_params.h
    HOOK(g_scriptParamsHooks, kDefaultScriptParamsHooks, chooseForumSections),
    HOOK(g_scriptParamsHooks, kDefaultScriptParamsHooks, chooseLibraries),
    HOOK(g_scriptParamsHooks, kDefaultScriptParamsHooks, loadLibraries),
    HOOK(g_scriptParamsHooks, kDefaultScriptParamsHooks, loadSections),
    HOOK(g_scriptParamsHooks, kDefaultScriptParamsHooks, addressBookNames),
    HOOK(g_scriptParamsHooks, kDefaultScriptParamsHooks, promptFile),
    HOOK(g_scriptParamsHooks, kDefaultScriptParamsHooks, currentMessageStart),
    // online/connect.h
    HOOK(g_connectHooks, kDefaultConnectHooks, runAndWait),
    HOOK(g_connectHooks, kDefaultConnectHooks, callPreProcess),
    HOOK(g_connectHooks, kDefaultConnectHooks, callPostProcess),
    HOOK(g_connectHooks, kDefaultConnectHooks, review),
    HOOK(g_connectHooks, kDefaultConnectHooks, addShow),
    HOOK(g_connectHooks, kDefaultConnectHooks, runDueJobs),
    HOOK(g_connectHooks, kDefaultConnectHooks, refreshFolderInfo),
    HOOK(g_connectHooks, kDefaultConnectHooks, step),
    // online/outbasket_window.h
    HOOK(g_outbasketWindowHooks, kDefaultOutbasketWindowHooks, editMessage),
    HOOK(g_outbasketWindowHooks, kDefaultOutbasketWindowHooks, mdiClient),
    HOOK(g_outbasketWindowHooks, kDefaultOutbasketWindowHooks, selectedFolder),
    HOOK(g_outbasketWindowHooks, kDefaultOutbasketWindowHooks, drawPicture),
    // online/connect_window.h
    HOOK(g_connectWindowHooks, kDefaultConnectWindowHooks, selectMessageSections),
    HOOK(g_connectWindowHooks, kDefaultConnectWindowHooks, promptSelectionFile),
    // online/script_cmd.h
    HOOK(g_scriptCmdHooks, kDefaultScriptCmdHooks, currentFolder),
    HOOK(g_scriptCmdHooks, kDefaultScriptCmdHooks, currentMessage),
    HOOK(g_scriptCmdHooks, kDefaultScriptCmdHooks, askParameters),
    // online/scheduler.h
    HOOK(g_schedulerHooks, kDefaultSchedulerHooks, now),
    HOOK(g_schedulerHooks, kDefaultSchedulerHooks, selectService),
    // subscribe/file_window.h
    HOOK(g_copyFileHooks, kDefaultCopyFileHooks, write),
    // subscribe/file_window.h
    HOOK(g_fileListHooks, kDefaultFileListHooks, openFileList),
    HOOK(g_fileListHooks, kDefaultFileListHooks, QueueDownloadScript),
    HOOK(g_fileListHooks, kDefaultFileListHooks, editPlainFile),
    // subscribe/subscribe_window.h
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, setUp),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, reset),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, append),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, selectedValues),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, selectAll),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, rowCount),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, rowValue),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, insertRow),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, deleteRow),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, caret),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, setCaret),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, topRow),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, setTopRow),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, rowsPerPage),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, selectRow),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, doubleClick),
    HOOK(g_subscribeListHooks, kDefaultSubscribeListHooks, selectionChange),
    // subscribe/subscribe_changes.h
    HOOK(g_subscribeChangeHooks, kDefaultSubscribeChangeHooks, ask),
    HOOK(g_subscribeChangeHooks, kDefaultSubscribeChangeHooks, tell),
    HOOK(g_subscribeChangeHooks, kDefaultSubscribeChangeHooks, hasLocalFolder),
    HOOK(g_subscribeChangeHooks, kDefaultSubscribeChangeHooks, deleteFolders),
    HOOK(g_subscribeChangeHooks, kDefaultSubscribeChangeHooks, appendAction),
    HOOK(g_subscribeChangeHooks, kDefaultSubscribeChangeHooks, findScriptAction),
    HOOK(g_subscribeChangeHooks, kDefaultSubscribeChangeHooks, askRefresh),
    // subscribe/moderators.h
    HOOK(g_moderatorListHooks, kDefaultModeratorListHooks, path),
    HOOK(g_moderatorListHooks, kDefaultModeratorListHooks, openForEdit),
    HOOK(g_moderatorListHooks, kDefaultModeratorListHooks, openForRead),
    HOOK(g_moderatorListHooks, kDefaultModeratorListHooks, close),
    HOOK(g_moderatorListHooks, kDefaultModeratorListHooks, exists),
    HOOK(g_moderatorListHooks, kDefaultModeratorListHooks, seen),
    HOOK(g_moderatorListHooks, kDefaultModeratorListHooks, userName),
    HOOK(g_moderatorListHooks, kDefaultModeratorListHooks, selectUser),
    HOOK(g_moderatorListHooks, kDefaultModeratorListHooks, safeWrite),
    // subscribe/sections_hooks.h
    HOOK(g_sectionHooks, kDefaultSectionHooks, selectService),
    // subscribe/subscribe_lists.h
    HOOK(g_subscribeFileHooks, kDefaultSubscribeFileHooks, openRead),
    HOOK(g_subscribeFileHooks, kDefaultSubscribeFileHooks, examine),
    HOOK(g_subscribeFileHooks, kDefaultSubscribeFileHooks, setModified),
    HOOK(g_subscribeFileHooks, kDefaultSubscribeFileHooks, remove),
    HOOK(g_subscribeFileHooks, kDefaultSubscribeFileHooks, namFiles),
    HOOK(g_subscribeFileHooks, kDefaultSubscribeFileHooks, safeWrite),
    // browser/browser.h
    HOOK(g_messageClipboardHooks, kDefaultMessageClipboardHooks, setClipboardData),
    // browser/browser.h
    // browser/browser.h
    HOOK(g_followLinkHooks, kDefaultFollowLinkHooks, pgpDecodeMessage),
    // browser/browser.h
    HOOK(g_printHooks, kDefaultPrintHooks, printDlg),
    HOOK(g_printHooks, kDefaultPrintHooks, pageSetupDlg),
    HOOK(g_printHooks, kDefaultPrintHooks, saveFileName),
    // browser/browser.h
    HOOK(g_browserViewHooks, kDefaultBrowserViewHooks, create),
    HOOK(g_browserViewHooks, kDefaultBrowserViewHooks, show),
    // browser/run_file.h
    HOOK(g_runFileHooks, kDefaultRunFileHooks, choose),
    HOOK(g_runFileHooks, kDefaultRunFileHooks, open),
    // browser/mbw.h
    HOOK(g_folderPropertiesHooks, kDefaultFolderPropertiesHooks, copyFile),
    // browser/vlb.h
    HOOK(g_vlbHooks, kDefaultVlbHooks, isNewShell),
    HOOK(g_vlbHooks, kDefaultVlbHooks, threadBackground),
    // browser/browser_state.h
    HOOK(g_browserHooks, kDefaultBrowserHooks, getGhostKind),
    HOOK(g_browserHooks, kDefaultBrowserHooks, nextGhost),
    HOOK(g_browserHooks, kDefaultBrowserHooks, frameCommand),
    HOOK(g_browserHooks, kDefaultBrowserHooks, pushHistory),
    HOOK(g_browserHooks, kDefaultBrowserHooks, setStatusProgress),
    HOOK(g_browserHooks, kDefaultBrowserHooks, currentMessageShown),
    HOOK(g_browserHooks, kDefaultBrowserHooks, bookmarkManagerSelection),
    // shell/author_picture_window.h
    HOOK(g_authorSoundHooks, kDefaultAuthorSoundHooks, playSound),
    // shell/protocol_registration_win.h
    HOOK(g_registryHooks, kDefaultRegistryHooks, writeValue),
    HOOK(g_registryHooks, kDefaultRegistryHooks, readDefault),
    HOOK(g_registryHooks, kDefaultRegistryHooks, askDefault),
};

#undef BROWSER_MEMBER
#undef COMPOSE_MEMBER
#undef ONLINE_MEMBER
#undef SUBSCRIBE_MEMBER
#undef MAINTENANCE_MEMBER
#undef SHELL_MEMBER
#undef HOOK

// A member added to a table and not listed here would escape the audit.
static_assert(sizeof(UiSeams) == 7 * sizeof(void*), "every member of UiSeams is listed");
// Each count treats every member as one pointer's room, so a one-member table is exactly one
// pointer in size. Adding a member grows sizeof and fails the assert until a row is added above
// and the number raised; renaming a member breaks its HOOK row instead.
static_assert(sizeof(PromptSeam) == 1 * sizeof(void*), "every member of PromptSeam is listed");
static_assert(sizeof(FolderNameHooks) == 1 * sizeof(void*), "every member of FolderNameHooks is listed");
static_assert(sizeof(ServiceDirsHooks) == 1 * sizeof(void*), "every member of ServiceDirsHooks is listed");
// Eight, matching the eight rows listed under core/virtual_array.h, every one of which kOptional
// marks as kept.
static_assert(sizeof(VirtualArrayHooks) == 8 * sizeof(void*), "every member of VirtualArrayHooks is listed");
static_assert(sizeof(ClockHooks) == 1 * sizeof(void*), "every member of ClockHooks is listed");
static_assert(sizeof(MessageLineReader) == 3 * sizeof(void*), "every member of MessageLineReader is listed");
static_assert(sizeof(FileIoHooks) == 3 * sizeof(void*), "every member of FileIoHooks is listed");
static_assert(sizeof(ScreenHooks) == 1 * sizeof(void*), "every member of ScreenHooks is listed");
static_assert(sizeof(UserSettingsHooks) == 2 * sizeof(void*), "every member of UserSettingsHooks is listed");
static_assert(sizeof(Ctl3dHooks) == 2 * sizeof(void*), "every member of Ctl3dHooks is listed");
static_assert(sizeof(SystemHelperHooks) == 1 * sizeof(void*), "every member of SystemHelperHooks is listed");
static_assert(sizeof(WrxPictureHooks) == 2 * sizeof(void*), "every member of WrxPictureHooks is listed");
static_assert(sizeof(WrxHooks) == 5 * sizeof(void*), "every member of WrxHooks is listed");
static_assert(sizeof(WrxPrintHooks) == 7 * sizeof(void*), "every member of WrxPrintHooks is listed");
static_assert(sizeof(WrxColourHooks) == 1 * sizeof(void*), "every member of WrxColourHooks is listed");
static_assert(sizeof(WrxPaginateHooks) == 1 * sizeof(void*), "every member of WrxPaginateHooks is listed");
static_assert(sizeof(HtmlHooks) == 3 * sizeof(void*), "every member of HtmlHooks is listed");
// SafeWriteHooks is asserted here and again further down, at each point in the order where a
// four-member rewrite table (createTemp, closeTemp, moveOver, eraseTemp) is listed. Asserting the
// same size twice is harmless, since a static_assert only has to hold.
static_assert(sizeof(SafeWriteHooks) == 4 * sizeof(void*), "every member of SafeWriteHooks is listed");
static_assert(sizeof(MsgIdListHooks) == 1 * sizeof(void*), "every member of MsgIdListHooks is listed");
static_assert(sizeof(ImportProgramSeam) == 1 * sizeof(void*), "every member of ImportProgramSeam is listed");
static_assert(sizeof(ServiceConfigHooks) == 1 * sizeof(void*), "every member of ServiceConfigHooks is listed");
static_assert(sizeof(MaintenanceHooks) == 6 * sizeof(void*), "every member of MaintenanceHooks is listed");
// Twelve, matching the twelve g_messageBaseHooks rows from folderFilter to abortCommand.
static_assert(sizeof(MessageBaseHooks) == 12 * sizeof(void*), "every member of MessageBaseHooks is listed");
static_assert(sizeof(ScanProgressHooks) == 1 * sizeof(void*), "every member of ScanProgressHooks is listed");
// Sixteen, matching the sixteen g_topicOpenHooks rows from browse to closeBrowserWindow.
// RebuildPaceHooks shares the msgbase/topic_open.h group but is counted on its own, just below.
static_assert(sizeof(TopicOpenHooks) == 16 * sizeof(void*), "every member of TopicOpenHooks is listed");
static_assert(sizeof(RebuildPaceHooks) == 1 * sizeof(void*), "every member of RebuildPaceHooks is listed");
static_assert(sizeof(MessageOpsHooks) == 5 * sizeof(void*), "every member of MessageOpsHooks is listed");
static_assert(sizeof(ChildProcessHooks) == 1 * sizeof(void*), "every member of ChildProcessHooks is listed");
// Twenty-three slots, one for each g_windowClassProcs row from browser to registerWrxClass. The
// register rows and htmlInit take a pointer's room each, as far as this count goes, like the
// window procedures beside them.
static_assert(sizeof(WindowClassProcs) == 23 * sizeof(void*), "every member of WindowClassProcs is listed");
static_assert(sizeof(AddrListHooks) == 6 * sizeof(void*), "every member of AddrListHooks is listed");
static_assert(sizeof(WrxLinkHooks) == 3 * sizeof(void*), "every member of WrxLinkHooks is listed");
static_assert(sizeof(AddrBookHooks) == 4 * sizeof(void*), "every member of AddrBookHooks is listed");
static_assert(sizeof(MessageViewHooks) == 8 * sizeof(void*), "every member of MessageViewHooks is listed");
static_assert(sizeof(EditorControlHooks) == 2 * sizeof(void*), "every member of EditorControlHooks is listed");
static_assert(sizeof(OutgoingHooks) == 1 * sizeof(void*), "every member of OutgoingHooks is listed");
static_assert(sizeof(EditorSpellHooks) == 1 * sizeof(void*), "every member of EditorSpellHooks is listed");
static_assert(sizeof(ComposeHooks) == 4 * sizeof(void*), "every member of ComposeHooks is listed");
static_assert(sizeof(SpellFrontHooks) == 1 * sizeof(void*), "every member of SpellFrontHooks is listed");
static_assert(sizeof(SafeWriteHooks) == 4 * sizeof(void*), "every member of SafeWriteHooks is listed");
static_assert(sizeof(GhostHooks) == 5 * sizeof(void*), "every member of GhostHooks is listed");
static_assert(sizeof(ScriptParamsHooks) == 7 * sizeof(void*), "every member of ScriptParamsHooks is listed");
static_assert(sizeof(ConnectHooks) == 8 * sizeof(void*), "every member of ConnectHooks is listed");
static_assert(sizeof(OutbasketWindowHooks) == 4 * sizeof(void*), "every member of OutbasketWindowHooks is listed");
static_assert(sizeof(ConnectWindowHooks) == 2 * sizeof(void*), "every member of ConnectWindowHooks is listed");
static_assert(sizeof(ScriptCmdHooks) == 3 * sizeof(void*), "every member of ScriptCmdHooks is listed");
static_assert(sizeof(SchedulerHooks) == 2 * sizeof(void*), "every member of SchedulerHooks is listed");
static_assert(sizeof(CopyFileHooks) == 1 * sizeof(void*), "every member of CopyFileHooks is listed");
static_assert(sizeof(FileListHooks) == 3 * sizeof(void*), "every member of FileListHooks is listed");
// Seventeen rows are listed for g_subscribeListHooks, so on a 64-bit build two of them are
// four-byte non-pointers. IsFunction is false for those two: AtDefault still compares them, while
// SharedFunctions skips them. On 64 bits, 15 × 8 + 2 × 4 = 128 bytes leaves no room for padding,
// so the assert holds only while the two int-sized members sit side by side.
static_assert(sizeof(SubscribeListHooks) == 15 * sizeof(void*) + 2 * sizeof(int),
              "every member of SubscribeListHooks is listed");
static_assert(sizeof(SubscribeChangeHooks) == 7 * sizeof(void*), "every member of SubscribeChangeHooks is listed");
static_assert(sizeof(ModeratorListHooks) == 9 * sizeof(void*), "every member of ModeratorListHooks is listed");
static_assert(sizeof(SectionHooks) == 1 * sizeof(void*), "every member of SectionHooks is listed");
static_assert(sizeof(SubscribeFileHooks) == 6 * sizeof(void*), "every member of SubscribeFileHooks is listed");
static_assert(sizeof(MessageClipboardHooks) == 1 * sizeof(void*), "every member of MessageClipboardHooks is listed");
static_assert(sizeof(FollowLinkHooks) == 1 * sizeof(void*), "every member of FollowLinkHooks is listed");
static_assert(sizeof(PrintHooks) == 3 * sizeof(void*), "every member of PrintHooks is listed");
static_assert(sizeof(BrowserViewHooks) == 2 * sizeof(void*), "every member of BrowserViewHooks is listed");
static_assert(sizeof(RunFileHooks) == 2 * sizeof(void*), "every member of RunFileHooks is listed");
static_assert(sizeof(FolderPropertiesHooks) == 1 * sizeof(void*), "every member of FolderPropertiesHooks is listed");
static_assert(sizeof(VlbHooks) == 2 * sizeof(void*), "every member of VlbHooks is listed");
// Seven, one for each g_browserHooks row from getGhostKind to bookmarkManagerSelection.
static_assert(sizeof(BrowserHooks) == 7 * sizeof(void*), "every member of BrowserHooks is listed");
static_assert(sizeof(AuthorSoundHooks) == 1 * sizeof(void*), "every member of AuthorSoundHooks is listed");
// The six ops tables filled from the PELMORA lists have no count check here. Their rows are
// exactly what those lists expand to, so a member left out of a list is also left out of the
// audit.
static_assert(sizeof(RegistryHooks) == 3 * sizeof(void*), "every member of RegistryHooks is listed");

// Members whose default is the program's own (a Windows call, the module's
// own file or clock access, kept as a seam so tests can stand in), or whose
// owner lies outside the program and may be absent. Each is named: a member
// added later is classified on its own.
struct OptionalHook {
  // The table name spelled as in the HOOK row, such as "g_ui", since OptionalMark compares it with
  // strcmp.
  const char* table;
  // The member name spelled as in the HOOK row; for the ops tables, it is the name the PELMORA
  // list gives.
  const char* member;
  // Why leaving this member at its default is acceptable, written for a reader of this list.
  const char* reason;
};
// The marks, matched by exact name against the kMembers rows. A mark does not take a member out of
// the audit. UnwiredHooks skips it only while it holds its default, WiredButMarkedKept names it
// once the program sets it, and StaleMarks reports a mark that matches no row. Order here has no
// meaning, except that OptionalMark finds the first of two equal marks.
const OptionalHook kOptional[] = {
    // Windows itself, or the module's own calls, behind a test seam.
    {"g_copyFileHooks", "write", "the copy's own block write; tests make it fail part-way"},
    {"g_moderatorListHooks", "path", "the moderator list's own file calls"},
    {"g_moderatorListHooks", "openForEdit", "the moderator list's own file calls"},
    {"g_moderatorListHooks", "openForRead", "the moderator list's own file calls"},
    {"g_moderatorListHooks", "close", "the moderator list's own file calls"},
    {"g_moderatorListHooks", "exists", "the moderator list's own file calls"},
    {"g_moderatorListHooks", "seen", "the moderator list's own file calls"},
    {"g_moderatorListHooks", "userName", "the logged-in user, read directly"},
    {"g_moderatorListHooks", "safeWrite", "the moderator list's own file calls"},
    {"g_subscribeFileHooks", "openRead", "the subscription files' own calls"},
    {"g_subscribeFileHooks", "examine", "the subscription files' own calls"},
    {"g_subscribeFileHooks", "setModified", "the subscription files' own calls"},
    {"g_subscribeFileHooks", "remove", "the subscription files' own calls"},
    {"g_subscribeFileHooks", "namFiles", "the subscription files' own calls"},
    {"g_subscribeFileHooks", "safeWrite", "the subscription files' own calls"},
    {"g_childProcessHooks", "winExec", "the start that does not wait; tests see the command line"},
    {"g_messageClipboardHooks", "setClipboardData", "the clipboard itself"},
    {"g_followLinkHooks", "pgpDecodeMessage", "the view's own PGP decoding"},
    {"g_printHooks", "printDlg", "the Windows print and save dialogs"},
    {"g_printHooks", "pageSetupDlg", "the Windows print and save dialogs"},
    {"g_printHooks", "saveFileName", "the Windows print and save dialogs"},
    {"g_runFileHooks", "choose", "the file dialog and ShellExecute"},
    {"g_runFileHooks", "open", "the file dialog and ShellExecute"},
    {"g_folderPropertiesHooks", "copyFile", "the whole-file copy"},
    {"g_vlbHooks", "isNewShell", "the system's shell version and colours"},
    {"g_vlbHooks", "threadBackground", "the system's shell version and colours"},
    {"g_addrListHooks", "mailDomains", "the settings, the user and the open topic, read directly"},
    {"g_addrListHooks", "serviceSetting", "the settings, the user and the open topic, read directly"},
    {"g_addrListHooks", "userName", "the settings, the user and the open topic, read directly"},
    {"g_addrListHooks", "openTopicName", "the settings, the user and the open topic, read directly"},
    {"g_addrListHooks", "openMessage", "the settings, the user and the open topic, read directly"},
    {"g_addrListHooks", "nextLine", "the settings, the user and the open topic, read directly"},
    {"g_wrxLinkHooks", "logLine", "the debug log"},
    {"g_wrxLinkHooks", "open", "the shell's open of an address"},
    {"g_addrBookHooks", "compareKeys", "the locale's compare and the book's own files"},
    {"g_addrBookHooks", "sortByWholeName", "the locale's compare and the book's own files"},
    {"g_addrBookHooks", "readFile", "the locale's compare and the book's own files"},
    {"g_addrBookHooks", "replaceFile", "the locale's compare and the book's own files"},
    {"g_messageViewHooks", "htmlRead", "the control's own HTML reader"},
    {"g_messageViewHooks", "askOverwrite", "the OVERWRITE dialog"},
    {"g_editorControlHooks", "readFields", "the editor's own controls"},
    {"g_editorControlHooks", "bodyWithSoftBreaks", "the editor's own controls"},
    {"g_outgoingHooks", "pumpMessages", "the program's message pump"},
    {"g_composeHooks", "runNotesProgram", "WinExec"},
    {"g_spellRewriteHooks", "createTemp", "the safe rewrite's file calls"},
    {"g_spellRewriteHooks", "closeTemp", "the safe rewrite's file calls"},
    {"g_spellRewriteHooks", "eraseTemp", "the safe rewrite's file calls"},
    {"g_authorSoundHooks", "playSound", "PlaySound"},
    {"g_registryHooks", "writeValue", "the registry itself"},
    {"g_registryHooks", "readDefault", "the registry itself"},
    {"g_registryHooks", "askDefault", "the registry itself"},
    {"g_ghostHooks", "openTopicName", "the open topic, read directly"},
    {"g_ghostHooks", "dataDirectory", "the data directory, read directly"},
    {"g_ghostHooks", "fileTime", "the file's own time"},
    {"g_ghostHooks", "readFile", "the file's own read"},
    {"g_scriptParamsHooks", "promptFile", "the file prompt"},
    {"g_scriptParamsHooks", "currentMessageStart", "the open message, read directly"},
    {"g_connectHooks", "runAndWait", "the engine started and waited for"},
    {"g_connectHooks", "step", "a test's kill point"},
    {"g_outbasketWindowHooks", "mdiClient", "the frame's MDI client"},
    {"g_connectWindowHooks", "promptSelectionFile", "the file prompt"},
    {"g_scriptCmdHooks", "currentFolder", "the open topic, read directly"},
    {"g_scriptCmdHooks", "askParameters", "the parameter dialog"},
    {"g_schedulerHooks", "now", "the clock"},
    {"g_userFileRewriteHooks", "createTemp", "the safe rewrite's file calls"},
    {"g_userFileRewriteHooks", "closeTemp", "the safe rewrite's file calls"},
    {"g_userFileRewriteHooks", "moveOver", "the safe rewrite's file calls"},
    {"g_userFileRewriteHooks", "eraseTemp", "the safe rewrite's file calls"},
    {"g_msgIdListHooks", "milliseconds", "the clock"},
    {"g_scanProgressHooks", "milliseconds", "the clock"},
    {"g_importProgram", "start", "the import program's start"},
    {"g_maintenanceHooks", "runAndWait", "the import program started and waited for"},
    {"g_maintenanceHooks", "dieAt", "a test's kill point"},
    {"g_messageOpsHooks", "actionFile", "the current service's action file, read directly"},
    {"g_messageOpsHooks", "cancelFormat", "unset, the service file's \"z\" line applies"},
    {"g_ui", "messageBox", "MessageBoxA"},
    {"g_ui", "dialogBox", "DialogBoxParamA"},
    {"g_ui", "winHelp", "WinHelpA"},
    {"g_ui", "beep", "MessageBeep"},
    {"g_prompt", "answer", "unset, the program asks"},
    {"g_serviceDirsHooks", "copyFileWrite", "the chunked copy's own write"},
    {"g_virtualArrayHooks", "showError", "the Windows swap file, box and memory query"},
    {"g_virtualArrayHooks", "createSwap", "the Windows swap file, box and memory query"},
    {"g_virtualArrayHooks", "readSwap", "the Windows swap file, box and memory query"},
    {"g_virtualArrayHooks", "writeSwap", "the Windows swap file, box and memory query"},
    {"g_virtualArrayHooks", "swapSize", "the Windows swap file, box and memory query"},
    {"g_virtualArrayHooks", "closeSwap", "the Windows swap file, box and memory query"},
    {"g_virtualArrayHooks", "physicalMemory", "the Windows swap file, box and memory query"},
    {"g_virtualArrayHooks", "allocateBuffer", "the Windows swap file, box and memory query"},
    {"g_clockHooks", "localZoneOffset", "the machine's zone"},
    {"g_messageLines", "readLine", "no reader of the program reads header lines through it"},
    {"g_messageLines", "tell", "no reader of the program reads header lines through it"},
    {"g_messageLines", "seek", "no reader of the program reads header lines through it"},
    {"g_fileIoHooks", "getNetConnection", "WNetGetConnectionA"},
    {"g_fileIoHooks", "getComputerName", "GetComputerNameA"},
    {"g_screenHooks", "metrics", "the screen's metrics"},
    {"g_systemHelperHooks", "runFileDialog", "the Windows file dialogs"},
    {"g_wrxPictureHooks", "displayBits", "the screen's depth and palette"},
    {"g_wrxPictureHooks", "selectPalette", "the screen's depth and palette"},
    {"g_wrxHooks", "messageBox", "MessageBoxA"},
    {"g_wrxHooks", "help", "WinHelpA"},
    {"g_wrxHooks", "beep", "MessageBeep"},
    {"g_wrxHooks", "errorObserver", "nothing in the program observes the control's error numbers"},
    {"g_wrxPrintHooks", "createDC", "the spooler's calls"},
    {"g_wrxPrintHooks", "startDoc", "the spooler's calls"},
    {"g_wrxPrintHooks", "startPage", "the spooler's calls"},
    {"g_wrxPrintHooks", "endPage", "the spooler's calls"},
    {"g_wrxPrintHooks", "endDoc", "the spooler's calls"},
    {"g_wrxPrintHooks", "abortDoc", "the spooler's calls"},
    {"g_wrxPrintHooks", "printDlg", "the spooler's calls"},
    {"g_wrxColourHooks", "chooseColor", "ChooseColor"},
    {"g_wrxPaginateHooks", "chunkDone", "nothing in the program watches a pass's chunks; tests and timings do"},
    {"g_htmlHooks", "errorBox", "the control's box and debug procedure"},
    {"g_htmlHooks", "debugLine", "the control's box and debug procedure"},
    {"g_htmlHooks", "readStep", "nothing in the program watches a read's steps; timings do"},
    {"g_browserOps", "bookmarkSetName", "the user's settings hold the names"},
    // Classes whose owners register them themselves.
    {"g_windowClassProcs", "registerWrxClass", "the rich-text control registers itself"},
    // Outside pieces that may be absent.
    {"g_ctl3dHooks", "subclassDialog", "bound when the 3-D control library loads; absent on newer systems"},
    {"g_ctl3dHooks", "ctlColor", "bound when the 3-D control library loads; absent on newer systems"},
    {"g_shellOps", "MessageRulesDialog", "the rules library, an outside DLL, may be absent"},
    // Set while a window is up, not at start-up.
    {"g_rebuildPaceHooks", "pace", "set only while a progress window paces a rebuild"},
};

// Joins the names as "table.member", for example "g_ui.messageBox". Every list returns this form,
// and StaleMarks builds the same form from a mark, so the two compare equal as strings.
std::string NameOf(const HookMember& m) { return std::string(m.table) + "." + m.member; }

// Walks all marks with strcmp on each call, comparing table and member separately rather than the
// joined name. It returns the first matching mark, which lives in kOptional's static storage, or
// null when the member is unmarked. Callers use the result only as yes or no.
const OptionalHook* OptionalMark(const HookMember& m) {
  for (const OptionalHook& o : kOptional)
    if (std::strcmp(o.table, m.table) == 0 && std::strcmp(o.member, m.member) == 0) return &o;
  return nullptr;
}

// Compares the live member with its default byte by byte over size bytes. For a pointer member,
// equal bytes mean the same address; for an int member, the same number. A member the program set
// to exactly the default's value counts as at default, and so does one where both hold null.
bool AtDefault(const HookMember& m) { return std::memcmp(m.live, m.fallback, m.size) == 0; }

// Reads the live member's bytes as an untyped address, and only for rows flagged as pointers.
const void* FunctionIn(const HookMember& m) {
  // Stays null for non-pointer rows, so SharedFunctions passes over the int-sized members.
  const void* function = nullptr;
  // Copying sizeof(void*) bytes reads the pointer's bits without naming the member's real type,
  // which the row does not carry. This assumes a pointer row is void*-sized, as the static_asserts
  // count it.
  if (m.function) std::memcpy(&function, m.live, sizeof function);
  return function;
}

// Tells whether a "table.member" string names any row. It rebuilds NameOf for every row, so one
// call costs a string build per row, and StaleMarks makes one call per mark.
bool NamesMember(const char* name) {
  for (const HookMember& m : kMembers)
    if (NameOf(m) == name) return true;
  return false;
}

}  // namespace

// Rows whose bytes equal their default and that carry no mark, in kMembers order; the program test
// expects an empty result. Example: if the program never set g_topicOpenHooks.browse, the list
// holds "g_topicOpenHooks.browse", while g_ui.beep left at its default does not appear, because it
// is marked.
std::vector<std::string> UnwiredHooks() {
  std::vector<std::string> unwired;
  for (const HookMember& m : kMembers)
    if (AtDefault(m) && !OptionalMark(m)) unwired.push_back(NameOf(m));
  return unwired;
}

// Rows that carry a mark yet differ from their default, in kMembers order. Each one shows that the
// mark's reason no longer matches what the program installs. Example: if the program installs its
// own g_schedulerHooks.now, the result holds "g_schedulerHooks.now".
std::vector<std::string> WiredButMarkedKept() {
  std::vector<std::string> wired;
  for (const HookMember& m : kMembers)
    if (!AtDefault(m) && OptionalMark(m)) wired.push_back(NameOf(m));
  return wired;
}

// Finds every pair of rows holding the same non-null pointer, except pairs where both rows still
// hold their defaults. A function the program placed is reported even when the other member of the
// pair is at its default. Example: three rows holding one function the program placed give three
// entries, one per pair.
std::vector<std::string> SharedFunctions() {
  std::vector<std::string> shared;
  // The row count, fixed at compile time from the array's size; AuditedHookCount returns the same
  // number.
  const size_t count = sizeof kMembers / sizeof kMembers[0];
  for (size_t i = 0; i < count; ++i) {
    // Null for non-pointer rows and for pointer members that hold null, and neither is paired with
    // anything.
    const void* function = FunctionIn(kMembers[i]);
    if (!function) continue;
    // j starts after i, so each pair is tested once and no row is paired with itself. Over n rows
    // this makes about n²/2 comparisons.
    for (size_t j = i + 1; j < count; ++j) {
      // Two defaults may share a stand-in (a Windows call, a no-op): only
      // what the program placed is its operation.
      if (FunctionIn(kMembers[j]) != function || (AtDefault(kMembers[i]) && AtDefault(kMembers[j]))) continue;
      // The earlier row in kMembers goes on the left, giving "g_a.x = g_b.y" as the header
      // describes.
      shared.push_back(NameOf(kMembers[i]) + " = " + NameOf(kMembers[j]));
    }
  }
  return shared;
}

// Marks whose "table.member" matches no row, such as a mark for a renamed, removed or misspelt
// member. Two identical marks both match a row and are not reported. Example: a mark {"g_ui",
// "beeps", ...} yields "g_ui.beeps".
std::vector<std::string> StaleMarks() {
  std::vector<std::string> stale;
  for (const OptionalHook& o : kOptional) {
    // Built in the same "table.member" form as NameOf, so NamesMember compares like with like.
    const std::string name = std::string(o.table) + "." + o.member;
    if (!NamesMember(name.c_str())) stale.push_back(name);
  }
  return stale;
}

// The row count, including the rows for int-sized members. The program test prints it after "of"
// in its tally of members left at their default.
int AuditedHookCount() { return static_cast<int>(sizeof kMembers / sizeof kMembers[0]); }
