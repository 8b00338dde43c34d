// A mail message collected through the system's messaging interface, as
// text in the program's import form.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct MapiMessageFields {
  std::string originator;      // name; empty for a fax
  std::string firstRecipient;  // name
  std::string dateReceived;
  std::string subject;
  std::string noteText;
  std::vector<std::pair<std::string, std::string>> attachments;  // path, file name
};

// The header lines, the id that threads replies by subject, a blank line and
// the note. The id never holds CR, LF, '<' or '>'.
std::string MapiMessageText(const MapiMessageFields& message);
// The whole entry appended to the collection file for the user's mail
// folder ("mail/" and the user name): separator, entry line with the count
// of characters, attachment lines, the text.
std::string MapiImportEntry(const MapiMessageFields& message, const std::string& userName);
