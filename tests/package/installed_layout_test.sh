#!/usr/bin/env bash
# installed_layout_test.sh BUILD_DIR CMAKE GUI(0|1)
# Installs BUILD_DIR into a scratch prefix and checks what lands where: only the three
# programs in bin/ (no test or benchmark program, no data beside them), their data in
# share/kt7200-ostra/ (with the example files), the wizard's folder, desktop entry, icon,
# the manual pages, copyright and changelog, no run
# path into the build tree, and an installed kt7200 that finds its catalogue in share/.
set -uo pipefail
build="$1" cmake="$2" gui="$3"

prefix="$(mktemp -d /tmp/kt7200-install.XXXXXX)"
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! "$cmake" --install "$build" --prefix "$prefix/usr" > "$prefix/install.log" 2>&1; then
    cat "$prefix/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
usr="$prefix/usr"

programs="kt7200 kt7200-sim"
[[ "$gui" == 1 ]] && programs="kt7200 kt7200-ostra kt7200-sim"
found="$(ls "$usr/bin" | sort | xargs)"
[[ "$found" == "$programs" ]] || fail "bin/ holds '$found', expected '$programs'"

for file in share/kt7200-ostra/CmdFormat.ini share/kt7200-ostra/help.html \
            share/applications/kt7200-ostra.desktop \
            share/icons/hicolor/scalable/apps/kt7200-ostra.svg share/man/man1/kt7200.1.gz \
            share/man/man1/kt7200-sim.1.gz share/doc/kt7200-ostra/copyright \
            share/doc/kt7200-ostra/changelog.gz share/kt7200-ostra/examples/program-steps.csv \
            share/kt7200-ostra/examples/macro-status.csv; do
    [[ -s "$usr/$file" ]] || fail "missing $file"
done
[[ -d "$usr/lib/kt7200-ostra/dll" ]] || fail "missing the wizard library folder lib/kt7200-ostra/dll"

for program in $programs; do
    paths="$(readelf -d "$usr/bin/$program" | grep -E 'RPATH|RUNPATH')"
    [[ -z "$paths" ]] || fail "$program keeps a run path: $paths"
done

# Called through a link from elsewhere, as from /usr/local/bin: the program's own folder
# is where the binary lies, not where the link does.
mkdir -p "$prefix/elsewhere"
ln -s "$usr/bin/kt7200" "$prefix/elsewhere/kt7200"
for cli in "$usr/bin/kt7200" "$prefix/elsewhere/kt7200"; do
    if ! (cd / && "$cli" commands > "$prefix/commands.txt" 2> "$prefix/commands.err"); then
        fail "$cli commands: $(cat "$prefix/commands.err")"
    elif ! grep -q $'\t' "$prefix/commands.txt"; then
        fail "$cli commands printed no catalogue entry"
    fi
done

# The manual page comes from the tool's help: every command of the help is in it.
page="$(gzip -dc "$usr/share/man/man1/kt7200.1.gz" | sed 's/\\-/-/g')" || fail "manual page is no gzip file"
verbs="$("$usr/bin/kt7200" --help | sed -n '/^commands:/,$p' | awk 'NR > 1 {print $1}')"
[[ -n "$verbs" ]] || fail "kt7200 --help lists no commands"
for verb in $verbs; do
    grep -qF "\\fB$verb" <<< "$page" || fail "manual page lacks the command $verb"
done

[[ "$gui" == 1 && ! -s "$usr/share/man/man1/kt7200-ostra.1.gz" ]] && fail "missing kt7200-ostra.1.gz"
# The virtual controller's page comes from its help too: every option is in it.
page="$(gzip -dc "$usr/share/man/man1/kt7200-sim.1.gz" | sed 's/\\-/-/g')" || fail "kt7200-sim.1.gz is no gzip file"
for option in $("$usr/bin/kt7200-sim" --help | awk '/^  --/ {print $1}'); do
    grep -qF "\fB$option" <<< "$page" || fail "kt7200-sim's manual page lacks $option"
done
head -1 "$usr/share/doc/kt7200-ostra/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
gzip -dc "$usr/share/doc/kt7200-ostra/changelog.gz" | head -1 | grep -q '^kt7200-ostra (' ||
    fail "changelog.gz does not start with an entry of kt7200-ostra"

desktop="$usr/share/applications/kt7200-ostra.desktop"
grep -qx 'Exec=kt7200-ostra' "$desktop" || fail "desktop entry does not start kt7200-ostra"
grep -qx 'Icon=kt7200-ostra' "$desktop" || fail "desktop entry does not name the icon"
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
fi

[[ $failures -eq 0 ]] && echo "installed layout as expected under $usr"
exit $((failures > 0))
