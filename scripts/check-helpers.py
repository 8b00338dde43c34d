#!/usr/bin/env python3
"""Fails when a module outside core/ writes its own copy of a core helper.

The small helpers every module needs have one home in core/ (case folding by
the code page, prefix tests, file tests, file lengths, dialog item and window text, trimming and blank
tests, line splitting, data-directory paths, bounded copies, moves and the
safe rewrite, reading a number's digits). This check keeps new copies out, by name and by what the code
does: a function of one of those names defined in a program module or the
toolbox, at file scope or as a class's member; a file test written out (the
attributes compared with INVALID_FILE_ATTRIBUTES on the line or the next); a
compare loop that folds case on both sides, in the comparison or through
temporaries; a function that gives a window's text as a string, returned or
through an out-parameter; a path joined onto the data directory by hand
(dataDir +, a format that starts with it, or a copy of it that is then
appended to); a file moved by hand (MoveFileA, rename, MoveFileExA,
ReplaceFileA, or CopyFileA and then DeleteFileA of its source); a short
function whose loop builds a number digit by digit (n = n * 10 + c - '0'); a
comparison by the C library's or the system's locale. A use that must stay goes in
ALLOWED with its reason.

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
    "file tests (core/file_exists.h)": ["FileExists", "Exists", "PathExists", "DirExists", "DirectoryExists",
                                        "IsDirectory", "IsFile", "FileThere", "FileLength"],
    "dialog items (core/dlg_items.h)": [
        "DlgText", "ItemText", "DlgItemText", "FieldText", "Field", "Checked", "Check", "IsChecked", "SetCheck",
        "ComboText",
    ],
    "trimming and blanks (core/text1252.h)": ["Trim", "Trimmed", "TrimText", "TrimRight", "IsBlank", "IsSpace",
                                              "IsWhite"],
    "string tests (core/text1252.h)": ["StartsWith", "EndsWith", "BeginsWith", "HasPrefix"],
    "compare loops (core/text1252.h)": ["CompareFolded", "CompareNamesNoCase", "CompareWord"],
    "window text (core/dlg_items.h)": ["TextOf", "WindowText", "DialogText"],
    "the program's module (ProgramModule, core/dlg_items.h)": ["ResourceModule"],
    "lines (core/lines.h)": ["SplitLines", "Lines"],
    "data-directory paths (core/folder_paths.h)": ["DataPath", "DataFilePath", "DataFile", "ServiceDir", "ServicePath"],
    "bounded copies (core/text1252.h)": ["CopyText", "CopyString", "SafeCopy"],
    "number readers (ReadDigits, core/text1252.h)": ["ReadNumber", "ReadDigits", "ParseNumber", "LeadingNumber"],
    "the safe rewrite (core/safe_write.h)": ["ReplaceFileSafely", "SaveAtomically", "WriteAtomically"],
}
NAME_FAMILY = {name: family for family, names in FAMILIES.items() for name in names}
KEYWORDS = {"return", "else", "case", "new", "delete", "throw", "co_return", "goto", "sizeof"}
# A definition or declaration at file scope, or of a class's member (in the
# class, or outside it as Class::Name).
DEFINITION = re.compile(
    r"^\s*(?:\[\[\w+\]\]\s*)?(?:(?:static|inline|constexpr|extern|virtual|explicit|friend)\s+)*"
    r"([A-Za-z_][\w:<>,\s\*&]*?)[\s\*&]+(?:[A-Za-z_]\w*::)?(" + "|".join(NAME_FAMILY) + r")\s*\((.*)$")
LOCALE_CALL = re.compile(r"\b(lstrcmpiA|lstrcmpi|lstrcmpA|_stricmp|_strnicmp|stricmp|strnicmp|strcasecmp|"
                         r"strncasecmp|CompareStringA|CharUpperA|CharLowerA|toupper|tolower)\s*\(")
MOVE_OVER = re.compile(r"\b(MoveFileExA|ReplaceFileA|MoveFileA|rename)\s*\(")
# The attributes read and compared with INVALID_FILE_ATTRIBUTES, at once or
# on the next line through a variable; a test that also asks why (the last
# error) or for another attribute than a directory's is more than a file test.
FILE_ATTRIBUTES = re.compile(r"\bGetFileAttributesA\s*\(")
FILE_TEST = re.compile(r"(?:==|!=)\s*INVALID_FILE_ATTRIBUTES|INVALID_FILE_ATTRIBUTES\s*(?:==|!=)")
MORE_THAN_A_FILE_TEST = re.compile(r"\bGetLastError\b|\bFILE_ATTRIBUTE_(?!DIRECTORY\b)\w+")
# Both sides of a comparison folded by the code page, character by character
# in a loop. (Folding ASCII alone is the protocols' own compare, a different
# helper: StartsWithAsciiNoCase.)
FOLD = r"\b(?:ToLower1252|ToUpper1252|LowerChar1252|UpperChar1252)\s*\("
LOOP = re.compile(r"\b(?:for|while)\s*\(")
FOLDED_COMPARE = re.compile(FOLD + r".*\)\s*(?:!=|==|<=|>=|<|>|-)\s*(?:static_cast<\w+>\()?\s*" + FOLD)
# The same through temporaries: a variable given a folded character, and the
# comparison of two such variables a line or two later.
FOLDED_INTO = re.compile(r"\b(\w+)\s*=\s*(?:static_cast<\w+(?:\s+\w+)?>\()?\s*" + FOLD)
# Portable sources take the data directory as an argument and join onto it
# themselves: only the program's global, or a Win32 file's copy of it, counts.
DATA_DIR_JOIN = re.compile(r"\bdataDir\)?\s*\+")
GLOBAL_DATA_DIR_JOIN = re.compile(r"\bg_app\.dataDir\)?\s*\+")
# A format that starts with the data directory ("%s..." and dataDir first).
DATA_DIR_FORMAT = re.compile(r'\b(?:std::)?(?:snprintf|_snprintf|sprintf|wsprintfA|StringCbPrintfA)\s*\(.*"%s[^"]*"\s*,\s*'
                             r'(?:g_app\.|\w+(?:\.|->))?dataDir\b')
# A copy of the data directory that the next lines append to.
DATA_DIR_COPY = re.compile(r"\b(\w+)\s*(?:=\s*|\(|\{)\s*(?:std::string\s*\(\s*)?(?:g_app\.|\w+(?:\.|->))?dataDir\s*[;)}]")
# A copy that is then removed: a move by hand.
COPY_FILE = re.compile(r"\bCopyFileA\s*\(\s*([^,]+?)\s*,")
# A function that hands back a window's text: its head returns a string, and
# its body reads the text.
STRING_FUNCTION = re.compile(r"^(?:static\s+|inline\s+)*(?:const\s+)?std::string\s+([A-Za-z_]\w*)\s*\(([^;]*)$")
# The same through an out-parameter: a function of a window that fills a string it is handed.
OUT_STRING_FUNCTION = re.compile(r"^\s*(?:static\s+|inline\s+)*[A-Za-z_][\w:]*\s+([A-Za-z_]\w*)\s*\(([^;]*"
                                 r"\bstd::string\s*[\*&]\s*\w+[^;]*)$")
# A number built digit by digit; in a short function, that function is a
# number reader of its own.
DIGIT_STEP = re.compile(r"\b(\w+)\s*=\s*(?:static_cast<\w+>\()?\s*\1\s*\)?\s*\*\s*10\s*\+.*'0'")
FUNCTION_HEAD = re.compile(r"^[A-Za-z_][\w:<>,\s\*&]*\b([A-Za-z_]\w*)\s*\([^;]*$")
NUMBER_READER_LINES = 12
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


def window_text_getter(lines, start, longest=40):
    """Whether the function whose head is lines[start], of at most `longest`
    lines, reads a window's text."""
    depth = 0
    opened = False
    for raw in lines[start:start + longest]:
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


