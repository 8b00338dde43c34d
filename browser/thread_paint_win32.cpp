// Painting one row of the thread list: state column, icons, tree lines,
// message number, author and subject, straight into the list's back buffer.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "browser/thread_list.h"
#include "browser/thread_order.h"
#include "browser/thread_row_text.h"
#include "browser/vlb.h"
#include "core/settings.h"
#include "core/user_settings.h"
#include "msgbase/conf_list.h"
#include "msgbase/topic_open.h"

namespace {

enum : int {
  kThread = 0,
  kThreadInvolved = 1,
  kThreadGroup = 2,
  kThreadIgnored = 3,
  kCurrent = 4,
  kCurrentInvolved = 5,
  kCurrentGroup = 6,
  kCurrentIgnored = 7,
};

COLORREF TextColour(int entry, bool selected) {
  if (g_fonts[entry].face[0]) return g_fonts[entry].textColour;
  if (entry == kThreadIgnored || entry == kCurrentIgnored) return GetSysColor(COLOR_GRAYTEXT);
  if (entry == kThreadInvolved || entry == kCurrentInvolved) return selected ? RGB(255, 255, 160) : RGB(160, 0, 0);
  if (entry == kThreadGroup || entry == kCurrentGroup) return selected ? RGB(200, 255, 200) : RGB(0, 110, 0);
  return GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
}

COLORREF BackColour(bool selected) {
  const int entry = selected ? kCurrent : kThread;
  if (g_fonts[entry].face[0]) return g_fonts[entry].backColour;
  return GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
}

int Setting(uint32_t value, int fallback) { return value ? static_cast<int>(value) : fallback; }

// What every row of one paint shares, worked out by its first row: the
// font's metrics and the pen of the tree lines.
struct PaintTools {
  HWND list = nullptr;
  uint32_t paint = 0;
  HGDIOBJ font = nullptr;
  TEXTMETRICA metrics = {};
  HPEN pen = nullptr;
  COLORREF penColour = 0;
};
PaintTools g_tools;

const PaintTools& ToolsFor(HWND list, HDC dc) {
  const VlbState* state = VlbStateOf(list);
  HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
  if (!state || g_tools.list != list || g_tools.paint != state->paints || g_tools.font != font) {
    g_tools.list = state ? list : nullptr;
    g_tools.paint = state ? state->paints : 0;
    g_tools.font = font;
    GetTextMetricsA(dc, &g_tools.metrics);
    const COLORREF colour = GetSysColor(COLOR_GRAYTEXT);
    if (!g_tools.pen || colour != g_tools.penColour) {
      if (g_tools.pen) DeleteObject(g_tools.pen);
      g_tools.pen = CreatePen(PS_SOLID, 1, colour);
      g_tools.penColour = colour;
    }
  }
  return g_tools;
}

// Whether the ancestors of a reply, level by level, have a later sibling:
// bit L set when the first message after it at level L or shallower is at
// level L. Levels from 100 on never count.
struct LaterLevels {
  uint64_t bits[2];
  bool At(int level) const { return level >= 0 && level < 100 && (bits[level / 64] >> (level % 64) & 1); }
};

// One walk to the end of a reply's subtree answers the question for every
// message it passes, and the rows below a reply are mostly those messages:
// the walk is kept for the rest of the paint, so a paint costs one walk, not
// one per row (a walk can cross a thread of 100,000 messages).
struct LaterWalk {
  HWND list = nullptr;
  uint32_t paint = 0;
  std::vector<int32_t> nodes;       // the walk's start, then each message it passed but the last
  std::vector<LaterLevels> levels;  // per entry of `nodes`
  size_t cursor = 0;                // where the last row was found
  std::vector<int32_t> walked;      // levels of the messages passed, in order
};
LaterWalk g_later;

bool FindInWalk(int node, LaterLevels* out) {
  const size_t end = g_later.nodes.size() < g_later.cursor + 64 ? g_later.nodes.size() : g_later.cursor + 64;
  for (size_t i = g_later.cursor; i < end; ++i) {
    if (g_later.nodes[i] != node) continue;
    g_later.cursor = i + 1;
    *out = g_later.levels[i];
    return true;
  }
  return false;
}

LaterLevels LaterSiblings(HWND list, int node, const SynNode& n) {
  LaterLevels found = {};
  const VlbState* state = VlbStateOf(list);
  if (state && g_later.list == list && g_later.paint == state->paints && FindInWalk(node, &found)) return found;
  g_later.list = state ? list : nullptr;
  g_later.paint = state ? state->paints : 0;
  g_later.cursor = 1;
  g_later.nodes.assign(1, node);
  std::vector<int32_t>& walked = g_later.walked;
  walked.clear();
  int lowest = n.level;
  int at = n.next;
  SynNode m;
  for (long steps = 0; steps < kMaxLinkSteps && at != node && ReadSynNode(at, &m) && m.level > 0; ++steps) {
    walked.push_back(m.level);
    g_later.nodes.push_back(at);
    if (m.level <= lowest) {
      lowest = m.level;
      if (lowest == 1) break;
    }
    at = m.next;
  }
  // Each entry's answer from the next one's, from the end back.
  g_later.levels.assign(g_later.nodes.size(), LaterLevels{});
  LaterLevels after = {};
  for (size_t i = walked.size(); i-- > 0;) {
    const int level = walked[i];
    LaterLevels here = {};
    for (int word = 0; word < 2; ++word) {
      const int below = level - 64 * word;
      here.bits[word] = below <= 0    ? 0
                        : below >= 64 ? after.bits[word]
                                      : after.bits[word] & ((uint64_t{1} << below) - 1);
    }
    if (level < 100) here.bits[level / 64] |= uint64_t{1} << (level % 64);
    g_later.levels[i] = here;
    after = here;
  }
  // The last message passed keeps no answer: its own walk may go on past
  // where this one stopped.
  const LaterLevels first = g_later.levels[0];
  g_later.nodes.pop_back();
  g_later.levels.pop_back();
  return first;
}

// Draws the tree of a reply: its own elbow and the lines of shallower levels
// that still have a later sibling.
void DrawTreeLines(HWND list, HDC dc, HPEN pen, int node, const SynNode& n, int treeX, int unit, int fit,
                   const RECT& r) {
  const int top = r.top, bottom = r.bottom, middle = r.top + (r.bottom - r.top) / 2;
  auto columnX = [&](int level) { return r.left + treeX + (level - g_browser.levelOffset - 1) * unit + unit / 2; };
  auto visible = [&](int level) {
    return level - g_browser.levelOffset - 1 >= 0 && level - g_browser.levelOffset - 1 < fit;
  };
  const LaterLevels later = LaterSiblings(list, node, n);
  HGDIOBJ old = SelectObject(dc, pen);
  if (visible(n.level)) {
    const int x = columnX(n.level);
    MoveToEx(dc, x, top, nullptr);
    LineTo(dc, x, later.At(n.level) ? bottom : middle);
    MoveToEx(dc, x, middle, nullptr);
    LineTo(dc, x + unit, middle);
  }
  for (int level = 1; level < n.level && level < 100; ++level) {
    if (!later.At(level) || !visible(level)) continue;
    MoveToEx(dc, columnX(level), top, nullptr);
    LineTo(dc, columnX(level), bottom);
  }
  SelectObject(dc, old);
}

// One line of text, vertically centred and clipped to its box, without
// prefix processing.
void TextInBox(HDC dc, const RECT& box, const char* text, int textHeight) {
  const int y = box.top + (box.bottom - box.top - textHeight) / 2;
  ExtTextOutA(dc, box.left, y, ETO_CLIPPED, &box, text, lstrlenA(text), nullptr);
}

int IconForMessage(uint16_t flags, const SynNode& n, int slot) {
  switch (slot) {
    case 0:
      if (flags & kMsgHeaderOnly) return kIconHeader;
      if (flags & kMsgFetchFull) return kIconDown;
      return -1;
    case 1:
      if (n.flags & kSynBookmarked) return kIconMark;
      if (flags & kMsgUnreadLock) return kIconReadLock;
      if (!(flags & kMsgRead)) return kIconUnread;
      return -1;
    case 2:
      if (flags & kMsgKeep) return kIconKeep;
      if (flags & kMsgMarkedForDeletion) return kIconDelete;
      return -1;
    default:
      if (IsFileDownloaded(n.number)) return kIconFileDown;
      if (IsDownloadQueued(n.number)) return kIconDownload;
      return -1;
  }
}

int IconForThread(unsigned summary, bool unread, bool rootRead, const SynNode& n, int slot) {
  switch (slot) {
    case 0: return summary & kSummaryDownload ? kIconDown : -1;
    case 1:
      if (summary & kSummaryBookmarked) return kIconMark;
      if (summary & kSummaryUnreadLock) return kIconReadLockThread;
      if (unread) return rootRead ? kIconUnreadThread : kIconUnread;
      return -1;
    case 2:
      if (summary & kSummaryAllKept) return kIconKeep;
      if (summary & kSummaryAllDeleted) return kIconDelete;
      if ((summary & kSummarySomeKept) && (summary & kSummarySomeDeleted)) return kIconKeepDeleteThread;
      if (summary & kSummarySomeKept) return kIconKeepThread;
      if (summary & kSummarySomeDeleted) return kIconDeleteThread;
      return -1;
    default:
      if (IsFileDownloaded(n.number)) return kIconFileDown;
      if (IsDownloadQueued(n.number)) return kIconDownload;
      return -1;
  }
}

}  // namespace

