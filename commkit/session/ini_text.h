// An INI file held whole in memory, read and written the way the profile
// functions see it: sections and keys found without regard to case, values
// trimmed, the order of sections and keys kept. The settings store changes a
// copy and writes it back in one piece, so a failed save leaves the file as
// it was. Portable.
#pragma once
#include <string>
#include <vector>

class IniText {
 public:
  // Lines that are neither "[section]" nor "key=value" are dropped, as the
  // profile functions never see them.
  static IniText Parse(const std::string& bytes);
  std::string Serialise() const;

  bool HasSection(const char* section) const;
  // The value, or null when the key is missing.
  const std::string* Find(const char* section, const char* key) const;
  std::string Get(const char* section, const char* key, const char* fallback) const;
  // Every key of a section in file order; none for a missing section.
  std::vector<std::string> Keys(const char* section) const;
  // Adds the section and the key when missing.
  void Set(const char* section, const char* key, const std::string& value);
  void RemoveKey(const char* section, const char* key);
  void RemoveSection(const char* section);

 private:
  struct Entry {
    std::string key, value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  Section* FindSection(const char* name);
  const Section* FindSection(const char* name) const;
  std::vector<Section> sections_;
};

// Without regard to case, in the ASCII range as the profile functions do.
bool IniSameName(const std::string& a, const char* b);
