// Ids of the menus, toolbar and command resources; the command ids themselves
// are in command_ids.h.
#pragma once
#include "resources/command_ids.h"

// Texts of the dispatcher, menus and toolbar.
#define IDS_MODIFY_MODERATORS_FLIST 1177
#define IDS_NO_NEW_MESSAGES 5212
#define IDS_BOOKMARK_SET_ITEM 5412
#define IDS_MORE_MACROS 5445
#define IDS_USER_SCRIPT 5541
#define IDS_JOIN_CONFERENCE 5542
#define IDS_COMMAND_NOT_AVAILABLE 18001
#define IDS_COMMAND_NO_RIGHT 18002
#define IDS_KESTRUN_FAILED 18003
#define IDS_BOOKMARKS_SAVED 18004
#define IDS_SEND_TO 18005
#define IDS_ANY_FOLDER 18006
