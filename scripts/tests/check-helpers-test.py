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
        "  if (GetFileAttributesA(p) == INVALID_FILE_ATTRIBUTES) return;",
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
    # Where the helpers live, and the tests, nothing counts.
    "core/file_exists_win32.cpp": [
        "bool PathExists(const char* p) { return GetFileAttributesA(p) != INVALID_FILE_ATTRIBUTES; }",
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
