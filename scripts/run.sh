#!/usr/bin/env bash
# Builds the program and starts it under Wine on a fresh demo (build/demo:
# program/ with pl32.exe, the import program and the engines, data/ made by
# mkdemo) as "pl32.exe demo secret /go=pl:mail/demo". Arguments replace
# those: "/NOBMP" alone, for one, starts without a user, so the sign-in dialog
# asks for one (demo, password secret). With a display the program stays up
# for use until it is closed; without one it runs on a virtual display,
# appends a broadcast line after start-up and saves screenshots to
# build/screenshot.png (before the broadcast) and build/screenshot-broadcast.png.
# "--toolbox" alone shows the connection toolbox's dialogs instead
# (scripts/toolbox-demo.sh). "--i686" first runs the i686 program itself
# where the machine cannot run 32-bit code: under the user-mode emulator
# (scripts/emu32.sh), several times slower.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cache=${PELMORA_CACHE:-$HOME/.cache/pelmora}
# The program is i686; a machine that cannot run 32-bit code runs an x86_64
# build of the same sources under 64-bit Wine, or with --i686 the i686 build
# under the emulator.
if [ "${1:-}" = "--i686" ] && [ -n "${PELMORA_EMU32:-}" ]; then
  # Inside the emulator's namespace, built and with the print server up.
  shift
  windows=win32
else
  "$root/scripts/setup.sh"
  windows=$(bash "$root/scripts/windows-arch.sh")
  if [ "${1:-}" = "--i686" ] && [ "$windows" = win64 ]; then
    cmake --preset win32 -DPELMORA_LIBJPEG_DIR="$cache/libjpeg-i686" >/dev/null
    cmake --build --preset win32 --target pl32 mkdemo import32 term32 inet32
    source "$root/scripts/print-queue.sh" "$root/build/win32"
    trap pelmora_print_queue_stop EXIT
    bash "$root/scripts/emu32.sh" bash "$0" "$@"
    exit
  fi
  [ "${1:-}" = "--i686" ] && shift
fi
jpeg_arch=i686; [ "$windows" = win64 ] && jpeg_arch=x86_64
cmake --preset "$windows" -DPELMORA_LIBJPEG_DIR="$cache/libjpeg-$jpeg_arch" >/dev/null
# --toolbox: the connection toolbox's dialogs on a demo session INI instead.
if [ "${1:-}" = "--toolbox" ]; then
  cmake --build --preset "$windows" --target enginetest qvxhost
  exec "$root/scripts/toolbox-demo.sh" "$root/build/$windows"
fi
had_display=${DISPLAY:-}
if [ -z "${PELMORA_EMU32:-}" ]; then
  cmake --build --preset "$windows" --target pl32 mkdemo import32 term32 inet32
  # The print server goes first: Wine lists the printers when a process starts.
  source "$root/scripts/print-queue.sh" "$root/build/$windows"
  source "$root/scripts/wine-env.sh" "$root/build/$windows"
  trap 'pelmora_wine_stop; pelmora_print_queue_stop' EXIT
else
  source "$root/scripts/wine-env.sh" "$root/build/$windows"
  trap pelmora_wine_stop EXIT
fi
[ -n "${PELMORA_PRINTED:-}" ] && echo "run: printed pages go to $PELMORA_PRINTED as PDF files"

demo="$root/build/demo"
"$root/scripts/make-demo.sh" "$demo" "$root/build/$windows"
cp "$root/build/$windows/shell/pl32.exe" "$demo/program/pl32.exe"
cd "$demo/program"
args=("$@")
# The demo opens its threaded local topic in the browser, beside the
# MessageBase window.
[ ${#args[@]} -eq 0 ] && args=(demo secret "/go=pl:mail/demo")
if [ -n "$had_display" ]; then
  wine pl32.exe "${args[@]}"
else
  wine pl32.exe "${args[@]}" &
  pid=$!
  # The emulator starts the program several times slower.
  sleep "${PELMORA_SHOT_DELAY:-$(( 14 * ${PELMORA_TIME_SCALE:-1} ))}"
  import -window root "$root/build/screenshot.png" && echo "run: screenshot in build/screenshot.png"
  # Seen by every running instance: only lines written after start-up show.
  printf 'Hello from the run script\n' >> "$demo/data/broadcst.txt"
  sleep 3
  import -window root "$root/build/screenshot-broadcast.png" &&
    echo "run: the broadcast's status window in build/screenshot-broadcast.png"
  kill "$pid" 2>/dev/null || true
fi
