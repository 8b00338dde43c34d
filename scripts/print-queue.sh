# Sourced by the test and run scripts: a print server of the build tree's own
# (configuration, socket, spool and printed PDFs under <build-dir>/cups) with
# one queue that writes each job as a PDF, made the default. Wine lists the
# queues of the server CUPS_SERVER names as its printers, so printing from a
# Windows program ends as a file in <build-dir>/cups/printed.
# Usage: source scripts/print-queue.sh <build-dir>; pelmora_print_queue_stop when done.
# Without the print server installed (scripts/setup.sh) it does nothing and
# leaves PELMORA_PRINTED unset.
_pq_build=$(cd "$1" && pwd)
_pq_root="$_pq_build/cups"
# The PDF writer reads its settings from the system's directory only, named by
# the queue: one name per build tree keeps trees apart.
_pq_queue="pelmora-$(printf '%s' "$_pq_build" | cksum | cut -d' ' -f1)"
_pq_conf="/etc/cups/cups-pdf-$_pq_queue.conf"

pelmora_print_queue_stop() {
  if [ -f "$_pq_root/cupsd.pid" ]; then
    kill "$(cat "$_pq_root/cupsd.pid")" 2>/dev/null || true
    rm -f "$_pq_root/cupsd.pid"
  fi
}

if [ -x /usr/sbin/cupsd ] && [ -x /usr/lib/cups/backend/cups-pdf ] && [ -w /etc/cups ]; then
  pelmora_print_queue_stop
  mkdir -p "$_pq_root"/{spool,cache,state,tmp,log,printed}
  # The server drops to lp; it writes its spool, state and the PDFs.
  chmod 755 "$_pq_root"
  # The server's filters run as lp and open the spool below the build tree:
  # every directory above it must let others pass (a mktemp -d one does not).
  _pq_dir=$(dirname "$_pq_root")
  while [ "$_pq_dir" != / ] && [ "$_pq_dir" != . ]; do
    if [ -z "$(find "$_pq_dir" -maxdepth 0 -perm -o+x 2>/dev/null)" ]; then chmod o+x "$_pq_dir" 2>/dev/null || true; fi
    _pq_dir=$(dirname "$_pq_dir")
  done
  chown -R lp:lp "$_pq_root"/{spool,cache,state,tmp,printed} 2>/dev/null || true
  # The tests write their readers' output beside the PDFs, also from the
  # emulator's user namespace (scripts/emu32.sh), where lp is nobody and
  # owns nothing: the directory is open to every user.
  chmod 0777 "$_pq_root/printed"
  cat >"$_pq_root/cups-files.conf" <<EOF
ServerRoot $_pq_root
RequestRoot $_pq_root/spool
CacheDir $_pq_root/cache
StateDir $_pq_root/state
TempDir $_pq_root/tmp
ErrorLog $_pq_root/log/error_log
AccessLog $_pq_root/log/access_log
PageLog $_pq_root/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
User lp
Group lp
SystemGroup root
EOF
  cat >"$_pq_root/cupsd.conf" <<EOF
Listen $_pq_root/cups.sock
WebInterface No
Browsing No
LogLevel warn
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
EOF
  cat >"$_pq_conf" <<EOF
Out $_pq_root/printed
AnonDirName $_pq_root/printed
Spool $_pq_root/spool/cups-pdf
Grp lp
UserUMask 0000
EOF
  export CUPS_SERVER="$_pq_root/cups.sock"
  /usr/sbin/cupsd -f -c "$_pq_root/cupsd.conf" -s "$_pq_root/cups-files.conf" >"$_pq_root/log/stdout" 2>&1 &
  echo $! >"$_pq_root/cupsd.pid"
  # Wine reads the queues when a process starts: only once the server
  # answers. "lpstat -r" exits 0 whether or not a server runs; what it says
  # tells them apart, and a server that died is not waited for.
  _pq_failed=""
  for _pq_i in $(seq 1 100); do
    [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ] && break
    if ! kill -0 "$(cat "$_pq_root/cupsd.pid")" 2>/dev/null; then
      _pq_failed="the print server stopped at start-up: $(tail -n 3 "$_pq_root/log/stdout" "$_pq_root/log/error_log" 2>/dev/null)"
      break
    fi
    sleep 0.1
  done
  if [ -z "$_pq_failed" ] && [ "$(lpstat -r 2>/dev/null)" != "scheduler is running" ]; then
    _pq_failed="the print server did not answer within 10 seconds"
  fi
  # Each step's own words when it fails; a failure leaves printing off and
  # never ends the script that sourced this one.
  if [ -z "$_pq_failed" ] &&
    ! _pq_out=$(lpadmin -p "$_pq_queue" -E -v "cups-pdf:/$_pq_queue" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
      -o PageSize=Letter 2>&1); then
    _pq_failed="lpadmin could not add the queue $_pq_queue: $_pq_out"
  fi
  if [ -z "$_pq_failed" ] && ! _pq_out=$(lpadmin -d "$_pq_queue" 2>&1); then
    _pq_failed="lpadmin could not make $_pq_queue the default: $_pq_out"
  fi
  if [ -z "$_pq_failed" ]; then
    export PELMORA_PRINTED="$_pq_root/printed"
  else
    echo "print-queue: $_pq_failed (see $_pq_root/log); printing is off" >&2
    pelmora_print_queue_stop
    unset CUPS_SERVER PELMORA_PRINTED
  fi
  unset _pq_failed _pq_out _pq_i
fi
