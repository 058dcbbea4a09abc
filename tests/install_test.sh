#!/bin/sh
# Installs the build into a fresh prefix and runs the installed programs
# there: the engine, the runner and the checker are in bin, the desktop entry
# in share/applications, and the programs find the bundled plug-ins in the
# prefix's lib folder (the checker opens a game's archive with the archive
# plug-in from there).
# usage: install_test.sh BUILD_FOLDER WITH_SDL(0|1)
set -eu
build=$1
with_sdl=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
cmake --install "$build" --prefix "$work/prefix" >/dev/null

fail() { echo "install test: $*" >&2; exit 1; }
for program in quillrune-headless quillrune-check; do
  [ -x "$work/prefix/bin/$program" ] || fail "bin/$program is missing"
done
if [ "$with_sdl" = 1 ]; then
  [ -x "$work/prefix/bin/quillrune" ] || fail "bin/quillrune is missing"
  grep -q '^Exec=quillrune' "$work/prefix/share/applications/quillrune.desktop" || fail "no desktop entry"
fi
plugins=$(find "$work/prefix/lib" -name qrarchive.so -printf '%h\n')
[ -n "$plugins" ] || fail "qrarchive.so is not in the prefix's lib folder"
for plugin in qrimage.so qrsoundpress.so mp3dec.so; do
  [ -f "$plugins/$plugin" ] || fail "$plugin is not beside qrarchive.so"
done

# A picture found only in an archive that the archive plug-in reads.
game="$work/game"
mkdir -p "$game/inside"
printf 'BM' > "$game/inside/hall.bmp"
(cd "$game/inside" && tar cf ../data.tar hall.bmp)
rm -r "$game/inside"
printf '*define\narc "data.tar|qrarchive.so"\ngame\n*start\nbg "hall.bmp",1\nend\n' > "$game/0.txt"
out=$("$work/prefix/bin/quillrune-check" "$game") || fail "the installed checker did not find the archive plug-in: $out"
# The runner plays it to its end with the same plug-ins.
"$work/prefix/bin/quillrune-headless" --limit 5000 "$game" 2>"$work/runner.txt" || {
  status=$?
  [ "$status" = 5 ] && grep -q 'ロード失敗' "$work/runner.txt" || fail "the installed runner ended with $status: $(cat "$work/runner.txt")"
}
echo "install test: passed"
