// A section of an INI file as the profile calls hand it over whole, and the
// single-key reads answered from it, so a table of keys costs one read of
// the file instead of one for each key.
#pragma once
#include <cstddef>
#include <string>

class IniSectionText {
 public:
  // The section's entries ("key=value", each ended by a null; the list ends
  // with an empty entry or at length).
  void Assign(const char* text, size_t length);
  // The value of the first entry whose key is key (case aside), or null when
  // there is none or that entry has no "=": the profile call then gives its
  // default.
  const char* Find(const char* key) const;

 private:
  std::string text_;
};

// value into out (size bytes) as the single-key profile read gives it: one
// pair of surrounding quotes, double or single, taken off, and cut to fit.
void CopyProfileValue(const char* value, char* out, size_t size);
