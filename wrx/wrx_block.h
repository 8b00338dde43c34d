// The per-window block of the rich-text control and the routines inside the
// control that take it first. Not for hosts: they use wrx.h.
#pragma once

#include "wrx/wrx.h"
#include "wrx/wrx_dib.h"
#include "wrx/wrx_format.h"
#include "wrx/wrx_pagemodel.h"
#include "wrx/wrx_dragmodel.h"
#include "wrx/wrx_sectionmodel.h"

#include <commdlg.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace wrxdigest {
class Digest;
}

// A section's record: margins, columns, its line range and orientation.
using WrxSection = wrxfmt::WrxSectionRecord;

// Control and marker codes stored in line text.
enum : uint8_t {
  WRX_PARAEND = 21,
  WRX_CELLEND = 19,
  WRX_LINEBREAK = 15,
  WRX_PAGEBREAK = 12,
  WRX_COLBREAK = 22,
  WRX_SECTBREAK = 20,
  WRX_ROWEND = 18,
  WRX_HEADERDELIM = 17,
  WRX_FOOTERDELIM = 16,
  WRX_LINEMARK = 14,
  WRX_TAB = 9,
};

// Line flags.
enum : uint32_t {
  LF_PARAEND = 1,
  LF_MARKER = 2,
  LF_PARAFIRST = 4,
  LF_PICTREGION = 8,
  LF_FOOTNOTE = 16,
  LF_KEEP = 32,
  LF_MARKED = 64,
  LF_LINEBREAK = 128,
  LF_NUMBERED = 0x100,
  LF_ARENATEXT = 0x80000000,  // the text lives in a block shared with other lines, not its own heap block
};

// Paragraph flag word.
enum : int32_t {
  PF_CENTRED = 0x0001,
  PF_RIGHT = 0x0002,
  PF_DOUBLESPACE = 0x0004,
  PF_BULLET = 0x0008,
  PF_BORDERTOP = 0x0010,
  PF_BORDERBOTTOM = 0x0020,
  PF_BORDERLEFT = 0x0040,
  PF_BORDERRIGHT = 0x0080,
  PF_BORDERSIDES = 0x00F0,
  PF_BORDERDOUBLE = 0x0100,
  PF_BORDERTHICK = 0x0200,
  PF_LEFT = 0x0400,
  PF_JUSTIFIED = 0x0800,
  PF_HEADER = 0x1000,
  PF_FOOTER = 0x2000,
  PF_KEEP = 0x4000,
  PF_KEEPNEXT = 0x8000,
};
// Paragraph placement word: the paragraph is not broken into lines.
constexpr int32_t PP_UNWRAPPED = 4;

// The first-line indent that applies (twips): a bulleted paragraph hangs its
// bullet, so a negative indent does not move its text.
inline int32_t EffectiveFirstIndent(const wrxfmt::WrxParaRecord& p) {
  return (p.flags & PF_BULLET) && p.firstIndent < 0 ? 0 : p.firstIndent;
}

// Line information flags.
enum : uint32_t {
  LI_TABS = 1,
  LI_SECTBREAK = 2,
  LI_PAGEBREAK = 4,
  LI_COLBREAK = 8,
  LI_CELLEND = 16,
  LI_ROWEND = 32,
  LI_JUSTIFIED = 128,
  LI_HEADER = 0x100,
  LI_FOOTER = 0x200,
  LI_FRAMEGAP = 0x400,  // the line jumps over a frame (printer metrics)
  LI_BLOCKED = 0x800,   // a frame left no room: an empty line as high as blockHeight
  LI_AUTONUMBER = 0x1000,
};

struct WrxLineInfo {
  uint32_t flags;
  int32_t tabCount;
  int32_t section;
  int32_t justifyRemainder, justifyExtra, justifySpaces, justifySpacesBeforeTab;
  int32_t charFlagCount;
  uint8_t* charFlags;
  // Around frames: the character before which x jumps over the frame and by
  // how much (screen pixels); the height of a blocked line (device pixels).
  int32_t gapColumn, gapWidth;
  int32_t blockHeight;
  int32_t tabRoom;  // the tab widths the block has room for (NewLineInfo)
  // Last: word wrap gives a line only the room of its own tabCount widths
  // (a page of list items holds one information block per item).
  int32_t tabWidths[20];
};

// The bytes of a line information block that holds `tabs` tab widths.
inline size_t LineInfoBytes(int32_t tabs) {
  return offsetof(WrxLineInfo, tabWidths) + sizeof(int32_t) * size_t(tabs < 0 ? 0 : tabs > 20 ? 20 : tabs);
}

// A block of many wrapped lines' texts, released with its last line.
struct WrxTextArena {
  int32_t lines;
};

struct WrxLine {
  // A block of its own of length + 2 bytes, or with LF_ARENATEXT `length`
  // bytes in a shared block, unterminated; null when empty.
  char* text;
  uintptr_t fontIds;  // array pointer, or 0xFFFF in the low half and the shared id in the third byte
  int32_t length;
  WrxLineInfo* info;
  int32_t para;
  int32_t height;           // formatting-device pixels (0 = not measured)
  int32_t pageY, pageWord;  // y on its page (device pixels), set by the page layout
  int32_t cell;
  int32_t frame;
  uint32_t flags;
  WrxTextArena* arena;  // with LF_ARENATEXT: the wrap arena, or null for the load arena
  // Set by word wrap on the first line of what it wrapped together: a digest
  // of those lines and of everything their wrap depended on, so that a
  // rewrap that would leave them as they are can pass them by. 0 = none.
  uint64_t wrapStamp;
};

inline bool IsSharedIds(const WrxLine* l) { return (l->fontIds & 0xFFFF) == 0xFFFF; }
inline uint8_t SharedId(const WrxLine* l) { return uint8_t(l->fontIds >> 16); }
inline uintptr_t MakeSharedIds(uint8_t id) { return 0xFFFF | (uintptr_t(id) << 16); }
inline uint8_t* IdArray(const WrxLine* l) { return reinterpret_cast<uint8_t*>(l->fontIds); }

// Picture payload of a font entry whose style has the picture bit.
// A picture's device bitmap, deleted with the picture.
struct WrxGdiBitmap {
  HBITMAP handle = nullptr;
  WrxGdiBitmap() = default;
  WrxGdiBitmap(const WrxGdiBitmap&) = delete;
  WrxGdiBitmap& operator=(const WrxGdiBitmap&) = delete;
  ~WrxGdiBitmap() { Reset(nullptr); }
  void Reset(HBITMAP h) {
    if (handle) DeleteObject(handle);
    handle = h;
  }
};

// A metafile picture's handle, made from its bits and deleted with it.
struct WrxGdiMetafile {
  HMETAFILE handle = nullptr;
  WrxGdiMetafile() = default;
  WrxGdiMetafile(const WrxGdiMetafile&) = delete;
  WrxGdiMetafile& operator=(const WrxGdiMetafile&) = delete;
  ~WrxGdiMetafile() { Reset(nullptr); }
  void Reset(HMETAFILE h) {
    if (handle) DeleteMetaFile(handle);
    handle = h;
  }
};

struct WrxPictData {
  std::string linkName;
  int32_t height = 0, width = 0;
  // A metafile picture's own space, its window extent: wordA wide, wordB high.
  int32_t wordA = 0, wordB = 0, objectType = 0, alignMode = 0;
  // The size a document gave it (twips, 0 none) and the scale (per cent) it
  // showed that at: written back in the same form.
  int32_t goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
  // A DIB's bits, or a metafile's (kinds 1 and 3).
  std::vector<uint8_t> image, info, object;
  int32_t screenX = 0, screenY = 0;  // the last drawing, relative to the text area
  // An embedded control's place in the view's logical units when last drawn
  // (valid when docPlaced): a view copied from a picture moves it there.
  int32_t docX = 0, docY = 0, docPlaced = 0;
  HWND control = nullptr;            // an embedded control's window
  // Made from the DIB for the display (wrx_picture_win32.cpp).
  WrxGdiBitmap bitmap;
  WrxGdiMetafile metafile;  // made from `image` when first drawn
  uint32_t colours = 0;  // 0 for true colour
  std::vector<wrxdib::PaletteEntry> palette;
};

// One undo step: its kind, the range's absolute positions (end inclusive),
// its group, and for a deletion the characters, font ids and line paragraphs.
// The ids are kept as runs: a large block of few fonts takes little memory.
struct WrxIdRun {
  uint32_t count;
  uint8_t id;
};
// A deleted block's characters may stay where the loaded document holds them
// (lines the deletion freed), instead of being copied.
struct WrxUndoPiece {
  const char* lent;  // null: the next `length` bytes of the step's `text`
  uint32_t length;
};
struct WrxUndoRecord {
  char kind = 0;
  long start = 0, end = 0;
  int32_t group = 0;
  std::string text;
  std::vector<WrxUndoPiece> pieces;  // empty when `text` holds every character
  std::vector<WrxIdRun> ids;         // one id per character
  std::vector<int32_t> paras;
  bool rtf = false;  // `text` holds the deleted range as RTF: it spans table cells or frames
};

