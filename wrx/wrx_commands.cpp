// The control's commands 600-741: one table gives each command's guard, the
// conditions under which it is enabled and when it shows checked; commands
// whose work has not joined the control yet are refused without effect.
#include "wrx/wrx_block.h"
#include "wrx/wrx_styles.h"
#include "wrx/wrx_tables.h"

#include <algorithm>
#include <cstring>

namespace {

// Conditions that must all hold for a command to be enabled.
enum Need : uint64_t {
  // Each enumerator is one bit of CommandRow::needs, so a row's needs can combine any of them;
  // Holds tests one bit at a time and Enabled walks the bits from this one upward.
  N_EDITABLE = 1ull << 0,  // writable and no style being edited
  N_WRITABLE = 1ull << 1,
  // Holds tests arg.wordWrap for nonzero; N_NOWRAP tests the opposite, so a row that needed both
  // could never be enabled.
  N_WRAP = 1ull << 2,
  N_NOWRAP = 1ull << 3,
  N_NOT_FOOTNOTE = 1ull << 4,
  N_LINE_BLOCK = 1ull << 5,
  // Holds passes this only when hilight is exactly 1, while N_HIGHLIGHT passes for any nonzero
  // hilight.
  N_HIGHLIGHT = 1ull << 6,
  N_INPUT_FILE = 1ull << 7,
  N_PASTE = 1ull << 8,       // the clipboard holds what a paste takes
  N_LINK_PASTE = 1ull << 9,  // ... or what the object linking hook takes
  N_UNDO = 1ull << 10,
  N_PRINTER = 1ull << 11,
  N_PARA_FORMAT = 1ull << 12,  // word wrap and no character style being edited
  N_PRINT_VIEW = 1ull << 13,
  N_PAGE_MODE = 1ull << 14,
  N_PAGE_VIEW = 1ull << 15,
  N_CLOSE = 1ull << 16,
  N_PROTECTION_OFF = 1ull << 17,
  N_NO_STYLE_EDIT = 1ull << 18,
  N_HAS_TABS = 1ull << 19,
  N_COLUMNS = 1ull << 20,  // the section has 2 or more columns
  N_HDRFTR_VIEW_OFF = 1ull << 21,
  N_PICTURE = 1ull << 22,  // the cursor character is a picture
  N_IN_CELL = 1ull << 23,
  N_TABLE_START = 1ull << 24,  // no paragraph frame, not a cell-end or row-end line
  N_IN_FRAME = 1ull << 25,
  N_DRAW_FRAME = 1ull << 26,  // the frame is a drawing object
  N_NO_HDRFTR_PARA = 1ull << 27,
  N_LINKED = 1ull << 28,  // a picture with a linked object
  N_POS_EDITABLE = 1ull << 29,
  // This is the highest bit Enabled tests, and Holds always answers false for it, so any row that
  // carries it is always grey and always refused by WrxCommand.
  N_NEVER = 1ull << 30,
};

// When a command shows checked.
enum Check : uint8_t {
  C_NONE,
  C_STYLE,
  C_PARA_FLAG,
  C_LEFT_INDENT,
  C_RIGHT_INDENT,
  C_FIRST_INDENT,
  C_PAGE_MODE,
  C_HDRFTR_EDIT,
  C_HDRFTR_SHOWN,
  C_RULER,
  C_TOOLBAR,
  C_STATUS,
  C_HIDDEN_SHOWN,
  C_PROTECTION,
  C_BORDERS,
  C_BREAK_LINES,
  C_GRID,
  C_TRACKING,
  C_PREVIEW,
  C_PAGE_NUMBER,
  C_SPACING,
  C_FOOTNOTE_SHOWN,
  C_RULER_SNAP,
  C_BULLET,
  C_STYLE_EDIT,
  C_CHAR_STYLE,
  C_PARA_STYLE,
  C_ZOOM,
  C_BACKGROUND,
  C_PAGE_VIEW,
  // Checked shows this kind checked when the character under the cursor equals WRX_LINEMARK, the
  // character the LINEMARK command inserts.
  C_CHAR14,
};

// What WrxCommand runs for a row. Exactly one of the Run...Action helpers handles each value
// except A_CLOSE, which WrxCommand handles itself before the helpers.
enum Action : uint8_t {
  A_NONE,  // no work of its own here yet: refused
  A_SAVE,
  A_CLOSE,
  A_CHAR_STYLE,  // toggle the style bits in `bits`
  A_PLAIN,
  A_TOGGLE_RULER,
  A_TOGGLE_TOOLBAR,
  A_TOGGLE_STATUS,
  A_TOGGLE_HIDDEN,
  A_TOGGLE_PROTECTION,
  A_TOGGLE_BREAKS,
  A_TOGGLE_GRID,
  A_TOGGLE_TRACKING,
  A_TOGGLE_SNAP,
  A_HELP_INDEX,
  A_PAGE_NUMBER,
  A_BACKGROUND,
  A_MOTION,     // keys and cursor motion
  A_PARA_FLAG,  // toggle the paragraph flags in `bits`
  A_LEFT_INDENT,
  A_RIGHT_INDENT,
  A_HANGING_INDENT,
  A_NORMAL_PARA,
  A_CLEAR_TABS,
  A_BULLET,
  A_SEARCH_NEXT,
  A_SEARCH_PREV,
  A_CUT,
  A_COPY,
  A_PASTE,
  A_DELETE,
  A_TAB,
  A_LINE_BELOW,
  A_LINE_ABOVE,
  A_DELETE_LINE,
  A_SPLIT,
  A_JOIN,
  A_UNDO,
  A_INSERT_MODE,
  A_MARK,
  A_STYLE_EDIT,
  A_SELECT_CHAR_STYLE,
  A_SELECT_PARA_STYLE,
  A_PAGE_MODE,
  A_REPAGINATE,
  A_PAGE_VIEW,
  A_DRAW_OBJECT,
  A_DRAW_OBJECT_PARAM,
  A_OBJECT_POS,
  A_OBJECT_ATTRIB,
  A_HDRFTR_EDIT,
  A_HDRFTR_VIEW,
  A_FOOTNOTE_VIEW,
  A_PAGE_BREAK,
  A_COLUMN_BREAK,
  A_SECTION_BREAK,
  A_BLOCK_COPY,
  A_BLOCK_MOVE,
  A_TABLE,
  A_EDIT_PICTURE,
  A_PICTURE_FILE,
  A_SPLIT_CELL,
  A_DELETE_CELLS,
  A_INSERT_ROW,
  A_MERGE_CELLS,
  A_INSERT_COLUMN,
  A_NEW_DOCUMENT,
  A_OPEN,
  A_SAVE_AS,
  A_PRINT,
  A_PAGE_PARAM,
  A_PRINT_OPTIONS,
  A_PREVIEW,
  A_SEARCH,
  A_REPLACE,
  A_JUMP,
  A_FONT,
  A_TEXT_COLOUR,
  A_BACK_COLOUR,
  A_CLEAR_TAB,
  A_SET_TAB,
  A_SECTION,
  A_PARA_BOX,
  A_PARA_SPACING,
  A_FOOTNOTE,
  A_ZOOM,
  A_ROW_HEIGHT,
  A_ROW_POSITION,
  A_CELL_BORDER,
  A_CELL_SHADING,
};

// One command's row. Its guards are tested before its needs in WrxCommand, and its check kind and
// bits are read by Checked.
struct CommandRow {
  uint16_t id;
  bool writeGuard;  // W: ignored in a read-only window
  bool wrapGuard;   // ignored in word-wrap mode
  // A mask of Need bits that must all hold for the command to be enabled; 0 means the row is
  // always enabled.
  uint64_t needs;
  // The kind of test Checked applies; C_NONE rows never show checked, and WrxMenuUpdate leaves
  // their check mark untouched.
  Check check;
  uint32_t bits;  // style bits or paragraph flags for the check and the action
  Action action;
};

// The needs shared by the line editing commands, which also set wrapGuard, so they work only
// outside word wrap.
constexpr uint64_t kNoWrapEdit = N_EDITABLE | N_NOWRAP | N_NOT_FOOTNOTE;
constexpr uint64_t kInsertEdit = N_EDITABLE | N_NOT_FOOTNOTE;
// The needs shared by the table cell commands: editable, print view, and the cursor line or either
// end of a kind-2 selection inside a cell.
constexpr uint64_t kCellEdit = N_EDITABLE | N_PRINT_VIEW | N_IN_CELL;
constexpr uint64_t kDrawEdit = N_EDITABLE | N_NOT_FOOTNOTE | N_PRINT_VIEW;
// The needs shared by the frame commands; OBJECTATTRIB adds N_DRAW_FRAME on top of them.
constexpr uint64_t kFrameEdit = N_EDITABLE | N_WRAP | N_PAGE_MODE | N_IN_FRAME;

// FindCommand returns the first row with a matching id, so each id appears once. Several rows
// share an action, for example both picture file rows, and the handler then tells them apart by
// the command id.
const CommandRow kCommands[] = {
    {WRX_CMD_PAGEUP, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_PAGEDOWN, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_UP, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_DOWN, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_LEFT, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_RIGHT, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_DELETE, true, false, 0, C_NONE, 0, A_DELETE},
    {WRX_CMD_TAB, false, false, 0, C_NONE, 0, A_TAB},
    {WRX_CMD_TABCHAR, false, false, 0, C_NONE, 0, A_TAB},
    {WRX_CMD_PREVTAB, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_HOME, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_END, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_FILEBEGIN, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_FILEEND, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_LINEBELOW, true, true, kNoWrapEdit, C_NONE, 0, A_LINE_BELOW},
    {WRX_CMD_LINEABOVE, true, true, kNoWrapEdit, C_NONE, 0, A_LINE_ABOVE},
    {WRX_CMD_DELETELINE, true, false, N_EDITABLE | N_NOT_FOOTNOTE, C_NONE, 0, A_DELETE_LINE},
    {WRX_CMD_SPLITLINE, true, true, kNoWrapEdit, C_NONE, 0, A_SPLIT},
    {WRX_CMD_JOINLINE, true, true, kNoWrapEdit, C_NONE, 0, A_JOIN},
    {WRX_CMD_NEXTWORD, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_PREVWORD, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_LINEBLOCK, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_BLOCKCOPY, true, false, N_EDITABLE | N_HIGHLIGHT, C_NONE, 0, A_BLOCK_COPY},
    {WRX_CMD_BLOCKMOVE, true, false, N_EDITABLE | N_HIGHLIGHT, C_NONE, 0, A_BLOCK_MOVE},
    {WRX_CMD_SELECTALL, false, false, N_EDITABLE, C_NONE, 0, A_MOTION},
    {WRX_CMD_NEW, true, false, N_EDITABLE | N_INPUT_FILE, C_NONE, 0, A_NEW_DOCUMENT},
    {WRX_CMD_OPEN, true, false, N_EDITABLE | N_INPUT_FILE, C_NONE, 0, A_OPEN},
    {WRX_CMD_CUT, true, false, N_EDITABLE | N_HIGHLIGHT, C_NONE, 0, A_CUT},
    {WRX_CMD_COPY, false, false, N_HIGHLIGHT, C_NONE, 0, A_COPY},
    {WRX_CMD_PASTE, true, false, N_EDITABLE | N_POS_EDITABLE | N_NOT_FOOTNOTE | N_PASTE, C_NONE, 0, A_PASTE},
    {WRX_CMD_PASTELINK, true, false, N_EDITABLE | N_WRAP | N_POS_EDITABLE | N_NOT_FOOTNOTE | N_LINK_PASTE, C_NONE, 0,
     A_NONE},
    {WRX_CMD_OBJECTLINK, true, false, N_EDITABLE | N_NOT_FOOTNOTE, C_NONE, 0, A_NONE},
    {WRX_CMD_PICTUREFILE, true, false, kInsertEdit, C_NONE, 0, A_PICTURE_FILE},
    {WRX_CMD_SEARCH, false, false, 0, C_NONE, 0, A_SEARCH},
    {WRX_CMD_SEARCHNEXT, false, false, 0, C_NONE, 0, A_SEARCH_NEXT},
    {WRX_CMD_SEARCHPREV, false, false, 0, C_NONE, 0, A_SEARCH_PREV},
    {WRX_CMD_REPLACE, true, false, N_EDITABLE, C_NONE, 0, A_REPLACE},
    {WRX_CMD_HELPINDEX, false, false, 0, C_NONE, 0, A_HELP_INDEX},
    {WRX_CMD_UNDO, true, false, N_EDITABLE | N_UNDO, C_NONE, 0, A_UNDO},
    {WRX_CMD_INSERTMODE, true, false, 0, C_NONE, 0, A_INSERT_MODE},
    {WRX_CMD_SAVE, true, false, N_EDITABLE, C_NONE, 0, A_SAVE},
    {WRX_CMD_SAVEAS, true, false, N_EDITABLE | N_INPUT_FILE, C_NONE, 0, A_SAVE_AS},
    {WRX_CMD_CLOSE, false, false, N_CLOSE, C_NONE, 0, A_CLOSE},
    {WRX_CMD_PRINT, false, false, N_PRINTER, C_NONE, 0, A_PRINT},
    {WRX_CMD_PAGESETUP, false, false, N_EDITABLE, C_NONE, 0, A_PAGE_PARAM},
    {WRX_CMD_PRINTOPTIONS, false, false, N_PRINTER, C_NONE, 0, A_PRINT_OPTIONS},
    {WRX_CMD_JUMP, false, false, 0, C_NONE, 0, A_JUMP},
    {WRX_CMD_PLAIN, true, false, N_WRITABLE, C_NONE, 0, A_PLAIN},
    {WRX_CMD_BOLD, true, false, N_WRITABLE, C_STYLE, 0x02, A_CHAR_STYLE},
    {WRX_CMD_UNDERLINE, true, false, N_WRITABLE, C_STYLE, 0x01, A_CHAR_STYLE},
    {WRX_CMD_ITALIC, true, false, N_WRITABLE, C_STYLE, 0x04, A_CHAR_STYLE},
    {WRX_CMD_STRIKEOUT, true, false, N_WRITABLE, C_STYLE, 0x08, A_CHAR_STYLE},
    {WRX_CMD_SUPERSCRIPT, true, false, N_WRITABLE, C_STYLE, 0x10, A_CHAR_STYLE},
    {WRX_CMD_SUBSCRIPT, true, false, N_WRITABLE, C_STYLE, 0x20, A_CHAR_STYLE},
    {WRX_CMD_HIDDEN, true, false, N_WRITABLE, C_STYLE, 0x40, A_CHAR_STYLE},
    {WRX_CMD_DOUBLEUNDERLINE, true, false, N_WRITABLE, C_STYLE, 0x100, A_CHAR_STYLE},
    {WRX_CMD_PROTECTED, true, false, N_WRITABLE | N_PROTECTION_OFF, C_STYLE, 0x200, A_CHAR_STYLE},
    {WRX_CMD_FIELDTEXT, true, false, N_WRITABLE | N_NO_STYLE_EDIT, C_STYLE, 0x2000, A_CHAR_STYLE},
    {WRX_CMD_TEXTCOLOUR, true, false, N_WRITABLE, C_NONE, 0, A_TEXT_COLOUR},
    {WRX_CMD_BACKCOLOUR, true, false, N_WRITABLE, C_NONE, 0, A_BACK_COLOUR},
    {WRX_CMD_FONT, true, false, N_WRITABLE, C_NONE, 0, A_FONT},
    {WRX_CMD_NORMALPARA, true, false, N_PARA_FORMAT, C_NONE, 0, A_NORMAL_PARA},
    {WRX_CMD_CENTRE, true, false, N_PARA_FORMAT, C_PARA_FLAG, 0x0001, A_PARA_FLAG},
    {WRX_CMD_RIGHTALIGN, true, false, N_PARA_FORMAT, C_PARA_FLAG, 0x0002, A_PARA_FLAG},
    {WRX_CMD_DOUBLESPACE, true, false, N_PARA_FORMAT, C_PARA_FLAG, 0x0004, A_PARA_FLAG},
    {WRX_CMD_JUSTIFY, true, false, N_PARA_FORMAT, C_PARA_FLAG, 0x0800, A_PARA_FLAG},
    {WRX_CMD_KEEPTOGETHER, true, false, N_PARA_FORMAT, C_PARA_FLAG, 0x4000, A_PARA_FLAG},
    {WRX_CMD_KEEPWITHNEXT, true, false, N_PARA_FORMAT, C_PARA_FLAG, 0x8000, A_PARA_FLAG},
    {WRX_CMD_LEFTINDENT, true, false, N_PARA_FORMAT, C_LEFT_INDENT, 0, A_LEFT_INDENT},
    {WRX_CMD_RIGHTINDENT, true, false, N_PARA_FORMAT, C_RIGHT_INDENT, 0, A_RIGHT_INDENT},
    {WRX_CMD_HANGINGINDENT, true, false, N_PARA_FORMAT, C_FIRST_INDENT, 0, A_HANGING_INDENT},
    {WRX_CMD_CLEARTAB, true, false, N_PARA_FORMAT | N_HAS_TABS, C_NONE, 0, A_CLEAR_TAB},
    {WRX_CMD_CLEARTABS, true, false, N_PARA_FORMAT | N_HAS_TABS, C_NONE, 0, A_CLEAR_TABS},
    {WRX_CMD_PAGEBREAK, true, false, N_EDITABLE | N_WRAP | N_NOT_FOOTNOTE, C_NONE, 0, A_PAGE_BREAK},
    {WRX_CMD_REPAGINATE, false, false, N_EDITABLE | N_WRAP | N_PRINT_VIEW, C_NONE, 0, A_REPAGINATE},
    {WRX_CMD_SECTIONBREAK, true, false, N_EDITABLE | N_NOT_FOOTNOTE | N_PRINT_VIEW | N_HDRFTR_VIEW_OFF, C_NONE, 0,
     A_SECTION_BREAK},
    {WRX_CMD_SECTION, false, false, N_EDITABLE, C_NONE, 0, A_SECTION},
    {WRX_CMD_PAGEMODE, false, false, N_PRINT_VIEW, C_PAGE_MODE, 0, A_PAGE_MODE},
    {WRX_CMD_COLUMNBREAK, true, false, N_EDITABLE | N_NOT_FOOTNOTE | N_PRINT_VIEW | N_COLUMNS, C_NONE, 0,
     A_COLUMN_BREAK},
    {WRX_CMD_HDRFTREDIT, false, false, N_PRINT_VIEW, C_HDRFTR_EDIT, 0, A_HDRFTR_EDIT},
    {WRX_CMD_HDRFTRVIEW, false, false, N_EDITABLE, C_HDRFTR_SHOWN, 0, A_HDRFTR_VIEW},
    {WRX_CMD_RULER, false, false, 0, C_RULER, 0, A_TOGGLE_RULER},
    {WRX_CMD_TOOLBAR, false, false, 0, C_TOOLBAR, 0, A_TOGGLE_TOOLBAR},
    {WRX_CMD_STATUSLINE, false, false, 0, C_STATUS, 0, A_TOGGLE_STATUS},
    {WRX_CMD_EDITPICTURE, true, false, N_EDITABLE | N_NOT_FOOTNOTE | N_PICTURE, C_NONE, 0, A_EDIT_PICTURE},
    {WRX_CMD_HIDDENVIEW, false, false, N_EDITABLE, C_HIDDEN_SHOWN, 0, A_TOGGLE_HIDDEN},
    {WRX_CMD_PROTECTION, true, false, N_EDITABLE, C_PROTECTION, 0, A_TOGGLE_PROTECTION},
    {WRX_CMD_PARABOX, true, false, N_PARA_FORMAT, C_BORDERS, 0, A_PARA_BOX},
    {WRX_CMD_BREAKVIEW, false, false, N_EDITABLE | N_WRAP, C_BREAK_LINES, 0, A_TOGGLE_BREAKS},
    {WRX_CMD_TABLE, true, false, N_EDITABLE | N_NOT_FOOTNOTE | N_PRINT_VIEW | N_TABLE_START, C_NONE, 0, A_TABLE},
    {WRX_CMD_INSERTROW, true, false, kCellEdit, C_NONE, 0, A_INSERT_ROW},
    {WRX_CMD_SPLITCELL, true, false, kCellEdit, C_NONE, 0, A_SPLIT_CELL},
    {WRX_CMD_MERGECELLS, true, false, kCellEdit, C_NONE, 0, A_MERGE_CELLS},
    {WRX_CMD_DELETECELLS, true, false, kCellEdit, C_NONE, 0, A_DELETE_CELLS},
    {WRX_CMD_CELLGRID, false, false, N_PAGE_MODE, C_GRID, 0, A_TOGGLE_GRID},
    {WRX_CMD_ROWPOSITION, true, false, kCellEdit, C_NONE, 0, A_ROW_POSITION},
    {WRX_CMD_CELLBORDER, true, false, kCellEdit, C_NONE, 0, A_CELL_BORDER},
    {WRX_CMD_CELLSHADING, true, false, kCellEdit, C_NONE, 0, A_CELL_SHADING},
    {WRX_CMD_ROWHEIGHT, true, false, kCellEdit, C_NONE, 0, A_ROW_HEIGHT},
    {WRX_CMD_INSERTCOLUMN, true, false, kCellEdit, C_NONE, 0, A_INSERT_COLUMN},
    {WRX_CMD_TRACKPOINTER, false, false, 0, C_TRACKING, 0, A_TOGGLE_TRACKING},
    {WRX_CMD_CTRLUP, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_CTRLDOWN, false, false, 0, C_NONE, 0, A_MOTION},
    {WRX_CMD_PREVIEW, false, false, N_PRINTER, C_PREVIEW, 0, A_PREVIEW},
    {WRX_CMD_DRAWOBJECT, true, false, kDrawEdit, C_NONE, 0, A_DRAW_OBJECT},
    {WRX_CMD_PAGENUMBER, true, false, N_EDITABLE | N_NOT_FOOTNOTE, C_PAGE_NUMBER, 0, A_PAGE_NUMBER},
    {WRX_CMD_PARASPACING, true, false, N_PARA_FORMAT, C_SPACING, 0, A_PARA_SPACING},
    {WRX_CMD_FOOTNOTE, true, false, N_EDITABLE | N_NOT_FOOTNOTE | N_NO_HDRFTR_PARA, C_NONE, 0, A_FOOTNOTE},
    {WRX_CMD_FOOTNOTEVIEW, false, false, N_EDITABLE | N_PAGE_VIEW, C_FOOTNOTE_SHOWN, 0, A_FOOTNOTE_VIEW},
    {WRX_CMD_DRAWOBJECTPARAM, true, false, kDrawEdit, C_NONE, 0, A_DRAW_OBJECT_PARAM},
    {WRX_CMD_LINKEDOBJECT, true, false, N_EDITABLE | N_NOT_FOOTNOTE | N_LINKED, C_NONE, 0, A_NONE},
    {WRX_CMD_RULERSNAP, true, false, N_EDITABLE, C_RULER_SNAP, 0, A_TOGGLE_SNAP},
    {WRX_CMD_BULLET, true, false, N_PARA_FORMAT, C_BULLET, 0, A_BULLET},
    {WRX_CMD_EDITSTYLE, true, false, N_WRITABLE, C_STYLE_EDIT, 0, A_STYLE_EDIT},
    {WRX_CMD_CHARSTYLE, true, false, N_WRITABLE | N_NO_STYLE_EDIT, C_CHAR_STYLE, 0, A_SELECT_CHAR_STYLE},
    {WRX_CMD_PARASTYLE, true, false, N_WRITABLE | N_NO_STYLE_EDIT, C_PARA_STYLE, 0, A_SELECT_PARA_STYLE},
    {WRX_CMD_ZOOM, false, false, 0, C_ZOOM, 0, A_ZOOM},
    {WRX_CMD_SETTAB, true, false, N_PARA_FORMAT, C_NONE, 0, A_SET_TAB},
    {WRX_CMD_OBJECTPOS, true, false, kFrameEdit, C_NONE, 0, A_OBJECT_POS},
    {WRX_CMD_OBJECTATTRIB, true, false, kFrameEdit | N_DRAW_FRAME, C_NONE, 0, A_OBJECT_ATTRIB},
    {WRX_CMD_BACKGROUND, false, false, 0, C_BACKGROUND, 0, A_BACKGROUND},
    {WRX_CMD_PICTUREFILENOASK, true, false, kInsertEdit, C_NONE, 0, A_PICTURE_FILE},
    {WRX_CMD_PAGEVIEW, false, false, N_PRINT_VIEW, C_PAGE_VIEW, 0, A_PAGE_VIEW},
    {WRX_CMD_LINEMARK, true, false, N_EDITABLE | N_POS_EDITABLE, C_CHAR14, 0, A_MARK},
    {WRX_CMD_OBJECTLINKING, false, false, N_EDITABLE | N_NEVER, C_NONE, 0, A_NONE},
};

// A linear search through the table on every call; it returns null for an id the table lacks,
// which callers treat as enabled, unchecked, or as a message for WrxDefault.
const CommandRow* FindCommand(int id) {
  for (const CommandRow& row : kCommands)
    if (row.id == id) return &row;
  return nullptr;
}

// Needs curLine to index lines. Inside the text the font of the character under the cursor is
// used; at or past the line end, for example curCol 5 on a line of length 5, the current font is
// used instead.
const WrxFont& CursorFont(WrxWindow* w) {
  const WrxLine* l = w->lines[w->curLine];
  return w->fonts[w->curCol < l->length ? GetCharFont(w, w->curLine, w->curCol) : GetCurrentFont(w)];
}

// Returns 0 when the cursor stands at or past the end of its line.
uint8_t CursorChar(WrxWindow* w) {
  const WrxLine* l = w->lines[w->curLine];
  return w->curCol < l->length ? uint8_t(l->text[w->curCol]) : 0;
}

// A negative or out-of-range paragraph index gives null, and every caller tests for null before
// reading the record.
const wrxfmt::WrxParaRecord* CursorPara(WrxWindow* w) {
  const int32_t p = w->lines[w->curLine]->para;
  return p >= 0 && size_t(p) < w->paras.size() ? &w->paras[size_t(p)] : nullptr;
}

// Frame 0 and indexes beyond the frames list read as flags 0. The four bytes at offset 40 are
// copied with memcpy instead of cast, so the read does not depend on the alignment of the frame's
// bytes.
int32_t FrameFlags(WrxWindow* w, int32_t frame) {
  if (frame <= 0 || size_t(frame) >= w->frames.size()) return 0;
  int32_t flags;
  memcpy(&flags, w->frames[size_t(frame)].bytes + 40, 4);
  return flags;
}

// Tests a single Need bit against the window's current state; a value with no case falls out of
// the switch and counts as holding.
bool Holds(WrxWindow* w, Need need) {
  const bool writable = !w->arg.readOnly;
  const WrxLine* line = w->lines[w->curLine];
  switch (need) {
    // A negative editStyle means no style is being edited, so this bit fails both in a read-only
    // window and while any style is open for editing.
    case N_EDITABLE: return writable && w->editStyle < 0;
    case N_WRITABLE: return writable;
    case N_WRAP: return w->arg.wordWrap != 0;
    case N_NOWRAP: return !w->arg.wordWrap;
    // Fails when the font at the cursor, or the current font at the line end, carries either of
    // the two style bits in the mask.
    case N_NOT_FOOTNOTE: return !(CursorFont(w).style & (0x800 | 0x1000));
    case N_LINE_BLOCK: return w->hilight == 1;
    case N_HIGHLIGHT: return w->hilight != 0;
    case N_INPUT_FILE: return w->arg.inputKind == 'F';
    case N_PASTE:
      // Plain text always qualifies; rich text and the picture formats qualify only in word-wrap
      // mode.
      return IsClipboardFormatAvailable(CF_TEXT) ||
             (w->arg.wordWrap && (IsClipboardFormatAvailable(RegisterClipboardFormatA("Rich Text Format")) ||
                                  IsClipboardFormatAvailable(CF_BITMAP) || IsClipboardFormatAvailable(CF_DIB) ||
                                  IsClipboardFormatAvailable(CF_METAFILEPICT)));
    case N_LINK_PASTE:
      // Unlike N_PASTE this ignores word wrap and also accepts the two link formats.
      // RegisterClipboardFormatA returns the same id for a name already registered, so calling it
      // on each test finds the existing format.
      return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_BITMAP) ||
             IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_METAFILEPICT) ||
             IsClipboardFormatAvailable(RegisterClipboardFormatA("Rich Text Format")) ||
             IsClipboardFormatAvailable(RegisterClipboardFormatA("OwnerLink")) ||
             IsClipboardFormatAvailable(RegisterClipboardFormatA("ObjectLink"));
    case N_UNDO: return !w->undo.empty();
    case N_PRINTER: return w->printerAvailable != 0;
    // An edited paragraph style takes the paragraph commands; a character
    // style has no paragraph values to change.
    case N_PARA_FORMAT: return w->arg.wordWrap && (w->editStyle < 0 || EditingParaStyle(w));
    case N_PRINT_VIEW: return w->arg.printView != 0;
    case N_PAGE_MODE: return w->arg.pageMode != 0;
    case N_PAGE_VIEW: return w->arg.pageViewOption != 0;
    case N_CLOSE: return w->arg.closeAllowed != 0;
    case N_PROTECTION_OFF: return !w->protection;
    case N_NO_STYLE_EDIT: return w->editStyle < 0;
    case N_HAS_TABS:
      // While a paragraph style is being edited, the tabs of that style's own paragraph record are
      // tested instead of those of the cursor's paragraph.
      if (EditingParaStyle(w)) return EditedStylePara(w).tabId != 0;
      return CursorPara(w) && CursorPara(w)->tabId != 0;
    case N_COLUMNS: {
      // The section index is cast to size_t, so a negative section number becomes a huge value and
      // fails the bound test below.
      const size_t section = size_t(GetLineSection(w, w->curLine));
      return section < w->sections.size() && w->sections[section].columns >= 2;
    }
    case N_HDRFTR_VIEW_OFF: return !w->hdrFtrShown;
    case N_PICTURE: return CursorFont(w).style & wrxfmt::kPictureStyle;
    case N_IN_CELL:
      // Either the cursor line is in a cell, or, for a kind-2 selection, its first or last line
      // is. Both line indexes are range-checked before lines is read.
      return line->cell != 0 ||
             (w->hilight == 2 &&
              ((w->hlFirstLine >= 0 && w->hlFirstLine < w->lineCount && w->lines[w->hlFirstLine]->cell) ||
               (w->hlLastLine >= 0 && w->hlLastLine < w->lineCount && w->lines[w->hlLastLine]->cell)));
    // Passes only outside any frame, and only when the line has no info record or its info flags
    // carry neither the cell-end nor the row-end mark.
    case N_TABLE_START: return line->frame == 0 && !(line->info && (line->info->flags & (LI_CELLEND | LI_ROWEND)));
    case N_IN_FRAME: return line->frame != 0;
    // The frame index is the cursor line's frame, so a line outside any frame gives flags 0 and
    // this bit fails.
    case N_DRAW_FRAME: return (FrameFlags(w, line->frame) & 0x380) != 0;
    case N_NO_HDRFTR_PARA: return !(CursorPara(w) && (CursorPara(w)->flags & 0x3000));
    case N_LINKED: {
      const WrxFont& f = CursorFont(w);
      // Needs a picture font with a picture record, and that record must hold an object or a link
      // name; a null pict fails before either field is read.
      return (f.style & wrxfmt::kPictureStyle) && f.pict && (!f.pict->object.empty() || !f.pict->linkName.empty());
    }
    // Fails only while protection is on and the cursor font carries 0x200, the bit the PROTECTED
    // command sets.
    case N_POS_EDITABLE: return !(w->protection && (CursorFont(w).style & 0x200));
    case N_NEVER: return false;
  }
  return true;
}

