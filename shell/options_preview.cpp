/*
 * Turns each preview kind into a flat list of parts for a miniature window. A Layout collects the
 * parts in the order they should be drawn, so later parts sit on top of earlier ones, and it sizes
 * each text line from the caller's font heights. The kind functions build each window from top to
 * bottom: TextLine, Row and Headers each return the y where the next line starts. LayOutPreview
 * chooses the kind function by string id and hands back the collected parts. PreviewItemAt
 * searches those parts from last to first, so a click goes to the part that is drawn on top.
 */
#include "shell/options_preview.h"

#include <algorithm>

namespace {

// ReadingWindow adds the thread item's index to this base, so items 0-7 and text ids 14293-14300
// must stay in step.
constexpr int kThreadTexts = 14293;   // 14293-14296 threads, 14297-14300 selected ones
// Message item n of 9..13 takes text kMessageTexts + n - 9.
constexpr int kMessageTexts = 14301;  // 14301-14305, items 9 to 13

// Collects the parts of one layout. Width and height are raised to at least 0, so a negative
// client size gives empty rects rather than inverted ones. It keeps only a reference to the
// heights array, which therefore has to outlive it.
class Layout {
 public:
  Layout(int width, int height, const int (&heights)[kPreviewItemCount])
      : width_(std::max(width, 0)), height_(std::max(height, 0)), heights_(heights) {}

  // A line's height: the font's, with a pixel above and below.
  int Line(int item) const { return std::clamp(heights_[item], 6, 64) + 2; }