// What an entry measures on the printer, in printer pixels, while the
// window lays its text out for the paper; line height -1: not measured.
struct WrxPrinterMetrics {
  int32_t lineHeight, baseLine;
  int32_t* widths;  // 256 printer widths
  int32_t extLeading;
};

struct WrxFont {
  HFONT font;
  int32_t cacheIndex;  // -1 = private font
  char face[32];
  int32_t pointSize;
  COLORREF textColor, backColor;
  int32_t attribute, styleItem;
  int32_t pictAlign;
  WrxPictData* pict;
  int32_t lineHeight, baseLine, boxAllowance;
  DWORD style;
  int32_t inUse;
  int32_t* widths;  // 256 screen widths
  int32_t kind;
  int32_t extra;
  int32_t flags;
  int32_t extLeading;
  WrxPrinterMetrics printer;
};

#pragma pack(push, 1)
// One area of the page view (header, column, cell, paragraph frame, drawing
// object or filler). Positions are printer units while the layout runs and
// screen pixels after it; the page view's frames are the current page and
// its neighbour.
struct WrxTextFrame {
  int32_t noText;  // 1: holds no lines
  int32_t firstLine, lastLine;
  int32_t pageX;    // x offset of the frame's page in the view
  int32_t originY;  // y origin of the frame's page in the view
  int32_t x, y;
  int32_t screenX, screenY;
  int32_t width, height;
  int32_t laidHeight;
  int32_t screenWidth, screenHeight;
  int32_t rowBase;  // entry of the first line in the screen-line table
  int32_t section;
  int32_t borderSides;      // 1 top, 2 bottom, 4 left, 8 right
  int32_t borderWidths[4];  // twips: top, bottom, left, right
  int32_t endsAtBreak;
  int32_t row, cell;
  int32_t spaceAbove, spaceBelow, spaceLeft, spaceRight;
  int32_t cellFlags;
  int32_t paraFrame;  // paragraph frame or drawing object (0 none)
  int32_t flags;      // 1 last column of its section, 8 line or rectangle object, 16 unfilled
  uint32_t background;
};
static_assert(sizeof(WrxTextFrame) == 128);
#pragma pack(pop)

// Per screen row: top (document pixels), height and x offset (the frame's
// left plus indents and alignment). A page-view frame's rows start at its
// rowBase.
constexpr int WRX_SCREENROWS = 2000;
struct ScreenLineTable {
  int32_t top[WRX_SCREENROWS];
  int32_t height[WRX_SCREENROWS];
  int32_t x[WRX_SCREENROWS];
};

// One segment drawn while picture slots are active (over a background picture
// or beside embedded control windows): an unchanged segment is not drawn
// again, and a changed one gets back the pixels it covered.
struct PictSlot {
  int32_t inUse;
  std::string chars;
  int32_t count;
  int32_t x, y;
  RECT rect;
  COLORREF text, back;
  int32_t fontId;
  uint32_t boxFlags;
  int32_t para;
  int32_t inlineGap;
  uint32_t generation;
  HBITMAP saved;  // the screen under the rectangle, when drawn transparently
};
constexpr int WRX_MAXPICTSLOTS = 100;

// What the run drawing last set on the window DC, so that each is set only
// when it changes.
struct WrxRunState {
  int32_t x;
  int32_t fontId;
  HFONT selected;
  COLORREF text, back;
  int32_t bkMode;
  int32_t kind;  // colour kind the colours were set for
  bool valid;
  int32_t para;
  int32_t shading;  // hundredths of a percent
  bool cellShaded;  // the row's table cell is shaded: its background is cellShade
  COLORREF cellShade;
  uint32_t boxFlags;
  int32_t boxLeft, boxRight;
  int32_t spaceBefore, spaceAfter;
  int32_t baseLine;  // the row's base line below its top
  int32_t bulletPending, bulletX;
  int32_t transparent;
  int32_t opaqueRight;  // the last run's background reaches this x (0: its own width)
  int32_t opaqueDone;   // and was drawn so
  // The strip before a row's text, not yet filled with the window's
  // background: a run that fills the whole row takes it into its own call.
  int32_t stripLeft, stripRight;
  bool dcKnown;         // text, back, bkMode and selected are what the DC holds
  int32_t inlineGap;    // a frame's gap in a line is being filled: its slot stays
};

constexpr int WRX_MAXFONTS = 253;
constexpr int WRX_MAXLINELEN = 2046;
constexpr int WRX_LINEPOOL = 150;

struct WrxWindow {
  WrxArgList arg;  // the creation record, kept under the same names

  // Window and device.
  HWND hwnd;
  HDC dc;
  HFONT statusFont, rulerFont;
  int32_t statusHeight, rulerHeight;
  // The status values' x positions and field widths (characters) as last
  // drawn; the ruler's place and its redraw state.
  int32_t statusX[3], statusChars[3];
  // The status values on the screen (-1 none yet): only a changed one is
  // drawn again.
  int32_t statusShown[3];
  int32_t halfRuler, rulerTop, rulerForced, rulerSection;
  // What the ruler on the screen shows (scale, indents, tab stops): a cursor
  // move that keeps them draws nothing.
  std::vector<int32_t> rulerShown;
  // The ruler's scale as last drawn, kept while its measures stay, and the
  // bitmap the ruler is composed in.
  HBITMAP rulerScale, rulerWork;
  int32_t rulerScaleKey[6];
  // The faces the toolbar's buttons show, as bits of style and paragraph.
  int32_t shownStyleBits, shownParaBits;
  // The format toolbar (null when none) and what it shows.
  HWND toolbar;
  int32_t toolbarHeight;
  WNDPROC faceEditProc, sizeEditProc;
  int32_t shownFont, shownPara, shownFootnote, shownStyleEdit, faceCount;
  int32_t charHeight, extLeading, avgCharWidth;
  int32_t resX, resY;
  HPEN dotPens[2];
  HCURSOR busyCursor;
  HACCEL accel;

  // View.
  int32_t firstLine, curLine, curCol, curRow, linesPerWindow, hOffset;
  RECT textRect, winRect;
  int32_t paintOn;
  int32_t paintScope;
  int32_t rewrapState;
  int32_t wrapLevel;
  int32_t currentPage;            // 0 until pages are laid out
  int32_t preview;                // print preview is showing
  // The preview: pages shown (1 or 2), zoom (0 fitted), the page shown first,
  // its bar and the view it replaced; reopen after a print started from it.
  int32_t previewPages, previewZoom, previewPage, previewReopen;
  int32_t previewSavedPrintView, previewSavedPageMode, previewSavedFitted, previewSavedFootnotes;
  int32_t previewAddedHScroll;  // the horizontal bar is shown for the preview only
  int32_t previewHidToolbar;    // the format toolbar is hidden for the preview
  // A preview of lines without word wrap: where each page starts (line,
  // column), as plain printing cuts them.
  std::vector<std::pair<int32_t, int32_t>> plainPageStarts;
  HWND previewBar;
  WNDPROC previewZoomEditProc;  // of the zoom field's edit part, which catches Enter
  // Where a zoomed preview is scrolled to on its page(s), in the page's
  // printer pixels, and the last paint's preview and window sizes in screen
  // pixels, from which a scroll step is measured.
  int32_t previewScrollX, previewScrollY;
  int32_t previewShownW, previewShownH, previewAreaW, previewAreaH;
  // The window's own printer: names, a private device mode and its context.
  int32_t printerAvailable;
  std::string prnDevice, prnDriver, prnPort;
  HGLOBAL prnDevMode;
  HDC prnDC;  // null until opened; the screen's context never lands here
  int16_t paperSize, paperOrientation;
  int32_t prnOffsetX[2], prnOffsetY[2];  // unprintable left and top, portrait and landscape
  int32_t printing, printAbort, printedPages;
  int32_t paperOutput;  // pages are being drawn onto paper or the preview: controls as shapes
  // The display's colours changed hands: the next full repaint realises the
  // pictures' palettes in the foreground while the window has the focus.
  int32_t paletteChanged;
  HWND abortBox;
  float paperWidth, paperHeight;  // inches
  int32_t backgroundPicture,
      backgroundMode;  // font id of the picture (0 none); 1 stretched       // pending wrap: 1 the cursor line only, 2 from the line before it, 3 the range
  int32_t rememberedX;
  int32_t zoom;

  // Text.
  WrxLine** lines;
  int32_t lineCount, lineCapacity;
  WrxLine* pool[WRX_LINEPOOL];
  int32_t poolCount;
  // Line records come from slabs, released with the window; records beyond
  // the pool wait in `spares`.
  std::vector<WrxLine*> slabs;
  std::vector<WrxLine*> spares;
  WrxLine* slabNext;
  int32_t slabLeft;
  // The bytes of a loaded document, which its lines' texts point into;
  // released when the whole document goes.
  std::vector<char*> textArenas;
  // The width word wrap last wrapped at: it stamps the lines it stores only
  // when the width repeats, so that resizing does not pay for stamps.
  int32_t wrapWidth;
  uint8_t paraEnd, cellEnd;
  uint8_t markers[7];
  int32_t maxLineLength;
  int32_t staleLine;
  int32_t sectionsStale;
  int32_t wrapInput;