def function_length(lines, start):
    """How many lines the function whose head is lines[start] takes."""
    depth, opened = 0, False
    for count, raw in enumerate(lines[start:], 1):
        line = strip(raw)
        depth += line.count("{") - line.count("}")
        opened = opened or "{" in line
        if opened and depth <= 0:
            return count
    return len(lines) - start


def number_reader(lines, start):
    """The name of the short function whose loop, at lines[start], builds a
    number digit by digit; None when the line does not or the function is
    longer than a number reader."""
    for head in range(start, max(-1, start - NUMBER_READER_LINES), -1):
        match = FUNCTION_HEAD.match(lines[head])
        if match and match.group(1) not in KEYWORDS | {"if", "for", "while", "switch"}:
            return match.group(1) if function_length(lines, head) <= NUMBER_READER_LINES else None
    return None


def appended_data_dir(lines, start, windows):
    """Whether lines[start] appends to a copy of the data directory made on
    one of the two lines before it."""
    line = strip(lines[start])
    for earlier in lines[max(0, start - 2):start]:
        earlier = strip(earlier)
        copy = DATA_DIR_COPY.search(earlier)
        if copy and ("g_app." in earlier or windows) and \
                re.search(r"\b" + re.escape(copy.group(1)) + r"\s*(?:\+=|\.append\s*\(|\.push_back\s*\()", line):
            return True
    return False


