// Loading and saving documents: plain text and the native format, files and
// memory buffers, backups, and documents that are not what they claim.
#include "wrx/tests/wrx_test_host.h"
#include "wrx/wrx_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace wrxtest;

namespace {

// Unlike the other fixtures, this one does not derive from WrxHostTest: it resets the recorded
// boxes, errors and questions itself, works in a fresh temporary directory, and on teardown closes
// every window still alive.
class WrxFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRecords();
    dir_ = TempDir();
  }
  void TearDown() override {
    // A message box that a test leaves in g_boxes fails the test here, so tests that expect a box
    // clear g_boxes after checking it.
    EXPECT_TRUE(g_boxes.empty());
    for (HWND hwnd : windows_)
      if (IsWindow(hwnd)) CloseWrx(hwnd, 0);
  }
  std::string Path(const std::string& name) { return dir_ + "\\" + name; }
  // The window loads the file through inputKind 'F'; saveType defaults to 4, which keeps a plain
  // file plain and a formatted document native.
  HWND OpenFile(const std::string& path, DWORD style = 0, int saveType = 4) {
    WrxArgList a = HiddenArgs(style);
    a.inputKind = 'F';
    strncpy(a.fileName, path.c_str(), sizeof a.fileName - 1);
    a.saveType = saveType;
    HWND hwnd = CreateHidden(a);
    windows_.push_back(hwnd);
    return hwnd;
  }
  // The buffer is split into lines at the delimiter, carriage return by default.
  HWND OpenBuffer(const std::string& bytes, DWORD style = 0, char delimiter = 13) {
    HWND hwnd = CreateFromText(bytes, style, delimiter);
    windows_.push_back(hwnd);
    return hwnd;
  }
  std::string dir_;
  std::vector<HWND> windows_;
};

// A formatted document built through the host calls.
void FillFormatted(HWND hwnd) {
  const int bold = SetWrxFont(hwnd, -1, 1, "Times New Roman", 14, 2, 0x0000FF, 0xFFFFFF, 0, 0);
  const int mono = SetWrxFont(hwnd, -1, 1, "Courier New", 9, 0, 0, 0xFFFFFF, 0, 0);
  // Columns 6 to 9 of "Plain, bold." take the bold id, so column 7 reads back as bold while
  // columns 0 and 10 keep font 0.
  unsigned char ids[12] = {0, 0, 0, 0, 0, 0, uint8_t(bold), uint8_t(bold), uint8_t(bold), uint8_t(bold), 0, 0};
  SetWrxLine(hwnd, 0, "Plain, bold.", ids);
  SetWrxLine(hwnd, 1, "all mono", nullptr);
  unsigned char monoIds[8];
  memset(monoIds, mono, sizeof monoIds);
  SetWrxLine(hwnd, 1, "all mono", monoIds);
  SetWrxLine(hwnd, 2, "tab\there", nullptr);
  // The loader test reads 720 and 2880 back as sectionMargins[0] and sectionMargins[2].
  SetWrxMargins(hwnd, 720, -1, 2880, -1, 0);
}

}  // namespace

// Each case is written, loaded, saved over itself, and must come back byte for byte; because the
// save keeps the previous file as the backup, the backup holds the same bytes.
TEST_F(WrxFileTest, PlainTextFilesRoundTripByteForByte) {
  struct Case {
    const char* name;
    DWORD style;
    std::string bytes;
  } cases[] = {
      {"plain", 0, "first line\r\n\r\nthird \xE9t\xE9\r\n"},
      {"word wrap", WRX_WORDWRAP, "a paragraph\r\nanother one\r\n\r\n"},
      {"control characters", 0, std::string("tab\there\x01\x7F\xFF\r\n")},
  };
  for (const Case& c : cases) {
    const std::string path = Path(std::string(c.name) + ".txt");
    WriteFileBytes(path, c.bytes);
    HWND hwnd = OpenFile(path, c.style);
    ASSERT_NE(hwnd, nullptr) << c.name;
    WrxWindow* w = GetWrxWindow(hwnd);
    EXPECT_EQ(w->plainText, 1) << c.name;
    // A save returns 1 on success; the failure test shows 0 with an error recorded.
    ASSERT_EQ(WrxSave(w, path.c_str()), 1) << c.name;
    EXPECT_EQ(ReadFileBytes(path), c.bytes) << c.name;
    EXPECT_EQ(ReadFileBytes(Path(std::string(c.name) + ".BU")), c.bytes) << "the old file is the backup";
  }
  // In word-wrap mode every text line became a paragraph.
  HWND hwnd = OpenFile(Path("word wrap.txt"), WRX_WORDWRAP);
  EXPECT_EQ(LineText(hwnd, 0), "a paragraph\x15");
  EXPECT_EQ(LineText(hwnd, 2), "\x15");
}

