#!/usr/bin/env bash
# Runs the libFuzzer targets of a fuzz build (cmake -DZIYOU_FUZZ=ON).
#
#   scripts/fuzz.sh run  BUILD SECONDS [JOBS]   each target for SECONDS, JOBS at a time (niced), each
#                                               with FUZZ_FORKS workers (1 unless set); FUZZ_TARGETS
#                                               picks some of them
#   scripts/fuzz.sh test BUILD [SECONDS]        each target on its seeds, then a few seconds (default 4)
#
# Seeds come from content/ (and tests/scripts), generated into BUILD/fuzz-seeds, plus the hand-made
# and reproducer inputs committed in fuzz/corpus/<target>. A run keeps what it learns in
# BUILD/fuzz-corpus/<target>; a test starts from the seeds alone. Findings (crashes, sanitizer
# reports, timeouts, leaks, running out of memory) land in BUILD/fuzz-findings/<target>. The exit
# status is 1 when any target found something.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:?run or test}
build=$(cd "${2:?the fuzz build folder}" && pwd)
case $mode in
  run) seconds=${3:?seconds per target}; jobs=${4:-4} ;;
  test) seconds=${3:-4}; jobs=${4:-4} ;;
  *) echo "usage: $0 run|test BUILD [SECONDS] [JOBS]" >&2; exit 2 ;;
esac
content=$here/content
seeds=$build/fuzz-seeds
dicts=$build/fuzz-dicts
all_targets=(scene clip ads lexicon script bank media)
targets=("${all_targets[@]}")
# FUZZ_TARGETS="clip ads" runs only those.
if [ -n "${FUZZ_TARGETS:-}" ]; then read -r -a targets <<<"$FUZZ_TARGETS"; fi

# ---- seeds ----
rm -rf "$seeds" "$dicts"
mkdir -p "$dicts"
for t in "${all_targets[@]}"; do mkdir -p "$seeds/$t"; done

