#!/usr/bin/env bash
# Lays out a small demo installation: the program directory with its
# fenwold.ini, splash picture, import program and connection engines
# (import32.exe, term32.exe, inet32.exe), the GIF converter gif2bmp.exe and a
# GIF picture for the demo mail, the scheduler, set-up wizard and notes
# programs the program starts, and a data directory beside it made
# by our mkdemo program (service directories, the sample messages imported by
# import32.exe, the user "demo" with password "secret", the services' names
# and passwords, and the messages the hosts have waiting for Connect).
# Usage: make-demo.sh <demo dir> [win32 build dir]; Wine must be set up.
set -euo pipefail
demo=$1
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/win32}
rm -rf "$demo/data"
mkdir -p "$demo/program" "$demo/data"
# The demo is a drive of its own (P:), as an installation is: what the
# program keeps at the root of its current drive (the debug log debug.txt)
# then lies in the demo, not at the root of the machine's file system that
# every other run shares. A fresh demo starts without one.
demo=$(cd "$demo" && pwd)
if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX/dosdevices" ]; then
  ln -sfn "$demo" "$WINEPREFIX/dosdevices/p:"
fi
rm -f "$demo/debug.txt"
cmake --build "$build" --target mkdemo import32 term32 inet32 addtool intdlg32 gif2bmp plschd32 kestrun polyed >/dev/null
datawin=$(winepath -w "$demo/data" 2>/dev/null || echo "Z:${demo//\//\\}\\data")
printf '[Fenwold]\r\nPath=%s\r\n' "$datawin" > "$demo/program/fenwold.ini"
cp "$build/standins/import/import32.exe" "$demo/program/import32.exe"
cp "$build/standins/engine/term32.exe" "$build/standins/engine/inet32.exe" "$demo/program/"
# The programs the program starts from its own directory: the scheduler
# (Tools > Scheduler, Start Scheduler), the service set-up wizard (Tools > New
# > Service) and the notes program (Notes with "Multi Notes" on).
cp "$build/standins/scheduler/plschd32.exe" "$build/shell/kestrun.exe" "$build/shell/polyed.exe" "$demo/program/"
# The stand-in add-on tool and rules library.
cp "$build/standins/addtool/addtool.exe" "$build/standins/intdlg32/INTDLG32.dll" "$demo/program/"
python3 "$root/scripts/splash_picture.py" "$demo/program/pl.bmp"
# A GIF picture for the demo mail (mkdemo takes it from beside import32.exe)
# and our GIF converter, which the view runs for it.
cp "$build/standins/gif2bmp/gif2bmp.exe" "$demo/program/"
rm -f "$demo/program/badge.gif"
pil_python=python3
python3 -c 'import PIL' 2>/dev/null || pil_python=/usr/bin/python3
"$pil_python" "$root/scripts/demo_gif.py" "$demo/program/badge.gif" ||
  echo "make-demo: no GIF picture in the demo (python3-pil is missing)" >&2
wine "$build/shell/mkdemo.exe" "$datawin" "$(winepath -w "$demo/program/import32.exe")"
# The demo user sees the author picture beside the browser from start-up.
sed -i 's/^\[Main\]\r$/[Main]\r\nPortrait Window=1\r/' "$demo/data/demo.ini"
# The first start's layout (places in the MDI client of the frame the program
# makes on a 1280 by 1024 screen; a smaller client fits them to itself): the
# author picture at the top left, where the demo's urgent note also opens
# (the client's fourth window, one cascade step lower per window before it),
# the folder list below them and the browser, at its own place, on the right:
# the folder list, the thread list and the message show at once.
places='Portrait=0 0 341 300 1\r\nMessage Base=0 300 341 367 1\r'
if grep -q '^\[Windows\]' "$demo/data/demo.ini"; then
  sed -i "s/^\[Windows\]\r\$/[Windows]\r\n$places/" "$demo/data/demo.ini"
else
  printf "[Windows]\\r\\n$places\\n" >> "$demo/data/demo.ini"
fi
# The stand-in tool on the Tools menu and F9.
toolwin=$(winepath -w "$demo/program/addtool.exe" 2>/dev/null || echo "Z:${demo//\//\\}\\program\\addtool.exe")
sed -i 's/^\[Main\]\r$/[Main]\r\nAddons=addtool\r/' "$demo/data/fenwold.ini"
printf '[Addon.addtool]\r\nProgram=%s\r\nMenu=Add Tool\r\nDescription=The stand-in tool\r\nHotKey=F9\r\nFlags=1\r\n' \
  "$toolwin" >> "$demo/data/fenwold.ini"
# The mail systems: our messaging libraries beside the program, each over a
# mailbox beside it with unread mail, and their service directories, so that
# Connect on msmail and ccmail fills "msmail:mail/demo" and "ccmail:mail/demo"
# (Wine takes our MAPI32.DLL with mapi32=n,b, which scripts/wine-env.sh sets).
cmake --build "$build" --target standin_mapi32 standin_mapivi32 >/dev/null
cp "$build/standins/mapi/mapi32.dll" "$demo/program/MAPI32.DLL"
cp "$build/standins/mapi/mapivi32.dll" "$demo/program/MAPIVI32.DLL"
mkdir -p "$demo/data/msmail" "$demo/data/ccmail"
printf '%s\r\n' "message m1" "unread 1" "from Ann Lee" "to Demo User" "date 1996/12/01 10:00" "subject Lunch" \
  "text" "Shall we meet at noon?" "." \
  "message m2" "unread 1" "from Bob Hart" "to Demo User" "date 1996/12/01 11:00" "subject Re: Lunch" \
  "text" "Yes, at noon, by the fountain." "." > "$demo/program/mapibox.txt"
printf '%s\r\n' "message v1" "unread 1" "from Cara Diaz" "to Demo User" "date 1996/12/02 09:00" "subject Minutes" \
  "text" "The minutes of Monday's meeting follow." "." > "$demo/program/vimbox.txt"