// An extension of up to three characters is replaced by ".BU": "letter.txt" gives "letter.BU" and
// "x.c" gives "x.BU"; a name without one, or with a four-character tail such as "a.b.long", has
// ".BU" appended.
TEST_F(WrxFileTest, TheBackupReplacesTheExtensionOrIsAppended) {
  struct Case {
    const char* name;
    const char* backup;
  } cases[] = {{"letter.txt", "letter.BU"}, {"notes", "notes.BU"}, {"a.b.long", "a.b.long.BU"}, {"x.c", "x.BU"}};
  for (const Case& c : cases) {
    const std::string path = Path(c.name);
    WriteFileBytes(path, "old\r\n");
    // A backup left by an earlier save is overwritten; afterwards it holds the file as it stood
    // before this save.
    WriteFileBytes(Path(c.backup), "older backup\r\n");
    HWND hwnd = OpenFile(path);
    SetWrxLine(hwnd, 0, "new", nullptr);
    ASSERT_EQ(WrxSave(GetWrxWindow(hwnd), path.c_str()), 1) << c.name;
    EXPECT_EQ(ReadFileBytes(path), "new\r\n") << c.name;
    EXPECT_EQ(ReadFileBytes(Path(c.backup)), "old\r\n") << c.name;
  }
}

// The names in `dir` as it lists them, sorted.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  // Only the directory's own entries are listed; when the search finds nothing, the list comes
  // back empty.
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, "..")) names.push_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// The window keeps its document's name in capitals; the backup a save
// leaves is named after the file as the directory shows it, with ".BU" as
// its extension, and no other spelling of it is left beside.
TEST_F(WrxFileTest, TheBackupIsNamedAfterTheFileAsItStands) {
  struct Case {
    const char* name;
    const char* backup;
  } cases[] = {{"doc.rtf", "doc.BU"}, {"Letter.txt", "Letter.BU"}, {"notes", "notes.BU"}};
  const std::string dir = Path("names");
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const Case& c : cases) {
    const std::string path = dir + "\\" + c.name;
    WriteFileBytes(path, "old\r\n");
    HWND hwnd = OpenFile(path);
    WrxWindow* w = GetWrxWindow(hwnd);
    SetWrxLine(hwnd, 0, "new", nullptr);
    // The save goes to the name exactly as the window stores it, and the listing afterwards must
    // hold only the file and its backup, both in the spelling the directory had.
    ASSERT_EQ(WrxSave(w, w->arg.fileName), 1) << c.name << " as the window names it: " << w->arg.fileName;
    // NamesIn sorts byte-wise, so capitals sort before lower-case letters; want is sorted the same
    // way before the two are compared.
    const std::vector<std::string> names = NamesIn(dir);
    std::vector<std::string> want = {c.name, c.backup};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names, want) << c.name;
    EXPECT_EQ(ReadFileBytes(dir + "\\" + c.backup), "old\r\n") << c.name;
    CloseWrx(hwnd, 0);
    // Each case's files are deleted before the next case, so a listing never sees another case's
    // names.
    for (const std::string& n : names) DeleteFileA((dir + "\\" + n).c_str());
  }
  // A document saved under a new name is made under that name as given; it
  // has no backup.
  const std::string path = dir + "\\Old.txt";
  WriteFileBytes(path, "old\r\n");
  HWND hwnd = OpenFile(path);
  WrxWindow* w = GetWrxWindow(hwnd);
  // Saving under a new name creates that file and leaves Old.txt untouched, and no backup appears
  // for either.
  ASSERT_EQ(WrxSave(w, (dir + "\\Fresh Letter.txt").c_str()), 1);
  const std::vector<std::string> names = NamesIn(dir);
  EXPECT_EQ(names, (std::vector<std::string>{"Fresh Letter.txt", "Old.txt"}));
  CloseWrx(hwnd, 0);
  for (const std::string& n : names) DeleteFileA((dir + "\\" + n).c_str());
  RemoveDirectoryA(dir.c_str());
}