// Walks the 31 bits from 1 up to N_NEVER and stops at the first one that fails, so later tests are
// skipped. For example, a cell command in a read-only window fails at N_EDITABLE and never reaches
// the cell test.
bool Enabled(WrxWindow* w, const CommandRow& row) {
  for (uint64_t bit = 1; bit <= N_NEVER; bit <<= 1)
    if ((row.needs & bit) && !Holds(w, Need(bit))) return false;
  return true;
}

// Each check kind reads one window or paragraph value; kinds based on the paragraph give false
// when the cursor line has no paragraph record.
bool Checked(WrxWindow* w, const CommandRow& row) {
  const wrxfmt::WrxParaRecord* p = CursorPara(w);
  switch (row.check) {
    case C_NONE: return false;
    // All of the row's bits must be set: with bits 0x02 a style of 0x06 shows checked, and a style
    // of 0x04 does not.
    case C_STYLE: return (w->fonts[GetCurrentFont(w)].style & row.bits) == row.bits;
    // Unlike C_STYLE, any one of the row's flag bits is enough.
    case C_PARA_FLAG: return p && (p->flags & int32_t(row.bits));
    case C_LEFT_INDENT: return p && p->leftIndent > 0;
    case C_RIGHT_INDENT: return p && p->rightIndent > 0;
    case C_FIRST_INDENT: return p && p->firstIndent != 0;
    case C_PAGE_MODE: return w->arg.pageMode;
    case C_HDRFTR_EDIT: return w->hdrFtrEdit;
    case C_HDRFTR_SHOWN: return w->hdrFtrShown;
    case C_RULER: return w->arg.ruler;
    case C_TOOLBAR: return w->arg.toolbar;
    case C_STATUS: return w->arg.statusLine;
    case C_HIDDEN_SHOWN: return w->hiddenShown;
    case C_PROTECTION: return w->protection;
    case C_BORDERS: return p && (p->flags & 0xF0);
    case C_BREAK_LINES: return w->breakLinesShown;
    // Grid lines show checked only in page mode, even when the grid flag itself is set.
    case C_GRID: return w->gridLines && w->arg.pageMode;
    case C_TRACKING: return w->trackPointer;
    case C_PREVIEW: return w->preview != 0;
    // Checked when the cursor font's kind is 1 and that font is not a picture.
    case C_PAGE_NUMBER: return CursorFont(w).kind == 1 && !(CursorFont(w).style & wrxfmt::kPictureStyle);
    case C_SPACING: return p && (p->spaceBefore || p->spaceAfter || p->lineSpacing);
    case C_FOOTNOTE_SHOWN: return w->footnoteShown;
    case C_RULER_SNAP: return w->rulerSnap;
    case C_BULLET: return p && (p->flags & 8);
    case C_STYLE_EDIT: return w->editStyle >= 0;
    // Checked for any current font whose attribute is greater than 1.
    case C_CHAR_STYLE: return w->fonts[GetCurrentFont(w)].attribute > 1;
    case C_PARA_STYLE: return p && p->styleId != 0;
    // Any zoom other than 100 shows checked.
    case C_ZOOM: return w->zoom != 100;
    case C_BACKGROUND: return w->backgroundPicture != 0;
    case C_PAGE_VIEW: return w->arg.pageMode && w->arg.pageViewOption;
    case C_CHAR14: return CursorChar(w) == WRX_LINEMARK;
  }
  return false;
}

