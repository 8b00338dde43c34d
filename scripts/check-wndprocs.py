#!/usr/bin/env python3
"""Fails on a window procedure or command handler a reader cannot take in at
a glance.

Every window, dialog and subclass procedure (a function taking HWND, UINT,
WPARAM, LPARAM, perhaps after the window's state, and giving LRESULT,
INT_PTR, BOOL or UINT_PTR) that looks at its message does so in a `switch` whose cases each call one named function,
or do their work in at most three lines. Blank lines, comments and lines of
braces alone are not counted, nor the lines a wrapped statement runs on to.
A procedure that only hands its message on (to a guard, CallWindowProc or
DefWindowProc) needs no switch, and one test before the switch (a hook
that every message but one goes through) is allowed.

A command handler is any function, in any source file, that dispatches on
a message, command, notification or key: by a switch whose cases are such
constants (`case IDM_...`, `WM_...`, `VK_...`, also behind a prefix of the
module's own, `WRX_IDC_...`), or by a switch on what names one (`switch
(LOWORD(wParam))`, `switch (id)`, `switch (code)`..., whatever its labels,
numbers included), or by a chain of three or more tests of one name against
such constants, written either way round (`if (id == IDC_...)`, `if (IDC_...
== id)`); window procedures are handlers too. Each takes at most forty
lines, counted as above, and the cases of such a switch each call a named
function or take at most three lines. Tests, tools and benchmarks are not
checked.

No function of any kind runs over 150 lines from its opening brace to its
closing one: a longer one is cut into named steps.

A window's state lives in a record reached from the window, so a file-scope
window handle (`HWND` outside any function or class, whatever its name) of
any source file is reported too, unless HANDLES_KEPT names it with its
reason. Every other variable kept at file scope (named `s_` for the file's
own, `g_` for the program's) says why in a comment of at least four words: on
the line above it, or above the run of such variables it opens (with the
constants that size them), or above its record's type when it follows that
at once, or after it on its line: what makes it one for the process rather
than one window's. A seam table (SEAMS.md), which starts as its `kDefault...`
or `kNo...` table, needs none: its type says what it is for.

    check-wndprocs.py [--list] [module ...]

With module directories (`shell`, `standins/wrxview`) only those are checked.
--list prints how many procedures and handlers each module has and how many
of them fail. Exits 1 when one fails.
"""
import pathlib
import re
import sys

LONGEST_CASE = 3
LONGEST_HANDLER = 40
# Any function, from its opening brace to its closing one.
LONGEST_FUNCTION = 150
SKIPPED = {"tests", "tools", "bench", "build", "scripts", "cmake", "resources"}
RESULTS = r"(?:LRESULT|INT_PTR|BOOL|UINT_PTR)"
PROCEDURE = re.compile(
    r"\b" + RESULTS + r"\s+(?:(?:CALLBACK|WINAPI|APIENTRY|__stdcall)\s+)?([A-Za-z_][\w:]*)\s*"
    r"\((?:\s*[A-Za-z_][\w:]*\s*[\*&]\s*\w*\s*,)?\s*HWND\s*(\w*)\s*,\s*UINT\s*(\w*)\s*,\s*WPARAM\s*(\w*)\s*,\s*LPARAM\s*(\w*)\s*\)\s*\{")
LABEL = re.compile(r"\b(?:case\s+((?:[^:;{}]|::)+?)|default)\s*:(?!:)")
# What a handler switches on: a message, command id or notification code, by
# the last name of the expression or the macro that takes it out of a word.
SWITCHED_ID = re.compile(
    r"(?:LOWORD|HIWORD|GET_WM_COMMAND_ID|WSAGETSELECTEVENT)\s*\(.*\)|"
    r"(?:.*(?:->|\.)\s*)?(?:u?[Mm]sg|[Mm]essage|id|cmd|command|code|notify\w*|"
    r"[a-z]\w*(?:Id|ID|Cmd|Command|Code|Message|Msg))")
