#!/usr/bin/env bash
# A modem at the far end of a line (stdin/stdout): answers AT commands in
# command mode; once connected, echoes data until "+++" returns it to
# command mode. ATD to 5550000 finds no carrier, to 5550001 a busy line, to
# 5550002 nobody (no answer at all); at 5550003 the far end greets with
# "WELCOME" in the same breath as the modem's CONNECT. ATH hangs up. With
# FAKE_MODEM_LOG set, every command and every "+++" is appended there.
# With FAKE_MODEM_HOST_NUMBER set, a dial to that number is put through to the
# stand-in host on loopback TCP, at the port the file FAKE_MODEM_HOST_PORT_FILE
# holds when the number is dialled: the line then carries both ways until
# "+++" after a pause (ATH ends the call) or the host hangs up ("NO CARRIER").
# Bytes, not characters: in a UTF-8 locale "read -n1" holds a lead byte back
# until the next byte comes and swallows a NUL after it.
export LC_ALL=C
mode=command
call=0
reader=""
command=""
plus=0
last=0
reply() { printf '\r\n%s\r\n' "$1"; }
log() { [ -n "${FAKE_MODEM_LOG:-}" ] && printf '%s\n' "$1" >>"$FAKE_MODEM_LOG"; return 0; }

# The host's side of a call put through: what it sends goes to the line as
# it comes; when it hangs up, the line hears so.
call_host() {
  local port
  port=$(tr -dc 0-9 <"${FAKE_MODEM_HOST_PORT_FILE:-}" 2>/dev/null)
  if [ -z "$port" ] || ! exec 3<>"/dev/tcp/127.0.0.1/$port"; then
    reply "NO CARRIER"
    return
  fi
  call=1
  mode=host
  reply "CONNECT 9600"
  {
    cat <&3 &
    local copier=$!
    # Ended by our hang-up: the copier goes with it, and the line hears nothing.
    trap 'kill "$copier" 2>/dev/null; exit 0' TERM
    wait "$copier"
    printf '\r\nNO CARRIER\r\n'
  } &
  reader=$!
}

end_host_call() {
  [ -n "$reader" ] || return 0
  exec 3>&-
  kill "$reader" 2>/dev/null
  wait "$reader" 2>/dev/null
  reader=""
}

run_command() {
  local c=${1^^}
  [ -n "$c" ] && log "$c"
  case "$c" in
    "") return ;;
    ATD*)
      if [ -n "${FAKE_MODEM_HOST_NUMBER:-}" ] && [ "${c##*[!0-9]}" = "$FAKE_MODEM_HOST_NUMBER" ]; then
        call_host
        return
      fi
      ;;
  esac
  case "$c" in
    ATD*5550000) reply "NO CARRIER" ;;
    ATD*5550001) reply "BUSY" ;;
    ATD*5550002) ;;
    ATD*5550003) call=1; mode=data; printf '\r\nCONNECT 9600\r\nWELCOME\r\n' ;;
    ATD*) call=1; mode=data; reply "CONNECT 9600" ;;
    ATH|ATH0) end_host_call; call=0; reply "OK" ;;
    ATO|ATO0)
      if [ $call -eq 1 ]; then
        if [ -n "$reader" ]; then mode=host; else mode=data; fi
        reply "CONNECT 9600"
      else
        reply "NO CARRIER"
      fi
      ;;
    AT*) reply "OK" ;;
    *) reply "ERROR" ;;
  esac
}

while IFS= read -r -n1 -d '' ch; do
  if [ "$mode" = host ] && ! kill -0 "$reader" 2>/dev/null; then
    # The host hung up; its reader already told the line.
    end_host_call
    call=0
    mode=command
  fi
  if [ "$mode" = host ]; then
    if [ -z "$ch" ]; then printf '\0' >&3; else printf '%s' "$ch" >&3; fi
    # As a modem's guard time: the escape starts only after a pause, so
    # "+++" inside the data going to the host passes as data.
    now=${EPOCHREALTIME/./}
    if [ "$ch" = "+" ] && { [ $plus -gt 0 ] || [ $((now - last)) -ge 50000 ]; }; then
      plus=$((plus + 1))
    else
      plus=0
    fi
    last=$now
    if [ $plus -eq 3 ]; then
      plus=0
      log "+++"
      mode=command
      reply "OK"
    fi
    continue
  fi
  if [ "$mode" = data ]; then
    printf '%s' "$ch"
    if [ "$ch" = "+" ]; then plus=$((plus + 1)); else plus=0; fi
    if [ $plus -eq 3 ]; then
      plus=0
      log "+++"
      mode=command
      reply "OK"
    fi
    continue
  fi
  case "$ch" in
    $'\r') run_command "$command"; command="" ;;
    $'\n') ;;
    *) command+="$ch" ;;
  esac
done
