#!/usr/bin/env python3
"""Fails when a module outside core/ writes its own copy of a core helper.

The small helpers every module needs have one home in core/ (case folding by
the code page, file tests, dialog item and window text, trimming and blank
tests, line splitting, data-directory paths, bounded copies, moves and the
safe rewrite). This check keeps new copies out, by name and by what the code
does: a function of one of those names defined in a program module or the
toolbox; a file test written out (GetFileAttributesA(...) !=
INVALID_FILE_ATTRIBUTES); a compare loop that folds case on both sides; a
function that returns a window's text as a string; a path joined onto the
data directory by hand (dataDir +); a file moved by hand (MoveFileA, rename,
MoveFileExA, ReplaceFileA); a comparison by the C library's or the system's
locale. A use that must stay goes in ALLOWED with its reason.

Usage: check-helpers.py [root]  (the tree to check; this script's own tree by
default; scripts/tests/check-helpers-test.py plants copies in a scratch tree).
"""
import pathlib
import re
import sys

MODULES = ["wrx", "msgbase", "app", "compose", "spell", "online", "subscribe", "browser", "shell", "commkit"]

# Helper names whose home is core/ (and where it lives).
FAMILIES = {
    "case folding (core/text1252.h)": [
        "ContainsNoCase", "EndsWithNoCase", "StartsWithNoCase", "SameName", "SameText", "SameTextNoCase",
        "EqualsNoCase", "CompareNoCase", "CompareNames", "Lower", "Upper", "ToLower", "ToUpper", "LowerCase",
        "UpperCase", "FoldCase",
    ],
    "file tests (core/file_exists.h)": ["FileExists", "Exists", "PathExists", "DirExists", "IsFile", "FileThere"],
    "dialog items (core/dlg_items.h)": [
        "DlgText", "ItemText", "DlgItemText", "FieldText", "Field", "Checked", "Check", "IsChecked", "SetCheck",
        "ComboText",
    ],
    "trimming and blanks (core/text1252.h)": ["Trim", "Trimmed", "TrimText", "TrimRight", "IsBlank", "IsSpace",
                                              "IsWhite"],
    "compare loops (core/text1252.h)": ["CompareFolded", "CompareNamesNoCase", "CompareWord"],
    "window text (core/dlg_items.h)": ["TextOf", "WindowText", "DialogText"],
    "the program's module (ProgramModule, core/dlg_items.h)": ["ResourceModule"],
    "lines (core/lines.h)": ["SplitLines", "Lines"],
    "data-directory paths (core/folder_paths.h)": ["DataPath", "DataFilePath", "DataFile", "ServiceDir", "ServicePath"],
    "bounded copies (core/text1252.h)": ["CopyText", "CopyString", "SafeCopy"],
    "the safe rewrite (core/safe_write.h)": ["ReplaceFileSafely", "SaveAtomically", "WriteAtomically"],
}
NAME_FAMILY = {name: family for family, names in FAMILIES.items() for name in names}
KEYWORDS = {"return", "else", "case", "new", "delete", "throw", "co_return", "goto", "sizeof"}
DEFINITION = re.compile(
    r"^\s*(?:(?:static|inline|constexpr|extern)\s+)*([A-Za-z_][\w:<>,\s\*&]*?)[\s\*&]+(" + "|".join(NAME_FAMILY) +
    r")\s*\((.*)$")
LOCALE_CALL = re.compile(r"\b(lstrcmpiA|lstrcmpi|lstrcmpA|_stricmp|_strnicmp|stricmp|strnicmp|strcasecmp|"
                         r"strncasecmp|CompareStringA|CharUpperA|CharLowerA|toupper|tolower)\s*\(")
MOVE_OVER = re.compile(r"\b(MoveFileExA|ReplaceFileA|MoveFileA|rename)\s*\(")
FILE_TEST = re.compile(r"\bGetFileAttributesA\s*\(.*\)\s*!=\s*INVALID_FILE_ATTRIBUTES")
# Both sides of a comparison folded by the code page, character by character
# in a loop. (Folding ASCII alone is the protocols' own compare, a different
# helper: StartsWithAsciiNoCase.)
FOLD = r"\b(?:ToLower1252|ToUpper1252|LowerChar1252|UpperChar1252)\s*\("
LOOP = re.compile(r"\b(?:for|while)\s*\(")
FOLDED_COMPARE = re.compile(FOLD + r".*\)\s*(?:!=|==|<=|>=|<|>|-)\s*(?:static_cast<\w+>\()?\s*" + FOLD)
# Portable sources take the data directory as an argument and join onto it
# themselves: only the program's global, or a Win32 file's copy of it, counts.
DATA_DIR_JOIN = re.compile(r"\bdataDir\)?\s*\+")
GLOBAL_DATA_DIR_JOIN = re.compile(r"\bg_app\.dataDir\)?\s*\+")
# A function that hands back a window's text: its head returns a string, and
# its body reads the text.
STRING_FUNCTION = re.compile(r"^(?:static\s+|inline\s+)*(?:const\s+)?std::string\s+([A-Za-z_]\w*)\s*\(([^;]*)$")
READS_TEXT = re.compile(r"\b(GetWindowTextA|GetDlgItemTextA|WM_GETTEXT)\b")

