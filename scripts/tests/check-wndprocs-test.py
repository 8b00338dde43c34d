#!/usr/bin/env python3
"""Plants command handlers and window procedures in a scratch tree and runs
check-wndprocs.py over it: every planted fault must be reported, at its
line, and the handlers that are short, or switch on no message or command,
must not be.

Usage: python3 scripts/tests/check-wndprocs-test.py
"""
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import planted  # noqa: E402

CHECK = pathlib.Path(__file__).resolve().parent.parent / "check-wndprocs.py"


def handler(head, switched, cases, before=0):
    """A function of `before` plain lines and then a switch on `switched`;
    `cases` maps each label to the lines of its body."""
    lines = [head + " {"] + [f"  Step{n}(window);" for n in range(before)]
    lines.append(f"  switch ({switched}) {{")
    for label, body in cases:
        lines.append(f"    case {label}:" if label != "default" else "    default:")
        lines.extend("      " + line for line in body)
    return lines + ["  }", "  return 0;", "}"]


SHORT_CASES = [("IDOK", ["SaveSettings(window);", "EndDialog(window, IDOK);", "return TRUE;"]),
               ("IDCANCEL", ["return CloseWindow(window);"]),
               # A wrapped call is one statement, a blank line and a brace none.
               ("IDC_NAME", ["{", "ShowName(window,", "         GetDlgItem(window, IDC_NAME));", "",
                             "return TRUE;", "}"])]
LONG_CASE = ("IDC_DELETE", ["int row = SelectedRow(window);", "if (row >= 0)", "  DeleteRow(window, row);",
                            "return TRUE;"])
# file -> (its lines, the line numbers that must be reported).
PLANTED = {}


def plant(name, *functions):
    lines, faults = [], []
    for text, fault_lines in functions:
        faults.extend(len(lines) + n for n in fault_lines)
        lines.extend(text)
    PLANTED[name] = (lines, faults)


# A command handler of 41 counted lines is reported at its first line, one of
# exactly 40 is not; a case of four lines is reported at its label, whichever
# name the id goes by.
long_handler = handler("BOOL OnCommand(HWND window, WPARAM wParam)", "LOWORD(wParam)", SHORT_CASES, 30)
short_handler = handler("BOOL OnOtherCommand(HWND window, WPARAM wParam)", "LOWORD(wParam)", SHORT_CASES, 29)
long_case = handler("void OnListCommand(HWND window, int id)", "id", SHORT_CASES[:1] + [LONG_CASE])
long_notify = handler("LRESULT Notice(HWND window, const NMHDR* header)", "header->code",
                      [LONG_CASE, ("default", ["break;"])])
plant("browser/list_window_win32.cpp",
      (long_handler, [1]), (short_handler, []), (long_case, [1 + long_case.index("    case IDC_DELETE:")]),
      (long_notify, [1 + long_notify.index("    case IDC_DELETE:")]))

# A window procedure is held to the same length; its own long cases are
# reported once, as before.
procedure = handler("LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)",
                    "message", [LONG_CASE] + SHORT_CASES * 9)
plant("compose/list_proc_win32.cpp", (procedure, [1, 2 + procedure.index("    case IDC_DELETE:") - 1]))

# A long function that switches on something else (a kind of row, not a
# message or command) and tests are not handlers; a file that is not a Windows
# one has handlers too.
plain = handler("int Weight(const Row& row)", "row.kind", [("Kind::Text", LONG_CASE[1])] * 12)
plant("compose/weights_win32.cpp", (plain, []))
pick = handler("int Pick(int id)", "id", [LONG_CASE], 50)
plant("compose/list_model.cpp", (pick, [1, 1 + pick.index("    case IDC_DELETE:")]))
plant("browser/tests/list_test_win32.cpp", (long_handler, []))


# A handler is known by what it does, in any file: a chain of tests of one
# command (too long, reported at its first line), and a switch on a choice
# whose cases are commands (a long one reported at its label). Two tests of
# a command are no chain.
chain = ["void OnMenuChoice(Window* w, int id) {"]
for n in range(14):
    chain += [f"  {'else ' if n else ''}if (id == IDM_ITEM{n}) {{", f"    Prepare(w, {n});", f"    Run{n}(w);", "  }"]
chain += ["}"]
two_tests = ["bool Closing(int id) {", "  if (id == IDOK) return Save();", "  if (id == IDCANCEL) return true;",
             "  return false;", "}"]
choice = handler("void Apply(Window* w, int choice)", "choice",
                 [("IDM_OPEN", ["Step1(w);", "Step2(w);", "Step3(w);", "Step4(w);", "Step5(w);", "return;"])])
