// The back-history of the messages shown: the last 100 (folder, number)
// pairs and the position Go Back returns from. Portable.
#pragma once
#include <string>
#include <vector>

constexpr int kBackHistoryEntries = 100;

struct BackHistoryEntry {
  std::string folder;
  long number = 0;
};

// What Go Back asks of the program.
struct GoBackHooks {
  const char* (*openFolder)();                  // the open folder's name, "" when none
  long (*shownNumber)();                        // the message shown, 0 when none
  bool (*inFolderList)(const char* folder);     // the folder still exists
  bool (*switchTo)(const char* folder);         // closes the open folder, opens this one: true when open
  void (*select)(long number);                  // selects the message in the open folder
};

class BackHistory {
 public:
  // Records a shown message unless it is the entry at the position or Go
  // Back is moving; a full history drops its oldest entry.
  void Push(const char* folder, long number);
  // Returns to the message before the one shown. An entry whose folder is
  // gone is passed over for the one before it; when none is left, the
  // folder that was open is open again and nothing is selected.
  void GoBack(const GoBackHooks& hooks);
  bool Has() const { return position_ >= 0; }
  void Clear();
  int position() const { return position_; }
  const std::vector<BackHistoryEntry>& entries() const { return entries_; }

 private:
  std::vector<BackHistoryEntry> entries_;
  int position_ = -1;
  int moving_ = 0;
};
