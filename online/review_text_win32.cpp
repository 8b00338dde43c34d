/*
 * Fills a control with a review of the message being composed. The header block gives the folder
 * (with the reply number when nComment is set), the sender and the subject, and is followed by a
 * blank line and the body with soft breaks made hard. Every line goes through the message view's
 * markup hook by way of Put. The header lines are written between two WrxSetCharStyle calls, and
 * the body after the second.
 */
#include "online/review_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compose/message_view.h"
#include "compose/outgoing.h"
#include "core/folder_names.h"
#include "core/text1252.h"
#include "wrx/wrx.h"

namespace {
void Put(HWND control, const char* line) { g_messageViewHooks.markupMessageText(control, line, false); }
}  // namespace

int BuildReviewText(EditorState* state, HWND control) {
  // A missing body control gives length 0, so the buffer holds only the terminator and the body
  // part is empty.
  int length = state->bodyEdit ? GetWindowTextLengthA(state->bodyEdit) : 0;
  char* body = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (!body) return 1;
  body[0] = 0;
  if (state->bodyEdit) GetWindowTextA(state->bodyEdit, body, length + 1);
  SoftBreaksToHard(body);
  SetMessageFonts(control, true);
  WrxSetCharStyle(control, 2, 1, 0);
  char folder[sizeof state->szFolders];
  StrCopyN(folder, state->szFolders, sizeof folder - 1);
  FixNameCase(folder);
  char line[sizeof folder + 64];
  if (state->nComment)
    snprintf(line, sizeof line, "Message:\t%s (reply to %ld)\r\n", folder, static_cast<long>(state->nComment));
  else
    snprintf(line, sizeof line, "Message:\t%s\r\n", folder);
  Put(control, line);
  // The name and address when both are set, else the name alone, else "You".
  if (state->szRealname[0] && state->szEmail[0])
    snprintf(line, sizeof line, "From:   \t%s (%s)\r\n", state->szRealname, state->szEmail);
  else if (state->szRealname[0])
    snprintf(line, sizeof line, "From:   \t%s\r\n", state->szRealname);
  else
    snprintf(line, sizeof line, "From:   \tYou\r\n");
  Put(control, line);
  char subject[4096] = "";
  if (state->subjectEdit)
    GetWindowTextA(state->subjectEdit, subject, sizeof subject);
  else
    StrCopyN(subject, state->szSubject, sizeof subject - 1);
  // The whole subject: the line buffer is sized for the folder line.
  const std::string subjectLine = std::string("Subject: \t") + subject + "\r\n";
  Put(control, subjectLine.c_str());
  WrxSetCharStyle(control, 2, 0, 0);
  Put(control, "\r\n");
  Put(control, body);
  free(body);
  // Returns 1 when the review is written, and also when the body buffer cannot be allocated.
  return 1;
}
