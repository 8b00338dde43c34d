/*
 * Builds the ordered list of bitmap paths to try for a message author's picture, derives the
 * matching sound file's path, and parses bitmap bytes into a wrxdib::Dib. The author's name is
 * tried as given and with underscores turned to blanks, but only when it holds no path separator,
 * colon or "..". Then an eight-character name with non-alphanumerics replaced is tried. Each name
 * is looked for in the service folder, the shared bitmaps folder and the download folder, with
 * duplicates dropped. The service's default.bmp and blank.bmp always come last.
 */
#include "shell/author_picture.h"

#include <cstring>

#include "core/text1252.h"

namespace {

// Names that could point outside the picture folders are rejected.
bool LeadsElsewhere(const std::string& name) {
  return name.find_first_of("\\/:") != std::string::npos || name.find("..") != std::string::npos;
}

void AddNames(const AuthorPictureQuery& q, const std::string& name, std::vector<std::string>& out) {
  if (name.empty()) return;
  const std::string file = name + ".bmp";
  // The order of the folders is the search order; an empty download folder adds no path.
  for (const std::string& path : {q.dataDir + q.service + "\\" + file, q.dataDir + "bitmaps\\" + file,
                                  q.downloadDir.empty() ? std::string() : q.downloadDir + file}) {
    if (path.empty()) continue;
    bool seen = false;
    for (const std::string& earlier : out) seen = seen || earlier == path;
    if (!seen) out.push_back(path);
  }
}

}  // namespace

std::vector<std::string> AuthorPictureCandidates(const AuthorPictureQuery& q) {
  std::vector<std::string> out;
  const std::string& author = q.author;
  if (!LeadsElsewhere(author)) {
    AddNames(q, author, out);
    std::string blanks = author;
    for (char& c : blanks)
      if (c == '_') c = ' ';
    AddNames(q, blanks, out);
  }
  // For example, "Mary O'Neil" becomes "Mary O'N" and then "Mary_O_N".
  std::string cleaned = author.substr(0, 8);
  for (char& c : cleaned)
    if (!IsAlnum1252(static_cast<unsigned char>(c))) c = '_';
  AddNames(q, cleaned, out);
  out.push_back(q.dataDir + q.service + "\\default.bmp");
  out.push_back(q.dataDir + "blank.bmp");
  return out;
}

// For example, "pic.BMP" gives "pic.wav". A path shorter than four characters, or with any other
// extension, gives "".
std::string AuthorSoundPath(const std::string& picturePath) {
  const size_t n = picturePath.size();
  if (n < 4) return "";
  std::string extension = picturePath.substr(n - 4);
  for (char& c : extension) c = LowerChar1252(c);
  if (extension != ".bmp") return "";
  return picturePath.substr(0, n - 4) + ".wav";
}

// out is reset on failure, so a caller never holds a half-filled Dib.
bool ReadDibBytes(const uint8_t* data, size_t size, wrxdib::Dib& out) {
  out = wrxdib::Dib();
  if (wrxdib::ParseBmpFile(data, size, out) != wrxdib::kDibOk) {
    out = wrxdib::Dib();
    return false;
  }
  return true;
}

bool ReadLooseDibBytes(const uint8_t* data, size_t size, wrxdib::Dib& out) {
  // A leading "BM" means a bitmap file header. Anything else is read as a packed DIB without one.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ReadDibBytes(data, size, out);
  out = wrxdib::Dib();
  if (wrxdib::ParsePackedDib(data, size, out) != wrxdib::kDibOk) {
    out = wrxdib::Dib();
    return false;
  }
  return true;
}
