// Command ids: the numbers behind the menu items, accelerators, toolbar
// buttons and the dispatcher's table. The .rc files and the code both include
// this header (plain #defines, so the resource compiler reads it too); a
// command's description string has its id, its tip the id plus
// IDM_TIP_OFFSET. Names follow the menu text; ranges have _FIRST and _LAST.
// The numbers are kept as they are: macro files, tools and other programs
// send them.
#pragma once

#define IDM_TIP_OFFSET 10000

// File
#define IDM_PRINT 1188
#define IDM_PAGE_SETUP 1468
#define IDM_SAVE_AS 1147
#define IDM_CLOSE 1454
#define IDM_IMPORT_MESSAGES 1003
#define IDM_RUN 1141
#define IDM_LOGIN 1101
#define IDM_LOGOUT 1184
#define IDM_USERS 1144
#define IDM_CURRENTLY_USING 1235
#define IDM_BROADCAST_MESSAGE 1115
#define IDM_EXIT 1145

// Edit
#define IDM_UNDO 1240
#define IDM_CUT 1316
#define IDM_COPY 1137
#define IDM_PASTE 1317
#define IDM_PASTE_AS_REFERENCE 1875
#define IDM_PASTE_AS_QUOTED 2010
#define IDM_CLEAR 1318
#define IDM_SELECT_ALL 1319
#define IDM_INSERT_BOILERPLATE 1120
#define IDM_SAVE_AS_BOILERPLATE 1996
#define IDM_INSERT_USER_NOTE 1166
#define IDM_INSERT_FILE 1312
#define IDM_QUOTE_MESSAGE 3018
#define IDM_SAVE_FOR_LATER 1315
#define IDM_WORD_WRAP 1715
#define IDM_SPELL_CHECK 1449
#define IDM_PGP_ENCRYPTION 1764
#define IDM_FIND 1148
#define IDM_FIND_AGAIN 1238
#define IDM_FIND_NEW_MESSAGES_TO_ME 1343
#define IDM_ADDRESS_BOOK 1002
#define IDM_ADD_TO_ADDRESS_BOOK 1700
// The editor's own commands without a menu item (line editing, insert mode).
#define IDM_EDITOR_FIRST 1710
#define IDM_EDITOR_LAST 1715
#define IDM_EDITOR_INSERT_MODE 1990
#define IDM_EDITOR_CLEAR_LINE 1991
#define IDM_EDITOR_LINE_START 1992
#define IDM_EDITOR_LINE_END 1993
#define IDM_EDITOR_DELETE_WORD 1994

// View
#define IDM_MESSAGEBASE 1163
#define IDM_MESSAGEBASE_KEY 1760
#define IDM_BOOKMARKS 1109
#define IDM_REVIEW_OUTBASKET 1201
#define IDM_NOTES 1143
#define IDM_ZOOM_THREAD_VIEW 1734
#define IDM_ZOOM_MESSAGE_VIEW 1735
#define IDM_MIXED_VIEW 1736
#define IDM_NEXT_ZOOM 1737
#define IDM_HEADERS_FULL 1785
#define IDM_HEADERS_SHORT 1786
#define IDM_HEADERS_NONE 1787
#define IDM_NEXT_HEADER_MODE 1719
#define IDM_ORDER_THREADS 1788
#define IDM_ORDER_ROOTS_ONLY 1789
#define IDM_ORDER_CHRONOLOGICAL 1790
#define IDM_ORDER_UNREAD_ONLY 1791
#define IDM_ORDER_REVERSE_CHRONOLOGICAL 1792
#define IDM_PROPORTIONAL_FONT 1149
#define IDM_MESSAGE_STYLES 1794
#define IDM_SOURCE 1999
#define IDM_SHORT_MENUS 1732
#define IDM_FULL_MENUS 1733
// The message base window's zoom keys: thread, mixed, message.
#define IDM_MBW_ZOOM_THREAD 1761
#define IDM_MBW_ZOOM_MIXED 1762
#define IDM_MBW_ZOOM_MESSAGE 1763

