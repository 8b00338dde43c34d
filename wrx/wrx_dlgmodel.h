// What the control's dialogs read from their fields and how the answers are
// checked before they reach the text: numbers, lengths in inches or
// centimetres, zoom and point sizes, footnote markers and style names.
// Portable: the dialog procedures hand it the fields' texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wrxdlg {

// A whole number as an edit field holds it: optional blanks, an optional
// sign, digits, optional blanks and nothing else. False for an empty field,
// other characters or a value beyond 32 bits.
bool ParseWholeNumber(const char* text, int32_t* value);
// A decimal number at the start of the text (blanks before it allowed, what
// follows it ignored). False when the text does not start with a number.
bool ParseDecimal(const char* text, double* value);
// The range check of a field: kind 'I' a whole number, any other kind a
// decimal; both limits included. A field without a number fails.
bool FieldInRange(char kind, const char* text, double minimum, double maximum);

// Lengths: twips from a value in inches, or centimetres with metric.
int32_t LengthToTwips(double value, bool metric);
// A length as a dialog shows it, in inches or centimetres with two decimals.
std::string FormatLength(int32_t twips, bool metric);
// The label of the units label (WRX_IDC_UNITS) in metric mode.
const char* MetricLabel(int kind);  // 0 tab positions, 1 columns, 2 margin

// Page margins (inches) the page dialog takes: each side and the paper's
// other side leave at least an inch of text between them.
bool MarginsFit(double left, double right, double top, double bottom, double pageWidth, double pageHeight);

// The printer names a printer dialog is handed (a DEVNAMES block: four
// 16-bit words, the offsets of driver, device and port and the default flag,
// then the three names), sized from the names whatever their length. The
// driver goes without its ".drv". Empty when the block would pass 64 KB.
std::vector<uint8_t> DevNamesBlock(const std::string& driver, const std::string& device, const std::string& port);
// The names back from such a block; false for one that is cut short or whose
// offsets point outside it.
bool ReadDevNames(const uint8_t* block, size_t size, std::string* driver, std::string* device, std::string* port);

// Zoom the dialog takes, in percent.
bool ZoomAccepted(int32_t percent);
// A point size typed as text: its leading digits, -1 when there are none or
// the size is outside 1..999 (fonts the screen cannot draw).
int32_t ParsePointSize(const char* text);
// A typed face for a font entry's face of 32 bytes: at most 31 characters.
std::string FaceForEntry(const char* text);

// A footnote marker must be one word of ordinary characters and its text may
// not hold the window's special characters.
bool FootnoteValid(const std::string& marker, const std::string& note, const std::vector<uint8_t>& specials);

// A style the dialog checks a new name against.
struct StyleName {
  std::string name;
  int kind;  // 1 character, 2 paragraph
};
// The message code for a new style's name (trimmed, at most 63 characters):
// 0 when it may be used, 37 when empty, 7 when a character style has it, 118
// when a paragraph style has it. The name as taken goes to `taken`.
int CheckNewStyleName(const std::string& typed, const std::vector<StyleName>& styles, std::string* taken);

// Three-state boxes for paragraph borders: each checked box's bit goes to
// the set mask, each unchecked one's to the clear mask, undecided ones to
// neither.
enum BoxState { kUnchecked = 0, kChecked = 1, kUndecided = 2 };
void BorderMasks(const BoxState states[6], int32_t* set, int32_t* clear);
extern const int32_t kBorderBits[6];  // above, below, left, right, double, thick

// Tab stop positions as the tab dialogs list them.
std::vector<std::string> TabPositionTexts(const std::vector<int32_t>& twips, bool metric);

// File dialog filters: pairs of description and pattern separated by '|',
// as the dialog wants them (NUL between, two NULs at the end).
std::string FilterForDialog(const char* filter);
// The filter index for a save type (save type 4 follows the plain-text flag).
int SaveFilterIndex(int saveType, bool plainText);
// The name of a file the same as another, letters compared without case.
bool SameFileName(const char* a, const char* b);

}  // namespace wrxdlg