TEST_F(WrxFileTest, NativeDocumentsRoundTripWithTheirFormatting) {
  // The same round trip must hold both without word wrap and with it.
  for (DWORD style : {DWORD(0), DWORD(WRX_WORDWRAP)}) {
    const std::string first = Path("doc1.kvq"), second = Path("doc2.kvq");
    HWND hwnd = OpenBuffer("", style);
    FillFormatted(hwnd);
    WrxWindow* w = GetWrxWindow(hwnd);
    // The buffer window is switched to file output just for this save, then set back to 'B' right
    // after it.
    w->arg.inputKind = 'F';
    // Save type 0 writes the native format, with its formatting part after the text.
    w->arg.saveType = 0;
    ASSERT_EQ(WrxSave(w, first.c_str()), 1);
    w->arg.inputKind = 'B';

    HWND loaded = OpenFile(first, style);
    ASSERT_NE(loaded, nullptr);
    WrxWindow* lw = GetWrxWindow(loaded);
    EXPECT_EQ(lw->plainText, 0);
    EXPECT_EQ(LineText(loaded, 0), "Plain, bold.");
    EXPECT_EQ(LineText(loaded, 2), "tab\there");
    const int bold = GetWrxCharFont(loaded, 0, 7);
    char face[32];
    int size = 0;
    DWORD bits = 0;
    ASSERT_EQ(GetWrxFontInfo(loaded, bold, face, &size, &bits), 1);
    EXPECT_STREQ(face, "Times New Roman");
    EXPECT_EQ(size, 14);
    EXPECT_EQ(bits, DWORD(2));
    EXPECT_EQ(GetWrxCharFont(loaded, 0, 0), 0);
    EXPECT_EQ(GetWrxCharFont(loaded, 0, 10), 0);
    auto field = std::make_unique<WrxFieldRec>();
    GetWrxField(loaded, field.get());
    EXPECT_EQ(field->sectionMargins[0], 720);
    EXPECT_EQ(field->sectionMargins[2], 2880);
    // The reloaded window keeps the default save type 4, and the bytes it writes must equal the
    // first save's bytes exactly.
    ASSERT_EQ(WrxSave(lw, second.c_str()), 1) << "save type 4 keeps a formatted document native";
    EXPECT_EQ(ReadFileBytes(second), ReadFileBytes(first)) << "style " << style;
    // The first 14 bytes are "Plain, bold." (12 characters) followed by CR LF, so the plain text
    // leads the native file.
    EXPECT_EQ(ReadFileBytes(first).substr(0, 14), "Plain, bold.\r\n") << "the text comes first";
  }
}

TEST_F(WrxFileTest, BuffersKeepTheirLineEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    char delimiter;
    DWORD style;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "one\r\ntwo\r\n", 13, 0, {"one", "two"}},
      {"bare CR", "one\rtwo\r\rfour\r", 13, 0, {"one", "two", "", "four"}},
      {"bare CR, word wrap", "one\rtwo\r", 13, WRX_WORDWRAP, {"one\x15", "two\x15"}},
      {"other delimiter", "a|b|", '|', 0, {"a", "b"}},
  };
  for (const Case& c : cases) {
    HWND hwnd = OpenBuffer(c.bytes, c.style, c.delimiter);
    ASSERT_NE(hwnd, nullptr) << c.name;
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(LineText(hwnd, long(i)), c.lines[i]) << c.name << " " << i;
    EXPECT_EQ(LineText(hwnd, long(c.lines.size())), "<none>") << c.name;
    ASSERT_EQ(WrxSave(GetWrxWindow(hwnd), nullptr), 1) << c.name;
    EXPECT_EQ(BufferBytes(hwnd), c.bytes) << c.name;
  }
  // A native document in a bare-CR buffer.
  HWND hwnd = OpenBuffer("x\r", WRX_WORDWRAP);
  FillFormatted(hwnd);
  WrxWindow* w = GetWrxWindow(hwnd);
  w->arg.saveType = 0;
  ASSERT_EQ(WrxSave(w, nullptr), 1);
  const std::string native = BufferBytes(hwnd);
  EXPECT_EQ(native.find("\r\n"), std::string::npos);
  HWND again = OpenBuffer(native, WRX_WORDWRAP);
  EXPECT_EQ(LineText(again, 1), "all mono");
  EXPECT_GT(GetWrxCharFont(again, 1, 0), 0);
  WrxWindow* aw = GetWrxWindow(again);
  aw->arg.saveType = 0;
  ASSERT_EQ(WrxSave(aw, nullptr), 1);
  EXPECT_EQ(BufferBytes(again), native);
}