// Goto
#define IDM_NEXT_UNREAD_MESSAGE 1182
#define IDM_NEXT_FOLDER 1181
#define IDM_PREVIOUS_FOLDER 1186
#define IDM_PREVIOUS_MESSAGE 1469
#define IDM_ORIGINAL_MESSAGE 1185
#define IDM_GOTO_MESSAGE 1158
#define IDM_NEXT_BOOKMARKED_MESSAGE 1111
#define IDM_SET_FAVOURITE_PLACES 1767
#define IDM_REJOIN_FOLDERS 1167
#define IDM_SHOW_BROWSER_OR_NEXT 1869
// Favourite places 1 to 10 (Ctrl+1 .. Ctrl+0).
#define IDM_FAVOURITE_FIRST 1477
#define IDM_FAVOURITE_LAST 1486
// Bookmark sets, chosen from the menu (Alt+1 .. Alt+0) and from the toolbar.
#define IDM_BOOKMARK_SET_FIRST 1799
#define IDM_BOOKMARK_SET_LAST 1818
#define IDM_TOOLBAR_BOOKMARK_SET_FIRST 1241
#define IDM_TOOLBAR_BOOKMARK_SET_LAST 1250

// Message
#define IDM_POST_NEW_MESSAGE 1205
#define IDM_REPLY_TO_MESSAGE 1134
#define IDM_POST_NEW_MAIL 1168
#define IDM_MAIL_REPLY_TO_ALL 1729
#define IDM_MAIL_REPLY_TO_SENDER 1730
#define IDM_MAIL_REPLY 1769
#define IDM_FORWARD_BY_MAIL 1717
#define IDM_POST_FAX 1146
#define IDM_OPERATE_ON_MESSAGE 1476
#define IDM_MARK_READ 1174
#define IDM_MARK_UNREAD 1176
#define IDM_MARK_UNREAD_LOCK 1872
#define IDM_MARK_BOOKMARK 1219
#define IDM_MARK_KEEP 1224
#define IDM_MARK_DELETE 1223
#define IDM_MARK_IGNORE 1225
#define IDM_MARK_AS_READ 1172
#define IDM_MARK_TOPIC_AS_READ 1175
#define IDM_CLEAR_MAIL 1121
#define IDM_CLEAR_ALL_IGNORE_FLAGS 1162
#define IDM_DELETE_ALL_IGNORED 1334
#define IDM_RETHREAD_MESSAGE 1341
#define IDM_FETCH_FULL_MESSAGE 1157
#define IDM_CANCEL_MESSAGE 1236
#define IDM_KILL_BY_SUBJECT 1721
#define IDM_KILL_BY_AUTHOR 1856
#define IDM_GET_BY_SUBJECT 1857
#define IDM_GET_BY_AUTHOR 1858
#define IDM_REDIRECT_BY_SUBJECT 1997
#define IDM_REDIRECT_BY_AUTHOR 1998
#define IDM_EDIT_MESSAGE_RULES 1724
#define IDM_THREAD_PAGE_DOWN 1178
#define IDM_THREAD_PAGE_UP 1179
#define IDM_SAVE_BOOKMARKS 1783
#define IDM_MESSAGE_ORDER 2000
#define IDM_MAIL_FILTER_SET 1870

// Special
#define IDM_DOWNLOAD_FILE 1140
#define IDM_UPLOAD_FILE 1230
#define IDM_ERASE_FILE 1285
#define IDM_REFRESH_FILE_LISTS 1766
#define IDM_GOTO_CURRENT_FILE_LIST 1691
#define IDM_RECONSTRUCT 1196
#define IDM_JOIN_UNLISTED 1203
#define IDM_RESUMES 1200
#define IDM_MY_RESUME 1487
#define IDM_USER_SCRIPT 1446
#define IDM_JOIN_BY_NAME 1447
// Items of the service menus, run by their text.
#define IDM_SERVICE_MENU_FIRST 1489
#define IDM_SERVICE_MENU_LAST 1688
#define IDM_MODIFY_MODERATORS_FLIST 1177
// Moderator scripts: modss, hold, fmb1, fmbnew, fma, delete, forumstats,
// users, then relmerge.
#define IDM_MODERATOR_FIRST 1740
#define IDM_MODERATOR_LAST 1751
// Commands the file list window takes.
#define IDM_FILE_LIST_FIRST 1455
#define IDM_FILE_LIST_LAST 1464

