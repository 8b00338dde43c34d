// Keyboard macros as they are kept: the journal records in memory and the
// .kbd file that holds them, or a line of text followed as a link. Portable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One journal record, in the field order of the file's 20-byte records.
struct MacroEvent {
  uint32_t message = 0;
  uint32_t paramL = 0;
  uint32_t paramH = 0;
  uint32_t time = 0;
  uint32_t window = 0;
};

// The table's size: a recording ends by itself when it is full.
constexpr size_t MACRO_MAX_EVENTS = 2000;
// The longest link a text macro file holds.
constexpr size_t MACRO_LINK_MAX = 4095;

enum class MacroFileKind {
  Events,        // records were read
  Text,          // the first line is a link to follow; no records
  OtherVersion,  // written by the other platform's form; nothing loaded
  Damaged,       // short, or a count the table cannot hold; nothing loaded
};

struct MacroFile {
  MacroFileKind kind = MacroFileKind::Damaged;
  std::vector<MacroEvent> events;
  std::string link;
};

// Reads a whole .kbd file. `nt` picks the form this platform writes (4, 0)
// and reads; the other form (3, 255) and the old 10-byte form (3, 0) are read
// only where they were written.
MacroFile ParseMacroFile(const std::string& bytes, bool nt);

// The file's bytes for `events` in this platform's form; empty when there is
// nothing to save or more than the table holds.
std::string SerializeMacroFile(const std::vector<MacroEvent>& events, bool nt);

// The Start/Stop Record key (F7): known by its key code, which the NT form
// keeps in paramL's low byte and the older form in paramH.
constexpr uint32_t MACRO_RECORD_KEY = 0x76;
// Whether a journal record belongs in the macro: key messages only, never the
// record key itself.
bool IsRecordedMacroEvent(const MacroEvent& event);