// Turns the bits on unless every one is already set, so a mixed state turns them on. For example,
// bits 0x02 with a style of 0x04 gives on = true, and a style of 0x06 gives on = false.
void ToggleCharStyle(WrxWindow* w, DWORD bits) {
  const bool on = (w->fonts[GetCurrentFont(w)].style & bits) != bits;
  WrxSetCharStyle(w->hwnd, bits, on, 1);
}

}  // namespace

// With no window every command is enabled. During preview every id except the preview command is
// grey, even ids the table lacks; otherwise an id missing from the table stays enabled.
UINT WrxMenuEnable(HWND hwnd, int command) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return MF_ENABLED;
  const CommandRow* row = FindCommand(command);
  if (w->preview && command != WRX_CMD_PREVIEW) return MF_GRAYED;
  return row && !Enabled(w, *row) ? MF_GRAYED : MF_ENABLED;
}

// Ids missing from the table, and a missing window, answer 0 (unchecked).
UINT WrxMenuCheck(HWND hwnd, int command) {
  WrxWindow* w = GetWrxWindow(hwnd);
  if (!w) return 0;
  const CommandRow* row = FindCommand(command);
  return row && Checked(w, *row) ? MF_CHECKED : 0;
}

// Applies the same enable rule as WrxMenuEnable to every row, by command id. Only rows with a
// check kind get a check mark set or cleared.
void WrxMenuUpdate(WrxWindow* w, HMENU menu) {
  for (const CommandRow& row : kCommands) {
    const bool enabled = Enabled(w, row) && (!w->preview || row.id == WRX_CMD_PREVIEW);
    EnableMenuItem(menu, row.id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    if (row.check != C_NONE) CheckMenuItem(menu, row.id, MF_BYCOMMAND | (Checked(w, row) ? MF_CHECKED : MF_UNCHECKED));
  }
}

namespace {

// A key for the window, or a move of the mouse that extends a selection.
bool InputWaiting(WrxWindow* w) {
  // Peeks with PM_NOREMOVE, so any message found stays queued for the window procedure; mouse
  // moves count only while a selection is being dragged.
  MSG m;
  if (PeekMessageA(&m, w->hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD)) return true;
  if (PeekMessageA(&m, w->hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE | PM_NOYIELD)) return true;
  return w->selecting && PeekMessageA(&m, w->hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE | PM_NOYIELD);
}

// Lines an edit took out of a table or moved in it may leave a row without
// its end or a cell without its mark; pagination mends them too, but a view
// without pages would keep them broken.
void RegroupTableRows(WrxWindow* w) {
  // The flag is cleared before the work, so one request leads to one regrouping, and outside word
  // wrap the request is simply dropped.
  if (!w->tableRegroup) return;
  w->tableRegroup = 0;
  if (!w->arg.wordWrap) return;
  const int32_t lines = w->lineCount;
  CheckTableStructure(w);
  // Only a changed line count triggers a repaint. The cursor line is clamped into the new range:
  // 10 lines shrinking to 8 with curLine 9 leaves curLine 7, and an empty result gives 0.
  if (w->lineCount != lines) {
    w->curLine = std::clamp(w->curLine, 0, std::max(0, w->lineCount - 1));
    w->paintScope = 3;
    PaintWrx(w);
  }
}

// The paint draws the ruler when the section changes; a move into another
// paragraph of the same section needs it too (its indents and stops).
void RulerFollowsCursor(WrxWindow* w) {
  // Without a ruler, or with no lines to read, there is nothing to redraw.
  if (!w->arg.ruler || w->lineCount < 1) return;
  const int32_t line = std::clamp(w->curLine, 0, w->lineCount - 1);
  const int32_t para = w->lines[line]->para;
  // The ruler is redrawn only when the cursor's paragraph or section differs from the ones stored
  // in the window.
  if (para == w->rulerPara && SectionAtLine(w, line) == w->rulerSection) return;
  DrawRuler(w, 1);
}

// One pass of the update after a command; true when it did work (pages laid
// out, sections rebuilt) after which the update runs again from the start.
bool PostCommandPass(WrxWindow* w, UINT msg, WPARAM wp) {
  // A message other than WM_COMMAND counts as command 0. Any command outside the PAGEUP to DOWN
  // range of ids clears rememberedX, so only those vertical moves keep the remembered column.
  const int command = msg == WM_COMMAND ? LOWORD(wp) : 0;
  if (command < WRX_CMD_PAGEUP || command > WRX_CMD_DOWN) w->rememberedX = -1;
  ShowWrxCaret(w);
  RegroupTableRows(w);
  RulerFollowsCursor(w);
  // Typing fast or dragging a selection: the toolbar catches up when the
  // input stops.
  if (!InputWaiting(w)) UpdateToolBar(w, 0);
  // Runs once per window: firstModifyNotified is set before any notice goes out, and a read-only
  // window never sends one.
  if (!w->firstModifyNotified && w->modified > 0 && !w->arg.readOnly) {
    w->firstModifyNotified = 1;
    // Only the first of notify, notify2 and the parent receives WRXN_FIRSTMODIFY, but the parent
    // also gets EN_CHANGE with the control's id whichever one received the notice.
    if (w->notify)
      w->notify(w->hwnd, WRXN_FIRSTMODIFY, WPARAM(w->hwnd), 0);
    else if (w->notify2)
      w->notify2(w->hwnd, WRXN_FIRSTMODIFY, WPARAM(w->hwnd), 0);
    else if (w->arg.parent)
      SendMessageA(w->arg.parent, WRXN_FIRSTMODIFY, WPARAM(w->hwnd), 0);
    if (w->arg.parent)
      SendMessageA(w->arg.parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w->hwnd), EN_CHANGE), LPARAM(w->hwnd));
  }
  // Pages that the last change left stale are laid out again: large
  // documents from a timer, so that editing stays quick; others here, giving
  // way to waiting input.
  const bool complete = w->paginatedAt == w->modified && w->staleLine >= w->lineCount - 1 && w->pageCount > 0;
  // A scroll changes no text: when the last full pass saw this text, only
  // the paint's rewrap of the lines on view marked them, and the pages stand.
  const bool scrolled =
      (msg == WM_VSCROLL || msg == WM_HSCROLL) && w->paginatedAt == w->modified && w->pageCount > 0;
  // Pagination runs only in print view with word wrap, and only when the pages are not already
  // complete for the current text and the message was not a scroll over unchanged text.
  if (w->arg.printView && w->arg.wordWrap && !complete && !scrolled) {
    // From 5000 lines up a 5000 ms timer is started once. Its id is kept only when SetTimer
    // succeeds, so a failed timer leaves large documents to be paginated here instead.
    if (w->lineCount >= 5000 && !w->paginationTimer)
      w->paginationTimer = SetTimer(w->hwnd, 9182, 5000, nullptr) ? 9182 : 0;
    // When Repaginate answers true, the pass reports work, and WrxPostCommand runs another pass so
    // the caret, ruler and toolbar follow the new layout.
    if (!(w->lineCount >= 5000 && w->paginationTimer) && Repaginate(w, 1, 0, 0, 1)) return true;
  }
  // Sections an edit left stale (a removed or added break) are rebuilt
  // when no input waits, outside print view too.
  if (w->sectionsStale && !PaintBreakOff(w) && RecalcSections(w)) {
    // The rebuilt sections are painted before the next pass runs.
    PaintWrx(w);
    return true;
  }
  return false;
}

}  // namespace

