#!/usr/bin/env bash
# Benchmarks, run by hand (never by CTest):
#
#   scripts/bench.sh            every benchmark
#   scripts/bench.sh scan       one of them (names: see `benchmarks` below)
#
# rows: building and re-ordering the rows of a very large result.
# scan: twinsift-cli against jdupes, rmlint and fdupes on three generated corpora, with the page
# cache warm and, where the machine lets us, dropped. Prints per corpus the median wall time, the
# CPU time and the peak memory of each tool, our wall time over each peer's, and whether every
# tool found the same duplicate files. Corpora live in $TWINSIFT_BENCH_DIR (default
# /tmp/twinsift-bench) and are made once. BENCH_RUNS (default 3) sets the timed runs;
# BENCH_MILLION=1 adds the 1,000,000-file scaling corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench_dir=${TWINSIFT_BENCH_DIR:-/tmp/twinsift-bench}
build_dir=${BENCH_BUILD_DIR:-$root/build-bench}
runs=${BENCH_RUNS:-3}

install_tools() {
  local wanted=(jdupes rmlint fdupes hyperfine time python3 cmake ninja-build g++ pkg-config libsodium-dev libxxhash-dev)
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
  cmake --build "$build_dir" --target twinsift-cli >/dev/null
  cli="$build_dir/src/cli/twinsift-cli"
}

can_drop_caches() {
  sync && { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null
}

# Runs one tool on one corpus: wall median and CPU from hyperfine, peak memory from one more run
# under /usr/bin/time. Prints "wall cpu peak_mb".
measure() {
  local mode=$1 out=$2
  shift 2
  local cmd
  printf -v cmd '%q ' "$@"
  local json
  json=$(mktemp)
  local prepare=(--warmup 1)
  [ "$mode" = cold ] && prepare=(--prepare 'sync; echo 3 > /proc/sys/vm/drop_caches')
  hyperfine -N --style none --runs "$runs" "${prepare[@]}" --export-json "$json" "$cmd" >/dev/null 2>&1 ||
    hyperfine --style none --runs "$runs" "${prepare[@]}" --export-json "$json" "$cmd" >/dev/null 2>&1
  [ "$mode" = cold ] && can_drop_caches
  /usr/bin/time -f '%M' -o "$json.mem" "$@" >"$out" 2>/dev/null || true
  python3 - "$json" "$json.mem" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
mem = int(open(sys.argv[2]).read().split()[-1]) / 1024
print("%.3f %.3f %.0f" % (r["median"], r["user"] + r["system"], mem))
PY
  rm -f "$json" "$json.mem"
}

bench_scan() {
  install_tools
  build_cli
  local corpora=(system media small)
  [ "${BENCH_MILLION:-0}" = 1 ] && corpora+=(million)
  mkdir -p "$bench_dir"
  python3 "$root/bench/makecorpus.py" "$bench_dir" "${corpora[@]}"
  local modes=(warm)
  if can_drop_caches; then modes+=(cold); else echo "(page cache cannot be dropped here: warm runs only)"; fi
  local results="$bench_dir/results"
  mkdir -p "$results"

  for corpus in "${corpora[@]}"; do
    local dir="$bench_dir/$corpus"
    local files
    files=$(find "$dir" -type f | wc -l)
    echo
    echo "== corpus $corpus: $files files, $(du -sh "$dir" | cut -f1)"
    printf '%-5s %-12s %9s %9s %9s %12s\n' mode tool wall_s cpu_s peak_MB ours/tool
    for mode in "${modes[@]}"; do
      declare -A wall=() cpu=() mem=()
      local tools=(twinsift jdupes rmlint fdupes)
      for tool in "${tools[@]}"; do
        local out="$results/$corpus.$tool.txt"
        local line
        case $tool in
          twinsift) line=$(measure "$mode" "$out" "$cli" "$dir") ;;
          jdupes) line=$(measure "$mode" "$out" jdupes -r -q "$dir") ;;
          fdupes) line=$(measure "$mode" "$out" fdupes -r -q -n "$dir") ;;
          rmlint) line=$(measure "$mode" "$out" rmlint --hidden -T df -o fdupes:stdout "$dir") ;;
        esac
        read -r wall[$tool] cpu[$tool] mem[$tool] <<<"$line"
      done
      for tool in "${tools[@]}"; do
        local ratio=""
        [ "$tool" != twinsift ] && ratio=$(python3 -c "print('%.2f' % (${wall[twinsift]} / max(${wall[$tool]}, 1e-9)))")
        printf '%-5s %-12s %9s %9s %9s %12s\n' "$mode" "$tool" "${wall[$tool]}" "${cpu[$tool]}" "${mem[$tool]}" "$ratio"
      done
      if [ "$mode" = warm ]; then
        python3 -c "print('twinsift: %.0f files per second (warm)' % ($files / max(${wall[twinsift]}, 1e-9)))"
      fi
      unset wall cpu mem
    done
    python3 "$root/bench/compare.py" "$results/$corpus.twinsift.txt" \
      "jdupes=$results/$corpus.jdupes.txt" "rmlint=$results/$corpus.rmlint.txt" "fdupes=$results/$corpus.fdupes.txt"
  done
}

# rows: the duplicate list's rows built from 200,000 groups of 1,000,000 files, rebuilt on a
# column click, and single groups of 20,000 and 80,000 files ordered from the worst starting order.
bench_rows() {
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTWINSIFT_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" --target rows_bench >/dev/null
  echo
  echo "== result rows"
  "$build_dir/bench/rows_bench"
}

# Every benchmark is a function bench_<name>; add new ones to this list.
benchmarks=(rows scan)

selected=("$@")
((${#selected[@]})) || selected=("${benchmarks[@]}")
for name in "${selected[@]}"; do
  if ! declare -F "bench_$name" >/dev/null; then
    echo "unknown benchmark '$name' (known: ${benchmarks[*]})" >&2
    exit 2
  fi
  "bench_$name"
done
