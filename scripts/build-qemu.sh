#!/usr/bin/env bash
# Builds the user-mode emulator the i686 programs run under (scripts/emu32.sh)
# from the distribution's own qemu source package, for the i386 target only,
# with our patches (scripts/qemu/*.patch) on top, and caches it outside the
# tree so no source is ever committed. Prints the emulator's path. Rebuilds
# only when a patch changes; safe to run again.
#  thread-gdt.patch      each thread has a GDT of its own, as under Linux:
#                        shared, 32-bit Wine's per-thread %fs segment named
#                        the last thread's data in every thread
#  process-layout.patch  the stack at the top of the address space and the
#                        gaps between an executable's segments free, as the
#                        kernel lays them out: Wine's preloader then keeps the
#                        low 1.6 GB for the Windows program
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${PELMORA_CACHE:-$HOME/.cache/pelmora}
out="$cache/qemu-i386"
binary="$out/qemu-i386-static"
stamp=$(cat "$here"/scripts/qemu/*.patch | sha256sum | cut -d' ' -f1)
if [ -x "$binary" ] && [ "$(cat "$out/patches.sha256" 2>/dev/null)" = "$stamp" ]; then
  echo "$binary"
  exit 0
fi
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
source "$here/scripts/deb-src.sh"
missing=()
for p in dpkg-dev meson ninja-build pkg-config python3 libglib2.0-dev zlib1g-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "build-qemu: installing ${missing[*]}" >&2
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work="$cache/qemu-src"
mkdir -p "$work"
if ! ls "$work"/qemu_*.dsc >/dev/null 2>&1; then
  pelmora_deb_src qemu
  ( cd "$work" && apt-get source -qq --download-only qemu >/dev/null 2>&1 || apt-get source -qq --download-only qemu ) >&2
fi
# A fresh tree each time: the distribution's patches, then ours.
rm -rf "$work/src" "$work/build"
( cd "$work" && dpkg-source -x --no-check ./qemu_*.dsc src >/dev/null )
for patch in "$here"/scripts/qemu/*.patch; do
  patch -d "$work/src" -p1 --quiet --forward <"$patch" >&2
done
mkdir -p "$work/build"
echo "build-qemu: building the i386 user-mode emulator (a few minutes, once)" >&2
start=$SECONDS
( cd "$work/build" && ../src/configure --static --disable-system --disable-tools --disable-docs \
    --without-default-features --disable-werror --with-git-submodules=ignore \
    --target-list=i386-linux-user >"$work/configure.log" 2>&1 ) ||
  { tail -n 20 "$work/configure.log" >&2; exit 1; }
ninja -C "$work/build" qemu-i386 >"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log" >&2; exit 1; }
mkdir -p "$out"
cp "$work/build/qemu-i386" "$binary.new"
mv -f "$binary.new" "$binary"
echo "$stamp" >"$out/patches.sha256"
# The unpacked tree and objects are large; the downloaded package stays for the next build.
rm -rf "$work/src" "$work/build"
echo "build-qemu: built $binary in $(( SECONDS - start )) s" >&2
echo "$binary"