# What a message, command or key is called where it is dispatched on: a case
# label or the right side of a test of the chain.
DISPATCHED = re.compile(r"\b(?:[A-Z][A-Z0-9]*_)?(?:WM|WRXM|IDM|IDC|ID|VK|CMD|EN|LBN|CBN|BN|NM|LVN|TVN|TCN|SC|UDN|HDN)_\w+|"
                        r"\bID(?:OK|CANCEL|YES|NO|ABORT|RETRY|IGNORE|HELP)\b")
# A test of one name against such a constant: a link of a chain.
# Written either way round: `id == IDM_X` or `IDM_X == id`.
CHAIN_TEST = re.compile(r"\bif\s*\(\s*(?:(?:LOWORD\s*\(\s*)?([A-Za-z_][\w.>-]*)\s*\)?\s*==\s*(?:" + DISPATCHED.pattern +
                        r")|(?:" + DISPATCHED.pattern + r")\s*==\s*(?:LOWORD\s*\(\s*)?([A-Za-z_][\w.>-]*))")
SHORTEST_CHAIN = 3
# File-scope window handles that are not one window's state.
HANDLES_KEPT = {
    ("app/tool_tip_win32.cpp", "s_tip"): "the program's one tip window, shared by every control that shows a tip",
    ("shell/macros_win32.cpp", "s_owner"): "the window a macro run records or plays into, one run at a time",
    ("shell/macros_win32.cpp", "s_window"): "the recorder's own message window, one for the program",
    ("browser/browser_frame_win32.cpp", "g_lastFocus"): "the control of the program's one browser that had the focus",
    ("browser/forward_win32.cpp", "g_forwardHost"): "the hidden host a forward builds its message in, one at a time",
    ("browser/print_win32.cpp", "g_printHost"): "the hidden window a print job is laid out in, one job at a time",
    ("browser/print_win32.cpp", "g_printDocument"): "the document of that one print job",
    ("browser/vlb_win32.cpp", "g_lastWindow"): "a cache of the list last looked up, not its state",
    ("commkit/port/driver_winsock_win32.cpp", "g_window"): "the toolbox's one window for socket notices",
    ("commkit/port/dun_win32.cpp", "g_monitor"): "the system's autodial monitor, not a window of ours",
    ("compose/field_edit_win32.cpp", "g_completionField"): "the one field showing a suggested completion",
    ("msgbase/import_queue_dialogs_win32.cpp", "g_queueDialog"): "the program's one import queue dialog",
    ("shell/author_picture_win32.cpp", "g_portrait"): "the frame's one portrait of the author",
    ("msgbase/scan_progress_win32.cpp", "s_scanDialog"): "the program's one progress dialog, which the work reaches",
    ("standins/enginetest/enginetest.cpp", "g_heldDialog"): "the toolbox dialog being answered, one at a time",
    ("standins/scheduler/plschd32.cpp", "g_window"): "the scheduler's one window, which its timer and the tray reach",
    ("standins/wrxview/wrxview.cpp", "g_control"): "the viewer's one control, which its question hook reaches",
    ("standins/wrxview/wrxview.cpp", "g_second"): "the second control of the viewer's pair, likewise",
}
# A variable of the file or the program: constants, declarations of one
# defined elsewhere and aliases are not state.
FILE_SCOPE_STATE = re.compile(r"^[ \t]*([^;\n#]*?)\b([sg]_\w+)\s*(?:=|;|\[|\{|\(|,|\})", re.M)
NOT_STATE = re.compile(r"\b(?:constexpr|const|extern|using|typedef|return|friend)\b|[()]")
# A seam table (SEAMS.md): a table of hooks that starts as its default, which
# tests put back; what it is for is said where its type is.
SEAM_TABLE = re.compile(r"\s*[\w:]+\s+[sg]_\w+\s*=\s*k(?:Default|No)\w*\s*;")
CONSTANT_LINE = re.compile(r"\s*(?:static\s+)?(?:constexpr|const)\b[^;{]*;\s*(?://.*)?$")
# A reason says something: a word or two ("// state") does not.
SHORTEST_REASON = 4
FILE_SCOPE_HANDLE = re.compile(r"^[ \t]*(?:static\s+|inline\s+)*HWND\s+(\w+)\s*(?:=|;|\[|\{)", re.M)
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignas"}
# A physical line that ends with one of these goes on into the next one.
RUNS_ON = tuple(",(+-*/%=&|?<>!^[")
GOES_ON = ("&&", "||", "+", "-", "?", ":", ".", "->", ")", "<<", ">>", "*", "/", "==", "!=")


