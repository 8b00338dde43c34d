// Find without its dialog: the search settings given by the caller and the
// search over them, as the Find dialog's OK starts it. Windows only.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

struct FindQuery {
  const char* text = "";
  int scope = 2;         // 0 the open folder, 1 the selected folders, 2 all folders
  bool setMode = true;   // every match into the current bookmark set
  bool headers = true, body = true;
  uint16_t state = 0, exclude = 0;
};
// Runs the search (marking the folders of scope 2 as selected); returns the
// messages added to the current set.
long RunFindQuery(const FindQuery& query);

// The sets in a combo box, each with its index as item data, the current one
// selected: in named-set mode the named ones (and with withNew "New Bookmark
// Set" for the first unnamed one), else all twenty.
void FillBookmarkSetCombo(HWND combo, bool withNew);

// The open folder and message, given back after a walk over many folders.
struct TopicPosition {
  char folder[100] = "";
  long number = 0;
  bool browser = false;
};
TopicPosition SaveTopicPosition();
void RestoreTopicPosition(const TopicPosition& position);

// The first line of a Bookmark Manager row: the folder as the user reads it
// (a newsgroup with its dots, the name's capitals) and the message number.
std::string BookmarkLineTitle(const char* folder, long number);

// A message of the open folder joined (or left) the current set: the open
// Bookmark Manager's list gains (or loses) its line.
void BookmarkManagerMarked(long number, bool added);
// A set that gets a bookmark without having a name is called "Bookmark Set".
void NameCurrentSetIfUnnamed();

// Fills the Bookmark Manager's set box and list again when it is open (after
// a search filled a set).
void RefreshBookmarkManager();
