#!/usr/bin/env bash
# The output guard: runs the bundled example, the sample worksheets and a set of generated
# worksheets (ties, empty and blank cells, labels among the numbers, negatives and zeros,
# formula cells, too few pairs) through every velmora-batch command (dump, pair, plot,
# calc-all, shoestrap) and every output format (PIC, PNG, SVG, PDF, JSON, the results file,
# stdout, stderr and the exit code), once with velmora-batch built from BASE-REV and once
# with velmora-batch built from the working tree, and compares the two sets of files byte
# for byte. PDF files are compared with their creation time blanked. Within the working
# tree's outputs it also checks that a graph file drawn beside other formats (case NAME-all)
# equals the same file drawn alone (case NAME-png, NAME-svg, ...).
#
# Usage: bash scripts/output-guard.sh [--allow GLOB]... [--allow-file FILE] BASE-REV
#   --allow GLOB       a file (path relative to the output folder, e.g. calc-graphs/g/3_4.SVG)
#                      that may differ on purpose; shell glob patterns, repeatable
#   --allow-file FILE  one such pattern per line; blank lines and lines from # on are ignored
#
# Prints every file that differs or exists on one side only, and exits 1 when one of them is
# not allowed (0 when there is none; 2 for a usage or build error). The outputs stay in
# build-guard/out/{base,current} for a closer look. BASE-REV is built in a temporary git
# worktree; its velmora-batch is kept in build-guard/ under its commit, so a second run
# against the same base builds only the working tree (in build-guard/current, so that the
# build folder of the tests keeps its own settings).
# VELMORA_GUARD_JOBS sets the parallel build jobs (default 8).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VELMORA_GUARD_JOBS:-8}
guard=$root/build-guard

