// Whether an action file already holds a script entry: the test that keeps a
// job or a list request from being queued twice. Portable.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// True when a header line of the text (";-;" or ";#;", read up to 1024
// characters) holds "script:\t<title>", "#:\t<arg1>" (or the same with "_"
// as blanks) and "#:\t<arg2>", all without regard to case; an empty argument
// matches any line.
bool ActionTextHasScript(std::string_view text, const char* title, const char* arg1, const char* arg2);
// The same for a file; false when it cannot be read.
bool ActionFileHasScript(const char* path, const char* title, const char* arg1, const char* arg2);

// The header lines of action files held for many look-ups, answering as
// ActionTextHasScript over all the added texts would: a run of due jobs
// reads the files once and asks once per job.
class ScriptActionIndex {
 public:
  void AddText(std::string_view text);
  // One entry's header line, as a job queued during the run writes it.
  void AddEntry(const char* title, const char* arg1);
  bool Has(const char* title, const char* arg1, const char* arg2);

 private:
  struct Title {
    std::string rest;  // lower-cased, from the title on
    size_t line;
  };
  void AddLine(std::string_view line);
  std::vector<std::string> lines_;  // lower-cased header lines
  std::vector<Title> titles_;       // each "script:\t" of each line
  bool sorted_ = true;
};
