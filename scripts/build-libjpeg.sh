#!/usr/bin/env bash
# Cross-builds a static libjpeg for i686 and x86_64 Windows from the
# distribution's source package, and beside it libdjpeg.a: the "djpeg" command
# front end as a library the program calls in-process. Its entry is
# djpeg_main; its calls of exit, fopen, fclose and jpeg_std_error go to
# pl_djpeg_* functions the program supplies, so a fatal error leaves through
# the program's guard (which closes the files) instead of ending the process.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${PELMORA_CACHE:-$HOME/.cache/pelmora}
arches=(i686 x86_64)

built() {
  local prefix="$cache/libjpeg-$1"
  [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/lib/libdjpeg.a" ] && [ -f "$prefix/include/jpeglib.h" ]
}
missing=0
for a in "${arches[@]}"; do built "$a" || missing=1; done
[ "$missing" = 0 ] && exit 0
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
source "$here/scripts/deb-src.sh"

work="$cache/libjpeg-src"
if [ ! -f "$work/src/djpeg.c" ]; then
  pelmora_deb_src libjpeg-turbo
  rm -rf "$work"; mkdir -p "$work"
  ( cd "$work" && apt-get source -qq --download-only libjpeg-turbo >/dev/null 2>&1 || apt-get source -qq --download-only libjpeg-turbo )
  ( cd "$work" && dpkg-source -x --no-check ./*.dsc src >/dev/null )
fi

for a in "${arches[@]}"; do
  built "$a" && continue
  prefix="$cache/libjpeg-$a"
  build="$work/build-$a"
  cmake -S "$work/src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/$a-mingw.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DWITH_SIMD=0 -DENABLE_SHARED=0 -DENABLE_STATIC=1 \
    -DWITH_TURBOJPEG=0 -DWITH_JPEG8=0 -DWITH_JPEG7=0 \
    -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$build" --target jpeg-static >/dev/null
  cmake --install "$build" >/dev/null 2>&1 || true
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$build/libjpeg.a" "$prefix/lib/"
  cp "$build/jconfig.h" "$work/src/jpeglib.h" "$work/src/jmorecfg.h" "$work/src/jerror.h" "$prefix/include/"

  # The front end: the sources of djpeg with BMP output and two file names.
  cc=$a-w64-mingw32-gcc
  objdir="$build/djpeg-lib"
  rm -rf "$objdir"; mkdir -p "$objdir"
  under=""; [ "$a" = i686 ] && under=_
  for s in djpeg cdjpeg rdcolmap rdswitch wrgif wrppm wrbmp wrtarga; do
    $cc -O2 -c "$work/src/$s.c" -o "$objdir/$s.o" -I"$build" -I"$work/src" \
      -DBMP_SUPPORTED -DGIF_SUPPORTED -DPPM_SUPPORTED -DTARGA_SUPPORTED \
      -DTWO_FILE_COMMANDLINE -Dmain=djpeg_main -w
    objcopy --redefine-sym "${under}exit=${under}pl_djpeg_exit" \
      --redefine-sym "${under}fopen=${under}pl_djpeg_fopen" \
      --redefine-sym "${under}fclose=${under}pl_djpeg_fclose" \
      --redefine-sym "${under}jpeg_std_error=${under}pl_djpeg_std_error" \
      "$objdir/$s.o"
  done
  rm -f "$prefix/lib/libdjpeg.a"
  $a-w64-mingw32-ar rcs "$prefix/lib/libdjpeg.a" "$objdir"/*.o
  echo "setup: libjpeg and the djpeg front end built in $prefix"
done
