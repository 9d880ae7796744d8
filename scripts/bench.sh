#!/usr/bin/env bash
# Benchmarks, run by hand (never by CTest):
#
#   scripts/bench.sh            every benchmark
#   scripts/bench.sh scan       one of them (names: see `benchmarks` below)
#
# rows: building and re-ordering the rows of a very large result.
# scan: twinsift-cli against jdupes, rmlint, fdupes, rdfind and duff on generated corpora (see
# bench/makecorpus.py: three main ones, eight hard ones and a million files), with the page
# cache warm and, where the machine lets us, dropped. twinsift-cli runs three ways: "twinsift",
# a first scan with its digest cache on (emptied before every run), "ts-nocache", the same with
# --no-cache, and "ts-rescan", a second scan of the unchanged corpus (the cache filled by an
# untimed scan first), each with a cache folder of its own under the corpora's folder. Prints per corpus the median wall time,
# the CPU time, the peak memory and the disk reads of each tool, each tool's wall time over the
# fastest, our figures against the best peer's, and whether every tool found the same duplicate
# files. A peer that needs more than 10 minutes on a corpus is left out there. The tool "floor"
# (bench/readfloor.cpp, not run unless named) is the least a scan can spend where same-size files
# are copies: its CPU time, beside every tool's over it; "walk", the same program walking alone,
# is what a re-scan on one thread cannot beat.
#   e.g. BENCH_TOOLS="ts-nocache jdupes floor" scripts/bench.sh scan
# window: the main window (offscreen) scanning a corpus of many small duplicates against
# twinsift-cli (without its digest cache, where it has one) on the same corpus: peak memory of each, and the time of a column click
# on the window's list. WINDOW_CORPORA picks the corpora (default "small million").
# cache: what the digest cache costs a first scan: twinsift-cli with an emptied cache and with
# --no-cache, run by run in turn on each warm corpus (BENCH_CORPORA, default the three main ones
# and the hard ones that fit a page cache), BENCH_RUNS rounds (at least 5): the medians of each
# and their ratio. Runs in turn, not one tool's runs after the other's, so that the machine's
# drift over a minute falls on both alike.
# stop: Ctrl-C sent to twinsift-cli at several moments of a warm scan of the system and small
# corpora: how long the scan takes to end after it, and how many groups it keeps.
# Corpora live in $TWINSIFT_BENCH_DIR (default /tmp/twinsift-bench) and are made once.
#   BENCH_RUNS     timed runs per tool at least (default 3); a tool whose runs take less than
#                  three seconds in all runs more often, so that short runs are medians of many
#   BENCH_CORPORA  corpora to run, e.g. "media tail16k" (default: all)
#   BENCH_MODES    "warm", "cold" or both (default both)
#   BENCH_TOOLS    tools to run (default: twinsift's three ways and every peer)
#   BENCH_SYSCALLS 1 to count each tool's system calls per file too (strace -c -f, one run)
#   BENCH_CPUS     processors every tool runs on (taskset's list, e.g. "0,1" for a machine of two
#                  cores on a larger one; default: all)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench_dir=${TWINSIFT_BENCH_DIR:-/tmp/twinsift-bench}
build_dir=${BENCH_BUILD_DIR:-$root/build-bench}
runs=${BENCH_RUNS:-3}

install_tools() {
  local wanted=(jdupes rmlint fdupes rdfind duff hyperfine time strace python3 cmake ninja-build g++ pkg-config libsodium-dev nettle-dev libxxhash-dev libsqlite3-dev liburing-dev)
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    local sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build_cli() {
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTWINSIFT_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j"$(nproc)" --target twinsift-cli readfloor >/dev/null
  cli="$build_dir/src/cli/twinsift-cli"
  floor="$build_dir/bench/readfloor"
}

can_drop_caches() {
  sync && { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null
}

all_corpora=(system media small tail16k tail128k same16k same128k lastbyte middle128k onegroup pair4g million)
all_tools=(twinsift ts-nocache ts-rescan jdupes rmlint fdupes rdfind duff)
peer_limit_s=600

# Every tool's command starts with this: on the processors BENCH_CPUS names, if any.
pinned=()
[ -n "${BENCH_CPUS:-}" ] && pinned=(taskset -c "$BENCH_CPUS")

# The command line of one tool on one corpus directory, into the array `cmd`.
tool_command() {
  local tool=$1 dir=$2 out=$3
  case $tool in
    twinsift) cmd=(env XDG_CACHE_HOME="$bench_dir/cache-first" "$cli" "$dir") ;;
    ts-nocache) cmd=("$cli" --no-cache "$dir") ;;
    ts-rescan) cmd=(env XDG_CACHE_HOME="$bench_dir/cache-rescan" "$cli" "$dir") ;;
    jdupes) cmd=(jdupes -r -q "$dir") ;;
    fdupes) cmd=(fdupes -r -q -n "$dir") ;;
    rmlint) cmd=(rmlint --hidden -T df -o fdupes:stdout "$dir") ;;
    rdfind) cmd=(rdfind -outputname "$out" "$dir") ;;  # its results file is its output
    duff) cmd=(duff -r -a -q -f '#' "$dir") ;;
    floor) cmd=("$floor" "$dir") ;;
    walk) cmd=("$floor" --walk "$dir") ;;
  esac
  cmd=("${pinned[@]}" "${cmd[@]}")
}

