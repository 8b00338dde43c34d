// The sign-in dialog "TrendyLogin".
#pragma once

// Shows the dialog with the name pre-filled. Non-zero with the name and
// password copied to the current user name and password; 0 on Cancel (OK
// with an empty name keeps the dialog open). While it runs the current user
// name reads "default", and that user's settings (fonts rebuilt) are the
// program's.
int SignInDialog(const char* userName);
