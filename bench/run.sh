#!/usr/bin/env bash
# Runs one benchmark with what it needs: bench/run.sh <name> [arguments...]
# Windows benchmarks run under Wine from the build tree of the Windows preset
# this machine runs (scripts/windows-arch.sh), the print queue started before
# the Wine environment (Wine lists the printers when a process starts);
# commkit_line_bench runs in a directory of its own through the fake modem;
# file_list_bench gets its 20,000 files made here. Native benchmarks run from
# build/native. Every run has a time limit (PELMORA_BENCH_SECONDS, 900 s by
# default): one that passes it is stopped and fails with status 124. Exits
# with the benchmark's status.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?usage: bench/run.sh <benchmark> [arguments...]}
shift
windows=$(bash "$root/scripts/windows-arch.sh")
limit=${PELMORA_BENCH_SECONDS:-900}
# The benchmark under the time limit; Windows programs a copy of this one
# starts go with the Wine environment when the script ends.
limited() {
  timeout -k 10 "$limit" "$@"
  local status=$?
  [ "$status" -eq 124 ] && echo "run.sh: $name did not finish within $limit s (PELMORA_BENCH_SECONDS)" >&2
  return "$status"
}

if [ -x "$root/build/$windows/bench/$name.exe" ]; then
  build="$root/build/$windows"
  work=$(mktemp -d)
  source "$root/scripts/print-queue.sh" "$build"
  source "$root/scripts/wine-env.sh" "$build"
  trap 'pelmora_wine_stop; pelmora_print_queue_stop; rm -rf "$work"' EXIT
  case "$name" in
    commkit_line_bench)
      cd "$work" || exit 1
      FAKE_MODEM_HOST_NUMBER=5557000 FAKE_MODEM_HOST_PORT_FILE=qvxhost.port \
        limited bash "$root/commkit/tests/with_fake_modem.sh" 5 "$build/bench/$name.exe" "$@"
      ;;
    file_list_bench)
      # Wine makes each new file of a large directory slowly (it reads the
      # whole directory for the name in another case), so the topic's files
      # are made here, as the benchmark itself would make them.
      mkdir "$work/topic.dir"
      data=data
      for ((i = 0; i < 20000; i++)); do
        printf -v file '%s/topic.dir/f%05d.zip' "$work" "$i"
        printf '%s' "${data:0:$((i % 4 + 1))}" >"$file"
      done
      limited wine "$build/bench/$name.exe" "Z:${work//\//\\}" "$@"
      ;;
    *) limited wine "$build/bench/$name.exe" "$@" ;;
  esac
elif [ -x "$root/build/native/bench/$name" ]; then
  limited "$root/build/native/bench/$name" "$@"
else
  echo "run.sh: no benchmark $name in build/$windows/bench or build/native/bench; build it first" >&2
  exit 2
fi