# Runs one tool on one corpus: one untimed run under /usr/bin/time (peak memory, disk reads,
# the output, and whether it ends within the limit), then the timed runs. Each run is prepared
# alike: the corpus read untimed (warm) or the page cache dropped (cold). Prints
# "wall cpu peak_mb reads", or "timeout".
measure() {
  local mode=$1 dir=$2 out=$3
  shift 3
  local prepare="$bench_dir/prepare-$mode.sh $dir"
  local probe
  probe=$(mktemp)
  bash $prepare
  local rc=0
  if [[ " $* " == *" rdfind "* ]]; then
    timeout "$peer_limit_s" /usr/bin/time -f '%e %U %S %M %I' -o "$probe" "$@" >/dev/null 2>&1 || rc=$?
  else
    timeout "$peer_limit_s" /usr/bin/time -f '%e %U %S %M %I' -o "$probe" "$@" >"$out" 2>/dev/null || rc=$?
  fi
  if [ "$rc" = 124 ]; then
    rm -f "$probe"
    echo timeout
    return
  fi
  local cmdline json
  printf -v cmdline '%q ' "$@"
  json=$(mktemp)
  hyperfine --style none --min-runs "$runs" --max-runs 60 --prepare "bash $prepare" --export-json "$json" "$cmdline" >/dev/null 2>&1 || true
  python3 - "$json" "$probe" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
probe = open(sys.argv[2]).read().split()
print("%.3f %.3f %.0f %s" % (r["median"], r["user"] + r["system"], int(probe[-2]) / 1024, probe[-1]))
PY
  rm -f "$json" "$probe"
}