TEST_F(WrxFileTest, ReadsAVersionTwoDocument) {
  // Text with the shown forms of the paragraph end (182) and cell end (164),
  // one-byte font-id counts, four-byte paragraph ids, and the older record
  // sizes of that version.
  std::string d = "Hello\xB6\r\nx\xA4y\r\n";
  // The marker line and its CR LF divide the text from the formatting part that follows.
  d += wrxfmt::kMarkerLine;
  d += "\r\n";
  // Each value is appended as four raw bytes in the machine's own byte order.
  auto i32 = [&d](int32_t v) { d.append(reinterpret_cast<const char*>(&v), 4); };
  d += '\x01', d += '\x00';                            // line 0: shared id 0
  d += '\x03', d += '\x01', d += '\x00', d += '\x01';  // line 1: ids 1, 0, 1
  // The font table opens with a marker and a one-byte count of two, followed by the two records.
  d += char(wrxfmt::kTableMarker), d += '\x02';
  for (int id = 0; id < 2; ++id) {
    wrxfmt::WrxFontRecord rec = wrxfmt::EmptyFontRecord();
    strcpy(rec.face, id ? "Courier New" : "Arial");
    rec.pointSize = id ? 10 : 12;
    rec.style = id ? 4 : 0;
    rec.backColor = 0xFFFFFF;
    d.append(reinterpret_cast<const char*>(&rec), sizeof rec);
  }
  // Next come marker-led blocks: one of two zero words, then one holding a count of one and ten
  // words.
  d += char(wrxfmt::kTableMarker);
  i32(0), i32(0);
  d += char(wrxfmt::kTableMarker);
  i32(1);
  // The first of the ten words is 360, which the loaded document reports as its leftIndent; the
  // fourth is 1, and the rest are 0.
  for (int k = 0; k < 10; ++k) i32(k == 0 ? 360 : k == 3 ? 0x001 : 0);
  // Each table is a marker, a four-byte count n, and n zero-filled records of the given size.
  auto table = [&](int32_t n, size_t size) {
    d += char(wrxfmt::kTableMarker);
    i32(n);
    d.append(size * size_t(n), '\0');
  };
  table(1, 164), table(1, 68), table(1, 80), table(1, 88), table(1, 48), table(1, 192);
  // The file ends with the lead byte and a kFileInfoSize block that begins with the lead byte, '('
  // and 2, the rest zero.
  d += char(wrxfmt::kInfoLead);
  std::string info(wrxfmt::kFileInfoSize, '\0');
  info[0] = char(wrxfmt::kInfoLead), info[1] = '(', info[2] = 2;
  d += info;
  const std::string path = Path("old.kvq");
  WriteFileBytes(path, d);

  HWND hwnd = OpenFile(path, WRX_WORDWRAP, 1);
  ASSERT_NE(hwnd, nullptr);
  // The paragraph-end byte in the file appears as \x15 in the loaded line.
  EXPECT_EQ(LineText(hwnd, 0), "Hello\x15");
  // The cell-end byte appears as \x13 in the loaded line.
  EXPECT_EQ(LineText(hwnd, 1), "x\x13y");
  EXPECT_EQ(GetWrxCharFont(hwnd, 1, 0), 1);
  EXPECT_EQ(GetWrxCharFont(hwnd, 1, 1), 0);
  char face[32];
  ASSERT_EQ(GetWrxFontInfo(hwnd, 1, face, nullptr, nullptr), 1);
  EXPECT_STREQ(face, "Courier New");
  auto field = std::make_unique<WrxFieldRec>();
  GetWrxField(hwnd, field.get());
  EXPECT_EQ(field->leftIndent, 360);
  // The streamed message is built only when the check fails, so front() runs only on a non-empty
  // list.
  EXPECT_TRUE(g_errors.empty()) << g_errors.front();
  // Saved as text: the paragraph ends become line ends again.
  const std::string text = Path("old.txt");
  ASSERT_EQ(WrxSave(GetWrxWindow(hwnd), text.c_str()), 1);
  // In the text save each paragraph end becomes CR LF, the cell mark stays \x13, and no line end
  // follows the last line.
  EXPECT_EQ(ReadFileBytes(text), "Hello\r\nx\x13y");
}

