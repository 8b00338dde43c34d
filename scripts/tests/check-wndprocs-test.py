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

# A long function that switches on something else, a file that is not a
# Windows one, and tests are not handlers.
plain = handler("int Weight(const Row& row)", "row.kind", [LONG_CASE] * 12)
plant("compose/weights_win32.cpp", (plain, []))
plant("compose/list_model.cpp", (handler("int Pick(int id)", "id", [LONG_CASE], 50), []))
plant("browser/tests/list_test_win32.cpp", (long_handler, []))


# A window handle kept at file scope is reported at its line, in a namespace or
# not; one kept inside a function, one the check's list names, and one of a
# file that is not a Windows one are not.
handles = ["namespace {", "HWND s_window = nullptr;", "static HWND s_lists[2];", "HWND OpenList(HWND parent) {",
           "  static HWND s_last = nullptr;", "  return s_last ? s_last : parent;", "}", "}  // namespace"]
plant("subscribe/open_window_win32.cpp", (handles, [2, 3]))
plant("app/tool_tip_win32.cpp", (["HWND s_tip = nullptr;"], []))
plant("subscribe/open_window.cpp", (["HWND s_window = nullptr;"], []))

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
