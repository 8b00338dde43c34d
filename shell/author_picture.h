// The author picture: which files may hold a picture of a message's author,
// the sound file beside a picture, and reading a picture file. Portable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wrx/wrx_dib.h"

struct AuthorPictureQuery {
  std::string dataDir;      // with a trailing backslash
  std::string service;      // of the open folder; "local" when it has none
  std::string downloadDir;  // the service's "Download Directory", with a trailing backslash; may be empty
  std::string author;       // of the current message; may be empty
};

// The paths to try, in order: the author's name as it is, with "_" as
// blanks, then cut to 8 characters with every character other than a letter
// or digit as "_" (each in the service's directory, in "bitmaps" and in the
// download directory); then the service's "default.bmp" and "blank.bmp". A
// name that could lead elsewhere ("\", "/", ":" or "..") is only tried in
// its cleaned form.
std::vector<std::string> AuthorPictureCandidates(const AuthorPictureQuery& query);

// The sound played with a picture: its ".bmp" as ".wav"; empty when the
// path does not end in ".bmp".
std::string AuthorSoundPath(const std::string& picturePath);

// Reads a BMP file's bytes through the rich-text control's checks: a header
// of 12 or 40 bytes, at most 256 colours, sizes that neither overflow nor lie
// past the file. Rows come padded to 4 bytes. False when the file is refused.
bool ReadDibBytes(const uint8_t* data, size_t size, wrxdib::Dib& out);
// As ReadDibBytes, and a file without the "BM" file header is read as a
// bare header, colour table and bits from its start.
bool ReadLooseDibBytes(const uint8_t* data, size_t size, wrxdib::Dib& out);
