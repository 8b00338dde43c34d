// Controls of the users, tools and macros dialogs.
#pragma once

#define IDC_USER_LIST 4159
#define IDC_USER_PASSWORD 4192
#define IDC_USER_REMOVE 4128
