#!/usr/bin/env bash
# Runs a command where the i686 programs run: 32-bit Wine under the user-mode
# emulator, on a machine that cannot execute 32-bit code itself. Nothing
# outside changes: the command runs in a user namespace of its own, whose own
# binfmt_misc sends 32-bit ELF programs to the emulator, the distribution's
# own with our patches (scripts/build-qemu.sh: threads and the address space
# as a 32-bit process has them). Wine's 32-bit processes get the trap-number
# mend (tests/emulator/trap_number.c) preloaded. Installs and builds what it
# needs first; safe to run again.
# Usage: bash scripts/emu32.sh <command> [arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${PELMORA_CACHE:-$HOME/.cache/pelmora}
mend="$cache/emu32/\$LIB/trap_number.so"

if [ "${1:-}" = --inside ]; then
  shift
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  # i386 ELF executables and shared objects; F opens the emulator now, so it
  # serves in every mount namespace below; P keeps argument 0.
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$PELMORA_EMU32_QEMU"':FP' \
    >/proc/sys/fs/binfmt_misc/register
  # Only the emulated processes load the mend: the emulator hands this to
  # its guest alone, so Wine's native 64-bit server never sees it.
  if [ -z "${PELMORA_EMU32_NO_MEND:-}" ]; then export QEMU_SET_ENV="LD_PRELOAD=$mend"; fi
  export PELMORA_EMU32=1
  # Every program runs several times slower: the tests stretch their deadlines.
  export PELMORA_TIME_SCALE=${PELMORA_TIME_SCALE:-6}
  exec "$@"
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
missing=()
for p in wine32:i386 wine32-preloader:i386 gcc-multilib; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "emu32: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then $SUDO dpkg --add-architecture i386; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Built for both word sizes: the emulated processes pass the preload on to
# the native ones they start (Wine's server), and the loader names the
# right one through $LIB.
source_file="$root/tests/emulator/trap_number.c"
for arch in 32:i386-linux-gnu 64:x86_64-linux-gnu; do
  lib="$cache/emu32/lib/${arch#*:}/trap_number.so"
  if [ ! -f "$lib" ] || [ "$source_file" -nt "$lib" ]; then
    mkdir -p "$(dirname "$lib")"
    gcc -m"${arch%%:*}" -O2 -Wall -Wextra -Werror -shared -fPIC -o "$lib.new" "$source_file" -ldl
    mv -f "$lib.new" "$lib"
  fi
done

PELMORA_EMU32_QEMU=$(bash "$root/scripts/build-qemu.sh")
export PELMORA_EMU32_QEMU
exec unshare --user --map-root-user --mount -- bash "$0" --inside "$@"