TEST_F(WrxFileTest, HostileNativeDocumentsAreRefusedWithoutLosingTheText) {
  HWND source = OpenBuffer("", WRX_WORDWRAP);
  FillFormatted(source);
  WrxWindow* sw = GetWrxWindow(source);
  sw->arg.saveType = 0;
  ASSERT_EQ(WrxSave(sw, nullptr), 1);
  const std::string good = BufferBytes(source);
  // The format part begins just past the marker line's text, not counting its terminator, and its
  // CR LF.
  const size_t format = good.find(wrxfmt::kMarkerLine) + sizeof wrxfmt::kMarkerLine - 1 + 2;
  const size_t fontTable = format + (4 + 12) + (4 + 1) + (4 + 1);  // ids of the three lines
  struct Case {
    const char* name;
    size_t offset;
    std::string bytes;
    int error;
  } cases[] = {
      {"font-id count beyond the line", format, std::string("\xFF\xFF\xFF\x7F", 4), 8},
      {"font count above 253", fontTable + 1, "\xFE", 79},
      {"old font layout", fontTable, "\xBE", 79},
      {"paragraph id beyond the table", 0, "", 92},  // patched below
      {"truncated style table", 0, "", 34},
  };
  // Each case patches its own copy of the good bytes, so a failure cannot leak into the next case.
  for (Case c : cases) {
    std::string d = good;
    if (std::string(c.name) == "paragraph id beyond the table") {
      // The per-line paragraph ids follow the font table's marker and count and its three records:
      // default, bold and mono; the first id is overwritten with 5000.
      const size_t lineIds = fontTable + 2 + 3 * sizeof(wrxfmt::WrxFontRecord);
      ASSERT_EQ(uint8_t(d[lineIds]), wrxfmt::kTableMarker);
      int32_t bad = 5000;
      memcpy(&d[lineIds + 1], &bad, 4);
    } else if (std::string(c.name) == "truncated style table") {
      // Cutting 40 bytes from just before the closing info block truncates the last table while
      // the file still ends with a whole info block.
      d.erase(d.size() - wrxfmt::kFileInfoSize - 40, 40);
    } else {
      d.replace(c.offset, c.bytes.size(), c.bytes);
    }
    // Records are reset for each case, so g_errors.back() is the error that this case raised.
    ResetRecords();
    HWND hwnd = OpenBuffer(d, WRX_WORDWRAP);
    ASSERT_NE(hwnd, nullptr) << c.name;
    // Even a refused format part must leave the text lines readable.
    EXPECT_EQ(LineText(hwnd, 0), "Plain, bold.") << c.name;
    EXPECT_EQ(LineText(hwnd, 2), "tab\there") << c.name;
    ASSERT_FALSE(g_errors.empty()) << c.name;
    EXPECT_EQ(g_errors.back(), c.error) << c.name;
    WrxWindow* w = GetWrxWindow(hwnd);
    // After a refusal, every line's paragraph index must lie within paras and every character's
    // font id below fontCount, so no bad id from the file survives.
    for (int32_t i = 0; i < w->lineCount; ++i) {
      EXPECT_LT(size_t(w->lines[i]->para), w->paras.size()) << c.name;
      for (int32_t col = 0; col < w->lines[i]->length; ++col) EXPECT_LT(GetCharFont(w, i, col), w->fontCount);
    }
  }
}