// Nothing runs while the preview is showing. Otherwise at most four passes run, and the loop stops
// early at the first pass that did no layout work.
void WrxPostCommand(WrxWindow* w, UINT msg, WPARAM wp) {
  if (w->preview) return;
  // Each pass that laid out pages or sections calls for another; a few are
  // enough for the layout to settle.
  for (int pass = 0; pass < 4 && PostCommandPass(w, msg, wp); ++pass) {}
}

namespace {

// A named document, or one whose input kind is 'B', is saved in place; any other goes through
// WrxSaveAs with an empty name buffer of MAX_PATH bytes.
void SaveDocument(WrxWindow* w) {
  char name[MAX_PATH] = "";
  if (w->arg.fileName[0] || w->arg.inputKind == 'B')
    WrxSave(w, w->arg.fileName);
  else
    WrxSaveAs(w, name, sizeof name);
}

void SaveDocumentAs(WrxWindow* w) {
  char name[MAX_PATH] = "";
  WrxSaveAs(w, name, sizeof name);
}

// Turning the toolbar on can fail when ToolBarParam answers false; the flag is then reset and the
// toolbar closed, just as when it is turned off. The window is refreshed in every case.
void ToggleToolbar(WrxWindow* w) {
  w->arg.toolbar = !w->arg.toolbar;
  if (w->arg.toolbar && !ToolBarParam(w)) w->arg.toolbar = 0;
  if (!w->arg.toolbar) CloseToolBar(w);
  WrxRefreshWindow(w->hwnd, 1);
}

void ToggleHiddenText(WrxWindow* w) {
  w->hiddenShown = !w->hiddenShown;
  RecreateFonts(w, w->dc);
  // Hidden characters change width: every page is laid out again.
  w->pageBreakMark = 0, w->staleLine = 0;
  PaintWrx(w);
}

// Works like ToggleHiddenText: the fonts are rebuilt and the layout marks reset to 0, so the whole
// text is laid out again.
void ToggleFootnoteView(WrxWindow* w) {
  w->footnoteShown = !w->footnoteShown;
  RecreateFonts(w, w->dc);
  w->pageBreakMark = 0, w->staleLine = 0;
  PaintWrx(w);
}

// The page keys pass 1 and the arrow keys pass 0 to the preview scrolls; any other command id does
// nothing here.
void PreviewCommand(WrxWindow* w, int command) {
  switch (command) {
    case WRX_CMD_PAGEUP: PreviewScrollUp(w, 1); break;
    case WRX_CMD_PAGEDOWN: PreviewScrollDown(w, 1); break;
    case WRX_CMD_UP: PreviewScrollUp(w, 0); break;
    case WRX_CMD_DOWN: PreviewScrollDown(w, 0); break;
    case WRX_CMD_LEFT: PreviewScrollLeft(w, 0); break;
    case WRX_CMD_RIGHT: PreviewScrollRight(w, 0); break;
  }
}

// The actions of runs the file, print and dialog commands; false when the row's action is none of them.
bool RunFileOrDialogAction(WrxWindow* w, const CommandRow* row, int command, WPARAM wp) {
  // A_NONE answers true with no work, which ends the chain in WrxCommand so that no later helper
  // runs for that row.
  switch (row->action) {
    case A_NONE: return true;
    case A_SAVE: SaveDocument(w); return true;
    case A_NEW_DOCUMENT: WrxOpenDocument(w, ""); return true;
    case A_OPEN: WrxFileOpen(w); return true;
    case A_SAVE_AS: SaveDocumentAs(w); return true;
    case A_PRINT: WrxPrint(w->hwnd, 1); return true;
    case A_PAGE_PARAM: PageParam(w); return true;
    case A_PRINT_OPTIONS: WrxPrintOptions(w); return true;
    case A_PREVIEW: PrintPreview(w->hwnd, 1); return true;
    case A_SEARCH: AskSearch(w); return true;
    case A_REPLACE: AskReplace(w); return true;
    case A_JUMP: AskJump(w); return true;
    case A_FONT: AskFont(w); return true;
    case A_TEXT_COLOUR: ChooseWrxColor(w, 1); return true;
    case A_BACK_COLOUR: ChooseWrxColor(w, 0); return true;
    case A_CLEAR_TAB: AskClearTab(w); return true;
    case A_SET_TAB: AskSetTab(w); return true;
    case A_SECTION: AskSection(w); return true;
    case A_PARA_BOX: AskParaBox(w); return true;
    case A_PARA_SPACING: AskParaSpacing(w); return true;
    case A_FOOTNOTE: AskFootnote(w); return true;
    case A_ZOOM: AskZoom(w); return true;
    case A_ROW_HEIGHT: AskRowHeight(w); return true;
    case A_ROW_POSITION: AskRowPosition(w); return true;
    case A_CELL_BORDER: AskCellBorder(w); return true;
    case A_CELL_SHADING: AskCellShading(w); return true;
    default: return false;
  }
}

// The actions of character styles and what the window shows; false when the row's action is none of them.
bool RunStyleOrViewAction(WrxWindow* w, const CommandRow* row, int command, WPARAM wp) {
  // A_CHAR_STYLE uses the row's bits, so each style row toggles only its own bit.
  switch (row->action) {
    case A_CHAR_STYLE: ToggleCharStyle(w, row->bits); return true;
    case A_PLAIN:
      // Clears the bits the table gives to the underline, bold, italic, strikeout, superscript,
      // subscript and double-underline rows. The hidden bit 0x40 is cleared only while hidden text
      // is shown, and the protected bit 0x200 only while protection is off.
      WrxSetCharStyle(w->hwnd, 0x3F | 0x100 | (w->hiddenShown ? 0x40 : 0) | (w->protection ? 0 : 0x200), 0, 1);
      return true;
    // Both flags are flipped through one conditional reference, and the refresh lays the window
    // out again around the changed space.
    case A_TOGGLE_RULER:
    case A_TOGGLE_STATUS:
      // The text area changes: lay it out again.
      (row->action == A_TOGGLE_RULER ? w->arg.ruler : w->arg.statusLine) ^= 1;
      WrxRefreshWindow(w->hwnd, 1);
      return true;
    case A_TOGGLE_TOOLBAR: ToggleToolbar(w); return true;
    case A_TOGGLE_HIDDEN: ToggleHiddenText(w); return true;
    case A_TOGGLE_PROTECTION: w->protection = !w->protection; return true;
    case A_TOGGLE_BREAKS:
      w->breakLinesShown = !w->breakLinesShown;
      PaintWrx(w);
      return true;
    case A_TOGGLE_GRID: ToggleCellGrid(w); return true;
    case A_TOGGLE_TRACKING: w->trackPointer = !w->trackPointer; return true;
    case A_TOGGLE_SNAP: w->rulerSnap = !w->rulerSnap; return true;
    case A_HELP_INDEX: WrxShowHelp(w->hwnd, HELP_INDEX, 0); return true;
    case A_PAGE_NUMBER: InsertPageNumber(w); return true;
    // Passes 0 when a background picture is set and -1 when none is.
    case A_BACKGROUND: SetWrxBackground(w->hwnd, w->backgroundPicture ? 0 : -1, 1, 1); return true;
    default: return false;
  }
}

// The actions of paragraph formats and the editing keys; false when the row's action is none of them.
bool RunParagraphOrEditAction(WrxWindow* w, const CommandRow* row, int command, WPARAM wp) {
  switch (row->action) {
    // HIWORD of a WM_COMMAND wParam is 1 for an accelerator key, and that is passed on to the key
    // handler.
    case A_MOTION: WrxKeyCommand(w, command, HIWORD(wp) == 1); return true;
    // A paragraph whose flags carry any of the row's bits shows checked, so the command clears
    // them; otherwise it sets them.
    case A_PARA_FLAG: SetWrxParaFlags(w->hwnd, int(row->bits), !Checked(w, *row), 1); return true;
    case A_LEFT_INDENT: WrxLeftIndent(w->hwnd, 1, 1); return true;
    case A_RIGHT_INDENT: WrxRightIndent(w->hwnd, 1, 1); return true;
    case A_HANGING_INDENT: WrxHangingIndent(w->hwnd, 1, 1); return true;
    case A_NORMAL_PARA: WrxNormalPara(w->hwnd, 1); return true;
    case A_CLEAR_TABS: ClearParaFlags(w->hwnd, 1); return true;
    // As with the paragraph flags, the bullet is turned off when the paragraph shows it and turned
    // on otherwise.
    case A_BULLET: WrxParaBullet(w->hwnd, !Checked(w, *row), 1); return true;
    case A_SEARCH_NEXT: WrxSearchAgain(w, true); return true;
    case A_SEARCH_PREV: WrxSearchAgain(w, false); return true;
    case A_CUT: CopyToClipboard(w, WRX_CMD_CUT); return true;
    case A_COPY: CopyToClipboard(w, WRX_CMD_COPY); return true;
    case A_PASTE: CopyFromClipboard(w, 0); return true;
    case A_DELETE: DelChar(w); return true;
    case A_TAB: WrxInsertTab(w, command); return true;
    case A_LINE_BELOW: InsertLineBelow(w); return true;
    case A_LINE_ABOVE: InsertLineAbove(w); return true;
    case A_DELETE_LINE: DeleteLine(w); return true;
    case A_SPLIT: WrxSplitLine(w, 0); return true;
    case A_JOIN: WrxJoinLine(w); return true;
    case A_UNDO: Undo(w); return true;
    default: return false;
  }
}

// The actions of objects, styles and the page layout; false when the row's action is none of them.
bool RunObjectOrPageAction(WrxWindow* w, const CommandRow* row, int command, WPARAM wp) {
  switch (row->action) {
    case A_DRAW_OBJECT: InsertDrawObject(w->hwnd, -1, -1, -1, -1, 1); return true;
    case A_DRAW_OBJECT_PARAM: DrawObjectParam(w->hwnd, -1, -1, -1, -1, -1); return true;
    case A_OBJECT_POS: ObjectPosParam(w->hwnd, -1, 0); return true;
    case A_OBJECT_ATTRIB: ObjectAttribParam(w->hwnd, -1, 0, 0, 0, 0, 0); return true;
    case A_INSERT_MODE: ToggleInsertMode(w); return true;
    case A_MARK: InsertChar(w, WRX_LINEMARK); return true;
    case A_STYLE_EDIT: EditStyleParam(w->hwnd, 1, nullptr, 1, 0, 1); return true;
    case A_SELECT_CHAR_STYLE: SelectStyleParam(w->hwnd, -1, 1); return true;
    case A_SELECT_PARA_STYLE: WrxSelectParaStyle(w->hwnd, -1, 1); return true;
    case A_PAGE_MODE: TogglePageMode(w); return true;
    case A_REPAGINATE: Repaginate(w, 0, 0, 0, 1); return true;
    case A_PAGE_VIEW: TogglePageViewFlag(w); return true;
    case A_HDRFTR_EDIT: ToggleHdrFtrEdit(w); return true;
    case A_HDRFTR_VIEW: ToggleHdrFtrView(w); return true;
    case A_FOOTNOTE_VIEW: ToggleFootnoteView(w); return true;
    case A_PAGE_BREAK: InsertPageBreakAt(w, 1); return true;
    case A_COLUMN_BREAK: InsertColumnBreakAt(w, 1); return true;
    case A_SECTION_BREAK: WrxSectBreakAt(w, 1); return true;
    default: return false;
  }
}

// The actions of tables and blocks; false when the row's action is none of them.
bool RunTableAction(WrxWindow* w, const CommandRow* row, int command, WPARAM wp) {
  switch (row->action) {
    // A kind-1 selection is copied as whole lines, and any other kind as characters; the 0 here
    // and the 1 in A_BLOCK_MOVE pick copy or move.
    case A_BLOCK_COPY: w->hilight == 1 ? CopyLineBlock(w, 0) : CopyCharBlock(w, 0); return true;
    case A_TABLE: AskTable(w); return true;
    case A_EDIT_PICTURE: EditPictureParam(w->hwnd, -1, -1, -1); return true;
    // Both picture file rows reach this case; the third argument is true only for PICTUREFILE and
    // false for PICTUREFILENOASK.
    case A_PICTURE_FILE: WrxInsertPictureFile(w->hwnd, nullptr, command == WRX_CMD_PICTUREFILE, 0, 1); return true;
    case A_SPLIT_CELL: WrxSplitCell(w); return true;
    case A_INSERT_ROW: InsertTableRow(w, 1, 1); return true;
    case A_DELETE_CELLS: AskDeleteCells(w); return true;
    case A_MERGE_CELLS: MergeTableCells(w); return true;
    case A_INSERT_COLUMN: InsertTableColumn(w, 1, 1, 1); return true;
    case A_BLOCK_MOVE: w->hilight == 1 ? CopyLineBlock(w, 1) : CopyCharBlock(w, 1); return true;
    default: return false;
  }
}

}  // namespace

