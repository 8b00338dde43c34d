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
#
# bench/run.sh --instructions <name> [arguments...] counts instructions
# instead, for a native benchmark that marks its measured parts
# (BenchPartBegin/BenchPartEnd in bench_check.h). It builds the benchmark in
# the bench preset's tree (build/bench: release form, no sanitizers, which
# valgrind cannot run), runs it once as it is, for its own wall-clock figures
# and goals, then once under valgrind --tool=callgrind, and prints each part's
# instructions (the fewest of its runs) and, for a part marked as measured
# against another, the ratio of the two, then the benchmark's goal lines again.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
usage='usage: bench/run.sh [--instructions] <benchmark> [arguments...]'
count_instructions=0
if [ "${1:-}" = --instructions ]; then
  count_instructions=1
  shift
fi
name=${1:?$usage}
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

if [ "$count_instructions" = 1 ]; then
  command -v valgrind >/dev/null || { echo "run.sh: valgrind is not installed (scripts/setup.sh)" >&2; exit 2; }
  build="$root/build/bench"
  if [ ! -f "$build/build.ninja" ]; then
    (cd "$root" && cmake --preset bench >/dev/null) || exit 2
  fi
  (cd "$root" && cmake --build --preset bench --target "$name" >/dev/null) || {
    echo "run.sh: $name does not build in build/bench (a native benchmark?)" >&2
    exit 2
  }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  limited "$build/bench/$name" "$@" | tee "$work/wall.txt"
  status=${PIPESTATUS[0]}
  [ "$status" -eq 0 ] || exit "$status"
  echo "run.sh: counting instructions under callgrind (some 50 times slower)..."
  limited valgrind --tool=callgrind --callgrind-out-file="$work/dump.%p" "$build/bench/$name" "$@" \
    >"$work/callgrind.txt" 2>&1
  status=$?
  if [ "$status" -ne 0 ]; then
    cat "$work/callgrind.txt"
    exit "$status"
  fi
  # Each BenchPartEnd is one dump, named "label|against" in its trigger line.
  ls "$work"/dump.*.* 2>/dev/null | sort -t. -k3,3n | xargs -r awk '
    function grouped(n,   s) {
      s = sprintf("%d", n)
      while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s)
      return s
    }
    /^desc: Trigger: Client Request: / {
      sub(/^desc: Trigger: Client Request: /, "")
      split($0, names, "|")
      part = names[1]
      if (!(part in best)) { order[++parts] = part; against[part] = names[2] }
    }
    /^summary: / {
      if (part != "" && (!(part in best) || $2 < best[part])) best[part] = $2
      part = ""
    }
    END {
      if (!parts) { print "run.sh: the benchmark marked no parts (BenchPartBegin/BenchPartEnd)"; exit 1 }
      print "instructions (callgrind, the fewest of each part'"'"'s runs):"
      for (i = 1; i <= parts; i++) {
        p = order[i]
        line = sprintf("  %-40s %15s", p, grouped(best[p]))
        if (against[p] != "" && best[against[p]] > 0)
          line = line sprintf("  ratio %.2f to %s", best[p] / best[against[p]], against[p])
        print line
      }
    }' || exit 1
  if grep -q goal "$work/wall.txt"; then
    echo "the benchmark's goals (wall clock, above):"
    grep goal "$work/wall.txt" | sed 's/^/  /'
  fi
  exit 0
fi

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