// Tools
#define IDM_CONNECT 1103
#define IDM_CONNECT_TO_ALL 1888
#define IDM_SUBSCRIBE 1231
#define IDM_OPTIONS 1692
#define IDM_COMMS_SETUP 1135
#define IDM_PROXY_SETUP 1995
#define IDM_MY_SIGNATURES 1215
#define IDM_NEW_SERVICE 1180
#define IDM_NEW_FOLDER 1874
#define IDM_MACRO_RECORD 1259
#define IDM_MACRO_PLAY 1260
#define IDM_MACRO_LOAD 1261
#define IDM_MACRO_SAVE 1262
#define IDM_MACRO_STARTUP 1263
#define IDM_MORE_MACROS 1283
// The macros listed in the Macros menu, and the numbered macro files.
#define IDM_MACRO_SLOT_FIRST 1264
#define IDM_MACRO_SLOT_LAST 1282
#define IDM_MACRO_FILE_FIRST 1289
#define IDM_MACRO_FILE_LAST 1308
#define IDM_SET_ROUTINE 1326
#define IDM_START_SCHEDULER 1723
// Scheduled jobs 1 to 10, run now.
#define IDM_SCHEDULED_JOB_FIRST 1859
#define IDM_SCHEDULED_JOB_LAST 1868
#define IDM_INSTALL_REMOVE 1004
// Add-on tools bound to the function keys.
#define IDM_HOTKEY_FIRST 1005
#define IDM_HOTKEY_LAST 1012
#define IDM_HOTKEY_F4 1007
#define IDM_HOTKEY_F5 1008
#define IDM_HOTKEY_F6 1009
#define IDM_HOTKEY_F9 1012
// The add-on tools' menu items.
#define IDM_TOOL_FIRST 1013
#define IDM_TOOL_LAST 1098
#define IDM_REINDEX_FOLDERS 1117
#define IDM_PRUNE_UNWANTED 1189
#define IDM_PRUNE_OPTIONS 1210
#define IDM_DELETE_RESIGN_FOLDERS 1198
#define IDM_MESSAGEBASE_STATISTICS 1324
#define IDM_REFRESH_FOLDERS 1472

// Send To: favourites 1 to 10, and any folder.
#define IDM_SEND_TO_FIRST 1876
#define IDM_SEND_TO_LAST 1885
#define IDM_SEND_TO_ANY_FOLDER 1886

// Window
#define IDM_TILE 7001
#define IDM_CASCADE 7002
#define IDM_CLOSE_ALL 7003
#define IDM_ARRANGE_ICONS 7004

// The Window menu's list of windows.
#define IDM_WINDOW_LIST_FIRST 7100
#define IDM_WINDOW_LIST_LAST 7200

// Help
#define IDM_HELP_CONTENTS 1159
#define IDM_HELP_SEARCH 1335
#define IDM_USING_HELP 1160
#define IDM_ROADMAP_GUIDE 1768
#define IDM_TIP_OF_THE_DAY 1488
#define IDM_TECHNICAL_SUPPORT 2011
#define IDM_ABOUT 1001

// A window's Refresh: the message base window's file lists, the Bookmark
// Manager's and the import queue's lists.
#define IDM_REFRESH_WINDOW 4121

// Keys of no menu.
#define IDM_CONTEXT_MENU 1784
#define IDM_NEXT_CONTROL 3010
#define IDM_PREVIOUS_CONTROL 3016

// Placeholder items of the menu sets, replaced by lists when a menu is built.
#define IDM_PLACE_SCRIPTS 1796
#define IDM_PLACE_MACROS 1797
#define IDM_PLACE_TOOLS 1798
#define IDM_PLACE_FAVOURITES 1819
#define IDM_PLACE_SEND_TO 1887
#define IDM_PLACE_SCHEDULED_JOBS 1821

// The toolbar's separator, and its pop-up's Properties item.
#define IDM_TOOLBAR_SEPARATOR 1257
#define IDM_TOOLBAR_PROPERTIES 1453