TEST_F(WrxFileTest, ReadOnlyFilesLoadReadOnlyAndMissingOnesDoNotLoad) {
  // Another program holds the file and lets others only read it.
  const std::string path = Path("locked.txt");
  WriteFileBytes(path, "cannot change me\r\n");
  // Another open handle that shares only reading makes the file impossible to open for writing, so
  // the window loads it read-only.
  HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  HWND hwnd = OpenBuffer("other\r\n");
  // ReadWrxFile replaces the text of a window that already holds another document.
  ASSERT_EQ(ReadWrxFile(hwnd, path.c_str()), 1);
  EXPECT_EQ(LineText(hwnd, 0), "cannot change me");
  EXPECT_EQ(GetWrxReadOnly(hwnd), 1);
  HWND direct = OpenFile(path);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(GetWrxReadOnly(direct), 1);
  CloseHandle(holder);

  // A missing name returns 0 and keeps the document that was loaded before.
  EXPECT_EQ(ReadWrxFile(hwnd, Path("missing.txt").c_str()), 0);
  EXPECT_EQ(LineText(hwnd, 0), "cannot change me") << "a failed load keeps the document";

  // Creation asks whether to make a missing file; a silenced window cannot
  // ask, so the answer is No and no window is made.
  EXPECT_EQ(OpenFile(Path("missing.txt")), nullptr);
  ASSERT_EQ(g_questions.size(), 1u);
  EXPECT_EQ(g_questions[0].text, "File Does Not Exist, Create a New File?");
  // With the recorded answer set to Yes, creation goes on and opens an empty document under the
  // new name.
  g_answer = IDYES;
  HWND created = OpenFile(Path("new.txt"));
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(LineText(created, 0), "");
}

// Saving an empty document into a buffer leaves exactly one line end: CR LF for delimiter 13 under
// save types 1 and 2, with or without wrap, and "|" for the bar delimiter.
TEST_F(WrxFileTest, AnEmptyTextLeavesOneLineEndInItsBuffer) {
  struct Case {
    const char* name;
    char delimiter;
    DWORD style;
    int saveType;
    std::string bytes;
  } cases[] = {
      {"text, word wrap", 13, WRX_WORDWRAP, 1, "\r\n"},
      {"text with line breaks, word wrap", 13, WRX_WORDWRAP, 2, "\r\n"},
      {"text, other delimiter", '|', WRX_WORDWRAP, 1, "|"},
      {"text, no wrap", 13, 0, 1, "\r\n"},
  };
  for (const Case& c : cases) {
    HWND hwnd = OpenBuffer("", c.style, c.delimiter);
    ASSERT_NE(hwnd, nullptr) << c.name;
    WrxWindow* w = GetWrxWindow(hwnd);
    w->arg.saveType = c.saveType;
    ASSERT_EQ(WrxSave(w, nullptr), 1) << c.name;
    EXPECT_EQ(BufferBytes(hwnd), c.bytes) << c.name;
  }
}

TEST_F(WrxFileTest, AFileThatCannotBeCreatedIsReportedAsNotOpened) {
  HWND hwnd = OpenBuffer("keep me\r\n");
  // The silent flag keeps the failure from opening a box, so only the error record is left to
  // check.
  SetWrxFlags(hwnd, WRXF_SILENT);
  WrxWindow* w = GetWrxWindow(hwnd);
  w->arg.inputKind = 'F';
  w->arg.saveType = 1;
  const std::string nowhere = Path("no such folder\\letter.txt");
  // The parent folder does not exist, so the file cannot be created; WrxSave returns 0 and records
  // error 28 under the routine name "WrxSave".
  EXPECT_EQ(WrxSave(w, nowhere.c_str()), 0);
  ASSERT_FALSE(g_errors.empty());
  EXPECT_EQ(g_errors.back(), 28) << "Could Not Open the File.";
  EXPECT_EQ(g_routines.back(), "WrxSave");
  char routine[64] = "";
  // GetWrxLastError returns the last error's code and copies the routine name into the given
  // buffer.
  EXPECT_EQ(GetWrxLastError(routine, sizeof routine), 28);
  EXPECT_STREQ(routine, "WrxSave");
  // The window goes back to buffer input, so it writes no file when the fixture closes it.
  w->arg.inputKind = 'B';
}