def blank_out(text):
    """The source with comments, string and character literals turned into
    spaces (newlines kept), so lines and offsets still match the file."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
        elif c in "\"'":
            if c == '"' and i > 0 and text[i - 1] == "R":
                close = text.find("(", i)
                end = text.find(")" + text[i + 1:close] + '"', close)
                end = n if end < 0 else end + len(text[i + 1:close]) + 2
            else:
                end = i + 1
                while end < n and text[end] != c and text[end] != "\n":
                    end += 2 if text[end] == "\\" else 1
                end = min(end + 1, n)
            for k in range(i + 1, end - 1):
                if out[k] != "\n":
                    out[k] = " "
            i = end
            continue
        else:
            i += 1
            continue
        for k in range(i, end):
            if out[k] != "\n":
                out[k] = " "
        i = end
    return "".join(out)


def closing(text, opening):
    """The offset of the brace that closes the one at `opening`."""
    depth = 0
    for at in range(opening, len(text)):
        if text[at] == "{":
            depth += 1
        elif text[at] == "}":
            depth -= 1
            if depth == 0:
                return at
    return len(text) - 1


def statement_lines(body):
    """How many lines a case body takes, counting a wrapped statement once."""
    count, previous = 0, ""
    for line in body.splitlines():
        line = line.strip()
        if not line or not line.strip("{};"):
            continue
        if previous and (previous.endswith(RUNS_ON) or line.startswith(GOES_ON)):
            previous = line
            continue
        count += 1
        previous = line
    return count


def top_labels(text, start, end):
    """Labels directly inside the switch body text[start:end]."""
    labels, depth, at = [], 0, start
    while at < end:
        c = text[at]
        if c in "{(":
            depth += 1
        elif c in "})":
            depth -= 1
        elif depth == 0 and c in "cd" and (at == 0 or not (text[at - 1].isalnum() or text[at - 1] == "_")):
            match = LABEL.match(text, at)
            if match:
                labels.append((match.start(), match.end(), (match.group(1) or "default").strip()))
                at = match.end()
                continue
        at += 1
    return labels


def long_cases(text, name, opening, line_of):
    """The cases of the switch whose body opens at `opening` that run over
    three lines, as (line, text), and the offset of its closing brace."""
    faults = []
    shut = closing(text, opening)
    labels = top_labels(text, opening + 1, shut)
    for index, (label_start, label_end, label) in enumerate(labels):
        stop = labels[index + 1][0] if index + 1 < len(labels) else shut
        lines = statement_lines(text[label_end:stop])
        if lines > LONGEST_CASE:
            faults.append((line_of(label_start), f"{name}: case {label} runs {lines} lines inline"))
    return faults, shut


def check_procedure(text, name, message, body_start, body_end, line_of):
    """The faults of one procedure, as (line, text), and the offsets of the
    switches it was held to."""
    faults = []
    body = text[body_start:body_end]
    uses = re.compile(r"\b" + re.escape(message) + r"\b")
    compared = re.compile(r"(?:\b" + re.escape(message) + r"\s*(?:==|!=|<=|>=|<(?!<)|>(?!>))|"
                          r"(?:==|!=|<=|>=)\s*" + re.escape(message) + r"\b)")
    switches = [m for m in re.finditer(r"\bswitch\s*\(\s*" + re.escape(message) + r"\s*\)\s*\{", body)]
    inside = []
    for switch in switches:
        opening = body_start + switch.end() - 1
        cases, shut = long_cases(text, name, opening, line_of)
        faults.extend(cases)
        inside.append((opening, shut))
    outside = [m for m in compared.finditer(body)
               if not any(o < body_start + m.start() < s for o, s in inside)]
    if not switches and outside:
        faults.append((line_of(body_start), f"{name}: no switch on {message}"))
    elif len(outside) > 1:
        faults.append((line_of(body_start + outside[0].start()),
                       f"{name}: tests {message} {len(outside)} times outside its switch"))
    elif not switches and uses.search(body) and not re.search(r"\b" + re.escape(message) + r"\s*[,)]", body):
        faults.append((line_of(body_start), f"{name}: no switch on {message}"))
    return faults, {o for o, _ in inside}


def function_name(text, opening):
    """The name of the function whose body opens at `opening`, or None when
    the brace opens something else (a namespace, a class, an initializer)."""
    at = opening - 1
    while True:
        while at >= 0 and text[at].isspace():
            at -= 1
        word = re.search(r"(?:const|override|noexcept|final|mutable)$", text[max(0, at - 9):at + 1])
        if not word:
            break
        at -= len(word.group(0))
    if at < 0 or text[at] != ")":
        return None
    depth = 0
    while at >= 0:
        depth += {")": 1, "(": -1}.get(text[at], 0)
        if depth == 0:
            break
        at -= 1
    head = re.search(r"(\]|[~\w:]+)\s*$", text[max(0, at - 200):max(0, at)])
    if not head or head.group(1) in NOT_FUNCTIONS:
        return None
    return "lambda" if head.group(1) == "]" else head.group(1)


def functions(text):
    """(name, opening, closing) of each function body outside any other."""
    found, at = [], 0
    while at < len(text):
        if text[at] == "{":
            name = function_name(text, at)
            if name:
                shut = closing(text, at)
                found.append((name, at, shut))
                at = shut
        at += 1
    return found


def dispatches(text, start, end, opening, windows):
    """Whether the switch on text[start:end] whose body opens at `opening`
    dispatches on a message, command or key: by what it switches on (in a
    Windows file) or by what its cases are."""
    if SWITCHED_ID.fullmatch(text[start:end].strip()):
        return True
    labels = top_labels(text, opening + 1, closing(text, opening))
    return any(DISPATCHED.search(label) for _, _, label in labels)


def test_chain(body):
    """The longest run of tests of one name against messages, commands or
    keys in the function body: (name, count)."""
    counts = {}
    for test in CHAIN_TEST.finditer(body):
        tested = test.group(1) or test.group(2)
        counts[tested] = counts.get(tested, 0) + 1
    return max(counts.items(), key=lambda item: item[1], default=(None, 0))


def check_handler(text, name, opening, shut, held, line_of, windows=True):
    """The faults of one function that dispatches on a message, command or
    key, by a switch or a chain of tests, as (line, text); the switches at
    `held` were already held to short cases as a window procedure's."""
    faults, handles = [], bool(held)
    for switch in re.finditer(r"\bswitch\s*\(", text[opening:shut]):
        start = opening + switch.end()
        end, depth = start, 1
        while end < shut and depth:
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        body = re.match(r"\s*\{", text[end:shut])
        if not body or not dispatches(text, start, end - 1, end + body.end() - 1, windows):
            continue
        handles = True
        if end + body.end() - 1 not in held:
            faults.extend(long_cases(text, name, end + body.end() - 1, line_of)[0])
    if not handles and test_chain(text[opening + 1:shut])[1] < SHORTEST_CHAIN:
        return None
    lines = statement_lines(text[opening + 1:shut])
    if lines > LONGEST_HANDLER:
        faults.insert(0, (line_of(opening), f"{name}: handler runs {lines} lines"))
    return faults