// Runs one command; returns the window procedure's answer.
LRESULT WrxCommand(WrxWindow* w, WPARAM wp) {
  // Ids missing from the table go to the default handling, so the window procedure still answers
  // them.
  const int command = LOWORD(wp);
  const CommandRow* row = FindCommand(command);
  if (!row) return WrxDefault(w, w->hwnd, WM_COMMAND, wp, 0);
  // A command its menu greys is refused too, so that no action runs in a
  // state it was not made for; selecting all only reads, and a read-only
  // view (a message) selects all although the item is grey.
  const bool refused = !Enabled(w, *row) && command != WRX_CMD_SELECTALL;
  // A guarded or refused command still gets the post-command update, so the caret, ruler and
  // layout stay current even though nothing was run.
  if ((row->writeGuard && w->arg.readOnly) || (row->wrapGuard && w->arg.wordWrap) || refused) {
    WrxPostCommand(w, WM_COMMAND, wp);
    return 0;
  }
  // In the preview the paging and arrow keys move over its pages.
  if (w->preview && command >= WRX_CMD_PAGEUP && command <= WRX_CMD_RIGHT) {
    // Commands whose ids fall in the PAGEUP to RIGHT range scroll the preview; PreviewCommand
    // ignores any other id in that range.
    PreviewCommand(w, command);
    return 0;
  }
  // Closing destroys the window and its block: nothing may follow.
  if (row->action == A_CLOSE) {
    // The function returns straight away without touching w afterward, because closing destroys
    // the window and its block.
    CloseWrx(w->hwnd, 0);
    return 0;
  }
  // The helpers are tried in order, and the first one that answers true ends the chain, so each
  // action runs at most once.
  RunFileOrDialogAction(w, row, command, wp) ||
      RunStyleOrViewAction(w, row, command, wp) ||
      RunParagraphOrEditAction(w, row, command, wp) ||
      RunObjectOrPageAction(w, row, command, wp) ||
      RunTableAction(w, row, command, wp);
  // The post-command update runs only while the window is still marked open after the action.
  if (w->open) WrxPostCommand(w, WM_COMMAND, wp);
  return 0;
}
