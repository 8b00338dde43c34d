// Resource ids of the address book window and its dialogs.
#pragma once

#define IDS_AB_TITLE 5004
#define IDS_AB_NAME 5180
#define IDS_AB_EMAIL 14161
#define IDS_AB_NOTES 5075
#define IDS_AB_CLOSE 5594
#define IDS_AB_NOT_FOUND 5223
#define IDS_AB_TYPE_TO_FIND 14306
#define IDS_AB_NOT_CONTIGUOUS 14369
#define IDS_AB_DELETE_ONE 14379
#define IDS_AB_DELETE_MANY 14380
#define IDS_AB_EDIT_ONE 14383
#define IDS_AB_PERSONAL 14388
#define IDS_AB_PUBLIC 14389
#define IDS_AB_TO 14390
#define IDS_AB_CC 14391
#define IDS_AB_SORT 14392
#define IDS_AB_MOVE_UP 14393
#define IDS_AB_MOVE_DOWN 14394
#define IDS_AB_NEW_CONTACT 14395
#define IDS_AB_NEW_GROUP 14396
#define IDS_AB_EDIT 14397
#define IDS_AB_REMOVE 14398
#define IDS_AB_HELP 14399
#define IDS_AB_BCC 14746
// A book that could not be written: drop the changes, or keep the window.
#define IDS_AB_NOT_WRITTEN 14800
// Another instance wrote the book since it was read.
#define IDS_AB_CHANGED_ELSEWHERE 14801

// Controls of the window.
#define IDC_AB_FIND 4068
#define IDC_AB_BOOK 4017
#define IDC_AB_LIST 4084
#define IDC_AB_SORT 4142
#define IDC_AB_HELP 8004

// The window's commands and keys are in command_ids.h.

// The contact and group dialogs.
#define IDC_AB_ENTRY_NAME 4098
#define IDC_AB_ENTRY_ADDRESSES 4017
#define IDC_AB_ENTRY_NOTES 4041
#define IDC_AB_PICKUP 4156
#define IDC_AB_CONTACT_HELP 8056
#define IDC_AB_GROUP_FIND 4068
#define IDC_AB_NON_MEMBERS 4188
#define IDC_AB_ADD_MEMBER 4010
#define IDC_AB_REMOVE_MEMBER 4413
#define IDC_AB_MEMBERS 4187
#define IDC_AB_GROUP_HELP 8057
#define IDS_AB_EDIT_WORD 14308
#define IDS_AB_NEW_WORD 14309
// Members past the group's text.
#define IDS_AB_MEMBERS_LEFT_OUT 14802

// The editor's address fields' pop-up and what handing entries over says.
#define IDS_AB_ADDED 14632
#define IDS_AB_POPUP_PASTE 14669
#define IDS_AB_POPUP_MORE 14307
// Add to Address Book over the message base window's selected folders.
#define IDS_AB_SCAN_QUESTION 14609
#define IDS_AB_SCAN_TITLE 14670
// The pop-up's entries are commands from this one on, one per entry index.
#define IDM_AB_FIRST_ENTRY 1889
#define IDM_AB_LAST_ENTRY 1989