  // Fonts.
  WrxFont* fonts;
  int32_t fontCapacity, fontCount, reservedFont, inputFont;
  int32_t matching;  // new requests may match existing entries
  int32_t reclaimIds;
  // While a reader holds font or paragraph ids for lines it has not placed
  // yet, neither table frees ids on its own (no line shows those ids); a
  // full font table only sets `fontTableFull` and the reader says so once.
  int32_t idsHeld, fontTableFull;

  // Formatting tables owned by later layers, carried as records.
  std::vector<wrxfmt::WrxParaRecord> paras;
  int32_t paraCapacity;   // grows by half when full
  int32_t paraNoShare;    // the next FindOrAddPara adds without searching
  int32_t paraExhausted;  // error 109 was reported
  int32_t searchFlags;    // 1 highlight, 16 match case, 32 whole word
  std::string searchText;
  std::string replaceText;  // the last text a host replaced with
  char searchDirection;
  std::vector<WrxUndoRecord> undo;
  int32_t undoGroup, undoBusy;
  std::vector<wrxfmt::WrxTabRecord> tabs;
  std::vector<wrxfmt::WrxSectionRecord> sections;
  std::vector<wrxsect::WrxSectionPage> sectionPages;  // beside each section
  int32_t pageBreakMark;                              // -1 when a section's lines moved since pages were laid out
  std::vector<wrxfmt::WrxRowRecord> rows;
  std::vector<wrxfmt::WrxCellRecord> cells;
  std::vector<wrxfmt::WrxFrameRecord> frames;
  std::vector<wrxfmt::WrxStyleRecord> styles;

  // Selection.
  int32_t hilight, hlFirstLine, hlFirstCol, hlLastLine, hlLastCol, selecting;

  // Colours and options.
  COLORREF backColor, statusBack, statusText, linkColor;
  int32_t linkStyleMask, linkDoubleClick, protectedMarked, caretOnProtected, gridLines, rulerSnap, htmlEditing;
  int32_t defTabWidth;
  int32_t hiddenShown, footnoteShown, breakLinesShown;
  int32_t hdrFtrShown, hdrFtrEdit;
  // Header or footer lines came in where they may lie below body text: the
  // next paint first moves them to their section's start.
  int32_t hdrFtrPlacementPending;
  int32_t protection;    // style 0x200 protects text
  int32_t trackPointer;  // cursor shape and link clicks without the focus
  int32_t caretShown, caretCreate, caretHeight;
  // A paint hides the caret while it draws and shows the same caret again:
  // destroying and making it anew each paint cost more than drawing a row.
  int32_t caretSuspended, caretWidth, caretX, caretY;
  // Whether the window has the keyboard focus, from WM_SETFOCUS to
  // WM_KILLFOCUS: under Wine each GetFocus is a server round trip, and a
  // page down asked it four times.
  int32_t focused;
  int32_t helpMode;
  int32_t translating, refused;  // accelerator translation in progress, its command refused
  UINT lastMsg;
  int32_t lastCommand;
  int32_t pointerReleased;
  int32_t anchorLine, anchorCol;  // where a mouse selection started
  int32_t controlId;              // the embedded form control that sent the last command
  UINT_PTR paginationTimer;

  // Pages and the page view. The page table holds the first line of each
  // page (the complement of the break line after a hard break) and, behind
  // the last page, the line count.
  std::vector<int32_t> pageTable;
  int32_t pageCount;  // 0 until pages are laid out
  int32_t pageTableCapacity;
  WrxTextFrame* textFrames;           // global memory
  int32_t builtFrames;                // the frames are the page layout's, made again on each full paint
  int32_t framesStale;                // the pages changed since the frames were built
  std::vector<int32_t> pageTops;      // each page's top from the first page's, and behind the last its bottom
  std::vector<int32_t> columnStarts;  // lines that begin a column other than a page's first
  // What the page layout reads of each line, kept between layouts: a fresh
  // block of that size costs more than the layout itself.
  std::vector<wrxpage::PageLine> layoutLines;
  std::vector<wrxsect::LineMark> sectionMarks;  // the same for the section ranges
  int32_t paginatedAt;                          // the modification count when the last full pass ended
  int32_t laidOutAt;                            // the modification count of the last page layout
  int32_t layoutRunning;
  int32_t firstBuiltPage, lastBuiltPage;  // the pages whose frames are built
  int32_t frameErrorShown;                // the frame table could not grow: reported once
  // Lines beside paragraph frames that the last layout moved: the wrap that
  // placed them around the frames read other positions (-1 = none).
  int32_t besideFramesFirst, besideFramesLast;
  int32_t paintingFrame;                  // 1 + the frame whose rows are being drawn, 0 = none
  int32_t textFrameCount, textFrameCapacity;
  ScreenLineTable screenLines;
  int32_t vScrollPos;        // page mode: document pixels above the window
  // Line and sideways scrolling in page mode copy from a picture of the
  // pages around the view instead of drawing them again.
  HBITMAP scrollPicture;
  int32_t scrollPictureFirst, scrollPictureLast;  // the pages it shows
  int32_t scrollPicturePrepared;                  // the first scroll since page mode began has repainted
  int32_t scrollPictureBuilds;                    // pictures drawn (tests see the copies that drew none)
  int32_t cursorOffset;      // page mode: the cursor line's top in the window
  int32_t prnResX, prnResY;  // the formatting device (the screen without a printer)

  // Word-wrap work buffers, sized from the screen.
  HGLOBAL wrapBuf[2];
  void* wrapPtr[2];
  int32_t wrapBufSize, wrapLineLimit;

  // Editing and host binding.
  int32_t modified, firstModifyNotified;
  int32_t editStyle;
  int32_t styleEditPara;                 // the edited item is a paragraph style
  wrxfmt::WrxStyleRecord styleSnapshot;  // the edited item as it was when the edit began
  WrxNotifyProc notify;
  WrxNotifyProc notify2;
  int32_t foreign;
  int32_t handled;  // a foreign window's last message was the control's (0: its own class's)
  uint8_t accelEnabled[200];
  HGLOBAL outBuf;
  void* outPtr;
  HGLOBAL rtfBuf;  // the document as RTF (RtfWrite mode 1), apart from the output buffer
  long rtfSize;
  DWORD flags;  // window flag word
  int32_t creating, open, closing;
  int32_t dialogOpen;               // a modal dialog of the control runs
  int32_t tableRows, tableColumns;  // the table dialog's last answer (0: not asked yet)
  int32_t hostReadOnly;             // the creation record's read-only word

  // Painting (wrx_paint.cpp, wrx_draw.cpp).
  std::vector<PictSlot> pictSlots;
  int32_t slotsActive;
  uint32_t paintGeneration;
  int32_t offScreen;       // drawing into a bitmap: no slots, controls as outlines
  int32_t placingControls;  // the painter is moving embedded controls: their trail is not erased
  int32_t deferredWrap;    // a paint skipped its rewrap because a character waited
  int32_t paintByCommand;  // the paint was asked for by a command, so it rewraps
  long paintWraps;         // rewraps the paint cycle ran (a page left as it was needs none)
  // The digest of the rows as last drawn whole and still on the screen (0:
  // not known); a paint that would draw the same rows leaves them there.
  uint64_t drawnPage;
  long paintsSkipped;  // paints that found the rows on the screen as they would draw them
  int32_t thumbV, thumbH;  // scroll-bar thumbs last set (percent)
  int32_t textWidth, textHeight, screenColumns;
  int32_t rulerPending, fontsStale;
  int32_t lastPaintLine, lastPaintCol, lastPaintPage, lastPaintY;
  int32_t motion;     // 1 and 4 forward, 2 and 3 backward, 0 none
  int32_t rowsDrawn;  // rows drawn by the last paint pass that drew (those on the screen)
  long paintPasses;
  long linesWrapped;  // source lines the word wrap consumed (all passes)
  HRGN clipRgn;
  int32_t overlapEdges;
  WrxRunState run;
  HPEN rulePen;

  // Keys and the mouse (wrx_keys.cpp).
  int32_t insertMode;
  int32_t mouseLine, mouseCol, mouseX, mouseY;
  char mouseEdge;  // ' ' inside, 'L', 'R', 'T', 'B' outside the text area
  long anchorPos;
  int32_t anchorPage, anchorValid;
  int32_t pageOverlap;
  int32_t tallLineOffset, tallLine;
  int32_t pictureSelected;
  int32_t caretOnFootnote;
  int32_t dragStarted;
  int32_t pressX, pressY;
  // Drag objects: the ruler's markers, registered as it draws them, and the
  // one being dragged (-1 none) with the press and the last position.
  wrxdrag::DragTable dragTable;
  int32_t dragObject = -1, dragZone = 0;
  int32_t dragFromX = 0, dragFromY = 0, dragX = 0, dragY = 0;
  int32_t dragBandShown = 0;
  // The picture (font id, at a line and column) whose sizing handles show,
  // 0 none; the handles of the frame holding the cursor show unless hidden.
  int32_t handlesPicture = 0, handlesLine = -1, handlesCol = -1;
  int32_t frameHandlesOff = 0;