# A scene with the scenes it extends and the templates it may use, one input (see fuzz/FuzzScene.cpp).
scene_seed() {
  local first=$1 out=$2 f name
  local -A seen=()
  local queue=("$first")
  : >"$out"
  while [ ${#queue[@]} -gt 0 ]; do
    f=${queue[0]}
    queue=("${queue[@]:1}")
    [ -n "${seen[$f]:-}" ] && continue
    seen[$f]=1
    if [ "$f" != "$first" ]; then printf '#@ %s\n' "${f#"$content"/}" >>"$out"; fi
    cat "$f" >>"$out"
    printf '\n' >>"$out"
    for name in $(grep -oE 'extends: *[A-Za-z0-9_]+' "$f" | sed 's/extends: *//'); do
      [ -f "$content/scenes/$name.scene.yaml" ] && queue+=("$content/scenes/$name.scene.yaml")
    done
    for name in $(grep -owF -f "$seeds/template-names" "$f" | sort -u); do
      queue+=("$content/templates/$name.template.yaml")
    done
  done
}
for t in "$content"/templates/*.template.yaml; do basename "$t" .template.yaml; done >"$seeds/template-names"
for s in "$content"/scenes/*.scene.yaml; do scene_seed "$s" "$seeds/scene/$(basename "$s")"; done
for t in "$content"/templates/*.template.yaml; do
  { printf '#@ templates/%s\n' "$(basename "$t")"; cat "$t"; } >"$seeds/scene/$(basename "$t")"
done
rm "$seeds/template-names"
cp "$content"/Animations/*.anim.yaml "$seeds/clip/"
cp "$content"/ads/ads.yaml "$seeds/ads/"
cp "$content"/speech/lexicon.txt "$seeds/lexicon/"
# The dictionary is large: its start and the lines of its words are what the reader meets.
head -c 4096 "$content"/speech/dictionary.txt >"$seeds/lexicon/dictionary-start.txt"
tail -c 4096 "$content"/speech/dictionary.txt | tail -n +2 >"$seeds/lexicon/dictionary-words.txt"
cp "$here"/tests/scripts/*.zys "$seeds/script/"
i=0
for b in "$content"/banks/*.xml "$here"/tests/data/quiz*/content/banks/*.xml; do cp "$b" "$seeds/bank/$i.xml"; i=$((i + 1)); done
# Headers are all the readers look at: the first kilobytes do.
for s in "$content"/Sounds/*.wav "$content"/Sounds/*.ogg; do head -c 4096 "$s" >"$seeds/media/$(basename "$s")"; done
for s in $(ls -S "$content"/Images/*.svg | tail -6) "$content"/Shapes/*.svg; do cp "$s" "$seeds/media/"; done

# ---- dictionaries: the committed syntax tokens and the names content uses ----
quote() { sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' -e 's/.*/"&"/'; }
{
  cat "$here/fuzz/yaml.dict"
  grep -ohE '[A-Za-z_][A-Za-z0-9_.#]*:' "$content"/scenes/*.yaml "$content"/templates/*.yaml \
    "$content"/Animations/*.yaml "$content"/ads/*.yaml | sort -u | quote
  printf '"#@ scenes/"\n"#@ templates/"\n".scene.yaml"\n".template.yaml"\n'
} >"$dicts/yaml.dict"
{
  cat "$here/fuzz/xml.dict"
  grep -ohE '<[A-Za-z_][A-Za-z0-9_]*|[A-Za-z_][A-Za-z0-9_]*="' "$content"/banks/*.xml | sort -u | quote
} >"$dicts/xml.dict"
dict_of() {
  case $1 in
    scene | clip | ads) echo "$dicts/yaml.dict" ;;
    bank) echo "$dicts/xml.dict" ;;
    script | media) echo "$here/fuzz/$1.dict" ;;
    *) echo "" ;;
  esac
}

# ---- runs ----
findings=$build/fuzz-findings
logs=$build/fuzz-logs
mkdir -p "$findings" "$logs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

run_one() {
  local t=$1 corpus dict
  if [ "$mode" = test ]; then
    corpus=$(mktemp -d)
  else
    corpus=$build/fuzz-corpus/$t
    mkdir -p "$corpus"
  fi
  rm -rf "${findings:?}/$t"
  mkdir -p "$findings/$t"
  dict=$(dict_of "$t")
  local extra=()
  [ -d "$here/fuzz/corpus/$t" ] && extra+=("$here/fuzz/corpus/$t")
  # A run goes on after a finding (in a fork of its own) to give the whole time; a test stops at once.
  local how=(-print_final_stats=1)
  [ "$mode" = run ] && how=(-fork="${FUZZ_FORKS:-1}" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  local status=0
  nice -n 10 "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${how[@]}" \
    -artifact_prefix="$findings/$t/" ${dict:+-dict="$dict"} "$corpus" "$seeds/$t" "${extra[@]}" \
    >"$logs/$t.log" 2>&1 || status=$?
  [ "$mode" = test ] && rm -rf "$corpus"
  echo "$status" >"$logs/$t.status"
}
export -f run_one dict_of
export mode build seconds seeds dicts findings logs here

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

# ---- report ----
# Executions: the final stats of a plain run, the last progress line ("#N: cov: ...") of a forked one.
executions() {
  local n
  n=$(grep -oE '^stat::number_of_executed_units: *[0-9]+' "$1" | grep -oE '[0-9]+$' | tail -1)
  [ -n "$n" ] || n=$(grep -oE '^#[0-9]+: cov:' "$1" | tr -dc '0-9\n' | tail -1)
  echo "${n:-0}"
}
bad=0
printf '%-8s %13s %9s %8s  %s\n' target executions exec/s corpus findings
for t in "${targets[@]}"; do
  log=$logs/$t.log
  n=$(executions "$log")
  corpus=-
  # A test keeps no corpus (and a clean tree has none).
  if [ "$mode" = run ]; then corpus=$(find "$build/fuzz-corpus/$t" -type f | wc -l); fi
  kinds=""
  for k in crash leak timeout oom slow-unit; do
    c=$(find "$findings/$t" -name "$k-*" | wc -l)
    if [ "$c" -gt 0 ]; then kinds+="$c $k, "; fi
  done
  status=$(cat "$logs/$t.status")
  if [ -n "$kinds" ] || [ "$n" = 0 ] || { [ "$status" != 0 ] && [ "$mode" = test ]; }; then
    bad=1
    what=$(grep -m1 -oE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer): [a-z -]+|runtime error: .*' "$log" || true)
    report="${kinds%, }${what:+; first: $what} (see $log, $findings/$t)"
  else
    report=0
  fi
  printf '%-8s %13s %9s %8s  %s\n' "$t" "$n" "$((n / seconds))" "$corpus" "$report"
done
exit $bad