bench_scan() {
  install_tools
  build_cli
  local corpora tools modes
  read -r -a corpora <<<"${BENCH_CORPORA:-${all_corpora[*]}}"
  read -r -a tools <<<"${BENCH_TOOLS:-${all_tools[*]}}"
  read -r -a modes <<<"${BENCH_MODES:-warm cold}"
  mkdir -p "$bench_dir"
  python3 "$root/bench/makecorpus.py" "$bench_dir" "${corpora[@]}"
  # Every run starts with the first-scan cache empty; the re-scan cache keeps what the untimed
  # run of each corpus put in it.
  printf '#!/bin/sh\nrm -rf "%s/cache-first"\nfind "$1" -type f -print0 | xargs -0 cat > /dev/null\n' "$bench_dir" >"$bench_dir/prepare-warm.sh"
  printf '#!/bin/sh\nrm -rf "%s/cache-first"\nsync; echo 3 > /proc/sys/vm/drop_caches\n' "$bench_dir" >"$bench_dir/prepare-cold.sh"
  rm -rf "$bench_dir/cache-rescan"
  if [[ " ${modes[*]} " == *" cold "* ]] && ! can_drop_caches; then
    echo "(page cache cannot be dropped here: warm runs only)"
    modes=(warm)
  fi
  local results="$bench_dir/results"
  mkdir -p "$results"

  for corpus in "${corpora[@]}"; do
    local dir="$bench_dir/$corpus"
    local files
    files=$(find "$dir" -type f | wc -l)
    echo
    echo "== corpus $corpus: $files files, $(du -sh "$dir" | cut -f1) (load: $(cut -d' ' -f1-3 /proc/loadavg))"
    printf '%-5s %-9s %9s %9s %9s %10s %10s\n' mode tool wall_s cpu_s peak_MB disk_reads x_fastest
    declare -A late=()
    for mode in "${modes[@]}"; do
      declare -A wall=() cpu=() mem=() reads=()
      local ran=()
      for tool in "${tools[@]}"; do
        [ -n "${late[$tool]:-}" ] && continue
        local out="$results/$corpus.$tool.txt"
        local cmd=()
        tool_command "$tool" "$dir" "$out"
        local line
        line=$(measure "$mode" "$dir" "$out" "${cmd[@]}")
        if [ "$line" = timeout ]; then
          late[$tool]=1
          printf '%-5s %-9s %9s\n' "$mode" "$tool" "over ${peer_limit_s}s: left out"
          continue
        fi
        read -r wall[$tool] cpu[$tool] mem[$tool] reads[$tool] <<<"$line"
        ran+=("$tool")
      done
      local table=""
      for tool in "${ran[@]}"; do
        table+="$tool ${wall[$tool]} ${cpu[$tool]} ${mem[$tool]} ${reads[$tool]}"$'\n'
      done
      python3 - "$mode" "$files" <<PY
import sys
mode, files = sys.argv[1], int(sys.argv[2])
rows = [l.split() for l in """$table""".strip().splitlines()]
floors = ("floor", "walk")
fastest = min(float(r[1]) for r in rows if r[0] != "ts-rescan" and r[0] not in floors)  # among first scans
for tool, wall, cpu, mem, reads in rows:
    print("%-5s %-9s %9s %9s %9s %10s %9.2fx" % (mode, tool, wall, cpu, mem, reads, float(wall) / max(fastest, 1e-9)))
ours = [r for r in rows if r[0] == "twinsift"]
peers = [r for r in rows if not r[0].startswith("t") and r[0] not in floors]
by = {r[0]: r for r in rows}
if "twinsift" in by and "ts-nocache" in by:
    print("%s cache on, first scan: %.2fx the time of --no-cache" % (mode, float(by["twinsift"][1]) / max(float(by["ts-nocache"][1]), 1e-9)))
if "ts-rescan" in by and "jdupes" in by:
    print("%s re-scan with the cache: %.2fx jdupes' time" % (mode, float(by["ts-rescan"][1]) / max(float(by["jdupes"][1]), 1e-9)))
if ours and peers:
    o = ours[0]
    best = min(peers, key=lambda r: float(r[1]))
    cheap = min(peers, key=lambda r: float(r[2]))
    lean = min(peers, key=lambda r: float(r[3]))
    print("%s twinsift: wall %.2fx the fastest peer (%s), CPU %.2fx the cheapest (%s), memory %+.0f MB over "
          "the leanest (%s); %.0f files/s" % (mode, float(o[1]) / max(float(best[1]), 1e-9), best[0],
          float(o[2]) / max(float(cheap[2]), 1e-9), cheap[0], float(o[3]) - float(lean[3]), lean[0],
          files / max(float(o[1]), 1e-9)))
if "floor" in by:
    f = float(by["floor"][2])
    said = ["%s %.2fx" % (r[0], float(r[2]) / max(f, 1e-9)) for r in rows if r[0] not in floors]
    print("%s CPU over the floor's (one thread reading each file of a shared size once): %s" % (mode, ", ".join(said)))
if "walk" in by and "ts-rescan" in by:
    print("%s re-scan with the cache: %.2fx the time of one thread's walk alone" % (mode, float(by["ts-rescan"][1]) / max(float(by["walk"][1]), 1e-9)))
PY
      echo "$mode runs done (load: $(cut -d' ' -f1-3 /proc/loadavg))"
      unset wall cpu mem reads
    done
    if [ "${BENCH_SYSCALLS:-0}" = 1 ]; then
      for tool in "${tools[@]}"; do
        [ -n "${late[$tool]:-}" ] && continue
        local cmd=() trace
        tool_command "$tool" "$dir" "$results/$corpus.$tool.strace-out"
        trace=$(mktemp)
        bash "$bench_dir/prepare-warm.sh" "$dir"
        strace -f -c -o "$trace" "${cmd[@]}" >/dev/null 2>&1 || true
        python3 - "$tool" "$files" "$trace" <<'PY'
import sys
tool, files, trace = sys.argv[1], int(sys.argv[2]), sys.argv[3]
total = [l.split() for l in open(trace) if l.strip().endswith("total")]
calls = int(total[0][3]) if total else 0  # % time, seconds, usecs/call, calls
print("syscalls %-10s %9d calls, %.2f per file" % (tool, calls, calls / max(files, 1)))
PY
        rm -f "$trace"
      done
    fi
    local compared=()
    for tool in "${tools[@]}"; do
      [ "$tool" != twinsift ] && [[ "$tool" != ts-* ]] && [ "$tool" != floor ] && [ "$tool" != walk ] && [ -z "${late[$tool]:-}" ] && [ -f "$results/$corpus.$tool.txt" ] &&
        compared+=("$tool=$results/$corpus.$tool.txt")
    done
    if ((${#compared[@]})); then
      python3 "$root/bench/compare.py" "$results/$corpus.twinsift.txt" "${compared[@]}"
    fi
    unset late
  done
}

# rows: the duplicate list's rows built from 200,000 groups of 1,000,000 files, rebuilt on a
# column click, and single groups of 20,000 and 80,000 files ordered from the worst starting order.
bench_rows() {
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTWINSIFT_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j"$(nproc)" --target rows_bench >/dev/null
  echo
  echo "== result rows"
  "$build_dir/bench/rows_bench"
}

bench_window() {
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTWINSIFT_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j"$(nproc)" --target twinsift-cli window_bench >/dev/null
  cli="$build_dir/src/cli/twinsift-cli"
  local corpora nocache=()
  read -r -a corpora <<<"${WINDOW_CORPORA:-small million}"
  # The window benchmark gives the window no digest cache; the CLI is told the same where it has one.
  "$cli" --help 2>&1 | grep -q -- --no-cache && nocache=(--no-cache)
  mkdir -p "$bench_dir"
  python3 "$root/bench/makecorpus.py" "$bench_dir" "${corpora[@]}"
  for corpus in "${corpora[@]}"; do
    local dir="$bench_dir/$corpus"
    echo
    echo "== window on $corpus (load: $(cut -d' ' -f1-3 /proc/loadavg))"
    for run in 1 2; do
      find "$dir" -type f -print0 | xargs -0 cat >/dev/null
      echo "cli peak: $(/usr/bin/time -f '%M' "${pinned[@]}" "$cli" "${nocache[@]}" "$dir" 2>&1 >/dev/null | tail -1 | awk '{printf "%d MB", $1 / 1024}')"
      find "$dir" -type f -print0 | xargs -0 cat >/dev/null
      QT_QPA_PLATFORM=offscreen "${pinned[@]}" "$build_dir/bench/window_bench" "$dir"
    done
  done
}

bench_stop() {
  build_cli
  mkdir -p "$bench_dir"
  python3 "$root/bench/makecorpus.py" "$bench_dir" system small
  echo
  echo "== stop"
  for corpus in system small; do
    find "$bench_dir/$corpus" -type f -print0 | xargs -0 cat >/dev/null
    python3 "$root/bench/stoplatency.py" "$cli" "$bench_dir/$corpus" 0.1 0.3 1 2 4 6 8
  done
}

bench_cache() {
  build_cli
  local corpora rounds=$(( runs < 5 ? 5 : runs ))
  read -r -a corpora <<<"${BENCH_CORPORA:-system media small tail16k tail128k lastbyte middle128k}"
  mkdir -p "$bench_dir"
  python3 "$root/bench/makecorpus.py" "$bench_dir" "${corpora[@]}"
  echo
  echo "== the digest cache's cost to a first scan, warm, $rounds rounds (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  printf '%-11s %9s %9s %9s %9s %7s\n' corpus first_s nocache_s first_cpu nocache_cpu ratio
  local cache="$bench_dir/cache-cost" times
  times=$(mktemp)
  for corpus in "${corpora[@]}"; do
    local dir="$bench_dir/$corpus"
    : >"$times"
    for ((round = 0; round < rounds; ++round)); do
      for way in first nocache; do
        rm -rf "$cache"
        find "$dir" -type f -print0 | xargs -0 cat >/dev/null
        local args=("$dir")
        [ "$way" = nocache ] && args=(--no-cache "$dir")
        # The shell's own clock: to the millisecond, where /usr/bin/time says hundredths.
        local took
        took=$( { TIMEFORMAT='%3R %3U %3S'; time env XDG_CACHE_HOME="$cache" "${pinned[@]}" "$cli" "${args[@]}" >/dev/null 2>&1; } 2>&1 )
        echo "$way $took" >>"$times"
      done
    done
    python3 - "$corpus" "$times" <<'PY'
import statistics, sys
corpus, path = sys.argv[1], sys.argv[2]
runs = {"first": [], "nocache": []}
for line in open(path):
    way, wall, user, system = line.split()
    runs[way].append((float(wall), float(user) + float(system)))
med = {w: (statistics.median(r[0] for r in v), statistics.median(r[1] for r in v)) for w, v in runs.items()}
print("%-11s %9.3f %9.3f %9.3f %9.3f %6.2fx" % (corpus, med["first"][0], med["nocache"][0], med["first"][1],
      med["nocache"][1], med["first"][0] / max(med["nocache"][0], 1e-9)))
PY
  done
  rm -rf "$cache" "$times"
}

# Every benchmark is a function bench_<name>; add new ones to this list.
benchmarks=(rows scan cache stop window)

selected=("$@")
((${#selected[@]})) || selected=("${benchmarks[@]}")
for name in "${selected[@]}"; do
  if ! declare -F "bench_$name" >/dev/null; then
    echo "unknown benchmark '$name' (known: ${benchmarks[*]})" >&2
    exit 2
  fi
  "bench_$name"
done