  // File.
  int32_t plainText;
  int32_t crlf;
  wrxfmt::WrxFileInfo fileInfo;

  // A print or the set-up of a preview runs: the window takes no message of
  // its own until it ends (nesting counts).
  int32_t busy = 0;
  // An edit removed or moved lines of a table: its rows are checked again
  // after the command.
  int32_t tableRegroup = 0;
  // The paragraph the ruler was last brought up to date for (-1 none yet).
  int32_t rulerPara = -1;
};

// Memory layer (wrx_memory.cpp).
void* OurAlloc(long size);
void* OurRealloc(void* p, long size);
void OurFree(void* p);
void* sAlloc(long size);
void* sReAlloc(void* p, long size);
int AllocLinePtr(WrxWindow* w, int32_t line);
int FreeLinePtr(WrxWindow* w, int32_t line);
// Gives up every line record at once (the lines hold none any more).
void ReleaseLineSlabs(WrxWindow* w);
// A line information block with room for `tabs` tab widths, its contents
// unset; null when memory runs out (not reported). DeleteLineInfo frees its
// character flags and the block.
WrxLineInfo* NewLineInfo(int32_t tabs);
void DeleteLineInfo(WrxLineInfo* info);
int AllocLineInfo(WrxWindow* w, int32_t line);
int AllocLineCharInfo(WrxWindow* w, int32_t line);
int FreeLineInfo(WrxWindow* w, int32_t line);
void FarMove(const void* src, void* dest, long count);
void FarMemSet(void* p, int byte, long count);
long RoundToMultiple(long value, long step);
void SwapInts(int32_t* a, int32_t* b);
int RangeHasParaEnd(WrxWindow* w, int32_t line1, int32_t col1, int32_t line2, int32_t col2);
// As RangeHasParaEnd for the cell end: 1 without a block, 0 for a reversed
// range, else whether a line of the range ends (within it) with a cell end.
int BlockHasCellEnd(WrxWindow* w, int32_t line1, int32_t col1, int32_t line2, int32_t col2);
int WrxErrorBox(WrxWindow* w, int code, const char* routine);
// While held, error reports are kept (the first few, in order) instead of
// shown: a message box runs a message loop, and a paint from it would read a
// line array that is not whole. Releasing gives the kept ones in order.
void HoldErrorReports();
void ReleaseErrorReports();
// How many reports are held, and forgetting those after the first `keep`
// (of an attempt that a second one made good).
int HeldErrorReports();
void DropHeldErrorReports(int keep);
int WrxAsk(WrxWindow* w, int code, const char* title, UINT type);
void WrxFatalError(const char* message);
const char* WrxErrorText(int code);
extern DWORD g_wrxSharedFlags;

// Window bookkeeping (wrx_init.cpp).
WrxWindow* GetWrxWindow(HWND hwnd);
int InitWrx(HWND hwnd, const CREATESTRUCTA* cs);
int InitSection(WrxWindow* w, int section);
void ResetWrxDocument(WrxWindow* w);
void TearDownWrx(WrxWindow* w, bool destroying);
// CloseWrx on a block; `destroying` when the window is already going (its
// WM_DESTROY), which neither a question nor a failed save can stop.
int CloseWrxWindow(WrxWindow* w, int save, bool destroying);
void NotifyHost(WrxWindow* w, UINT code, WPARAM wp, LPARAM lp);
void PaintWrx(WrxWindow* w);
extern int g_wrxWindowCount;
constexpr int WRX_SLOTS = 200;
struct WrxSlot {
  int32_t inUse;
  HWND hwnd;
  WrxWindow* block;
};
extern WrxSlot g_wrxSlots[WRX_SLOTS];
extern int g_wrxSlotsUsed;

// Line store (wrx_lines.cpp).
int ExpandLineArray(WrxWindow* w, int32_t needed);
int ExpandTable(long recordSize, void** table, int32_t* capacity, int32_t newCapacity, int32_t maximum);
int InsertDeleteLines(WrxWindow* w, int32_t line, int32_t count);
int ShiftLines(WrxWindow* w, int32_t line, int32_t count, char mode);
int InitLine(WrxWindow* w, int32_t line);
int FreeLine(WrxWindow* w, int32_t line);
int LineAlloc(WrxWindow* w, int32_t line, int32_t oldLength, int32_t newLength);
int AdjustFontCodes(WrxWindow* w, int32_t line, int32_t col, int32_t count, char mode);
long RowColToAbs(WrxWindow* w, int32_t line, int32_t col);
void AbsToRowCol(WrxWindow* w, long pos, int32_t* line, int32_t* col);
// A host's (line, column) on the text: a negative column makes the line an
// absolute position; past the end is the end of the last line.
void ClampHostPosition(WrxWindow* w, long line, int col, int32_t* outLine, int32_t* outCol);
int PutLineEnd(WrxWindow* w, int index, char* text, uint8_t* fonts);
int IsHiddenStyle(WrxWindow* w, DWORD style);
int InsertMarkerLine(WrxWindow* w, int32_t line, uint8_t marker, int fontId, int32_t para, uint32_t infoFlags,
                     int32_t cell);
int SetAutoNumberText(WrxWindow* w, int32_t line, int number);
int IsNumberedParaKind(WrxWindow* w, int32_t para);
bool IsMarkerChar(const WrxWindow* w, uint8_t c);
int AppendLine(WrxWindow* w, const char* text, int32_t length);
int AppendLoadedLine(WrxWindow* w, const char* text, int32_t length);
void ReleaseTextArenas(WrxWindow* w);
// Frees a line's text or gives up its share of an arena; the line is left
// without text.
void ReleaseLineText(WrxLine* l);
void FreeAllLines(WrxWindow* w);
void SetLineFlagsFromText(WrxWindow* w, int32_t line);

// Font table (wrx_fonts.cpp).
uint8_t* OpenFontCodes(WrxWindow* w, int32_t line);
void CloseFontCodes(WrxWindow* w, int32_t line);
void CompactFontCodes(WrxWindow* w, int32_t line);
int ExpandFontCodes(WrxWindow* w, int32_t line);
int GetCharFont(WrxWindow* w, int32_t line, int32_t col);
int AddFontEntry(WrxWindow* w);
int CompactFontTable(WrxWindow* w);
// Whether every id the font table can hand out is taken.
bool FontTableFull(const WrxWindow* w);
// A reader's span of holding ids outside the lines (see `idsHeld`); at its
// end a read that found the font table full says once that runs took the
// default font.
class WrxIdsHeld {
 public:
  explicit WrxIdsHeld(WrxWindow* w);
  ~WrxIdsHeld();
  WrxIdsHeld(const WrxIdsHeld&) = delete;
  WrxIdsHeld& operator=(const WrxIdsHeld&) = delete;

 private:
  WrxWindow* w_;
  int32_t held_, full_;
};
int ExpandFontTable(WrxWindow* w, int32_t count);
int FindOrAddFont(WrxWindow* w, HDC dc, int hint, const char* face, int size, DWORD style, COLORREF text, COLORREF back,
                  int kind, int extra, int attribute, int styleItem);
int CreateOneFont(WrxWindow* w, HDC dc, int id, int forScreen);
int MeasureCharWidths(WrxWindow* w, HDC dc, int id, int forScreen);
void InitFontEntry(WrxWindow* w, int id);
void FreeFontEntry(WrxWindow* w, int id);
void ReleaseFontHandle(WrxWindow* w, int id);
int GetFontCache(const LOGFONTA* lf);
void PurgeFontCache();
void ReleaseFontCache();
int FontCacheUseCount(int index);
int FontCacheEntries();
int GetCurrentFont(WrxWindow* w);
// A font that cannot be made is reported with `failText` (face, size).
int RecreateFonts(WrxWindow* w, HDC dc, const char* failText = "Font: %s, Point Size: %d");
// Whether the window's text is laid out with the printer's measures: print
// view on a printer of its own (without one the screen stands in).
bool PrinterMetricsOn(const WrxWindow* w);

// Commands (wrx_commands.cpp).
void WrxPostCommand(WrxWindow* w, UINT msg, WPARAM wp);
LRESULT WrxCommand(WrxWindow* w, WPARAM wp);

void WrxMenuUpdate(WrxWindow* w, HMENU menu);

