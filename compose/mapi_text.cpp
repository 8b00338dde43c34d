#include "compose/mapi_text.h"

#include <cstdio>

#include "core/text1252.h"

namespace {
void TrimLineEnds(std::string& s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
}
}  // namespace

std::string MapiMessageText(const MapiMessageFields& m) {
  std::string text = "From: " + (m.originator.empty() ? std::string("FAX") : m.originator);
  text += "\r\nTo: " + m.firstRecipient;
  text += "\r\nDate: " + m.dateReceived;
  if (!m.subject.empty()) {
    // A line break inside would start a header line of the sender's making.
    std::string subject = m.subject;
    for (char& c : subject)
      if (c == '\r' || c == '\n') c = ' ';
    text += "\r\nSubject: " + subject;
    TrimLineEnds(text);
  }
  // The id is made of the subject: a line break or an angle bracket in it
  // would end the header line or the id early.
  std::string id;
  for (char c : m.subject.empty() ? std::string("No Subject") : m.subject)
    if (c != '\r' && c != '\n' && c != '<' && c != '>') id += c;
  size_t first = id.find_first_not_of(' '), last = id.find_last_not_of(' ');
  id = first == std::string::npos ? std::string() : id.substr(first, last - first + 1);
  if (StartsWithNoCase(id.c_str(), "Re: "))
    text += "\r\nIn-Reply-To: <" + id.substr(4);
  else
    text += "\r\nMessage-Id: <" + id;
  return text + ">\r\n\r\n" + m.noteText;
}

std::string MapiImportEntry(const MapiMessageFields& m, const std::string& userName) {
  const std::string text = MapiMessageText(m);
  long count = 0;
  for (char c : text)
    if (c != '\r') ++count;
  std::string attachments;
  for (const auto& [path, name] : m.attachments) {
    count += static_cast<long>(path.size() + name.size() + 16);
    attachments += "Attachment: " + path + " (" + name + ")\r\n";
  }
  std::string author = m.originator;
  for (char& c : author)
    if (c == ' ') c = '_';
  const std::string line = "mail/" + userName + " #0, from " + author + ", " + std::to_string(count) + " chars, " +
                           m.dateReceived + "\r\n";
  return "==========\r\n" + line + "----------\r\n" + attachments + text + "\r\n";
}