plant("wrx/menu_choice.cpp", (chain, [1]), (two_tests, []), (choice, [1 + choice.index("    case IDM_OPEN:")]))

# No function runs over 150 lines, handler or not, in any file.
plant("msgbase/long_reader.cpp", (["int ReadAll(Reader& r) {"] + ["  Step(r);"] * 150 + ["}"], [1]),
      (["int ReadSome(Reader& r) {"] + ["  Step(r);"] * 149 + ["}"], []))

# A window handle kept at file scope is reported at its line, whatever its
# name, in a namespace or not, in any source file; one kept inside a function
# or a record and one the check's list names are not.
handles = ["namespace {", "HWND s_window = nullptr;", "static HWND s_lists[2];", "HWND OpenList(HWND parent) {",
           "  static HWND s_last = nullptr;", "  return s_last ? s_last : parent;", "}", "HWND g_picker;",
           "HWND lastList = nullptr;", "struct Lists {", "  HWND window;", "};", "}  // namespace"]
plant("subscribe/open_window_win32.cpp", (handles, [2, 3, 8, 9]))
plant("app/tool_tip_win32.cpp", (["// The program's one tip window.", "HWND s_tip = nullptr;"], []))
plant("subscribe/open_window.cpp", (["HWND s_window = nullptr;"], [1]))

# A variable kept at file scope in a Windows file says why on the line above
# it, above the run of variables it opens, above its record's type when it
# follows that at once, or after it; one that does not is reported, also when
# its record's type is spelled out before it. Constants,
# declarations of one defined elsewhere, variables inside functions and
# records are not reported; a file without the Windows suffix is held alike.
state = ["namespace {", "int s_refusals = 0;",
         "// One per process: the system's hook has no window to hang it on.", "HHOOK s_hook = nullptr;",
         "bool s_recording = false, s_playing = false;", "std::vector<Event> s_events;", "",
         "std::vector<Event> s_played;", "char g_lastName[260] = \"\";  // the user's, one for the program",
         "struct {", "  int row;", "} s_drag;", "/* The drag under way, one at a time. */", "struct {", "  int row;",
         "} s_dragged;", "// Where a drag started, one at a time.", "struct Start {", "  int row;", "};",
         "Start s_start;", "struct Stop {", "  int row;", "};", "Stop s_stop;", "constexpr int s_limit = 4;", "const char* const s_names[] = {\"a\"};",
         "extern int g_count;", "int Count() {", "  static int s_calls = 0;", "  return ++s_calls;", "}",
         "struct Queue {", "  int s_size;", "};", "}  // namespace"]
plant("msgbase/queue_window_win32.cpp", (state, [2, 8, 12, 25]))
plant("msgbase/queue_rules.cpp", (["int s_count = 0;"], [1]))

# The check reads every source file, not only the Windows ones: a chain
# written constant-first and a switch on a command whose labels carry the
# module's prefix, or are plain numbers, are handlers in any file; a window
# handle or an unexplained variable at file scope in a file without the
# Windows suffix is reported; a comment of a word or two is no reason; a seam
# table needs none.
backwards = ["int OnToolbar(Window* w, int id) {"]
for n in range(14):
    backwards += [f"  {'else ' if n else ''}if (IDM_TOOL{n} == id) {{", f"    Prepare(w, {n});", f"    Run{n}(w);", "  }"]
backwards += ["  return 0;", "}"]
prefixed = handler("int WrxCommandOf(Window* w, int cmd)", "cmd", [("WRX_IDC_BOLD", LONG_CASE[1])])
numbered = handler("void OnNotice(unsigned long code, Block* b)", "code", [("771", LONG_CASE[1])])
kept = ["namespace {", "HWND s_frame = nullptr;", "// state", "int s_depth = 0;",
        "// Shared by every window of the process: one cache for all.", "int s_cached = 0;",
        "WrxHooks g_wrxHooks = kDefaultWrxHooks;", "}  // namespace"]
plant("wrx/wrx_toolbar.cpp", (backwards, [1]), (prefixed, [1 + prefixed.index("    case WRX_IDC_BOLD:")]),
      (numbered, [1 + numbered.index("    case 771:")]), (kept, [2, 4]))


def main():
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        # The check walks the module directories beside its own scripts/.
        (root / "scripts").mkdir()
        check = root / "scripts" / CHECK.name
        check.write_text(CHECK.read_text())
        expected = set()
        for name, (lines, faults) in PLANTED.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("\n".join(lines) + "\n")
            expected.update(f"{name}:{n}" for n in faults)
        run = subprocess.run([sys.executable, str(check)], capture_output=True, text=True, cwd=root)
        return planted.judge("check-wndprocs-test", run, expected, 3, "fault", "faults")


if __name__ == "__main__":
    sys.exit(main())