// The message browser's own commands.
#define IDM_BROWSER_TOGGLE_FOCUS 14003
#define IDM_BROWSER_MARK_READ 14004
#define IDM_BROWSER_MARK_DELETE 14006
#define IDM_BROWSER_MARK_IGNORE 14007
#define IDM_BROWSER_MARK_KEEP 14008
#define IDM_BROWSER_REPLY 14010
#define IDM_BROWSER_REPLY_BY_MAIL 14011
#define IDM_BROWSER_NEW_MESSAGE 14012
#define IDM_BROWSER_PAGE_UP 14014
#define IDM_BROWSER_PAGE_DOWN 14015
#define IDM_BROWSER_MARK_UNREAD_LOCK 14016

// A link of the message view, right-clicked.
#define IDM_LINK_OPEN 4333
#define IDM_LINK_PRINT 4116
#define IDM_LINK_COPY_SHORTCUT 14766

// The message base window: its buttons, context menu and keys. Its Open
// is the dialog's IDOK.
#define IDM_MBW_DELETE_FOLDERS 4276
#define IDM_MBW_MODIFY_PARTICIPANTS 4502
#define IDM_MBW_BUTTONS 5953
#define IDM_MBW_PROPERTIES 4331
#define IDM_MBW_SIGNATURE 4386
#define IDM_MBW_PREVIOUS_SET 4387
#define IDM_MBW_NEXT_SET 4388
#define IDM_MBW_SEARCH_BOX 4405
#define IDM_MBW_HELP 8005

// Keys of the tree-like lists (message base, outbasket): Enter, and a row
// collapsed or expanded.
#define IDM_ENTER_KEY 4403
#define IDM_COLLAPSE_ROW 1450
#define IDM_EXPAND_ROW 1451

// The outbasket's context menu.
#define IDM_OUTBASKET_EDIT 4060
#define IDM_OUTBASKET_DELETE 4054
#define IDM_OUTBASKET_HOLD 4246
#define IDM_OUTBASKET_HELP 4078

// The subscribe window's buttons, reached by its keys (SubscribeAcc).
#define IDM_SUB_JOIN 14674
#define IDM_SUB_RESIGN 14675
#define IDM_SUB_UPDATE 14677
#define IDM_SUB_OPEN 14678
#define IDM_SUB_SAVE 14679
#define IDM_SUB_SAVE_AS 14680
#define IDM_SUB_FULL 14691
#define IDM_SUB_HEADER 14692
#define IDM_SUB_NONE 14693
#define IDM_SUB_POINTER 14694
#define IDM_SUB_HELP 8077
// The subscribe window's focus keys reuse the browser's ids.
#define IDM_SUB_FOCUS_FILTER IDM_BROWSER_MARK_IGNORE
#define IDM_SUB_FOCUS_SERVICE IDM_BROWSER_MARK_UNREAD_LOCK

// The address book window's commands and its pop-up "PopAddress".
#define IDM_AB_SEND_TO 1843
#define IDM_AB_SEND_CC 1844
#define IDM_AB_SEND_BCC 1845
#define IDM_AB_EDIT 1849
#define IDM_AB_NEW_GROUP 1850
#define IDM_AB_REMOVE 1851
#define IDM_AB_SORT 1852
#define IDM_AB_MOVE_UP 1853
#define IDM_AB_MOVE_DOWN 1854

// The scheduler window's recurrence keys.
#define IDM_SCHED_ALWAYS 4337
#define IDM_SCHED_DAILY 4338
#define IDM_SCHED_WEEKLY 4339
#define IDM_SCHED_MONTHLY 4340
#define IDM_SCHED_NEVER 4456

// The Bookmark Manager's own commands, as its keys send them (its control ids).
#define IDM_BMK_NEW_SET 14500
#define IDM_BMK_CLEAR_SET 14501
#define IDM_BMK_VIEW 14502
#define IDM_BMK_REMOVE 14503
#define IDM_BMK_IMPORT 14514
#define IDM_BMK_MARK_AS 14516
#define IDM_BMK_SETS 14519
#define IDM_BMK_RENAME 14521
#define IDM_BMK_ON_TOP 14517
#define IDM_BMK_HELP 8006