def procedures(path):
    """(name, line, faults) for each procedure and command handler defined in
    the file."""
    text = blank_out(path.read_text(errors="replace"))
    starts = [0] + [m.end() for m in re.finditer("\n", text)]

    def line_of(offset):
        low, high = 0, len(starts) - 1
        while low < high:
            middle = (low + high + 1) // 2
            if starts[middle] <= offset:
                low = middle
            else:
                high = middle - 1
        return low + 1

    found, held = {}, {}
    for match in PROCEDURE.finditer(text):
        name, message = match.group(1), match.group(3)
        opening = match.end() - 1
        shut = closing(text, opening)
        faults, held[opening] = check_procedure(text, name, message, opening + 1, shut, line_of) \
            if message else ([], set())
        found[opening] = (name, line_of(match.start()), faults)
    if path.suffix == ".cpp":
        windows = path.name.endswith("_win32.cpp")
        for name, opening, shut in functions(text):
            faults = check_handler(text, name, opening, shut, held.get(opening, set()), line_of, windows)
            if faults is None:
                continue
            if opening in found:
                name, line, earlier = found[opening]
                faults = earlier + [f for f in faults if f not in earlier]
            else:
                line = line_of(opening)
            found[opening] = (name, line, faults)
    for name, opening, shut in functions(text):
        lines = text.count("\n", opening, shut)
        if lines > LONGEST_FUNCTION:
            fault = (line_of(opening), f"{name}: runs {lines} lines; cut it into named steps")
            earlier = found.get(opening, (name, line_of(opening), []))
            found[opening] = (earlier[0], earlier[1], earlier[2] + [fault])
    return [found[at] for at in sorted(found)]