TEST_F(WrxFileTest, ASectionBreakSavedBeforeTheLayoutCaughtUpReadsBack) {
  // A host puts a break in and saves at once, before any post-command
  // update: the saved sections must still fit the lines.
  HWND hwnd = OpenBuffer("one\r\ntwo\r\nthree\r\nfour\r\n", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  // A second section is added by hand, initialised, and given a left margin of 2.0 that the
  // reloaded document must keep.
  w->sections.resize(2);
  InitSection(w, 1);
  w->sections[1].leftMargin = 2.0f;
  ASSERT_EQ(InsertMarkerLine(w, 2, WRX_SECTBREAK, 0, 0, LI_SECTBREAK, -1), 1);
  w->lines[2]->info->section = 1;
  ASSERT_EQ(InsertMarkerLine(w, 0, WRX_PAGEBREAK, 0, 0, 0, -1), 1);
  // sectionsStale marks that the section layout has not yet been brought up to date with these
  // insertions, as happens when a host saves straight after an insert.
  w->sectionsStale = 1;
  w->arg.saveType = 0;
  ASSERT_EQ(WrxSave(w, nullptr), 1);
  // The reload must succeed on its own; the silent flag keeps any refusal from opening a box.
  SetWrxFlags(hwnd, WRXF_SILENT);
  HWND again = OpenBuffer(BufferBytes(hwnd), WRX_WORDWRAP);
  ASSERT_NE(again, nullptr) << "the sections fit the text they were saved with";
  WrxWindow* aw = GetWrxWindow(again);
  ASSERT_GE(aw->sections.size(), 2u);
  EXPECT_EQ(aw->sections[1].lastLine, 3);
  EXPECT_FLOAT_EQ(aw->sections[1].leftMargin, 2.0f);
}

TEST_F(WrxFileTest, AReadDocumentIsPaginatedAndTakesThePrintersOrientation) {
  const std::string path = Path("portrait.kvq");
  {
    // A native document whose sections are portrait.
    std::string text;
    // Three hundred short lines give a document long enough to fill several pages.
    for (int k = 0; k < 300; ++k) text += "line " + std::to_string(k) + "\r\n";
    HWND source = OpenBuffer(text, WRX_WORDWRAP);
    WrxWindow* s = GetWrxWindow(source);
    // A fresh window's first section has orientation 1, which the comment above calls portrait.
    ASSERT_EQ(s->sections[0].orientation, 1);
    s->arg.saveType = 0;
    s->arg.inputKind = 'F';
    ASSERT_EQ(WrxSave(s, path.c_str()), 1);
    s->arg.inputKind = 'B';
  }
  // In page mode the pages are the new document's at once.
  WrxArgList a = HiddenArgs(WRX_WORDWRAP);
  // The window is created in print view and page mode, so reading a document repaginates it at
  // once.
  a.printView = 1;
  a.pageMode = 1;
  HWND paged = CreateHidden(a);
  windows_.push_back(paged);
  ASSERT_NE(paged, nullptr);
  WrxWindow* pw = GetWrxWindow(paged);
  const int32_t pagesBefore = pw->pageCount;
  ASSERT_EQ(ReadWrxFile(paged, path.c_str()), 1);
  // The page count must grow beyond the empty window's count and reach at least three.
  EXPECT_GT(pw->pageCount, pagesBefore);
  EXPECT_GE(pw->pageCount, 3);

  // The printer set up for landscape, and every section to follow it.
  HWND hwnd = OpenBuffer("", WRX_WORDWRAP);
  WrxWindow* w = GetWrxWindow(hwnd);
  // WRXF_ONEORIENTATION together with a printer whose mode asks for landscape makes every read
  // section follow the printer.
  SetWrxFlags(hwnd, WRXF_ONEORIENTATION);
  HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
  auto* dm = static_cast<DEVMODEA*>(GlobalLock(mode));
  dm->dmSize = sizeof(DEVMODEA);
  dm->dmFields = DM_ORIENTATION;
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  GlobalUnlock(mode);
  // The handle is freed right after the call, and the check below reads the window's own
  // prnDevMode.
  WrxSetPrinter(hwnd, "Test Printer", "testdrv", "FILE:", mode);
  GlobalFree(mode);
  ASSERT_NE(w->prnDevMode, nullptr);
  ASSERT_EQ(ReadWrxFile(hwnd, path.c_str()), 1);
  // The document was saved with orientation 1, yet its first section now reads 2, the printer's
  // value.
  EXPECT_EQ(w->sections[0].orientation, 2) << "the printer's orientation, not the document's";
}