def folded_temporaries(lines, start):
    """Whether lines[start], in a loop, compares two variables that the two
    lines before it gave a character folded by the code page."""
    line = strip(lines[start])
    folded = []
    for earlier in lines[max(0, start - 2):start]:
        folded += FOLDED_INTO.findall(strip(earlier))
    if len(folded) < 2:
        return False
    a, b = re.escape(folded[-2]), re.escape(folded[-1])
    compare = r"(?:!=|==|<=|>=|<|>|-)"
    if not re.search(rf"\b{a}\s*{compare}\s*{b}\b|\b{b}\s*{compare}\s*{a}\b", line):
        return False
    return any(LOOP.search(strip(before)) for before in lines[max(0, start - 5):start])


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
            if FILE_ATTRIBUTES.search(line):
                test = " ".join(strip(later) for later in lines[number - 1:number + 1])
                if FILE_TEST.search(test) and not MORE_THAN_A_FILE_TEST.search(
                        " ".join(strip(later) for later in lines[number - 1:number + 2])):
                    found.append(f"{where}: a file test by hand: use PathExists, FileExists or DirectoryExists "
                                 "(core/file_exists.h)")
            in_loop = LOOP.search(line) or (number > 1 and LOOP.search(strip(lines[number - 2])))
            if FOLDED_COMPARE.search(line) and in_loop:
                found.append(f"{where}: a compare loop folding case: use CompareNoCase1252 or SameText1252 "
                             "(core/text1252.h)")
            windows = relative.endswith("_win32.cpp")
            if GLOBAL_DATA_DIR_JOIN.search(line) or (windows and DATA_DIR_JOIN.search(line)) or \
                    DATA_DIR_FORMAT.search(raw.split("//", 1)[0]) and ("g_app." in line or windows) or \
                    appended_data_dir(lines, number - 1, windows):
                found.append(f"{where}: a path joined onto the data directory: use DataDirPath (core/folder_paths.h)")
            if folded_temporaries(lines, number - 1):
                found.append(f"{where}: a compare loop folding case: use CompareNoCase1252 or SameText1252 "
                             "(core/text1252.h)")
            if DIGIT_STEP.search(raw.split("//", 1)[0]) and (in_loop or (number > 2 and LOOP.search(
                    strip(lines[number - 3])))):
                reader = number_reader(lines, number - 1)
                if reader:
                    found.append(f"{where}: {reader} reads a number's digits by hand: use ReadDigits "
                                 "(core/text1252.h)")
            copied = COPY_FILE.search(line)
            if copied and any(re.search(r"\bDeleteFileA\s*\(\s*" + re.escape(copied.group(1)) + r"\s*\)", strip(later))
                              for later in lines[number:number + 5]):
                found.append(f"{where}: a file moved by hand (copied, then its source deleted): use MoveOver or "
                             "MoveToFreeName (core/safe_write.h)")
            # A function handed a string to fill counts when it does little
            # else: a few lines around the read.
            getter = STRING_FUNCTION.match(line)
            out_getter = not getter and OUT_STRING_FUNCTION.match(line)
            getter = getter or out_getter
            if getter and "HWND" in getter.group(2) and \
                    window_text_getter(lines, number - 1, 8 if out_getter else 40) and \
                    (not out_getter or function_length(lines, number - 1) <= 8):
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
                # (The global one, ::rename, and the libraries' are moves.)
                before = line[:call.start()].rstrip()
                scope = re.search(r"([\w:]*)::$", before)
                if call.group(1) == "rename" and (before.endswith((".", "->")) or (
                        scope and scope.group(1) not in ("", "std", "std::filesystem", "filesystem", "fs"))):
                    continue
                found.append(f"{where}: {call.group(1)} by hand: use MoveToFreeName, MoveOver or WriteFileSafely "
                             "(core/safe_write.h)")

for entry in found:
    print(entry)
if found:
    print(f"check-helpers: {len(found)} copies of core helpers outside core/")
    sys.exit(1)
print("check-helpers: no module outside core/ copies a core helper")
