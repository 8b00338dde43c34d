// File names that Windows opens as devices.
#include "core/device_names.h"

#include <cstring>

#include "core/text1252.h"

bool IsDeviceFileName(const char* name) {
  if (!name) return false;
  size_t n = 0;
  while (name[n] && name[n] != '.') ++n;
  while (n && name[n - 1] == ' ') --n;
  if (n < 3 || n > 7) return false;
  char word[8];
  for (size_t i = 0; i < n; ++i) word[i] = static_cast<char>(ToUpper1252(static_cast<unsigned char>(name[i])));
  word[n] = 0;
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* device : kDevices)
    if (std::strcmp(word, device) == 0) return true;
  if (n != 4 || (std::strncmp(word, "COM", 3) != 0 && std::strncmp(word, "LPT", 3) != 0)) return false;
  // COM0 and LPT0 are no devices; the superscripts are (Windows-1252 0xB9, 0xB2, 0xB3).
  unsigned char digit = static_cast<unsigned char>(word[3]);
  return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}
