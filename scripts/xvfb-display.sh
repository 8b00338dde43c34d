# Sourced by scripts/wine-env.sh: the X display of one build tree. Trees that
# run at once each get their own Xvfb; a tree reuses only the server it
# started itself and stops only that one.
#   pelmora_display_claim <build-dir> [slot-suffix]: exports DISPLAY (when none
#     is given); records ":<n> <pid>" in <build-dir>/wine-display<slot-suffix>
#     when it starts a server.
#   pelmora_display_release <build-dir> [slot-suffix]: stops the server of that record.

# Whether pid is the Xvfb that serves display n now: alive, started for ":n",
# and named by the display's lock file, which only one server can hold.
pelmora_display_owned() {
  local n=$1 pid=$2 lock
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
  tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -q "^Xvfb :$n " || return 1
  lock=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock" || true)
  [ "$lock" = "$pid" ]
}

# Whether display n's socket takes connections (a file left by a server that
# is gone refuses them).
_pl_display_answers() {
  python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(2)
s.connect(sys.argv[1])' "/tmp/.X11-unix/X$1" 2>/dev/null
}

pelmora_display_claim() {
  local record="$1/wine-display${2:-}" n pid lock
  PELMORA_DISPLAY_STARTED=""
  [ -n "${DISPLAY:-}" ] && return 0
  # The server this tree started earlier, when it still serves its display:
  # the persistent wineserver stays bound to the display it first saw. A
  # record whose server is gone (its number perhaps another tree's now) is
  # dropped.
  if [ -f "$record" ]; then
    read -r n pid <"$record" || true
    if pelmora_display_owned "${n#:}" "${pid:-}"; then
      export DISPLAY="$n"
      return 0
    fi
    rm -f "$record"
  fi
  for n in $(seq 90 400); do
    # A live server's lock, or a socket with no lock (whose owner is not
    # known): taken. A lock of a server that is gone, the new server replaces.
    # No lock file is a free number, not a failure of a caller's "set -e".
    lock=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock" || true)
    if [ -n "$lock" ] && kill -0 "$lock" 2>/dev/null; then continue; fi
    if [ -e "/tmp/.X$n-lock" ] && [ -z "$lock" ]; then continue; fi  # being written
    if [ ! -e "/tmp/.X$n-lock" ] && [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
    # Xvfb claims the display by linking its lock file, which one server at a
    # time can do; started at the same moment as another tree's, one of the
    # two ends at once. The display is ours only once our server holds the
    # lock and answers.
    # No screen saver: after ten minutes without input it blanks the screen,
    # and every window test that reads the screen back then sees black.
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -s 0 >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 100); do
      if pelmora_display_owned "$n" "$pid" && _pl_display_answers "$n"; then
        export DISPLAY=":$n"
        PELMORA_DISPLAY_STARTED=$pid
        echo ":$n $pid" >"$record"
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  echo "wine-env: no free X display from :90 to :400" >&2
  return 1
}

pelmora_display_release() {
  local record="$1/wine-display${2:-}" n pid
  [ -f "$record" ] || return 0
  read -r n pid <"$record" || true
  rm -f "$record"
  # Another tree's server may have this number now: only our own is stopped.
  if pelmora_display_owned "${n#:}" "${pid:-}"; then kill "$pid" 2>/dev/null || true; fi
}
