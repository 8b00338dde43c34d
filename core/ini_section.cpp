#include "core/ini_section.h"

#include <cstring>

#include "core/text1252.h"

void IniSectionText::Assign(const char* text, size_t length) {
  size_t end = 0;
  // The list ends at its first empty entry; an entry without its null was
  // cut and is left out.
  while (end < length && text[end]) {
    const void* null = std::memchr(text + end, 0, length - end);
    if (!null) break;
    end = static_cast<size_t>(static_cast<const char*>(null) - text) + 1;
  }
  text_.assign(text, end);
}

const char* IniSectionText::Find(const char* key) const {
  const size_t keyLength = std::strlen(key);
  const char* p = text_.c_str();
  const char* end = p + text_.size();
  while (p < end && *p) {
    const char* entry = p;
    p += std::strlen(p) + 1;
    const char* equals = std::strchr(entry, '=');
    size_t nameLength = equals ? static_cast<size_t>(equals - entry) : std::strlen(entry);
    if (nameLength != keyLength) continue;
    bool same = true;
    for (size_t i = 0; i < nameLength && same; ++i)
      same = ToUpper1252(static_cast<unsigned char>(entry[i])) == ToUpper1252(static_cast<unsigned char>(key[i]));
    if (same) return equals ? equals + 1 : nullptr;
  }
  return nullptr;
}

void CopyProfileValue(const char* value, char* out, size_t size) {
  if (!out || size == 0) return;
  char quote = 0;
  if ((value[0] == '"' || value[0] == '\'') && value[1] && value[std::strlen(value) - 1] == value[0])
    quote = *value++;
  size_t length = std::strlen(value);
  size_t copied = length < size - 1 ? length : size - 1;
  std::memcpy(out, value, copied);
  out[copied] = 0;
  // The closing quote goes only when the whole value fitted, as the profile
  // call has it (which then takes one character off a value cut one short).
  if (quote && size >= length && copied) out[copied - 1] = 0;
}
