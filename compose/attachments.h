// Attachments of the open topic's messages: removing the saved ones from a
// stored message, joining message/partial parts, and the clipboard.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "compose/mime_walker.h"
#include "msgbase/import_text.h"

// The stored text of a message of the open topic (its lines as stored).
bool StoredMessageText(long number, std::string* text);
// Queues the message as the view displays it with every header field of the
// long list, each saved attachment standing as its notice; it replaces the
// stored message when the import program runs. Refused while an attachment
// of the message has no saved file.
bool DecodeAttachments(HWND view, long number, bool noColonQuotes, bool ownHeader);
// The import text of such a message: its first lines, then the display's
// lines, every decoded file's path in double quotes; the count written
// "%010d" over the zeros it starts as.
std::string RemovedAttachmentsText(const ImportMessage& message, const std::string& display);
// A message of the open topic that is a message/partial part.
bool GetPartialInfo(long number, PartialInfo* info);
// What a part adds to the joined message: its text after its own header.
std::string PartialPartText(long number);
// The import text of a joined message: its count, padded with blanks to ten
// characters, in the place of the ten zeros it starts as.
std::string JoinedPartsText(const ImportMessage& message, const std::string& body);
// Queues one message joined from the parts, in order, for the open topic.
bool JoinPartialMessage(const std::vector<long>& partsInOrder);
// Joins every complete set of parts of the open topic; the sets joined.
int ReassemblePartials();
bool CopyTextToClipboard(HWND owner, const char* text);