  // Parts are appended in drawing order. A later Add paints over any earlier part it overlaps and
  // also wins a hit test there.
  void Add(PreviewPartKind kind, PreviewRect rect, int item, int textId, std::string text = {}, bool wrap = false) {
    parts_.push_back({kind, rect, item, textId, std::move(text), wrap});
  }
  // A Text part with no text is a background block in the item's colours: DrawPart fills it and
  // then stops because the text is empty.
  void Fill(PreviewRect rect, int item) { Add(PreviewPartKind::Text, rect, item, 0); }
  // A line of `item` from left to right at y; returns the next line's y.
  int TextLine(int y, int left, int right, int item, int textId, std::string text = {}) {
    // Example: a 13-pixel font gives a 15-pixel line. Out-of-range heights are clamped first, so 0
    // gives 8 and 100 gives 66.
    const int bottom = y + Line(item);
    Add(PreviewPartKind::Text, {left, y, right, bottom}, item, textId, std::move(text));
    return bottom;
  }
  void Scroll(int right, int top, int bottom) {
    // The bar's right edge lies on `right`. Its item is -1, so a click on it selects nothing even
    // where an item's fill lies underneath.
    Add(PreviewPartKind::ScrollBar, {right - kPreviewScrollWidth, top, right, bottom}, -1, 0);
  }
  // Heading cells starting at the given x positions, the last to `right`.
  int Headers(int y, int right, const std::vector<std::pair<int, const char*>>& cells) {
    // Heading cells are a fixed 16 pixels tall, whatever the fonts. Example: x positions 5, 105
    // and 260 with right 300 give cells 5-105, 105-260 and 260-300.
    const int bottom = y + 16;
    for (size_t i = 0; i < cells.size(); ++i) {
      const int end = i + 1 < cells.size() ? cells[i + 1].first : right;
      Add(PreviewPartKind::Header, {cells[i].first, y, end, bottom}, -1, 0, cells[i].second);
    }
    return bottom;
  }
  // A row of cells in one item, under the headings' x positions.
  int Row(int y, int right, int item, const std::vector<std::pair<int, const char*>>& cells) {
    // The whole row from x 0 is filled first, so the gap before the first cell's x shows the
    // item's background.
    const int bottom = y + Line(item);
    Fill({0, y, right, bottom}, item);
    for (size_t i = 0; i < cells.size(); ++i) {
      const int end = i + 1 < cells.size() ? cells[i + 1].first : right;
      Add(PreviewPartKind::Text, {cells[i].first, y, end, bottom}, item, 0, cells[i].second);
    }
    return bottom;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  // Moves the parts out, which leaves the layout empty.
  std::vector<PreviewPart> Take() { return std::move(parts_); }

 private:
  int width_, height_;
  const int (&heights_)[kPreviewItemCount];
  std::vector<PreviewPart> parts_;
};

// Lays out a title line in item 8, then a thread pane in items 0-7 and a message pane in items
// 9-13. The pane split falls at three fifths of the width, e.g. 180 pixels of 300.
void ReadingWindow(Layout& l) {
  const int W = l.width(), H = l.height();
  int y = l.TextLine(0, 0, W, 8, 0, "12/40  Ann Lee  Re: Summer picnic plans");
  const int split = W * 3 / 5;
  const int paneTop = y;
  l.Fill({0, paneTop, split, H}, 0);
  for (int item = 0; item < 8; ++item) y = l.TextLine(y, 0, split - kPreviewScrollWidth, item, kThreadTexts + item);
  l.Scroll(split, paneTop, H);
  l.Fill({split, paneTop, W, H}, 9);
  // The message pane is narrow: each text has an equal share of its height
  // and wraps there, so it shows whole instead of cut short.
  const int share = (H - paneTop) / 5;
  y = paneTop;
  for (int item = 9; item <= 13; ++item) {
    const PreviewRect line = {split, y, W - kPreviewScrollWidth, y + std::max(l.Line(item), share)};
    l.Fill(line, item);
    l.Add(PreviewPartKind::Text, line, item, kMessageTexts + item - 9, {}, true);
    y = line.bottom;
  }
  l.Scroll(W, paneTop, H);
}

// Shows service lines in item 14, status lines in item 16 and folder lines in item 15, all over an
// item-14 background.
void MessageBase(Layout& l) {
  const int W = l.width(), H = l.height(), right = W - kPreviewScrollWidth;
  l.Fill({0, 0, W, H}, 14);
  int y = 0;
  y = l.TextLine(y, 0, right, 14, 0, "quorl:chat");
  y = l.TextLine(y, 0, right, 16, 0, "    12 new of 140, read 11 Dec 2026");
  y = l.TextLine(y, 0, right, 15, 0, "    general");
  y = l.TextLine(y, 0, right, 15, 0, "    help");
  y = l.TextLine(y, 0, right, 14, 0, "local:mail");
  y = l.TextLine(y, 0, right, 16, 0, "    2 new of 9, read today");
  l.TextLine(y, 0, right, 15, 0, "    demo");
  l.Scroll(W, 0, H);
}

// Every line is drawn in item 19, the terminal's item.
void Terminal(Layout& l) {
  const int W = l.width(), H = l.height(), right = W - kPreviewScrollWidth;
  l.Fill({0, 0, W, H}, 19);
  int y = 0;
  for (const char* line : {"ATZ", "OK", "ATDT 555 0142", "CONNECT 28800", "Quorl host ready.", "Login: demo",
                           "Password:", "Welcome, demo. 3 new messages."})
    y = l.TextLine(y, 0, right, 19, 0, line);
  l.Scroll(W, 0, H);
}

// A 24-pixel backdrop strip holds four 45-pixel buttons at fixed x positions. The body lines below
// it are in item 17.
void Editor(Layout& l) {
  const int W = l.width(), H = l.height();
  const int buttons[] = {5, 55, 105, 155};
  const char* labels[] = {"&OK", "&Defer", "Cancel", "&Help"};
  l.Add(PreviewPartKind::Backdrop, {0, 0, W, 24}, -1, 0);
  for (int i = 0; i < 4; ++i) l.Add(PreviewPartKind::Button, {buttons[i], 4, buttons[i] + 45, 20}, -1, 0, labels[i]);
  const int top = 24, right = W - kPreviewScrollWidth;
  l.Fill({0, top, W, H}, 17);
  int y = top;
  for (const char* line :
       {"Dear Ann,", "", "Thank you for the picnic plans.", "I will bring the lemonade.", "", "Regards,", "Demo"})
    y = l.TextLine(y, 0, right, 17, 0, line);
  l.Scroll(W, top, H);
}

// Column x positions are fixed, so on a narrow client the later cells shrink and may invert.
void AddressBook(Layout& l) {
  const int W = l.width(), H = l.height(), right = W - kPreviewScrollWidth;
  l.Fill({0, 0, W, H}, 22);
  int y = l.Headers(0, right, {{5, "Name"}, {105, "Email Address"}, {260, "Notes"}});
  y = l.Row(y, right, 22, {{5, "Ann Lee"}, {105, "ann@example.org"}, {260, "Picnic"}});
  y = l.Row(y, right, 22, {{5, "Bob Marsh"}, {105, "bob@example.net"}, {260, ""}});
  l.Row(y, right, 22, {{5, "Carla Ruiz"}, {105, "carla@example.com"}, {260, "Choir"}});
  l.Scroll(W, 0, H);
}

// Laid out like the address book, in item 21.
void Outbasket(Layout& l) {
  const int W = l.width(), H = l.height(), right = W - kPreviewScrollWidth;
  l.Fill({0, 0, W, H}, 21);
  int y = l.Headers(0, right, {{5, "Name"}, {55, "Action"}, {125, "Options"}});
  y = l.Row(y, right, 21, {{5, "quorl"}, {55, "Mail"}, {125, "To ann@example.org"}});
  y = l.Row(y, right, 21, {{5, "quorl"}, {55, "Reply"}, {125, "chat/help"}});
  l.Row(y, right, 21, {{5, "net"}, {55, "Post"}, {125, "comp.misc"}});
  l.Scroll(W, 0, H);
}

// The page is inset by a sixth of the width on each side. Its text wraps in item 18, and no fill
// is placed behind it, so the white page shows around the words.
void Printer(Layout& l) {
  const int W = l.width(), H = l.height();
  l.Add(PreviewPartKind::Backdrop, {0, 0, W, H}, -1, 0);
  const PreviewRect page = {W / 6, 6, W - W / 6, H};
  l.Add(PreviewPartKind::Page, page, -1, 0);
  l.Add(PreviewPartKind::Text, {page.left + 12, page.top + 12, page.right - 12, page.bottom - 4}, 18, 0,
        "This is the body text as it should be printed out on the printer.", true);
}

}  // namespace

// A kind with no case here gives an empty list.
std::vector<PreviewPart> LayOutPreview(int kind, int width, int height, const int (&lineHeights)[kPreviewItemCount]) {
  Layout layout(width, height, lineHeights);
  switch (kind) {
    case kPreviewReadingWindow: ReadingWindow(layout); break;
    case kPreviewMessageBase: MessageBase(layout); break;
    case kPreviewTerminal: Terminal(layout); break;
    case kPreviewEditor: Editor(layout); break;
    case kPreviewAddressBook: AddressBook(layout); break;
    case kPreviewOutbasket: Outbasket(layout); break;
    case kPreviewPrinter: Printer(layout); break;
    default: break;
  }
  return layout.Take();
}

// Rects are half-open, so a point on a part's right or bottom edge belongs to whatever is next.
// The search stops at the topmost hit even when that part's item is -1.
int PreviewItemAt(const std::vector<PreviewPart>& parts, int x, int y) {
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    const PreviewRect& r = part->rect;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return part->item;
  }
  return -1;
}
