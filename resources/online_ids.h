// Ids of the outbasket window's and the connection's resources.
#pragma once

// Button captions.
#define IDS_REVIEW_OK 34100
#define IDS_REVIEW_EDIT 34101
#define IDS_REVIEW_DELETE 34102
#define IDS_REVIEW_HOLD 34103
#define IDS_REVIEW_RELEASE 34104
#define IDS_REVIEW_CANCEL 34105
#define IDS_REVIEW_HELP 34106

// A connection whose engine program is not there, or does not start: the
// service's name and the program's path.
#define IDS_ENGINE_MISSING 34110
#define IDS_ENGINE_NOT_STARTED 34111

// The script action edit: a label and an edit line per argument line, and
// the text block.
#define IDC_SCRIPT_LABEL 34200  // + line, 0 to 11
#define IDC_SCRIPT_LINE 34220   // + line, 0 to 11
#define IDC_SCRIPT_TEXT 34240
