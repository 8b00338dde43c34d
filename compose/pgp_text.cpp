/*
 * Text helpers for the encryption program: reading its version from the help file, cutting its
 * report down to the error and warning paragraphs, reading its key listing by fixed columns, and
 * quoting one argument for its command line. No files or windows are touched here; the Win32 side
 * feeds lines in and acts on the results.
 */
#include "compose/pgp_text.h"

#include <cstdlib>
#include <cstring>

#include "core/text1252.h"

std::string CleanPgpLine(const char* line) {
  std::string out(line, std::strcspn(line, "\r\n"));
  for (char& c : out)
    if (c == 7) c = ' ';
  return out + "\r\n";
}

long PgpHelpVersion(const char* firstLine) {
  const char* at = std::strstr(firstLine, " PGP ");
  if (!at) return 0;
  std::string text = at + 5;
  int dots = 0;
  // The first two dots become zeros so the digits read as one number: "2.6.3" gives 20603. strtol
  // stops at whatever follows, so "2.6.3i" also gives 20603.
  for (char& c : text)
    if (c == '.' && dots < 2) c = '0', ++dots;
  return std::strtol(text.c_str(), nullptr, 10);
}

namespace {
const size_t kReportLimit = 4095;

void Add(std::string& collected, const std::string& line) {
  // A line that would reach the limit is dropped whole, and a later, shorter line may still fit.
  if (collected.size() + line.size() + 1 < kReportLimit) collected += line + "\n";
}
}  // namespace

std::string CollectPgpReport(const std::vector<std::string>& lines, const char* badPhraseText) {
  std::string collected;
  bool inParagraph = false;
  for (std::string line : lines) {
    std::string clean;
    for (char c : line)
      if (c != 7 && c != '\r' && c != '\n') clean += c;
    if (clean.find("secret key unavailable.") != std::string::npos) Add(collected, badPhraseText);
    // A paragraph starts at its Error or WARNING line, which is itself kept, and runs up to the
    // next empty line.
    if (clean.find("Error:") != std::string::npos ||
        (clean.find("WARNING:") != std::string::npos && clean.find(" TZ ") == std::string::npos)) {
      inParagraph = true;
    } else if (clean.empty()) {
      inParagraph = false;
    }
    if (inParagraph) Add(collected, clean);
  }
  return collected;
}

bool PgpReportFailed(const std::string& collected) {
  for (size_t i = 0; i + 6 <= collected.size(); ++i)
    if (StartsWithNoCase(collected.c_str() + i, "error:")) return true;
  return false;
}

bool PgpKeyListReader::Line(const std::string& line, std::string* keyId, std::string* userId) {
  if (line.rfind("Type ", 0) == 0 || line.find(" Bits/") != std::string::npos) {
    afterHeader = true;
    return false;
  }
  // A key line reaches past the date, column 28.
  if (!afterHeader || line.size() < 29 || line[0] == ' ' || line[8] < '0' || line[8] > '9') return false;
  *keyId = line.substr(10, 8);
  // When column 28 is not blank, the user id starts at column 30, otherwise at 29; the key id is
  // always columns 10 to 17.
  size_t from = line[28] != ' ' ? 30 : 29;
  *userId = line.size() > from ? line.substr(from) : std::string();
  return true;
}

std::string QuotePgpArgument(const std::string& text) {
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    if (c == '"') {
      out.append(slashes * 2 + 1, '\\');
    } else {
      out.append(slashes, '\\');
    }
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, '\\');
  return out + "\"";
}
