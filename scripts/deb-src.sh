# Sourced by the scripts that build a distribution source package:
# pelmora_deb_src PACKAGE makes `apt-get source PACKAGE` work, adding deb-src
# entries derived from the machine's own sources, so no host is named here.
# Needs SUDO set ("" as root, else "sudo").
pelmora_deb_src() {
  apt-get source --print-uris "$1" >/dev/null 2>&1 && return 0
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      | $SUDO tee /etc/apt/sources.list.d/pelmora-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' \
      | $SUDO tee /etc/apt/sources.list.d/pelmora-src.list >/dev/null
  fi
  $SUDO apt-get update -qq
}
