#!/usr/bin/env bash
# Runs the README's commands as a user copies them into a shell, against one
# build: the quick start's output must be what the README shows, and the
# shell blocks of the sections named below must run without a failing
# command, each section in a shell of its own started at the top of a fresh
# clone. The clone holds only examples/ and build/default, which leads to
# the build under test; HOME is a fresh folder. A block that shows output in
# comments (a line "# TEXT" at the start) must print exactly those lines,
# less a closing remark in parentheses.
#   readme_blocks.sh README SOURCE_DIR BUILD_DIR WORKDIR CMAKE
set -euo pipefail
readme=$1 source_dir=$2 build_dir=$3 workdir=$4 cmake=$5

# The sections whose shell blocks are run, by their headings' text, in the
# README's order; a section's own subsections are part of it.
sections=(
  "Your own data"
  "Using the weights"
  "A picture of a run: training_plot"
  "From a script"
)

if ! command -v rsvg-convert >/dev/null 2>&1; then
  echo "readme check skipped: the picture commands need rsvg-convert (Debian librsvg2-bin)"
  exit 0
fi

rm -rf "$workdir"
mkdir -p "$workdir/clone/build" "$workdir/home"
cp -R "$source_dir/examples" "$workdir/clone/examples"
ln -s "$build_dir" "$workdir/clone/build/default"
clone=$workdir/clone
failed=0

# The blocks of one section, fenced by a line "```LANG" and a line "```",
# written into DIR/1, DIR/2, ...; LANG "-" stands for a fence without a
# language. Prints how many there are.
blocks() { # SECTION LANG DIR
  rm -rf "$3" && mkdir -p "$3"
  awk -v section="$1" -v lang="$2" -v dir="$3" '
    /^```/ { if (!inside) next
             if (fenced) { if (taken) close(file); fenced = 0; taken = 0; next }
             fenced = 1; taken = (lang == "-" ? $0 == "```" : $0 == "```" lang)
             if (taken) { count++; file = dir "/" count; printf "" > file }
             next }
    fenced { if (taken) print > file; next }
    /^#+ / { level = index($0, " ") - 1
             if (substr($0, level + 2) == section) { inside = 1; depth = level; next }
             if (inside && level <= depth) inside = 0 }
    END { print count + 0 }
  ' "$readme"
}

# Quick start: the example's run, as the example workflow runs it, shows
# what the README's first plain block says (carriage returns left out).
if [ "$(blocks "Quick start" - "$workdir/quick")" = 0 ]; then
  echo "README: no output block under \"Quick start\"" >&2
  exit 1
fi
expected=$(cat "$workdir/quick/1")
actual=$("$cmake" -DDELTA="$clone/build/default/delta_trainer" \
  -DPERCEPTRON="$clone/build/default/perceptron_trainer" \
  -DPLOT="$clone/build/default/training_plot" \
  -DEXAMPLE="$clone/examples/and.txt" -DWORKDIR="$workdir/example-run" \
  -P "$source_dir/cmake/run_example.cmake" 2>&1)
if [ "$actual" != "$expected" ]; then
  echo "Quick start: the example's output differs from the README's (< README, > run):" >&2
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2 || true
  failed=1
fi

index=0
for section in "${sections[@]}"; do
  index=$((index + 1))
  count=$(blocks "$section" sh "$workdir/blocks")
  if [ "$count" = 0 ]; then
    echo "README: no shell block under \"$section\"" >&2
    failed=1
    continue
  fi
  # One shell for the whole section: a later block goes on where the one
  # before it left (its folder, its PATH). A block that shows its output is
  # run with its output caught and compared.
  script=$workdir/section-$index.sh
  {
    echo 'set -eo pipefail'
    for number in $(seq "$count"); do
      block=$workdir/blocks/$number
      shown=$(sed -n 's/^# //p' "$block" | sed 's/ *([^()]*)$//')
      if [ -n "$shown" ]; then
        printf 'printed=$( {\n%s\n} | tr -d "\\r" | sed "s/ *$//")\n' "$(cat "$block")"
        printf 'expected=%q\n' "$shown"
        printf 'if [ "$printed" != "$expected" ]; then\n'
        printf '  printf "block %d printed:\\n%%s\\ninstead of:\\n%%s\\n" "$printed" "$expected"\n' "$number"
        printf '  exit 1\nfi\n'
      else
        cat "$block"
      fi
    done
  } >"$script"
  if ! (cd "$clone" && HOME="$workdir/home" bash "$script" >"$workdir/section-$index.out" 2>&1); then
    echo "README section \"$section\": a command failed; its shell said:" >&2
    cat "$workdir/section-$index.out" >&2
    echo "(the commands as run: $script)" >&2
    failed=1
  fi
done
exit $failed
