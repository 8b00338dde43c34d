# Sourced by the test and run scripts: a throw-away Wine prefix inside the build
# tree, an X display (Xvfb when none is given) and one persistent wineserver,
# so each Windows process starts in a fraction of a second.
# Usage: source scripts/wine-env.sh <build-dir>; pelmora_wine_stop when done.
# With PELMORA_WINE_SLOT set, the prefix, its server and its display are the
# slot's own, so several runs of one build tree go side by side.
_pl_build=$(cd "$1" && pwd)
_pl_slot=${PELMORA_WINE_SLOT:+-$PELMORA_WINE_SLOT}
_pl_display_file="$_pl_build/wine-display$_pl_slot"
export WINEPREFIX="$_pl_build/wineprefix$_pl_slot"
export WINEDEBUG=-all
# A 64-bit build tree (made where the machine cannot run 32-bit code) runs under
# 64-bit Wine: its loader goes first on PATH, since Debian's launcher always
# picks the 32-bit one when it is installed. The i686 tree run under the
# user-mode emulator (scripts/emu32.sh) gets a 64-bit prefix as well, of its
# own: Wine's services and desktop then run natively, and only the 32-bit
# programs, which the 64-bit loader hands to the 32-bit one, go through the
# emulator. (In a 32-bit prefix the service manager ran emulated too, and now
# and then spun on a fault at the prefix's first start, which then never
# ended.)
if [ -n "${PELMORA_EMU32:-}" ] && [ "$(basename "$_pl_build")" = "win32" ]; then
  export WINEPREFIX="$_pl_build/wineprefix-emu32$_pl_slot"
fi
if [ "$(basename "$_pl_build")" = "win64" ] || [ -n "${PELMORA_EMU32:-}" ]; then
  export WINEARCH=win64
  export WINELOADER=/usr/lib/wine/wine64
  mkdir -p "$_pl_build/wine-bin"
  for _pl_tool in wine wine-stable; do
    printf '#!/bin/sh\nexec /usr/lib/wine/wine64 "$@"\n' >"$_pl_build/wine-bin/$_pl_tool"
    chmod +x "$_pl_build/wine-bin/$_pl_tool"
  done
  case ":$PATH:" in *":$_pl_build/wine-bin:"*) ;; *) export PATH="$_pl_build/wine-bin:$PATH" ;; esac
else
  export WINEARCH=win32
fi
# A crash ends the program at once instead of waiting in the debugger. Our
# messaging library beside the program goes before Wine's own (mapi32).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d;mapi32=n,b"
# The X display: our own Xvfb unless one is given (scripts/xvfb-display.sh).
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-display.sh"
pelmora_display_claim "$_pl_build" "$_pl_slot"
mkdir -p "$WINEPREFIX"
# A server whose prefix an older set-up made may still run two service
# managers (see below): end it, so this session starts one.
_pl_managers=0
for _pl_pid in $(pgrep -f 'services\.exe' 2>/dev/null); do
  if tr '\0' '\n' 2>/dev/null <"/proc/$_pl_pid/environ" | grep -qx "WINEPREFIX=$WINEPREFIX"; then
    _pl_managers=$((_pl_managers + 1))
  fi
done
if [ "$_pl_managers" -gt 1 ]; then
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
fi
# A server of this prefix still bound to a display that is gone would hang
# every program: a new display starts a new server.
if [ -n "$PELMORA_DISPLAY_STARTED" ]; then
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
fi
wineserver -p >/dev/null 2>&1 || true  # already running for this prefix
if [ ! -f "$WINEPREFIX/.pelmora-ready" ]; then
  # No explicit "wineboot -i": the first program of a server session already
  # runs wineboot (which creates the prefix), and a second wineboot starts a
  # second service manager. The two then split the clients between them, and
  # every process's first COM or window call waits ~10 s for an RpcSs that
  # the other manager owns. The first "reg add" below creates the prefix.
  # Metric-compatible faces so text measurements are the same on every machine.
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Times New Roman' /d 'Liberation Serif' /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /d 'Liberation Mono' /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Arial' /d 'Liberation Sans' /f >/dev/null 2>&1
  touch "$WINEPREFIX/.pelmora-ready"
fi
# The 32-bit half of a 64-bit prefix's first start (setupapi's Wow64Install,
# run emulated) dies registering the media DLLs, before it registers the
# 32-bit print processor: the 32-bit spooler then finds no "winprint" for its
# "Windows NT x86" environment, every job of the i686 program fails at EndDoc
# ("Error finishing printing") and nothing reaches the print queue. The DLL
# itself is in place (spool\prtprocs\w32x86); only its key is missing.
if [ -n "${PELMORA_EMU32:-}" ] && [ "$WINEARCH" = win64 ] && [ ! -f "$WINEPREFIX/.pelmora-print-x86" ]; then
  wine reg add 'HKLM\System\CurrentControlSet\Control\Print\Environments\Windows NT x86\Print Processors\winprint' \
    /v Driver /d winprint.dll /f >/dev/null 2>&1 && touch "$WINEPREFIX/.pelmora-print-x86"
fi
# No window manager runs on our own Xvfb. A window Wine leaves to the manager
# waits two seconds, on each close, for a withdrawal nobody confirms; there
# Wine keeps its windows to itself. A display the user gives has a manager.
_pl_managed=Y
if [ -f "$_pl_display_file" ] && [ "$(cut -d' ' -f1 "$_pl_display_file")" = "$DISPLAY" ]; then
  _pl_managed=N
fi
if [ "$(cat "$WINEPREFIX/.pelmora-managed" 2>/dev/null)" != "$_pl_managed" ]; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v 'Managed' /d "$_pl_managed" /f >/dev/null 2>&1
  echo "$_pl_managed" >"$WINEPREFIX/.pelmora-managed"
fi
# The caption buttons of windows are drawn from this face; this Wine does not
# find it in its own data directory.
if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
fi
# Wine's service processes start with the first program and outlive it; start
# them now with no pipes attached, or they would hold a test's output open.
wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
# The same for the desktop's process (explorer.exe /desktop): Wine starts it
# from the first process that needs the desktop, with that process's standard
# error, and it lives while any process uses the desktop. Started by a test,
# it held that test's output open while the other tests ran, and the passed
# test met its time limit. The keeper (tests/wine_env) starts it here and
# keeps the desktop until the server ends.
_pl_keeper="$_pl_build/tests/wine_env/desktop_keeper.exe"
if [ -f "$_pl_keeper" ]; then
  (wine "$_pl_keeper" </dev/null >/dev/null 2>&1 &)
  for _ in $(seq 100); do
    for _pl_pid in $(pgrep -f 'explorer\.exe /desktop' 2>/dev/null); do
      if tr '\0' '\n' 2>/dev/null <"/proc/$_pl_pid/environ" | grep -qx "WINEPREFIX=$WINEPREFIX"; then break 2; fi
    done
    sleep 0.1
  done
fi
pelmora_wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  pelmora_display_release "$_pl_build" "$_pl_slot"
}