usage() {
  sed -n '10,13p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

allowed=()
base_rev=
while [ $# -gt 0 ]; do
  case $1 in
    --allow) [ $# -ge 2 ] || usage; allowed+=("$2"); shift 2 ;;
    --allow-file)
      [ $# -ge 2 ] && [ -r "$2" ] || usage
      while IFS= read -r line || [ -n "$line" ]; do
        line=${line%%#*}
        line=$(echo "$line" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
        [ -n "$line" ] && allowed+=("$line")
      done <"$2"
      shift 2 ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) [ -z "$base_rev" ] || usage; base_rev=$1; shift ;;
  esac
done
[ -n "$base_rev" ] || usage
base_sha=$(git -C "$root" rev-parse --verify --quiet "$base_rev^{commit}") || {
  echo "output-guard: $base_rev is no commit" >&2
  exit 2
}

configure_and_build() {  # source folder, build folder
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=OFF \
    -DVELMORA_BUILD_BENCH=OFF >/dev/null
  cmake --build "$2" --target velmora-batch -j "$jobs" >/dev/null
}

# The base's velmora-batch, built once per commit.
mkdir -p "$guard"
base_exe=$guard/velmora-batch-$base_sha
if [ ! -x "$base_exe" ]; then
  echo "output-guard: building $base_rev (${base_sha:0:12}) in a temporary worktree"
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-guard.XXXXXX")
  cleanup() {
    git -C "$root" worktree remove --force "$scratch/src" >/dev/null 2>&1 || true
    rm -rf "$scratch"
  }
  trap cleanup EXIT
  git -C "$root" worktree add --detach --quiet "$scratch/src" "$base_sha"
  configure_and_build "$scratch/src" "$scratch/build" || {
    echo "output-guard: $base_rev does not build" >&2
    exit 2
  }
  cp "$scratch/build/velmora-batch" "$base_exe.partial"
  mv "$base_exe.partial" "$base_exe"
  cleanup
  trap - EXIT
fi

echo "output-guard: building the working tree"
configure_and_build "$root" "$guard/current" || {
  echo "output-guard: the working tree does not build" >&2
  exit 2
}
current_exe=$guard/current/velmora-batch

out=$guard/out
rm -rf "$out"
mkdir -p "$out/inputs"
cp "$root/examples/GLUCOSE.WK1" "$root"/tests/fixtures/wk1-samples/*.WK1 "$out/inputs/"

# Worksheets made for the guard, little-endian records of a Release 2 worksheet. Values come
# from a fixed linear congruential generator, so every run makes the same bytes.
perl - "$out/inputs" <<'PERL'
use strict;
use warnings;
my $dir = shift;
my $state = 12345;
sub uniform { $state = ($state * 1103515245 + 12345) % 2147483648; return $state / 2147483648; }
sub rec { my ($op, $body) = @_; return pack('vv', $op, length $body) . $body; }
sub label { my ($c, $r, $t) = @_; return rec(0x0F, pack('Cvv', 0xFF, $c, $r) . $t . "\0"); }
sub number { my ($c, $r, $v) = @_; return rec(0x0E, pack('Cvv', 0xFF, $c, $r) . pack('d<', $v)); }
sub integer { my ($c, $r, $v) = @_; return rec(0x0D, pack('Cvvs<', 0xFF, $c, $r, $v)); }
sub blank { my ($c, $r) = @_; return rec(0x0C, pack('Cvv', 0xFF, $c, $r)); }
sub formula {
  my ($c, $r, $v) = @_;
  return rec(0x10, pack('Cvv', 0xFF, $c, $r) . pack('d<', $v) . pack('v', 3) . "\x01\x00\x03");
}
sub sheet {
  my ($name, $columns, $rows, @cells) = @_;
  open(my $f, '>:raw', "$dir/$name") or die "$name: $!";
  print $f rec(0x00, pack('v', 0x0406)), rec(0x06, pack('vvvv', 0, 0, $columns - 1, $rows - 1)),
    @cells, rec(0x01, '');
  close $f;
}

# Ties in every column, a constant column, empty cells (missing and blank), a label among
# the numbers, integer cells.
my @ties = (label(0, 0, "'Run"), label(1, 0, "'Ref"), label(2, 0, "^Grouped"),
            label(3, 0, "\"Const"), label(4, 0, "'Gaps"));
for my $r (1 .. 40) {
  push @ties, integer(0, $r, $r);
  push @ties, number(1, $r, int($r / 3) + 0.5);
  push @ties, integer(2, $r, (1, 2, 2, 3, 3, 3, 4, 4)[$r % 8]);
  push @ties, number(3, $r, 7.25);
  if ($r % 6 == 0) { push @ties, blank(4, $r); }
  elsif ($r == 17) { push @ties, label(4, $r, "'n/a"); }
  elsif ($r % 7 != 0) { push @ties, number(4, $r, int($r * 1.7) / 2); }
}
sheet('TIES.WK1', 5, 41, @ties);

# Negatives, zeros of both signs, a value beyond the default range filter, formula cells, a
# column without a name.
my @neg = (label(0, 0, "'Left"), label(1, 0, "'Right"), label(2, 0, "'Shift"));
for my $r (1 .. 50) {
  my $x = int((uniform() * 200 - 60) * 100) / 100;
  my $y = int(($x * 0.8 + uniform() * 30 - 20) * 1000) / 1000;
  $x = 0 if $r == 5;
  $y = -0.0 if $r == 9;
  $x = 2500000 if $r == 13;
  push @neg, number(0, $r, $x);
  push @neg, ($r % 10 == 3) ? formula(1, $r, $y) : number(1, $r, $y);
  push @neg, number(2, $r, $x - 100);
  push @neg, number(3, $r, uniform() * 1e-3 - 5e-4);
}
sheet('NEG.WK1', 4, 51, @neg);

# Three usable pairs only.
my @few = (label(0, 0, "'A"), label(1, 0, "'B"));
push @few, number(0, $_, $_ * 1.5), number(1, $_, 10 - $_) for 1 .. 3;
push @few, number(0, 4, 2.0);
sheet('FEW.WK1', 2, 6, @few);

# Six correlated measurement columns of 120 rows for a larger Calc All.
my @wide = map { label($_, 0, "'M$_") } 0 .. 5;
for my $r (1 .. 120) {
  my $truth = 3 + uniform() * 20;
  for my $c (0 .. 5) {
    next if uniform() < 0.04;
    my $noise = (uniform() + uniform() + uniform() - 1.5) * (0.2 + $c * 0.3);
    push @wide, number($c, $r, int(($truth * (1 + $c * 0.05) + $noise) * 100) / 100);
  }
}
sheet('WIDE.WK1', 6, 121, @wide);
PERL

# One case per line: its name, then the velmora-batch arguments. Inputs are named as
# @NAME.WK1 and found in inputs/; every case runs in a folder of its own.
cases=$(cat <<'CASES'
dump-glucose        dump @GLUCOSE.WK1
dump-ksbase         dump @KSBASE.WK1
dump-pf             dump @PF.WK1
dump-pfvalues       dump @PFVALUES.WK1
dump-ties           dump @TIES.WK1
dump-neg            dump @NEG.WK1
dump-missing        dump @MISSING.WK1
pair-glucose        pair @GLUCOSE.WK1 2 3
pair-glucose-logs   pair @GLUCOSE.WK1 3 4 --x-data-log --y-data-log
pair-glucose-filter pair @GLUCOSE.WK1 2 4 --max-x 10 --max-y 12 --variance-ratio 2.5
pair-glucose-axes   pair @GLUCOSE.WK1 4 5 --x-axis-log --y-axis-log
pair-ties           pair @TIES.WK1 2 3
pair-ties-const     pair @TIES.WK1 3 4
pair-ties-gaps      pair @TIES.WK1 1 5
pair-neg            pair @NEG.WK1 1 2 --variance-ratio 0
pair-neg-axes       pair @NEG.WK1 1 2 --x-axis-log --y-axis-log
pair-neg-tiny       pair @NEG.WK1 3 4 --max-x 1e9
pair-few            pair @FEW.WK1 1 2
pair-ksbase         pair @KSBASE.WK1 3 4
pair-bad-column     pair @GLUCOSE.WK1 2 99
plot-glucose-pic    plot @GLUCOSE.WK1 2 3 --out graph.pic
plot-glucose-png    plot @GLUCOSE.WK1 2 3 --out graph.png
plot-glucose-svg    plot @GLUCOSE.WK1 2 3 --out graph.svg
plot-glucose-pdf    plot @GLUCOSE.WK1 2 3 --out graph.pdf
plot-styled-pic     plot @GLUCOSE.WK1 3 4 --confidence-bands --numbered-points --ticks-out --x-zero --y-zero --out graph.pic
plot-styled-png     plot @GLUCOSE.WK1 3 4 --confidence-bands --numbered-points --ticks-out --x-zero --y-zero --out graph.png
plot-styled-svg     plot @GLUCOSE.WK1 3 4 --confidence-bands --numbered-points --ticks-out --x-zero --y-zero --out graph.svg
plot-styled-pdf     plot @GLUCOSE.WK1 3 4 --confidence-bands --numbered-points --ticks-out --x-zero --y-zero --out graph.pdf
plot-logaxes-pic    plot @GLUCOSE.WK1 2 5 --x-axis-log --y-axis-log --width 640 --height 480 --out graph.pic
plot-logaxes-svg    plot @GLUCOSE.WK1 2 5 --x-axis-log --y-axis-log --width 640 --height 480 --out graph.svg
plot-neg-pic        plot @NEG.WK1 1 2 --x-axis-log --out graph.pic
plot-neg-svg        plot @NEG.WK1 1 2 --x-axis-log --out graph.svg
plot-neg-png        plot @NEG.WK1 1 3 --y-zero --width 800 --height 600 --out graph.png
plot-ties-pic       plot @TIES.WK1 2 3 --switch-axes --no-regression-line --out graph.pic
plot-ties-svg       plot @TIES.WK1 2 3 --switch-axes --no-regression-line --out graph.svg
plot-const-svg      plot @TIES.WK1 3 4 --confidence-bands --no-identity-line --out graph.svg
plot-few            plot @FEW.WK1 1 2 --out graph.png
plot-bad-format     plot @GLUCOSE.WK1 2 3 --out graph.gif
plot-ba-pic         plot @GLUCOSE.WK1 2 3 --kind bland-altman --decision-levels 5,10 --out graph.pic
plot-ba-png         plot @GLUCOSE.WK1 2 3 --kind bland-altman --decision-levels 5,10 --out graph.png
plot-ba-svg         plot @GLUCOSE.WK1 2 3 --kind bland-altman --decision-levels 5,10 --out graph.svg
plot-ba-pdf         plot @GLUCOSE.WK1 2 3 --kind bland-altman --decision-levels 5,10 --out graph.pdf
plot-ba-percent-svg plot @NEG.WK1 1 2 --kind bland-altman --percent --width 800 --height 600 --out graph.svg
calc-glucose        calc-all @GLUCOSE.WK1
calc-paired         calc-all @GLUCOSE.WK1 --mode paired --max-p 0.05
calc-nonpaired      calc-all @GLUCOSE.WK1 --mode nonpaired --spearman-p --columns 2,3,4
calc-filtered       calc-all @GLUCOSE.WK1 --columns 4,2,3 --max-x 15 --x-data-log --variance-ratio 3
calc-ties           calc-all @TIES.WK1 --mode paired
calc-neg            calc-all @NEG.WK1 --mode nonpaired --results NEG.TMP
calc-wide           calc-all @WIDE.WK1 --mode paired --max-p 0.5
calc-ksbase         calc-all @KSBASE.WK1 --mode nonpaired
calc-pf             calc-all @PF.WK1
calc-pfvalues       calc-all @PFVALUES.WK1 --mode paired
calc-graphs-all     calc-all @GLUCOSE.WK1 --graphs g --format pic,png,svg,pdf
calc-graphs-pic     calc-all @GLUCOSE.WK1 --graphs g --format pic
calc-graphs-png     calc-all @GLUCOSE.WK1 --graphs g --format png
calc-graphs-svg     calc-all @GLUCOSE.WK1 --graphs g --format svg
calc-graphs-pdf     calc-all @GLUCOSE.WK1 --graphs g --format pdf
calc-small-all      calc-all @GLUCOSE.WK1 --columns 2,3,4 --graphs g --format pic,png,svg,pdf --width 640 --height 480
calc-small-svg      calc-all @GLUCOSE.WK1 --columns 2,3,4 --graphs g --format svg --width 640 --height 480
calc-graphs-styled  calc-all @TIES.WK1 --graphs g --format pic,svg --confidence-bands --ticks-out --numbered-points
calc-graphs-neg     calc-all @NEG.WK1 --x-axis-log --graphs g --format pic
calc-graphs-wide    calc-all @WIDE.WK1 --columns 1,3,6 --graphs g --format svg,pic --y-zero --switch-axes
calc-bad-format     calc-all @GLUCOSE.WK1 --graphs g --format gif
shoe-glucose        shoestrap @GLUCOSE.WK1 2 3 --iterations 40
shoe-graphs-all     shoestrap @GLUCOSE.WK1 3 2 --iterations 30 --randomize 5 --graphs g --format pic,png,svg,pdf --width 640 --height 480
shoe-graphs-pic     shoestrap @GLUCOSE.WK1 3 2 --iterations 30 --randomize 5 --graphs g --format pic --width 640 --height 480
shoe-graphs-svg     shoestrap @GLUCOSE.WK1 3 2 --iterations 30 --randomize 5 --graphs g --format svg --width 640 --height 480
shoe-neg            shoestrap @NEG.WK1 1 2 --iterations 21 --mode paired --graphs g --format pic,svg
shoe-ties           shoestrap @TIES.WK1 2 5 --iterations 25 --mode nonpaired --x-data-log
shoe-same-column    shoestrap @GLUCOSE.WK1 2 2
CASES
)

run_cases() {  # side, executable
  local side=$1 exe=$2 name args arg dir
  while read -r name args; do
    [ -n "$name" ] || continue
    dir=$out/$side/$name
    mkdir -p "$dir"
    local argv=()
    for arg in $args; do
      case $arg in
        @*) argv+=("../../inputs/${arg#@}") ;;
        *) argv+=("$arg") ;;
      esac
    done
    local code=0
    (cd "$dir" && QT_QPA_PLATFORM=offscreen "$exe" "${argv[@]}" >stdout.txt 2>stderr.txt) ||
      code=$?
    echo "$code" >"$dir/exit-code.txt"
  done <<<"$cases"
  # A PDF names the second it was made; nothing else in it depends on the time.
  find "$out/$side" -iname '*.pdf' -exec perl -0777 -pi -e \
    's{/CreationDate \(D:[0-9]{14}Z\)}{/CreationDate (D:00000000000000Z)}g' {} +
}

echo "output-guard: running $(grep -c . <<<"$cases") cases with each build"
run_cases base "$base_exe"
run_cases current "$current_exe"

is_allowed() {
  local pattern
  for pattern in "${allowed[@]+"${allowed[@]}"}"; do
    # shellcheck disable=SC2053
    [[ $1 == $pattern ]] && return 0
  done
  return 1
}

files=$( (cd "$out/base" && find . -type f; cd "$out/current" && find . -type f) |
  sed 's|^\./||' | LC_ALL=C sort -u)
compared=0
differing=0
unexpected=0
while read -r file; do
  [ -n "$file" ] || continue
  compared=$((compared + 1))
  if [ -f "$out/base/$file" ] && [ -f "$out/current/$file" ] &&
    cmp -s "$out/base/$file" "$out/current/$file"; then
    continue
  fi
  differing=$((differing + 1))
  what="differs"
  [ -f "$out/base/$file" ] || what="only in the working tree"
  [ -f "$out/current/$file" ] || what="only in the base"
  if is_allowed "$file"; then
    echo "  $file: $what (allowed)"
  else
    echo "  $file: $what"
    unexpected=$((unexpected + 1))
  fi
done <<<"$files"

# Every file of one graph comes from the same layout, whichever formats were asked for.
consistent=0
for together in "$out"/current/*-all; do
  stem=${together%-all}
  for alone in "$stem"-pic "$stem"-png "$stem"-svg "$stem"-pdf; do
    [ -d "$alone/g" ] || continue
    for file in "$alone"/g/*; do
      [ -f "$file" ] || continue
      name=${file#"$out/current/"}
      if cmp -s "$file" "$together/g/${file##*/}"; then
        consistent=$((consistent + 1))
      elif is_allowed "$name"; then
        echo "  $name: differs from ${together##*/}/g/${file##*/} (allowed)"
      else
        echo "  $name: differs from ${together##*/}/g/${file##*/}"
        unexpected=$((unexpected + 1))
      fi
    done
  done
done

echo "output-guard: $compared files compared against ${base_sha:0:12}, $differing differ;" \
  "$consistent graph files drawn alone equal their twins drawn beside other formats;" \
  "$unexpected differences not allowed (outputs in $out)"
[ "$unexpected" -eq 0 ]