void PaintThreadRow(HWND list, int id, int row, int32_t node, HDC target, const RECT* rect, BOOL caretWithFocus,
                    BOOL selected) {
  SynNode n;
  if (!g_browser.open || !ReadSynNode(node, &n)) return;
  const int left = rect->left, top = rect->top, height = rect->bottom - rect->top;
  HDC dc = target;
  // The list paints with the thread font already chosen: selecting it again
  // and back costs two trips a row for nothing.
  HGDIOBJ oldFont = g_browser.threadFont && GetCurrentObject(dc, OBJ_FONT) != g_browser.threadFont
                        ? SelectObject(dc, g_browser.threadFont)
                        : nullptr;
  const PaintTools& tools = ToolsFor(list, dc);
  const TEXTMETRICA& tm = tools.metrics;
  const int unit = tm.tmAveCharWidth < 8 ? 8 : tm.tmAveCharWidth;
  const int numberX = Setting(g_user.threadNumber, 64), fromX = Setting(g_user.threadFrom, 172),
            subjectX = Setting(g_user.threadSubject, 324);
  const int fit = (fromX - numberX) / unit - g_browser.numberDigits;

  // The selected row shifts deep threads left so its level stays in view.
  if (selected && fit > 1 && VlbCommand(list, kVlbSelectedCount, 0, 0) <= 1) {
    int offset = g_browser.levelOffset;
    if (n.level > offset + fit) offset = n.level - fit;
    if (n.level < offset) offset = n.level;
    offset = offset < 0 ? 0 : offset > 99 ? 99 : offset;
    if (offset != g_browser.levelOffset) {
      g_browser.levelOffset = offset;
      InvalidateRect(list, nullptr, FALSE);
    }
  }

  const uint16_t flags = [&] {
    MsgIndexRec* rec =
        n.indexSlot >= 0 && n.indexSlot < LogCva.Count() ? static_cast<MsgIndexRec*>(LogCva.At(n.indexSlot)) : nullptr;
    return rec ? rec->flags : uint16_t{0};
  }();
  const int textEntry = (n.flags & kSynIgnored)    ? kThreadIgnored
                        : (n.flags & kSynInvolved) ? kThreadInvolved
                        : (n.flags & kSynGroup)    ? kThreadGroup
                                                   : kThread;
  const bool sel = selected != FALSE;
  const RECT& all = *rect;
  // An opaque empty text fills the row without a brush made for it.
  const COLORREF oldBack = SetBkColor(dc, BackColour(sel));
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldText = SetTextColor(dc, TextColour(textEntry + (sel ? kCurrent : 0), sel));

  auto drawIcon = [&](int icon, int x) { DrawStateIcon(dc, icon, sel, left + x, top, height); };
  if (n.flags & kSynReplyQueued) drawIcon(kIconGhost, 0);
  if (n.flags & kSynCancelQueued) drawIcon(kIconWithdraw, 0);

  const bool root = n.level == 0;
  const bool collapsed = root && n.next != node && VlbCommand(list, kVlbRowValue, 0, row + 1) != n.next;
  int icons[4];
  if (collapsed) {
    unsigned summary = ThreadSummary(n.number);
    bool unread = CountUnreadInThread(n.number, false) > 0;
    for (int slot = 0; slot < 4; ++slot) icons[slot] = IconForThread(summary, unread, flags & kMsgRead, n, slot);
  } else {
    for (int slot = 0; slot < 4; ++slot) icons[slot] = IconForMessage(flags, n, slot);
  }
  // A narrow state area moves the later icons left over the earlier ones.
  for (int slot = 3; slot >= 1; --slot)
    if (numberX - 2 * unit - 2 < (2 * slot + 4) * unit && icons[slot] >= 0)
      icons[slot - 1] = icons[slot], icons[slot] = -1;
  for (int slot = 0; slot < 4; ++slot)
    if (icons[slot] >= 0 && (2 + 2 * slot) * unit < numberX) drawIcon(icons[slot], (2 + 2 * slot) * unit);

  int textX = numberX;
  if (root) {
    if (collapsed) drawIcon(kIconFolder, numberX);
    if (!collapsed && n.next != node) drawIcon(kIconOpenFolder, numberX);
    if (n.next != node) textX += 2 * unit;
  } else {
    DrawTreeLines(list, dc, tools.pen, node, n, numberX, unit, fit, *rect);
    int shown = n.level - g_browser.levelOffset;
    if (shown < 0) shown = 0;
    if (shown > fit) shown = fit;
    textX += shown * unit + unit / 2;
  }
  char text[160];
  char format[16];
  snprintf(format, sizeof format, "%%-%dld", g_browser.numberDigits);
  MsgIndexRec* rec =
      n.indexSlot >= 0 && n.indexSlot < LogCva.Count() ? static_cast<MsgIndexRec*>(LogCva.At(n.indexSlot)) : nullptr;
  const bool commentsElsewhere = root && rec && rec->commentTo > 0;
  int used = commentsElsewhere ? snprintf(text, sizeof text, " ...") : 0;
  if (g_browser.numberColumn) snprintf(text + used, sizeof text - used, format, static_cast<long>(n.number));
  RECT field = {left + textX, top, left + fromX - 4, rect->bottom};
  TextInBox(dc, field, text, tm.tmHeight);

  ThreadRecord record;
  BuildThreadRow(reinterpret_cast<char*>(&record), node);
  char author[kShownAuthorSize], subjectText[kShownSubjectSize];
  ShownAuthor(record, OpenFolderAuthorRules(), author, sizeof author);
  ShownSubject(record, subjectText, sizeof subjectText);
  RECT from = {left + fromX, top, left + subjectX - 4, rect->bottom};
  TextInBox(dc, from, author, tm.tmHeight);
  RECT subject = {left + subjectX, top, rect->right, rect->bottom};
  TextInBox(dc, subject, subjectText, tm.tmHeight);
  if (caretWithFocus) DrawFocusRect(dc, &all);

  SetTextColor(dc, oldText);
  SetBkMode(dc, oldMode);
  SetBkColor(dc, oldBack);
  if (oldFont) SelectObject(dc, oldFont);
}

namespace {
char g_dravenetDomain[256] = "";  // read when a folder opens, for the rows of news folders
}

void ReadAuthorRules() {
  g_dravenetDomain[0] = 0;
  if (!g_browser.newsFolder) return;
  char unused[256];
  ServiceMailDomains("dvn", g_dravenetDomain, unused, sizeof g_dravenetDomain);
}

AuthorShowRules OpenFolderAuthorRules() {
  AuthorShowRules rules =
      AuthorRulesOf(g_topic.openName, g_browser.libraryFolder, g_browser.mailFolder, g_browser.newsFolder);
  rules.dravenetDomain = g_dravenetDomain;
  return rules;
}
