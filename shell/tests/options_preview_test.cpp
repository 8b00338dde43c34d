#include "shell/options_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr int kWidth = 330, kHeight = 180;

void Uniform(int (&heights)[kPreviewItemCount], int value) {
  for (int& h : heights) h = value;
}

std::set<int> ClickableItems(const std::vector<PreviewPart>& parts) {
  std::set<int> items;
  for (const PreviewPart& part : parts)
    if (part.item >= 0) items.insert(part.item);
  return items;
}

// Each miniature draws exactly the items of the window it stands for.
TEST(Preview, EachKindDrawsItsWindowsItems) {
  int heights[kPreviewItemCount];
  Uniform(heights, 13);
  const struct {
    int kind;
    std::set<int> items;
  } cases[] = {
      {kPreviewReadingWindow, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {kPreviewMessageBase, {14, 15, 16}},
      {kPreviewTerminal, {19}},
      {kPreviewEditor, {17}},
      {kPreviewAddressBook, {22}},
      {kPreviewOutbasket, {21}},
      {kPreviewPrinter, {18}},
      {14285, {}},
      {14293, {}},
      {0, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClickableItems(LayOutPreview(c.kind, kWidth, kHeight, heights)), c.items) << c.kind;
  EXPECT_TRUE(LayOutPreview(14285, kWidth, kHeight, heights).empty());
}

// The thread lines stack in their own fonts' heights: a larger first line
// moves the ignored thread's line down, and a click there still selects it.
TEST(Preview, AClickOnTheIgnoredThreadLineSelectsItem3) {
  int heights[kPreviewItemCount];
  const struct {
    int firstLine;  // item 0's font height
    int y;          // a point inside the ignored thread's line
  } cases[] = {
      {13, 15 + 15 + 15 + 15 + 7},  // info bar, three thread lines of 15, then item 3
      {30, 15 + 32 + 15 + 15 + 7},
  };
  for (const auto& c : cases) {
    Uniform(heights, 13);
    heights[0] = c.firstLine;
    const std::vector<PreviewPart> parts = LayOutPreview(kPreviewReadingWindow, kWidth, kHeight, heights);
    EXPECT_EQ(PreviewItemAt(parts, 20, c.y), 3) << c.firstLine;
    EXPECT_EQ(PreviewItemAt(parts, 20, c.y - 15), 2) << c.firstLine;
    EXPECT_EQ(PreviewItemAt(parts, 20, 3), 8) << "the info bar";
    EXPECT_EQ(PreviewItemAt(parts, kWidth * 3 / 5 - 3, c.y), -1) << "the thread pane's scroll bar";
  }
}

// The message pane's texts wrap, each in an equal share of the pane's height
// (at least a line), one under the other, in their own items.
TEST(Preview, TheMessagePaneTextsWrapInEqualShares) {
  int heights[kPreviewItemCount];
  Uniform(heights, 13);
  for (int height : {kHeight, 60}) {
    std::vector<const PreviewPart*> texts;
    const std::vector<PreviewPart> parts = LayOutPreview(kPreviewReadingWindow, kWidth, height, heights);
    for (const PreviewPart& part : parts)
      if (part.textId >= 14301 && part.textId <= 14305) texts.push_back(&part);
    ASSERT_EQ(texts.size(), 5u);
    const int share = std::max(15, (height - 15) / 5);
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_TRUE(texts[i]->wrap) << texts[i]->textId;
      EXPECT_EQ(texts[i]->item, 9 + static_cast<int>(i));
      EXPECT_EQ(texts[i]->rect.bottom - texts[i]->rect.top, share) << height;
      EXPECT_EQ(texts[i]->rect.top, 15 + static_cast<int>(i) * share) << height;
      EXPECT_EQ(PreviewItemAt(parts, kWidth - 20, texts[i]->rect.top + 1), 9 + static_cast<int>(i));
    }
  }
}

// Headings, buttons, the printer's page edge and points outside select nothing.
TEST(Preview, PartsWithoutAnItemSelectNothing) {
  int heights[kPreviewItemCount];
  Uniform(heights, 13);
  const struct {
    int kind, x, y, item;
  } cases[] = {
      {kPreviewAddressBook, 120, 5, -1},   // "Email Address" heading
      {kPreviewAddressBook, 120, 22, 22},  // the first entry under it
      {kPreviewEditor, 60, 10, -1},        // "&Defer"
      {kPreviewEditor, 60, 40, 17},        // the letter
      {kPreviewPrinter, 5, 50, -1},        // beside the page
      {kPreviewPrinter, kWidth / 2, 30, 18}, {kPreviewOutbasket, 60, 25, 21}, {kPreviewTerminal, 10, 10, 19},
      {kPreviewMessageBase, 10, 20, 16},     {kPreviewTerminal, -1, 10, -1},  {kPreviewTerminal, kWidth, 10, -1},
  };
  for (const auto& c : cases) {
    const std::vector<PreviewPart> parts = LayOutPreview(c.kind, kWidth, kHeight, heights);
    EXPECT_EQ(PreviewItemAt(parts, c.x, c.y), c.item) << c.kind << " at " << c.x << "," << c.y;
  }
}

}  // namespace
