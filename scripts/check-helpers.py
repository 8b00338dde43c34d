#!/usr/bin/env python3
"""Fails when a module outside core/ writes its own copy of a core helper.

The small helpers every module needs have one home in core/ (case folding by
the code page, file tests, dialog item text and check state, trimming and
blank tests, line splitting, data-directory paths, bounded copies and the safe
rewrite). This check keeps new copies out: a function of one of those names
defined in a program module or the toolbox, a comparison by the C library's or
the system's locale, or a file moved over another by hand. A use that must
follow the user's locale goes in ALLOWED with its reason.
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
    "file tests (core/file_exists.h)": ["FileExists", "Exists", "PathExists", "DirExists", "IsFile"],
    "dialog items (core/dlg_items.h)": [
        "DlgText", "ItemText", "DlgItemText", "FieldText", "Field", "Checked", "Check", "IsChecked", "SetCheck",
        "ComboText",
    ],
    "trimming and blanks (core/text1252.h)": ["Trim", "Trimmed", "TrimText", "IsBlank", "IsSpace", "IsWhite"],
    "lines (core/lines.h)": ["SplitLines", "Lines"],
    "data-directory paths (core/folder_paths.h)": ["DataPath", "DataFilePath", "ServiceDir", "ServicePath"],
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
MOVE_OVER = re.compile(r"\b(MoveFileExA|ReplaceFileA)\s*\(")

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


root = pathlib.Path(__file__).resolve().parent.parent
found = []
for module in MODULES:
    for source in sorted((root / module).rglob("*")):
        parts = source.relative_to(root).parts
        if source.suffix not in (".cpp", ".h") or "tests" in parts or "tools" in parts:
            continue
        relative = str(source.relative_to(root))
        for number, raw in enumerate(source.read_text(errors="replace").splitlines(), 1):
            line = strip(raw)
            where = f"{relative}:{number}"
            match = DEFINITION.match(line)
            # The dialog family's names are common words: only a function of a
            # window counts there.
            if match and NAME_FAMILY[match.group(2)].startswith("dialog") and "HWND" not in match.group(3):
                match = None
            if match and match.group(1).split()[-1] not in KEYWORDS and not allowed(relative, raw):
                found.append(f"{where}: defines {match.group(2)}: use {NAME_FAMILY[match.group(2)]}")
            for call in LOCALE_CALL.finditer(line):
                if not allowed(relative, raw):
                    found.append(f"{where}: {call.group(1)} folds by a locale: use core/text1252.h")
            for call in MOVE_OVER.finditer(line):
                if not allowed(relative, raw):
                    found.append(f"{where}: {call.group(1)} by hand: use WriteFileSafely (core/safe_write.h)")

for entry in found:
    print(entry)
if found:
    print(f"check-helpers: {len(found)} copies of core helpers outside core/")
    sys.exit(1)
print("check-helpers: no module outside core/ copies a core helper")