def bodies_of(text):
    """(opening, closing) of each brace that opens anything but a namespace (a
    function, a class, an initializer): none holds a file-scope variable."""
    bodies, at = [], 0
    while at < len(text):
        if text[at] == "{" and not re.search(r"\bnamespace(?:\s+[\w:]+)?\s*$", text[max(0, at - 80):at]) and \
                not re.search(r'\bextern\s+""\s*$', text[max(0, at - 20):at]):
            shut = closing(text, at)
            bodies.append((at, shut))
            at = shut
        at += 1
    return bodies


def unexplained_state(path):
    """(line, name) of each variable kept at file scope in a Windows file
    with no comment saying why."""
    if path.suffix != ".cpp":
        return []
    raw = path.read_text(errors="replace")
    text = blank_out(raw)
    lines = raw.splitlines()
    starts = [0] + [m.end() for m in re.finditer("\n", raw)]
    bodies = bodies_of(text)
    # Inside bodies only the closing brace is kept: `struct {...} s_run;`.
    flat = list(text)
    for opening, shut in bodies:
        for k in range(opening, shut):
            if flat[k] != "\n":
                flat[k] = " "
    flat = "".join(flat)
    declared = {}
    for match in FILE_SCOPE_STATE.finditer(flat):
        if NOT_STATE.search(match.group(1)):
            continue
        line = flat.count("\n", 0, match.start()) + 1
        first = line
        if match.group(1).lstrip().startswith("}"):
            # The record's type is spelled out before it: the reason goes
            # above the type.
            shut = match.start() + flat[match.start():].index("}")
            opening = next(o for o, s in bodies if s == shut)
            first = text.count("\n", 0, opening) + 1
        declared.setdefault(line, (first, match.group(2), bool(SEAM_TABLE.match(flat, match.start()))))
    found = []
    for line, (first, name, seam) in sorted(declared.items()):
        if seam or says_why(trailing_comment(lines[line - 1])):
            continue
        above = first - 1
        # Up through the run of variables and the constants they are sized by.
        while (above in declared and declared[above][0] == above) or \
                (above >= 1 and CONSTANT_LINE.match(lines[above - 1])):
            above -= 1
        if above >= 1 and lines[above - 1].strip() == "};":
            # Right after its record's type: the type's comment says why.
            shut = starts[above - 1] + lines[above - 1].index("}")
            above = next((text.count("\n", 0, o) for o, s in bodies if s == shut), above)
        if not says_why(comment_above(lines, above)):
            found.append((line, name))
    return found


def trailing_comment(line):
    at = min((i for i in (line.find("//"), line.find("/*")) if i >= 0), default=-1)
    return line[at:] if at >= 0 else ""


