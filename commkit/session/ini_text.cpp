// The in-memory INI file of the settings store.
#include "commkit/session/ini_text.h"
#include "core/text1252.h"
#include "core/lines.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

char Fold(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

std::string Folded(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = Fold(c);
  return out;
}

}  // namespace

bool IniSameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return i == a.size() && !b[i];
}

IniText IniText::Parse(const std::string& bytes) {
  IniText ini;
  Section* current = nullptr;
  // The keys seen so far in each section, folded, so a long list reads in
  // one pass.
  std::map<std::string, std::set<std::string>> seen;
  std::set<std::string>* currentKeys = nullptr;
  for (std::string_view text : SplitLines(bytes)) {
    std::string line = TrimmedText(text);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.rfind(']');
      std::string name = TrimmedText(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      current = ini.FindSection(name.c_str());
      if (!current) {
        ini.sections_.push_back(Section{name, {}});
        current = &ini.sections_.back();
      }
      currentKeys = &seen[Folded(name)];
      continue;
    }
    size_t equals = line.find('=');
    if (!current || equals == std::string::npos) continue;
    std::string key = TrimmedText(line.substr(0, equals));
    if (key.empty()) continue;
    std::string value = TrimmedText(line.substr(equals + 1));
    // A second line with the same key is not seen by a reader: the first wins.
    if (currentKeys->insert(Folded(key)).second) current->entries.push_back(Entry{key, value});
  }
  return ini;
}

std::string IniText::Serialise() const {
  std::string out;
  for (const Section& s : sections_) {
    out += "[" + s.name + "]\r\n";
    for (const Entry& e : s.entries) out += e.key + "=" + e.value + "\r\n";
    out += "\r\n";
  }
  return out;
}

IniText::Section* IniText::FindSection(const char* name) {
  for (Section& s : sections_)
    if (IniSameName(s.name, name)) return &s;
  return nullptr;
}

const IniText::Section* IniText::FindSection(const char* name) const {
  for (const Section& s : sections_)
    if (IniSameName(s.name, name)) return &s;
  return nullptr;
}

bool IniText::HasSection(const char* section) const { return FindSection(section) != nullptr; }

const std::string* IniText::Find(const char* section, const char* key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  for (const Entry& e : s->entries)
    if (IniSameName(e.key, key)) return &e.value;
  return nullptr;
}

std::string IniText::Get(const char* section, const char* key, const char* fallback) const {
  const std::string* value = Find(section, key);
  return value ? *value : std::string(fallback ? fallback : "");
}

std::vector<std::string> IniText::Keys(const char* section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section))
    for (const Entry& e : s->entries) keys.push_back(e.key);
  return keys;
}

void IniText::Set(const char* section, const char* key, const std::string& value) {
  Section* s = FindSection(section);
  if (!s) {
    sections_.push_back(Section{section, {}});
    s = &sections_.back();
  }
  // A value is one line: a line break would make keys of its own.
  std::string line = TrimmedText(value.substr(0, value.find_first_of("\r\n")));
  for (Entry& e : s->entries)
    if (IniSameName(e.key, key)) {
      e.value = line;
      return;
    }
  s->entries.push_back(Entry{key, line});
}

void IniText::RemoveKey(const char* section, const char* key) {
  Section* s = FindSection(section);
  if (!s) return;
  s->entries.erase(
      std::remove_if(s->entries.begin(), s->entries.end(), [&](const Entry& e) { return IniSameName(e.key, key); }),
      s->entries.end());
}

void IniText::RemoveSection(const char* section) {
  sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                 [&](const Section& s) { return IniSameName(s.name, section); }),
                  sections_.end());
}
