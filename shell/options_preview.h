// The Appearance page's preview as data: the parts of a miniature window,
// each drawn in one appearance item's font and colours, laid out for a
// client size and the line height of each item's font. The window draws the
// parts and a click selects the item of the part under it. Portable.
#pragma once
#include <string>
#include <vector>

// The kinds are the icon list's string ids.
constexpr int kPreviewMessageBase = 14286, kPreviewReadingWindow = 14287, kPreviewTerminal = 14288,
              kPreviewEditor = 14289, kPreviewAddressBook = 14290, kPreviewOutbasket = 14291, kPreviewPrinter = 14292;
constexpr int kPreviewItemCount = 24;
constexpr int kPreviewScrollWidth = 12;

enum class PreviewPartKind {
  Backdrop,   // a plain area behind a page
  Page,       // a white sheet
  Text,       // a line (or a wrapped block) in its item
  Header,     // a raised column heading cell
  Button,     // a push button
  ScrollBar,  // a column of arrows over a dark trough
};

struct PreviewRect {
  int left, top, right, bottom;
};

struct PreviewPart {
  PreviewPartKind kind;
  PreviewRect rect;
  int item;    // the appearance item drawn in; -1 for none
  int textId;  // a text of the resources; 0 when `text` holds it
  std::string text;
  bool wrap;  // the text is wrapped inside the rect
};

// The parts of kind `kind`, later parts drawn over earlier ones; none for
// any other kind. lineHeights[i] is the pixel height of a line of item i.
std::vector<PreviewPart> LayOutPreview(int kind, int width, int height, const int (&lineHeights)[kPreviewItemCount]);
// The item of the topmost part under (x, y); -1 when that part has none.
int PreviewItemAt(const std::vector<PreviewPart>& parts, int x, int y);