// Window procedure, caret, notifications (wrx_proc.cpp).
LRESULT WrxWndProc(WrxWindow* w, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// The default handling of a message: DefWindowProc for the control's own
// class; a foreign window's own procedure does it, told by the handled word.
LRESULT WrxDefault(WrxWindow* w, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
int WrxAccelFilter(WrxWindow* w, UINT msg, WPARAM wp, LPARAM lp, HACCEL table);
LRESULT NotifyWrxParent(WrxWindow* w, UINT msg, WPARAM wp, LPARAM lp, int disable);
LRESULT WrxLinkClicked(WrxWindow* w, int activation);
int IsLinkFont(const WrxWindow* w, int id);
void ShowWrxCaret(WrxWindow* w);
void HideWrxCaret(WrxWindow* w);
// Hides the caret while a paint draws; ShowWrxCaret shows it again.
void SuspendWrxCaret(WrxWindow* w);
int CreateWrxCaret(WrxWindow* w, int32_t line, int32_t col);
BOOL WrxShowHelp(HWND hwnd, UINT command, ULONG_PTR data);

// Painting (wrx_paint.cpp).
int WrxOnPaint(WrxWindow* w);
int SetWrxGeometry(WrxWindow* w);
int SetScrollBarPos(WrxWindow* w);
int SetCaretToCursor(WrxWindow* w);
int PaintBreakOff(WrxWindow* w);
int SetTextClipRgn(WrxWindow* w);
int ClearClipRgn(WrxWindow* w);
int EraseWrxClient(WrxWindow* w);
int SkipHiddenAtCursor(WrxWindow* w);
int ClearPictSlots(WrxWindow* w, int repaintBackground);
int FreePictSlot(WrxWindow* w, int index, int restore);
int RecordPictSlot(WrxWindow* w, int32_t x, int32_t y, const RECT* rect, int32_t count, const char* chars);
int PaintWrxBackground(WrxWindow* w, HDC dc);
int DrawBackgroundPicture(WrxWindow* w, HDC dc, int32_t x, int32_t y);
int WrxButtonDown(WrxWindow* w, UINT msg, WPARAM wp, LPARAM lp);
void DBWinPrintf(const char* format, ...);

// Drawing rows (wrx_draw.cpp).
int BuildScreenLines(WrxWindow* w, int32_t line);
int DrawScreenRows(WrxWindow* w, int32_t firstRow, int32_t lastRow);
// What drawing the row view from the first screen line would show, as a
// digest; 0 where it cannot be told (page mode, pictures, boxes, cells,
// frames, page numbers, a background picture).
uint64_t ScreenRowsDigest(WrxWindow* w);
// Feeds a line as drawing and wrapping read it (text, fonts, the flags the
// mask keeps, its line information) to a digest; gives the text's length.
size_t DigestWrxLine(wrxdigest::Digest& d, const WrxLine* l, uint32_t flagMask);
// The screen no longer holds the rows as last drawn (exposed, erased).
void ForgetDrawnPage(WrxWindow* w);
int DrawTextSegment(WrxWindow* w, HDC dc, int32_t x, int32_t y, const RECT* rect, const char* chars, int32_t count);
int SetRunColours(WrxWindow* w, HDC dc, int kind, int fontId);
int DrawBreakLabel(WrxWindow* w, const char* label, int32_t x, int32_t y, int32_t width, HPEN pen);
int DrawParaBox(WrxWindow* w, HDC dc, const RECT* rect, int outer);
int DrawPicture(WrxWindow* w, HDC dc, int fontId, int32_t x, int32_t y, int32_t count);
int32_t PictureWidth(WrxWindow* w, int fontId);
int32_t PictureHeight(WrxWindow* w, int fontId);
// After the view was copied from an off-screen picture: each embedded
// control goes to where its character now stands.
void PlaceEmbeddedControls(WrxWindow* w);
void ResetRunState(WrxWindow* w);
constexpr int WRX_MAXPICTREPEAT = 79;

// Keys and cursor motion (wrx_keys.cpp). Each returns 1 when done.
int WrxKeyCommand(WrxWindow* w, int command, int fromKey);  // -1: not a motion command
void WrxBeep(WrxWindow* w);
int BeginShiftSelect(WrxWindow* w);
int CursorUp(WrxWindow* w);
int CursorDown(WrxWindow* w);
int CursorLeft(WrxWindow* w);
int CursorRight(WrxWindow* w);
int CtrlUp(WrxWindow* w);
int CtrlDown(WrxWindow* w);
int LineBegin(WrxWindow* w);
int LineEnd(WrxWindow* w);
int FileBegin(WrxWindow* w);
int FileEnd(WrxWindow* w);
int PageUp(WrxWindow* w, int fromKey);
int PageDown(WrxWindow* w, int fromKey);
int NextWord(WrxWindow* w);
int PrevWord(WrxWindow* w);
int PrevTabChar(WrxWindow* w);
int ScrollLineUp(WrxWindow* w);
int ScrollLineDown(WrxWindow* w);
int ScrollColLeft(WrxWindow* w);
int ScrollColRight(WrxWindow* w);
int HScrollLeft(WrxWindow* w, int page);
int HScrollRight(WrxWindow* w, int page);
int HScrollTo(WrxWindow* w, char mode, int position);
int JumpToLine(WrxWindow* w, int32_t line);
int ScrollCursorIntoViewX(WrxWindow* w);
int MouseToLineCol(WrxWindow* w, LPARAM position, int pageFlag);
int SetMouseCursor(WrxWindow* w, LPARAM position, int buttonUp);
int MouseDragSelect(WrxWindow* w, WPARAM keys, LPARAM position);
int SelectWord(WrxWindow* w);
int ToggleLineBlock(WrxWindow* w);
int AdjustBlockToCells(WrxWindow* w);
int SaveCursorAnchor(WrxWindow* w);
int RestoreCursorAnchor(WrxWindow* w, int command);
int JumpParam(WrxWindow* w, int32_t line);
int SectionParam(WrxWindow* w, int columns, int columnSpace, int newPage);
int WrxVScroll(WrxWindow* w, WPARAM wp);
int WrxHScroll(WrxWindow* w, WPARAM wp);
int EndShiftSelect(WrxWindow* w);
const char* FindChar(const char* text, int c);
char* StrUpperCase(char* text);
char* FormatDecimal(int decimals, char* buffer, size_t size, double value);

// Lines and pixels (wrx_geometry.cpp).
int32_t GetLineTextHeight(WrxWindow* w, int32_t line, int32_t* base, int32_t* leading);
int CalcParaSpacing(WrxWindow* w, int32_t line, int32_t height, int32_t* before, int32_t* after, int screen);
int GetLineParaSpacing(WrxWindow* w, int32_t line, int32_t height, int32_t* before, int32_t* after, int screen);
int32_t GetLineHeight(WrxWindow* w, int32_t line);
int32_t CalcLineY(WrxWindow* w, int32_t line);
// Pixels of the first line shown that lie above the window: a line taller
// than the window is scrolled inside (row view only).
int32_t TallLineShift(const WrxWindow* w);
int32_t GetLineTop(WrxWindow* w, int32_t line);
int32_t YToLine(WrxWindow* w, int32_t x, int32_t y);
// Page view: the line the cursor goes to from line `from` when it moves down
// (or up) at x from y, by position over the frames on view (drawing objects
// passed over); -1 when no frame on view lies that way.
int32_t PageLineToward(WrxWindow* w, int32_t x, int32_t y, bool down, int32_t from);
int ScrollLineIntoView(WrxWindow* w, int32_t line);
int32_t GetLineTextWidth(WrxWindow* w, int32_t line);
int32_t GetLineWidth(WrxWindow* w, int32_t line, int32_t startX, int keepTrailing);
int ParaSpacingFor(WrxWindow* w, const wrxfmt::WrxParaRecord* p, uint32_t lineFlags, int32_t height, int32_t* before,
                   int32_t* after, int screen);
void SyncWindowOrigin(WrxWindow* w);
int32_t DeviceResX(const WrxWindow* w);
int32_t DeviceResY(const WrxWindow* w);

// Pages and the page view (wrx_pageview.cpp).
int32_t PageFirstLine(const WrxWindow* w, int32_t page);
int32_t PageLastLine(const WrxWindow* w, int32_t page);
int32_t PageOfLine(const WrxWindow* w, int32_t line);  // no side effect
int32_t GetLinePage(WrxWindow* w, int32_t line);
int32_t GetPageLineNumber(WrxWindow* w);
int InitFrameSlot(WrxWindow* w, int32_t index);
void FreeTextFrames(WrxWindow* w);
// The frames of the pages on view: each page's header, body columns and
// footer, placed where the page stands. Frames set by other means are kept.
int CreateFrames(WrxWindow* w);
// The view's y of a page's top, and of a line that no frame holds.
int32_t PageTopY(const WrxWindow* w, int32_t page);
int32_t PageLineY(WrxWindow* w, int32_t line);

// Pagination (wrx_paginate.cpp).
struct WrxPaginateHooks {
  void (*chunkDone)(WrxWindow* w, int32_t firstLine);  // after each rewrapped chunk of a pass
};
extern const WrxPaginateHooks kDefaultPaginateHooks;
extern WrxPaginateHooks g_wrxPaginateHooks;
int SetSectionPageSizes(WrxWindow* w);
int ReadProfilePrinter(WrxWindow* w, std::string* device, std::string* driver, std::string* port);
int InitPrinter(WrxWindow* w);
int OpenCurPrinter(WrxWindow* w);
void ClosePrinterState(WrxWindow* w);
// The pages that hold lines firstLine..lastLine; other lines than those and
// the headers and footers are left off.
int PrintPages(WrxWindow* w, HDC dc, int32_t firstLine, int32_t lastLine);
// One page's frames onto the printer in its own pixels with the fonts made
// for it (wrx_printpage_win32.cpp).
int PrintPageFrames(WrxWindow* w, HDC dc, int32_t page, int32_t firstLine, int32_t lastLine);
// Walks lines `line`..`lastLine` (the first from column `col`) without word
// wrap as paper holds them, the window's fonts being the printer's: each
// line cut where it passes the printable width, a line that is a form feed
// alone ending its page. `pageBreak(line, col)` runs where a page after the
// first starts (false stops the walk); with `draw` each piece goes onto `dc`
// through the page's line printer. False when stopped.
bool WalkPlainPrint(WrxWindow* w, HDC dc, int32_t line, int32_t col, int32_t lastLine, bool draw,
                    const std::function<bool(int32_t, int32_t)>& pageBreak);
// A run of one text font at x with its base line at baseY, each character
// as wide as `widths` says; `shading` of its paragraph (hundredths of a
// percent) tints the text.
int PrintOneSegment(WrxWindow* w, HDC dc, int id, int32_t x, int32_t baseY, const char* text, int32_t count,
                    const int32_t* widths, int32_t shading);
// An embedded control drawn as shapes into r (the DC's logical units).
int PrintControlShape(WrxWindow* w, HDC dc, HWND control, const RECT* r);
// Printer set-up in the system's dialog; 0 when cancelled or it cannot run.
int WrxPrintOptions(WrxWindow* w);
// Draws the print preview into the window's paint context.
void PaintPreview(WrxWindow* w, HDC dc);
// The scroll and paging keys in the preview: within a zoomed page, and to the
// next or previous page at its ends (down and up only).
int PreviewScrollDown(WrxWindow* w, int byPage);
int PreviewScrollUp(WrxWindow* w, int byPage);
int PreviewScrollRight(WrxWindow* w, int byPage);
int PreviewScrollLeft(WrxWindow* w, int byPage);
wrxpage::PageBox SectionPageBox(WrxWindow* w, int32_t section);
int32_t PageSection(const WrxWindow* w, int32_t page);
int LayoutPages(WrxWindow* w);
int Repaginate(WrxWindow* w, int interruptible, int fromPageStart, int32_t limit, int repaint);
int32_t SumPageHeights(const WrxWindow* w, int32_t first, int32_t count);
int32_t GetPageWidthPixels(WrxWindow* w);

// Page-mode motion (wrx_pagemotion.cpp): the view by a window less one and a
// half lines, the thumbs by percent; the cursor keeps its window y.
int PageNextPage(WrxWindow* w, int command);
// A line down or up across frames and pages, over headers and footers.
int PageLineDown(WrxWindow* w);
int PageLineUp(WrxWindow* w);
// A character right or left, never out of a header or footer.
int PageCharRight(WrxWindow* w);
int PageCharLeft(WrxWindow* w);
int PagePrevPage(WrxWindow* w, int command);
int PageVScrollTo(WrxWindow* w, int percent);
int PageHScrollTo(WrxWindow* w, int percent);
// A drawing object's look as its dialog and its painting see it.
struct WrxObjectLook {
  int32_t kind;  // 0x80 text box, 0x100 line, 0x200 rectangle
  int outline;   // 0 none, 1 solid, 2 dotted
  int32_t width;  // twips
  COLORREF outlineColour, fillColour;
  int fill;
  bool own;  // false: the record brings none, the shown look is the plain one
};
bool ObjectLook(const WrxWindow* w, int32_t id, WrxObjectLook* look);
bool IsParaEndLine(const WrxWindow* w, int32_t line);
// The character set of a face as the device (else the window) offers it,
// with its pitch and family and whether it scales; a face on neither: 2 for
// "Symbol", else 0 on the window's own device and 255 on another.
int GetFontCharSet(WrxWindow* w, HDC dc, const char* face, int* pitchAndFamily, int* scalable);
// The line a new frame anchors at; 0 when the text begins with a framed
// line, -1 when the line before it could not be given its paragraph end.
int32_t FindAnchorLine(WrxWindow* w, int32_t line);
// The object dialogs (wrx_dialogs_win32.cpp): the kind chosen (0 cancelled),
// the base chosen (-1 cancelled), the look chosen (false cancelled).
int AskDrawObjectKind(WrxWindow* w);
int AskObjectPos(WrxWindow* w, int32_t id);
bool AskObjectAttrib(WrxWindow* w, int32_t id, WrxObjectLook* look);
int PageScrollLineUp(WrxWindow* w);
int PageScrollLineDown(WrxWindow* w);
int PageScrollLeft(WrxWindow* w, int byPage);
int PageScrollRight(WrxWindow* w, int byPage);
// After a step right (left) in page mode: the view goes sideways by the
// character at (before) the cursor when that is not wholly on view.
int PageKeepCursorRight(WrxWindow* w);
int PageKeepCursorLeft(WrxWindow* w);
int PageSmoothScroll(WrxWindow* w, int32_t distance);
void DropScrollPicture(WrxWindow* w);
int32_t GetLineFrameId(WrxWindow* w, int32_t line);
int32_t GetScreenLineX(WrxWindow* w, int32_t line);
int32_t GetScreenLineEntry(WrxWindow* w, int32_t line);
bool IsHdrFtrLine(const WrxWindow* w, int32_t line);
// Whether pages show their headers and footers: while they are viewed or
// edited, and on paper.
bool HdrFtrOnPages(const WrxWindow* w);
// The header (or footer) group a section's pages show: its own, else the
// nearest earlier section's; -1 for none.
void SectionHdrFtrGroup(const WrxWindow* w, int32_t section, bool footer, int32_t* first, int32_t* last);
int32_t FrameTop(const WrxTextFrame& f);      // in the view, screen pixels
int32_t FrameTextTop(const WrxTextFrame& f);  // below the space above its text
int32_t FrameLeft(const WrxTextFrame& f);
int32_t LineYInFrame(WrxWindow* w, int32_t frame, int32_t line);

// Sections and picture sizes (wrx_sections.cpp): a picture's line height,
// base line and character widths, in screen pixels.
int SetPictSize(WrxWindow* w, int id, int32_t height, int32_t width);
// Section ranges and header/footer groups from the lines; true when the page
// layout must be redone.
int RecalcSections(WrxWindow* w);
// `count` lines were inserted (negative: deleted) after line `from`.
void AdjustSectionLines(WrxWindow* w, int32_t from, int32_t count);
int FixHdrFtrPlacement(WrxWindow* w, int repaint);
int CreateHdrFtr(WrxWindow* w, int kind, int section);  // kind 256 header, 512 footer
int TogglePageMode(WrxWindow* w);
// A click on the ruler at client x: sets a stop of the cursor's paragraph
// (left button left, right button right; with Shift centre and decimal) or
// clears the stop under it.
int RulerClick(WrxWindow* w, UINT message, int x);
int TogglePageViewFlag(WrxWindow* w);
int ToggleHdrFtrView(WrxWindow* w);
int ToggleHdrFtrEdit(WrxWindow* w);

// Pictures and embedded controls (wrx_clipboard.cpp).
int NewPictureId(WrxWindow* w);
int SizePictureForScreen(WrxWindow* w, int id);
int PictureFromDib(WrxWindow* w, std::vector<uint8_t>&& info, std::vector<uint8_t>&& bits, int32_t widthPx,
                   int32_t heightPx, int alignment, int insert, const char* routine);
int CreatePictControl(WrxWindow* w, int id);
// A metafile picture (kind 1 anisotropic, 3 isotropic) of the given pixel
// size kept as the metafile it is; 0 when the bits are no metafile.
// `native`: the space the metafile draws in when it sets none itself (null:
// its display size).
int PictureFromMetafileBits(WrxWindow* w, const uint8_t* bits, size_t size, int32_t width, int32_t height,
                            int alignment, const RECT* native = nullptr, int kind = 1);

// Search (wrx_search.cpp): modes 'E', 'F', 'B' from the cursor or the text's
// ends, 'R' and 'S' forward and backward within a range. Uses searchFlags (1
// highlight, 16 match case, 32 whole word); moves the cursor to the match.
int WrxSearch(WrxWindow* w, const char* text, char mode, int32_t l1, int32_t c1, int32_t l2, int32_t c2);
// WRX_CMD_SEARCHNEXT and _SEARCHPREV: the last string again, forward or backward.
int WrxSearchAgain(WrxWindow* w, bool forward);
// ^p ^t ^^ ^+ ^- ^m ^b as the characters they stand for.
int ExpandCaretCodes(WrxWindow* w, const char* text, char* output);
// Puts a text over the characters start..end (absolute, end included): the
// first ones overwritten where they stand, the text's rest inserted after
// them or the range's rest deleted. One undo step takes it back.
int ReplaceRange(WrxWindow* w, const char* text, long start, long end);
// Replaces matchLength characters from (line, col), over line ends, with `with`.
int ReplaceInLine(WrxWindow* w, int32_t line, int32_t col, size_t matchLength, const std::string& with);

// Placing a picture or object character at the cursor (wrx_paginate.cpp).
int InsertObjectChar(WrxWindow* w, int fontId, int repaint);

// Paragraph records and tab records (wrx_para.cpp).
namespace wrxpara {
struct WrxTab;
}
int FindOrAddPara(WrxWindow* w, int32_t hint, const wrxfmt::WrxParaRecord& wanted);
int FindOrAddTab(WrxWindow* w, int32_t hint, const wrxpara::WrxTab& t);
// The lines of the paragraphs the highlight covers, or of the cursor's.
void GetParaLineRange(WrxWindow* w, int32_t* first, int32_t* last);
// After the records of lines first to last changed: the change counted, the
// layout from first marked stale, and the text repainted or rewrapped; 1.
int ParaLinesChanged(WrxWindow* w, int32_t first, int32_t last, int repaint);

// Undo (wrx_undo.cpp). Kinds 'D' deleted (recorded before), 'I' inserted
// (with the final range), 'R' overtyped.
int SaveUndo(WrxWindow* w, int32_t l1, int32_t c1, int32_t l2, int32_t c2, char kind);
// SaveUndo of a 'D' step whose caller frees lines goneFirst..goneLast right
// after, before anything else changes: their loaded text is kept where it is.
int SaveDeleteUndo(WrxWindow* w, int32_t l1, int32_t c1, int32_t l2, int32_t c2, int32_t goneFirst, int32_t goneLast);
// A 'D' step kept as RTF whatever the range holds (the deletion of table
// cells, whose rows come back whole).
int SaveRtfDeleteUndo(WrxWindow* w, int32_t l1, int32_t c1, int32_t l2, int32_t c2);
// Empties the undo store: formatting changes cannot be undone.
void ReleaseUndo(WrxWindow* w);
void DropOldestUndo(WrxWindow* w);
int Undo(WrxWindow* w);

// Text changes (wrx_edit.cpp, wrx_blockops.cpp, wrx_clipboard.cpp).
// Puts `count` characters into a line at `col` (ids null: all `fill`).
int InsertInLine(WrxWindow* w, int32_t line, int32_t col, const char* text, int32_t count, const uint8_t* ids,
                 uint8_t fill);
// Moves the part of `line` from `col` onto a new line after it.
int SplitLineAt(WrxWindow* w, int32_t line, int32_t col);
// Removes the characters from (l1, c1) up to (l2, c2), exclusive; a column
// past a line's end without word wrap takes its line end too.
int DeleteRange(WrxWindow* w, int32_t l1, int32_t c1, int32_t l2, int32_t c2);
// Inserts text at the cursor chunk by chunk (CR LF and, with word wrap, the
// paragraph end close a line); ids per character or null, paragraph ids per
// line or null. Records one 'I' step and leaves the cursor after the text.
int InsertTextAt(WrxWindow* w, const char* text, int32_t length, const uint8_t* ids, const std::vector<int32_t>* paras,
                 int noParaEnd);
int NormalizeBlock(WrxWindow* w);
// WRX_CMD_CUT and WRX_CMD_COPY; WRX_CMD_PASTE pastes with format 0 (RTF,
// else text, else a picture), 1 forces text.
int CopyToClipboard(WrxWindow* w, int command);
int CopyFromClipboard(WrxWindow* w, UINT format);
int DeleteCharBlock(WrxWindow* w, int repaint);
int DeleteLineBlock(WrxWindow* w, int repaint);
// In an HTML document: whether the paragraphs of two lines are of different kinds.
bool HtmlKindsDiffer(const WrxWindow* w, int32_t a, int32_t b);
int IsProtectedPos(WrxWindow* w, int32_t line, int32_t col);
int IsEditablePos(WrxWindow* w, int32_t line, int32_t col);
// Which font ids, read as GetCharFont reads them, carry any of a set of style
// bits: lets a block be checked a line at a time instead of a character at a
// time.
struct WrxStyleMask {
  bool any = false;
  bool hit[256] = {};
};
WrxStyleMask MakeStyleMask(WrxWindow* w, DWORD bits);
bool LineHasStyle(WrxWindow* w, const WrxStyleMask& mask, int32_t line, int32_t from, int32_t to);
// 1 when IsProtectedPos holds for any character of the range (l1, c1) up to,
// not including, (l2, c2).
int IsProtectedBlock(WrxWindow* w, int32_t l1, int32_t c1, int32_t l2, int32_t c2);
// Typing and editing keys; each returns 1 when done, 0 when refused.
int InsertChar(WrxWindow* w, uint8_t c);
int InsertReturn(WrxWindow* w, int shift);
int BackSpace(WrxWindow* w);
int DelChar(WrxWindow* w);
int WrxInsertTab(WrxWindow* w, int command);
int ToggleInsertMode(WrxWindow* w);
int WrxSplitLine(WrxWindow* w, int32_t indent);
int WrxJoinLine(WrxWindow* w);
int InsertLineBelow(WrxWindow* w);
int InsertLineAbove(WrxWindow* w);
int DeleteLine(WrxWindow* w);

// Breaks (wrx_breaks.cpp): each opens a marker line at the cursor line.
int InsertPageBreakAt(WrxWindow* w, int repaint);
int InsertColumnBreakAt(WrxWindow* w, int repaint);
int WrxSectBreakAt(WrxWindow* w, int repaint);
// Block checks and copies (wrx_blockops.cpp). CheckHdrFtrDelete returns 1
// when the block may not be deleted.
int ExpandBlockToFields(WrxWindow* w);
int CheckHdrFtrDelete(WrxWindow* w, int report);
int CopyLineBlock(WrxWindow* w, int move);
int CopyCharBlock(WrxWindow* w, int move);

// Tables (wrx_tables.cpp). Slots come back zeroed, -1 when none can be had.
// A free row or cell slot, or -1. With the sweep allowed, when the table is
// full the slots no line uses are taken back before it grows; readers that
// build records ahead of their lines do not allow it.
int32_t NewRowSlot(WrxWindow* w, int allowSweep);
int32_t NewCellSlot(WrxWindow* w, int allowSweep);
int TableInsert(WrxWindow* w, int rows, int columns, int repaint);
int WrxSplitCell(WrxWindow* w);
// A row copying the cursor's row above it, or the table's last row after it.
int InsertTableRow(WrxWindow* w, int above, int repaint);
int DeleteTableCells(WrxWindow* w, int scope);  // 1 the cursor's cell, 3 its row
int GoNextCell(WrxWindow* w);
int MeasureCellText(WrxWindow* w, int32_t cell, int32_t* minimum, int32_t* maximum);
int FitTableColumns(WrxWindow* w, int32_t available);
// Repairs rows and cells from the lines: missing cell and row ends are
// inserted, cells relinked in line order.
int CheckTableStructure(WrxWindow* w);
// Lines `first`..`last` are about to go: when a table holds any of them,
// its rows are checked after the command.
void NoteTableLinesGoing(WrxWindow* w, int32_t first, int32_t last);

// The section that holds a line (wrx_api.cpp).
int GetLineSection(WrxWindow* w, int32_t line);

// Paragraph frames and line objects (wrx_frames.cpp).
int32_t FrameWordValue(const WrxWindow* w, int32_t frame, int word);  // 0-based word of a frame record
int GetParaFrameSlot(WrxWindow* w);
// Page mode: the paragraph frame holding `line`, when its lines are one
// picture (and the paragraph's end), takes the picture's width; with
// `pictureToFrame` the picture takes the frame's size instead. 0 when the
// frame holds anything else.
int FitPictFrame(WrxWindow* w, int32_t line, int pictureToFrame);
int GetLineObjectRect(WrxWindow* w, int32_t frame, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
int SetLineObjectRect(WrxWindow* w, int32_t frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int MergeParaBorders(WrxWindow* w, int32_t line);
int WrapAroundFrames(WrxWindow* w, int32_t line, const RECT* rect, int32_t* gapStart, int32_t* gapWidth,
                     int32_t* blocking);
// The frame gap of a line at a page position, for the wrap (whose new line
// takes its ids from the parse buffer); rect in device pixels.
int FrameGapAt(WrxWindow* w, int32_t page, int32_t section, const RECT* rect, int32_t* gapStart, int32_t* gapWidth,
               int32_t* blocking);

// Page-number fields and footnotes (wrx_fields.cpp).
int InsertPageNumber(WrxWindow* w);

// Dragging the ruler's markers, table borders and the handles of pictures
// and frames (wrx_drag_win32.cpp): a press on a registered object starts a
// drag (true); each mouse move the window receives is one step of the drag
// loop; the release applies it and a lost capture cancels it.
bool StartDrag(WrxWindow* w, int32_t x, int32_t y);
void DragObjectLoop(WrxWindow* w, int32_t x, int32_t y);
void EndDrag(WrxWindow* w, bool apply);
// Registers a vertical border (client pixels, from y1 to y2 at x) of a table
// cell as a drag object of `kind` (9 a column border, 10 a row's left edge),
// reaching 60 twips either side; 0 when the table is full.
int AddVerticalDragObject(WrxWindow* w, int32_t kind, int32_t cell, int32_t x, int32_t y1, int32_t y2);
// After painting: the sizing handles of the picture a click selected and of
// the frame or drawing object holding the cursor (page mode), registered as
// drag objects and drawn.
void ShowObjectHandles(WrxWindow* w);
// A click selected the picture at (line, col) (its font id), or nothing (0):
// a second click on the same picture hides its handles.
void ShowPictHandles(WrxWindow* w, int32_t picture, int32_t line, int32_t col);
// Deletes the frame or drawing object holding the cursor with all its lines,
// once the user agrees; 1 when deleted.
int DeleteCurrentFrame(WrxWindow* w);
// Whether Delete at the cursor takes its frame away: a line or rectangle
// holding the cursor (it has no text of its own), or a frame of text with
// the cursor on its last character, whose deletion would pull the text
// after the frame into it.
bool FrameSelectedForDelete(WrxWindow* w);
// The cursor a drag object under (x, y) (client pixels) shows; null for none.
HCURSOR DragObjectCursor(WrxWindow* w, int32_t x, int32_t y);
// Registers a ruler marker's zone (client pixels) as a drag object.
void AddRulerDragObject(WrxWindow* w, int32_t kind, int32_t object, int32_t markerX, int32_t left, int32_t top,
                        int32_t right, int32_t bottom);

// Word wrap (wrx_wrap.cpp).
int WordWrap(WrxWindow* w, int32_t first, int32_t count);
// When WordWrap(w, first, count) would leave every line as it is (a wrap at
// this width left them and nothing they depend on changed since), marks what
// that wrap marks and returns true; otherwise false, and nothing changes.
bool PassByUnchangedWrap(WrxWindow* w, int32_t first, int32_t count);
int32_t JustifyExtra(WrxWindow* w, int32_t line, int32_t spaceIndex);
int32_t NextDefaultStop(WrxWindow* w, int32_t leftIndent, int32_t x);
// The next tab stop after x (pixels) of a paragraph with the given tab record;
// type 0 left, 1 right, 2 centre, 3 decimal.
int NextTabStop(WrxWindow* w, int32_t para, int32_t tabId, int32_t x, int32_t* position, int32_t* type, int screen);
int32_t DefaultTabWidth(WrxWindow* w, int32_t line, int32_t tabIndex, int32_t x);
int32_t LineStartX(WrxWindow* w, int32_t line);
// The room a centred or right-aligned line leaves before its text when its
// text may take `inner` pixels; 0 for other lines.
int32_t AlignmentRoomWithin(WrxWindow* w, int32_t line, int32_t inner);
int32_t GetColumnX(WrxWindow* w, int32_t column, int32_t line, int mode);
int32_t XToColumn(WrxWindow* w, int32_t x, int32_t line);
// The x of every column of a line as drawn, xs[0..count] (count at most the
// line's length); xs[k] is where character k's room starts.
int LineColumnXs(WrxWindow* w, int32_t line, int32_t* xs, int32_t count);
// Box room before a character (field text) and the frame gap, in pixels.
int32_t ColumnLeftBox(WrxWindow* w, int32_t line, int32_t column);

// The RTF reader (wrx_rtf_read.cpp): mode 0 and 1 replace the document, mode
// 2 inserts at the cursor. Returns 0 when the bytes are no RTF.
int RtfRead(WrxWindow* w, int mode, const uint8_t* data, size_t size);

// The RTF writer (wrx_rtf_write.cpp): mode 0 a file, 1 the window's RTF
// buffer, 2 the clipboard (opened by the caller), 4 bytes only; modes 2 and
// 4 write the highlighted block.
int RtfDocumentBytes(WrxWindow* w, int mode, std::string& out);
// The same bytes handed to `sink` a large piece at a time, never held whole;
// 0 when the sink refused them or memory ran out.
int RtfDocumentTo(WrxWindow* w, int mode, const std::function<bool(const char*, size_t)>& sink);
int RtfWrite(WrxWindow* w, int mode, const char* fileName);

// Loading and saving (wrx_file.cpp).
int WrxRead(WrxWindow* w, const char* fileName);
// One page orientation (1 portrait, 2 landscape) for the window and every
// section.
void SetSectionsOrientation(WrxWindow* w, int32_t value);
// With WRXF_ONEORIENTATION, a document just read takes the paper and the
// orientation of the held device mode.
void TakeDevModePaper(WrxWindow* w);
// The file dialogs and the open and save commands (wrx_filedlg_win32.cpp).
// GetWrxFileName fills `name` (size bytes, at least MAX_PATH) from the open
// or save dialog with the filter; 1 on OK.
int GetWrxFileName(WrxWindow* w, int open, char* name, size_t size, const char* filter);
int WrxSaveAs(WrxWindow* w, char* name, size_t size);
int WrxOpenDocument(WrxWindow* w, const char* fileName);
int WrxFileOpen(WrxWindow* w);
extern const char kWrxSaveFilter[];
extern const char kWrxPictureFilter[];
extern const char kWrxOpenFilter[];
int WrxSave(WrxWindow* w, const char* fileName);
// As WrxSave; `asTyped`: the name is one the user chose, and the file takes
// it as written even where a file of another spelling stands.
int WrxSaveNamed(WrxWindow* w, const char* fileName, bool asTyped);
int AttachSectionData(WrxWindow* w);
long GetDocSaveSize(WrxWindow* w);

// Test seam: fail every allocation of the memory layer after `count` more
// succeed (-1 = never).
void WrxFailAllocationsAfter(long count);
void WrxSetLastError(int code, const char* routine);

// The control's dialogs (wrx_dialogs_win32.cpp). CallDialogBox runs the
// template with the procedure (owner: the control, WM_INITDIALOG's lParam:
// param) and gives the control its focus and caret back. The Ask calls open
// a dialog and apply its answer through the front end; 0 when cancelled.
INT_PTR CallDialogBox(WrxWindow* w, const char* name, DLGPROC proc, LPARAM param);
// The field checks of the dialogs: a message box on a bad field, whose focus
// it takes; 0 then.
int CheckDlgNumber(HWND dialog, int id, int* value);
int CheckDlgRange(HWND dialog, char kind, int id, double minimum, double maximum);
int IsDlgFieldBlank(HWND dialog, int id);
int AskZoom(WrxWindow* w);
int AskJump(WrxWindow* w);
int AskSearch(WrxWindow* w);
int AskReplace(WrxWindow* w);
int AskTable(WrxWindow* w);
int AskParaSpacing(WrxWindow* w);
int AskFootnote(WrxWindow* w);
int AskParaBox(WrxWindow* w);
int AskSetTab(WrxWindow* w);
int AskClearTab(WrxWindow* w);
int AskSection(WrxWindow* w);
// WRX_IDC_PRINT_ALL to print all, WRX_IDC_PRINT_BLOCK the highlighted block, 0
// when the user cancels.
int AskPrintRange(WrxWindow* w);
// The cursor section's margins through the "PageParam" dialog.
int PageParam(WrxWindow* w);
int AskFont(WrxWindow* w);
// WRX_CMD_TEXTCOLOUR (`text` 1) and WRX_CMD_BACKCOLOUR: the system's colour
// dialog with the current colour and grey custom colours; 0 when cancelled.
int ChooseWrxColor(WrxWindow* w, int text);
// The colour dialog as the control calls it; tests answer it themselves.
struct WrxColourHooks {
  BOOL(WINAPI* chooseColor)(CHOOSECOLORA* request);
};
extern const WrxColourHooks kDefaultWrxColourHooks;
extern WrxColourHooks g_wrxColourHooks;
int AskDeleteCells(WrxWindow* w);
int AskRowHeight(WrxWindow* w);
int AskRowPosition(WrxWindow* w);
int AskCellBorder(WrxWindow* w);
int AskCellShading(WrxWindow* w);

// The status line and ruler (wrx_statusruler_win32.cpp). Without its own
// status line a window tells its host of each update (WRXN_STATUS).
void DrawStatusLine(WrxWindow* w);
int32_t SectionAtLine(const WrxWindow* w, int32_t line);
void UpdateStatusLine(WrxWindow* w);
void DrawRuler(WrxWindow* w, int interruptible);
void RepaintOverlaps(WrxWindow* w);
void DrawDoubleLine(WrxWindow* w, HDC dc, int x1, int y1, int x2, int y2, HPEN pen, HPEN second);
void DrawDottedLine(WrxWindow* w, HDC dc, int x1, int y1, int x2, int y2, COLORREF colour);
void DrawSparseDots(WrxWindow* w, HDC dc, int x1, int y1, int x2, int y2);

// The format toolbar (wrx_toolbar_win32.cpp). Every update that changes the
// font or paragraph shown tells the host (WRXN_FORMAT), toolbar or not.
int ToolBarParam(WrxWindow* w);
void CloseToolBar(WrxWindow* w);
int UpdateToolBar(WrxWindow* w, int force);
// Fills the point-size combo box WRX_IDC_SIZE of `dialog` (the toolbar or the font
// dialog) with the sizes `face` comes in (the window's first font's face
// when empty): a raster face's own, else the standard list; `current` is
// selected and, when not 0, written into its field. The number listed.
int SetPointSizes(WrxWindow* w, HWND dialog, const char* face, int32_t current);
HWND FindEditChild(HWND window, int id);
int AskEditPicture(WrxWindow* w, int pictureId);
// The style to edit: its name, whether it is new and its kind (1 character,
// 2 paragraph); 0 when cancelled.
int AskStyleToEdit(WrxWindow* w, std::string* name, int* isNew, int* kind);
// A style of the kind picked from the list: its id, -1 when cancelled.
int AskStyle(WrxWindow* w, int kind);
extern HINSTANCE g_wrxInstance;