def comment_above(lines, above):
    """The comment that ends on line `above` (1-based), whole: a run of //
    lines or a /* ... */ block."""
    if above < 1:
        return ""
    last = lines[above - 1].strip()
    if last.startswith("//"):
        first = above
        while first > 1 and lines[first - 2].strip().startswith("//"):
            first -= 1
        return " ".join(lines[k - 1].strip() for k in range(first, above + 1))
    if last.endswith("*/"):
        first = above
        while first > 1 and "/*" not in lines[first - 1]:
            first -= 1
        return " ".join(lines[k - 1].strip() for k in range(first, above + 1))
    return ""


def says_why(comment):
    words = re.findall(r"[A-Za-z']+", comment)
    return len(words) >= SHORTEST_REASON


def file_scope_handles(path, relative):
    """(line, name) of each window handle kept at file scope that
    HANDLES_KEPT does not name."""
    if path.suffix != ".cpp":
        return []
    text = blank_out(path.read_text(errors="replace"))
    bodies = bodies_of(text)
    found = []
    for match in FILE_SCOPE_HANDLE.finditer(text):
        inside = any(opening < match.start() < shut for opening, shut in bodies)
        if not inside and (relative.as_posix(), match.group(1)) not in HANDLES_KEPT:
            found.append((text.count("\n", 0, match.start()) + 1, match.group(1)))
    return found


def production_sources(root, scopes):
    for scope in scopes:
        base = root / scope
        for source in sorted(base.rglob("*")):
            parts = source.relative_to(root).parts
            if source.suffix in (".cpp", ".h") and not SKIPPED.intersection(parts) and \
                    not parts[0].startswith("build"):
                yield source


def main(arguments):
    listing = "--list" in arguments
    scopes = [a.rstrip("/") for a in arguments if a != "--list"]
    root = pathlib.Path(__file__).resolve().parent.parent
    if not scopes:
        scopes = sorted(p.name for p in root.iterdir()
                        if p.is_dir() and not p.name.startswith((".", "build")) and p.name not in SKIPPED)
    for scope in scopes:
        if not (root / scope).is_dir():
            print(f"check-wndprocs: no module directory {scope}")
            return 2
    per_module, listed, handles, unexplained = {}, [], 0, 0
    for source in production_sources(root, scopes):
        relative = source.relative_to(root)
        module = relative.parts[0]
        if module == "standins" and len(relative.parts) > 2:
            module = "/".join(relative.parts[:2])
        counts = per_module.setdefault(module, [0, 0, 0])
        for name, line, faults in procedures(source):
            counts[0] += 1
            counts[1] += bool(faults)
            counts[2] += len(faults)
            listed.extend(f"{relative}:{at}: {fault}" for at, fault in faults)
        for at, handle in file_scope_handles(source, relative):
            handles += 1
            listed.append(f"{relative}:{at}: {handle}: a window handle at file scope; keep it in the window's record")
        for at, name in unexplained_state(source):
            unexplained += 1
            listed.append(f"{relative}:{at}: {name}: kept at file scope with no word of why; say why above it "
                          "or keep it in its window's record")
    if listing:
        for module, (total, failing, faults) in sorted(per_module.items()):
            if total:
                print(f"{module}: {total} procedures and handlers, {failing} to convert ({faults} faults)")
    else:
        for entry in listed:
            print(entry)
    total = sum(c[0] for c in per_module.values())
    failing = sum(c[1] for c in per_module.values())
    if failing or handles or unexplained:
        if failing:
            print(f"check-wndprocs: {failing} of {total} window procedures and command handlers "
                  "need a switch of short cases or are too long")
        if handles:
            print(f"check-wndprocs: {handles} window handles kept at file scope")
        if unexplained:
            print(f"check-wndprocs: {unexplained} file-scope variables that do not say why")
        return 1
    print(f"check-wndprocs: all {total} window procedures and command handlers are short, "
          "with a switch of short cases")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
