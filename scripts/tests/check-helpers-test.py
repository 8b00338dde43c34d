#!/usr/bin/env python3
"""Plants copies of core helpers in a scratch tree and runs check-helpers.py
over it: every planted copy must be reported, at its line, and the lookalikes
that are not copies must not be.

Usage: python3 scripts/tests/check-helpers-test.py
"""
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import planted  # noqa: E402

CHECK = pathlib.Path(__file__).resolve().parent.parent / "check-helpers.py"

# file -> its lines; a line ending in "// COPY" must be reported, no other.
PLANTED = {
    "online/engine_files_win32.cpp": [
        "bool Here(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }  // COPY",
        "bool FileThere(const std::string& path);  // COPY",
        "  if (GetFileAttributesA(p) == INVALID_FILE_ATTRIBUTES) return;  // COPY",
        "  MoveFileA(temp.c_str(), log.c_str());  // COPY",
        "  std::rename(from, to);  // COPY",
        "  list.rename(from, to);",
        "  MoveFileExA(a, b, MOVEFILE_REPLACE_EXISTING);  // COPY",
    ],
    "compose/sorting.cpp": [
        "int Order(const char* a, const char* b) {",
        "  for (;; ++a, ++b) {",
        "    if (ToLower1252(static_cast<unsigned char>(*a)) != ToLower1252(static_cast<unsigned char>(*b)))  // COPY",
        "      return 1;",
        "  }",
        "}",
        "bool Same(const char* a, const char* b, size_t n) {",
        "  for (size_t i = 0; i < n; ++i) if (LowerChar1252(a[i]) != LowerChar1252(b[i])) return false;  // COPY",
        "  return true;",
        "}",
        "bool FirstAgrees(const char* a, const char* b) { return UpperChar1252(a[0]) == UpperChar1252(b[0]); }",
        "int CompareWord(const char* a, const char* b, bool exact) {  // COPY",
        "void TrimRight(std::string& s) {  // COPY",
        "bool StartsWith(std::string_view s, std::string_view prefix) {  // COPY",
        "long long FileLength(const std::string& path) {  // COPY",
        "std::string Join(const std::string& dataDir) { return dataDir + \"x.ini\"; }",
    ],
    "shell/window_text_win32.cpp": [
        "std::string Caption(HWND window) {  // COPY",
        "  char text[256] = \"\";",
        "  GetWindowTextA(window, text, sizeof text);",
        "  return text;",
        "}",
        "std::string Field(HWND dialog, int id, size_t max) {  // COPY",
        "  std::vector<char> text(max + 1);",
        "  GetDlgItemTextA(dialog, id, text.data(), static_cast<int>(text.size()));",
        "  return text.data();",
        "}",
        "std::string Name(HWND list) {",
        "  return ListRowText(list, 0);",
        "}",
        "std::string TextOf(HWND control);  // COPY",
        "ControlText& TextOf(int control);",
        "std::string Path() { return std::string(g_app.dataDir) + \"moderate.ww\"; }  // COPY",
        "std::string Tool(const std::string& b) { return g_app.dataDir + b; }  // COPY",
        "std::string Own(const Context& c) { return c.dataDir + \"*.clx\"; }  // COPY",
        "std::string Other() { return DataDirPath(\"*.clx\"); }",
        "HINSTANCE ResourceModule() { return g_app.instance; }  // COPY",
        "std::string DataFile(const char* name) { return DataDirPath(name); }  // COPY",
        "  if (lstrcmpiA(a, b) == 0) return;  // COPY",
    ],
    # The same copies renamed and reshaped: a test on the next line, a fold
    # through temporaries, a getter that fills an out-parameter, a class's
    # member, a path built by appending, a copy and delete, the global rename.
    "msgbase/reshaped_win32.cpp": [
        "bool IsThere(const char* path) {",
        "  const DWORD attributes = GetFileAttributesA(path);  // COPY",
        "  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);",
        "}",
        "  const DWORD why = GetFileAttributesA(path);",
        "  bool missing = why == INVALID_FILE_ATTRIBUTES &&",
        "                 GetLastError() == ERROR_FILE_NOT_FOUND;",
        "  const DWORD hidden = GetFileAttributesA(path);",
        "  if (hidden != INVALID_FILE_ATTRIBUTES && (hidden & FILE_ATTRIBUTE_HIDDEN)) return;",
        "int Order(const char* a, const char* b) {",
        "  for (size_t i = 0;; ++i) {",
        "    const unsigned char x = ToLower1252(static_cast<unsigned char>(a[i]));",
        "    const unsigned char y = ToLower1252(static_cast<unsigned char>(b[i]));",
        "    if (x != y) return x < y ? -1 : 1;  // COPY",
        "  }",
        "}",
        "void CaptionInto(HWND window, std::string* out) {  // COPY",
        "  char text[256] = \"\";",
        "  GetWindowTextA(window, text, sizeof text);",
        "  *out = text;",
        "}",
        "class Store {",
        " public:",
        "  bool FileExists(const std::string& path) const {  // COPY",
        "  virtual std::string TextOf(HWND control);  // COPY",
        "};",
        "bool Store::PathExists(const char* path) {  // COPY",
        "std::string Settings() {",
        "  std::string path = g_app.dataDir;",
        "  path += \"settings.ini\";  // COPY",
        "  std::string other = g_app.dataDir;",
        "  other.clear();",
        "  std::snprintf(out, sizeof out, \"%s%s.ini\", g_app.dataDir, name);  // COPY",
        "  std::snprintf(out, sizeof out, \"%s\\\\%s.ini\", program, g_app.dataDir);",
        "  return path;",
        "}",
        "  if (CopyFileA(from.c_str(), to.c_str(), FALSE))  // COPY",
        "    DeleteFileA(from.c_str());",
        "  if (CopyFileA(from, backup, FALSE)) Show(backup);",
        "  ::rename(from, to);  // COPY",
        "  std::filesystem::rename(from, to, error);  // COPY",
        "  names.rename(from, to);",
        "  Names::rename(from, to);",
        "}",
    ],
    # Number readers: by name, and renamed (a short function whose loop builds
    # the number digit by digit); a two-digit field read without a loop, and
    # a long parser that reads its numbers as it goes, are no copies.
    "online/numbers.cpp": [
        "unsigned long ReadNumber(const std::string& text) {  // COPY",
        "  unsigned long value = 0;",
        "  for (char c : text) {",
        "    if (!isdigit(static_cast<unsigned char>(c))) break;",
        "    value = value * 10 + static_cast<unsigned long>(c - '0');  // COPY",
        "  }",
        "  return value;",
        "}",
        "bool StampField(std::string_view* text, long* value) {",
        "  long n = 0;",
        "  while (!text->empty() && text->front() >= '0' && text->front() <= '9') {",
        "    if (n > 100000000) return false;",
        "    n = n * 10 + (text->front() - '0');  // COPY",
        "    text->remove_prefix(1);",
        "  }",
        "  *value = n;",
        "  return true;",
        "}",
        "int SectionNumber(const char* s) {",
        "  int n = s[2] - '0';",
        "  if (s[3] >= '0' && s[3] <= '9') n = n * 10 + (s[3] - '0');",
        "  return n;",
        "}",
        "bool Tokens(const char* t) {",
        "  long n = 0;",
        "  for (; *t; ++t) {",
        "    if (*t == '{') Open();",
        "    if (*t == '}') Close();",
        "    if (*t == '\\') Escape();",
        "    if (*t >= '0' && *t <= '9')",
        "      n = n * 10 + (*t - '0');",
        "    else",
        "      Word(n);",
        "    if (*t == ';') Ends();",
        "    if (*t == ' ') Blank();",
        "  }",
        "  return true;",
        "}",
    ],
    # Where the helpers live, and the tests, nothing counts.
    "core/file_exists_win32.cpp": [
        "bool PathExists(const char* p) { return GetFileAttributesA(p) != INVALID_FILE_ATTRIBUTES; }",
        "uint64_t ReadDigits(const char*& p, const char* end) {",
        "  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');",
    ],
    "browser/tests/some_test.cpp": [
        "bool FileThere(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }",
    ],
}


def main():
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        expected = set()
        for name, lines in PLANTED.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("\n".join(lines) + "\n")
            expected.update(f"{name}:{n}" for n, line in enumerate(lines, 1) if line.endswith("// COPY"))
        run = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
        return planted.judge("check-helpers-test", run, expected, 2, "copy", "copies")


if __name__ == "__main__":
    sys.exit(main())