# "path:text" of a line that may do what the check forbids, and why.
ALLOWED = {
    # Renaming a finished index file into place is not a rewrite of user data.
    # The chunked copy reports a part that fails to write and erases its own
    # target, the temporary, which then takes the file's place.
    "shell/net_sync_win32.cpp:MoveFileExA(temp.c_str(), copy.to.c_str(), MOVEFILE_REPLACE_EXISTING)":
        "a chunked copy into its temporary, then the replace",
    # The toolbox DLL links none of the program's Win32 core (only its
    # portable part), so its dialogs read their own combo boxes.
    "commkit/conn_settings_dialog_win32.cpp:std::string ComboText(HWND combo, LRESULT index)":
        "the toolbox links only the portable core",
    "commkit/conn_dialog_parts.h:std::string TextOf(HWND window);": "the toolbox links only the portable core",
    "commkit/conn_dialog_parts_win32.cpp:std::string TextOf(HWND window) {": "the toolbox links only the portable core",
    # The key of the last directory change: the data directory and a service,
    # not a path.
    "msgbase/service_config_win32.cpp:const std::string key = std::string(g_app.dataDir) + '|' + service;":
        "a cache key, not a path",
    # A name made unique takes back the case the user typed where the two
    # agree: a copy of letters, not an order.
    "compose/addr_book.cpp:if (LowerChar1252(name[i]) == LowerChar1252(original[i])) name[i] = original[i];":
        "restores the typed case",
    # The address book sorts names as the user's language orders them.
    "compose/addr_book_hooks_win32.cpp:CompareStringA(LOCALE_SYSTEM_DEFAULT":
        "the address book's order follows the user's locale",
    "browser/folder_properties_win32.cpp:MoveFileExA(thc.c_str(), thr.c_str(), MOVEFILE_REPLACE_EXISTING)":
        "a computed thread file takes its final name",
    # The spelling engine writes its lexicon through the core safe rewrite and
    # hands this move in as its platform call.
    "spell/spell_front_win32.cpp:MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)":
        "the move of the safe rewrite's hooks for the lexicon",
    # The toolbox's own table of safe-rewrite calls waits for a reader.
    "commkit/session/conn_store_files_win32.cpp:MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)":
        "the move of the toolbox's safe-rewrite hooks",
}


def strip(line):
    """The line without its // comment and string literals' contents."""
    line = re.sub(r'"(?:[^"\\]|\\.)*"', '""', line)
    line = re.sub(r"'(?:[^'\\]|\\.)*'", "''", line)
    return line.split("//", 1)[0]


def allowed(relative, raw):
    return any(relative == key.split(":", 1)[0] and key.split(":", 1)[1] in raw for key in ALLOWED)


def window_text_getter(lines, start):
    """Whether the function whose head is lines[start] reads a window's text."""
    depth = 0
    opened = False
    for raw in lines[start:start + 40]:
        line = strip(raw)
        if READS_TEXT.search(line):
            return True
        depth += line.count("{") - line.count("}")
        opened = opened or "{" in line
        if opened and depth <= 0:
            return False
        if not opened and line.rstrip().endswith(";"):
            return False
    return False


root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent).resolve()
found = []
for module in MODULES:
    for source in sorted((root / module).rglob("*")):
        parts = source.relative_to(root).parts
        if source.suffix not in (".cpp", ".h") or "tests" in parts or "tools" in parts:
            continue
        relative = str(source.relative_to(root))
        lines = source.read_text(errors="replace").splitlines()
        for number, raw in enumerate(lines, 1):
            line = strip(raw)
            where = f"{relative}:{number}"
            if allowed(relative, raw):
                continue
            if FILE_TEST.search(line):
                found.append(f"{where}: a file test by hand: use PathExists (core/file_exists.h)")
            in_loop = LOOP.search(line) or (number > 1 and LOOP.search(strip(lines[number - 2])))
            if FOLDED_COMPARE.search(line) and in_loop:
                found.append(f"{where}: a compare loop folding case: use CompareNoCase1252 or SameText1252 "
                             "(core/text1252.h)")
            if GLOBAL_DATA_DIR_JOIN.search(line) or (relative.endswith("_win32.cpp") and DATA_DIR_JOIN.search(line)):
                found.append(f"{where}: a path joined onto the data directory: use DataDirPath (core/folder_paths.h)")
            getter = STRING_FUNCTION.match(line)
            if getter and "HWND" in getter.group(2) and window_text_getter(lines, number - 1):
                found.append(f"{where}: {getter.group(1)} returns a window's text: use WindowString or "
                             "DlgItemString (core/dlg_items.h)")
            match = DEFINITION.match(line)
            # The dialog and window families' names are common words: only a
            # function of a window counts there.
            if match and NAME_FAMILY[match.group(2)].startswith(("dialog", "window")) and "HWND" not in match.group(3):
                match = None
            if match and match.group(1).split()[-1] not in KEYWORDS:
                found.append(f"{where}: defines {match.group(2)}: use {NAME_FAMILY[match.group(2)]}")
            for call in LOCALE_CALL.finditer(line):
                found.append(f"{where}: {call.group(1)} folds by a locale: use core/text1252.h")
            for call in MOVE_OVER.finditer(line):
                # A member of the same name (a list's rename) is no file move.
                before = line[:call.start()].rstrip()
                if call.group(1) == "rename" and (before.endswith((".", "->")) or
                                                  (before.endswith("::") and not before.endswith("std::"))):
                    continue
                found.append(f"{where}: {call.group(1)} by hand: use MoveToFreeName, MoveOver or WriteFileSafely "
                             "(core/safe_write.h)")

for entry in found:
    print(entry)
if found:
    print(f"check-helpers: {len(found)} copies of core helpers outside core/")
    sys.exit(1)
print("check-helpers: no module outside core/ copies a core helper")
