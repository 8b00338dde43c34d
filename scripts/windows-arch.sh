#!/usr/bin/env bash
# Prints the preset whose Windows programs this machine runs as its Windows
# test suite: win32 where it runs 32-bit code itself, else win64 (the same
# sources built for x86_64, run under 64-bit Wine; the i686 build then runs a
# stage of the tests under the user-mode emulator, scripts/emu32.sh). 32-bit
# code that only runs through an emulator the system registered counts as
# not run: it is several times slower.
if grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null; then
  echo win64
elif [ -z "${PELMORA_EMU32:-}" ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo win32
else
  echo win64
fi
