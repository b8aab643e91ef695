#!/usr/bin/env bash
# Whole-run cost of morvas, built as the quick start builds it, against the plainest C
# program that does the same job (bench/floor.c, built statically with -O2): instructions
# under callgrind, peak resident memory and median wall time, every run from start to exit
# in a directory of its own with the answers of bench/answers.txt on standard input.
#
#   bench/run.sh            # RUNS=21 by default; BUILD_DIR=build/bench
#
# Needs cmake, a C and a C++ compiler with static libraries, valgrind, /usr/bin/time
# (the Debian package "time") and bash 5 for its microsecond clock. With strace installed it
# also counts the system calls of one run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench}
runs=${RUNS:-21}
answers=$root/bench/answers.txt

for tool in cmake valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is missing" >&2; exit 2; }
done
[[ -n ${EPOCHREALTIME:-} ]] || { echo "bench/run.sh: needs bash 5 (EPOCHREALTIME)" >&2; exit 2; }

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# The build users get from the quick start: a release build with the default link mode
# (static-pie where the toolchain allows); only the tests are left out.
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DMORVA_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target morvas morva-view -j2 >/dev/null
"${CC:-cc}" -O2 -static -o "$build/floor" "$root/bench/floor.c" -lm

morvas=$build/morvas
floor=$build/floor
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A fresh directory for one run; prints its path.
fresh() {
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  echo "$dir"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# min, median and max on one line: the spread shows how noisy the machine was.
spread() { sort -n | awk '{v[NR] = $1} END {print v[1], v[int((NR + 1) / 2)], v[NR]}'; }

# The comparison is fair only if both programs did the same job.
for program in "$morvas" "$floor"; do
  dir=$(fresh)
  (cd "$dir" && "$program" <"$answers" >stdout)
  mv "$dir" "$work/check.$(basename "$program")"
done
same=identical
for file in stdout f01 morvas.out; do
  cmp -s "$work/check.morvas/$file" "$work/check.floor/$file" || same="differ in $file"
done

instructions() {
  local dir
  dir=$(fresh)
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$dir/callgrind.out" \
    "$1" <"$answers" >"$dir/stdout" 2>"$dir/valgrind.txt")
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$dir/valgrind.txt"
}

peakKb() {
  local dir
  for ((i = 0; i < runs; ++i)); do
    dir=$(fresh)
    (cd "$dir" && /usr/bin/time -f %M -o "$dir/time.txt" "$1" <"$answers" >"$dir/stdout")
    cat "$dir/time.txt"
  done | median
}

# Wall time in microseconds, the two programs taking turns so that a drift of the
# machine's speed touches both alike.
wall() {
  local dirsA=() dirsB=() timesA=() timesB=() start end
  for ((i = 0; i < runs; ++i)); do dirsA+=("$(fresh)"); dirsB+=("$(fresh)"); done
  for ((i = 0; i < runs; ++i)); do
    cd "${dirsA[i]}"
    start=$EPOCHREALTIME; "$morvas" <"$answers" >stdout; end=$EPOCHREALTIME
    timesA+=($(( ${end/./} - ${start/./} )))
    cd "${dirsB[i]}"
    start=$EPOCHREALTIME; "$floor" <"$answers" >stdout; end=$EPOCHREALTIME
    timesB+=($(( ${end/./} - ${start/./} )))
  done
  cd "$root"
  printf '%s\n' "${timesA[@]}" | spread
  printf '%s\n' "${timesB[@]}" | spread
}

irA=$(instructions "$morvas")
irB=$(instructions "$floor")
rssA=$(peakKb "$morvas")
rssB=$(peakKb "$floor")
{ read -r minA wallA maxA; read -r minB wallB maxB; } < <(wall)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

echo "morvas $(uname -m), $("${CXX:-c++}" --version | head -n 1); outputs $same"
echo "machine: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)," \
  "$(getconf _NPROCESSORS_ONLN) cores; $(ldd --version 2>&1 | head -n 1); $(valgrind --version)"
printf '%-26s %12s %12s %8s %s\n' "whole run" "morvas" "floor" "ratio" "goal"
printf '%-26s %12s %12s %8s %s\n' "instructions (callgrind)" "$irA" "$irB" "$(ratio "$irA" "$irB")" "<= 1.00"
printf '%-26s %12s %12s %8s %s\n' "peak RSS, KiB (median)" "$rssA" "$rssB" "$(ratio "$rssA" "$rssB")" "<= 1.30"
printf '%-26s %12s %12s %8s %s\n' "wall, us (median of $runs)" "$wallA" "$wallB" "$(ratio "$wallA" "$wallB")" "within noise"
echo "wall spread, us (min..max): morvas $minA..$maxA, floor $minB..$maxB"

# What a reader of morva-view's page downloads or mails: the page of the same answers, as it
# is and as a web server would send it compressed, beside the programs' own sizes.
dir=$(fresh)
(cd "$dir" && "$morvas" <"$answers" >stdout && "$build/morva-view" f01 --html page.html)
pageRaw=$(wc -c <"$dir/page.html")
pageGzip=$(gzip -9 -n -c "$dir/page.html" | wc -c)
echo "page of morva-view --html: $pageRaw bytes, $pageGzip gzipped (gzip -9);" \
  "programs: morvas $(wc -c <"$morvas") bytes, morva-view $(wc -c <"$build/morva-view") bytes"

# System calls of one run, as strace counts them (its summary's total): with the dialogue
# going to a file, as above, and to the null device, where every console record is written
# through at once.
if command -v strace >/dev/null; then
  calls() {
    local dir
    dir=$(fresh)
    (cd "$dir" && strace -f -c -o "$dir/strace.txt" "$1" <"$answers" >"$2")
    awk '$NF == "total" {print $4}' "$dir/strace.txt"
  }
  echo "system calls (strace): morvas $(calls "$morvas" stdout), floor $(calls "$floor" stdout);" \
    "with standard output the null device: morvas $(calls "$morvas" /dev/null)," \
    "floor $(calls "$floor" /dev/null)"
fi

# The web page (morva.html, made as the package-web workflow makes it, when emscripten is
# installed): its size as it is and as a web server would send it compressed, and the time
# from navigation to its first question in headless Chromium from file:// (with Chromium and
# puppeteer-core from scripts/install-view-deps), beside the native start-up: morvas run to
# its first question, where the end of its input stops it.
native_start() {
  local dir start end
  for ((i = 0; i < runs; ++i)); do
    dir=$(fresh)
    cd "$dir"
    start=$EPOCHREALTIME; "$morvas" </dev/null >stdout || true; end=$EPOCHREALTIME
    echo $(( ${end/./} - ${start/./} ))
  done | median
  cd "$root"
}
nativeStart=$(native_start)
if command -v em++ >/dev/null; then
  (cd "$root" && cmake --workflow --preset package-web >/dev/null)
  page=$root/build/package-web/morva.html
  pageRaw=$(wc -c <"$page")
  pageGzip=$(gzip -9 -n -c "$page" | wc -c)
  modules=$root/.cache/view-browser/node_modules
  chromium=$(command -v chromium || command -v chromium-browser || true)
  firstQuestion="not measured (needs chromium and scripts/install-view-deps)"
  enterCost=$firstQuestion
  pasteCost=$firstQuestion
  if [[ -n $chromium && -d $modules/puppeteer-core ]]; then
    read -r median fastest slowest < <(node "$root/bench/page_start.cjs" "$page" "$chromium" "$modules" "$runs")
    firstQuestion="$median ms (median of $runs; $fastest..$slowest)"
    # One Enter at the console as the session grows: the program run again with every answer
    # so far, the panel updated and drawn. Flat when the panel's cost does not grow with it.
    enterCost=$(node "$root/bench/page_enter.cjs" "$page" "$chromium" "$modules" 3)
    enterCost="$enterCost ms at answers 5, 45 and 205 (median of 3 sessions)"
    # A line of 1 MB and of 10 MB, pasted (and the Enter after it) or from an answers file.
    pasteCost=$(node "$root/bench/page_paste.cjs" "$page" "$chromium" "$modules" 3 | paste -sd ';' -)
    pasteCost="$pasteCost (ms, median of 3 tabs)"
  fi
  echo "web page morva.html: $pageRaw bytes, $pageGzip gzipped (gzip -9); first question after" \
    "$firstQuestion; native morvas to its first question: $nativeStart us (median of $runs)"
  echo "web page, one Enter: $enterCost"
  echo "web page, a long line: $pasteCost"
else
  echo "web page: not built (needs emscripten, scripts/install-cross-deps);" \
    "native morvas to its first question: $nativeStart us (median of $runs)"
fi
