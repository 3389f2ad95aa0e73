#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there.
# Usage: check_install.sh BUILD_DIR VERSION
set -euo pipefail
build_dir="$1"
version="$2" # the project's, which the changelog's latest entry must have
prefix="$(mktemp -d)"
scratch="$(mktemp -d)"
trap 'rm -rf "$prefix" "$scratch"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$prefix/bin/slicora" ] || fail "bin/slicora missing or not executable"
desktop="$prefix/share/applications/slicora.desktop"
[ -f "$desktop" ] || fail "desktop entry missing"
desktop-file-validate "$desktop" || fail "desktop entry rejected"
grep -qx 'Name=NV Slicora' "$desktop" || fail "desktop entry name"
grep -qx 'Icon=slicora' "$desktop" || fail "desktop entry icon"
for size in 16 22 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/slicora.png"
    [ -f "$icon" ] || fail "icon ${size}x${size} missing"
    # PNG width and height are the big-endian words at bytes 16 and 20.
    read -r w h < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "icon ${size}x${size} is ${w}x${h}"
done
grep -qx 'Exec=slicora %f' "$desktop" || fail "desktop entry does not pass the file"
grep -q '^MimeType=\(.*;\)\?application/x-slicora-configuration;' "$desktop" \
    || fail "desktop entry does not list the configuration type"

# The configuration type: well-formed (Debian ships no schema for it), read
# without complaint by update-mime-database, and a saved set-up recognised by
# its content alone.
mime="$prefix/share/mime/packages/slicora.xml"
[ -f "$mime" ] || fail "MIME package missing"
xmllint --noout "$mime" || fail "MIME package is not well-formed XML"
if command -v update-mime-database >/dev/null; then
    # The database is built from a copy, leaving the prefix as installed.
    mkdir -p "$scratch/share/mime/packages" "$scratch/data-home" "$scratch/samples"
    cp "$mime" "$scratch/share/mime/packages/"
    complaints="$(XDG_DATA_HOME="$scratch/data-home" XDG_DATA_DIRS="$scratch/share" \
        update-mime-database "$scratch/share/mime" 2>&1)" || fail "update-mime-database failed: $complaints"
    [ -z "$complaints" ] || fail "update-mime-database: $complaints"
    samples="$scratch/samples"
    saved="$(dirname "$0")/../data/default_setup.dat"
    cp "$saved" "$samples/show.dat"
    cp "$saved" "$samples/show-without-extension"
    printf '{\n    "Version": "1.0"\n}\n' > "$samples/version-first"
    printf '{\n    "name": "not a set-up"\n}\n' > "$samples/other.json"
    filetype() {
        XDG_DATA_HOME="$scratch/data-home" XDG_DATA_DIRS="$scratch/share:/usr/share" \
            gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
    }
    for sample in show.dat show-without-extension version-first; do
        type="$(filetype "$samples/$sample")"
        [ "$type" = application/x-slicora-configuration ] || fail "$sample is seen as '$type'"
    done
    type="$(filetype "$samples/other.json")"
    [ "$type" != application/x-slicora-configuration ] || fail "other JSON taken for a configuration"
fi

# The batch tool runs without the window's libraries.
if command -v ldd >/dev/null; then
    libraries="$(ldd "$prefix/bin/slicora-export")" || fail "ldd cannot read slicora-export"
    ! grep -qE 'libQt5(Widgets|Network|Concurrent)' <<<"$libraries" \
        || fail "slicora-export links the window's libraries: $(grep -oE 'libQt5(Widgets|Network|Concurrent)[^ ]*' <<<"$libraries" | tr '\n' ' ')"
fi

# The manual pages: each renders without a warning and names every option
# that its program's --help lists.
for program in slicora slicora-export slicora-slurm; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program missing or not executable"
    page="$prefix/share/man/man1/$program.1.gz"
    [ -f "$page" ] || fail "manual page of $program missing"
    warnings="$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)" || fail "man cannot render $page"
    [ -z "$warnings" ] || fail "man warns about $program.1: $warnings"
    rendered="$(MANWIDTH=80 man -l "$page" 2>/dev/null)"
    options="$(QT_QPA_PLATFORM=offscreen "$prefix/bin/$program" --help 2>/dev/null \
        | grep -oE '^ +(-[a-z], )?--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+')"
    [ -n "$options" ] || fail "no options read from $program --help"
    for option in $options; do
        grep -qF -- "$option" <<<"$rendered" || fail "manual page of $program does not describe $option"
    done
done

# The package's documentation, as Debian keeps it: the README, the reference
# pages and the changelog compressed, the copyright file plain.
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
doc="$prefix/share/doc/slicora"
"$(dirname "$0")/check_documentation.sh" "$doc" "$source_dir" "$version"


# The user guide: its page and every picture it shows, where the window
# looks for them beside bin/.
guide="$prefix/share/slicora/guide"
[ -f "$guide/index.html" ] || fail "user guide missing"
pictures="$(grep -oE '<img src="[^"]+"' "$guide/index.html" | sed -E 's/^<img src="//; s/"$//')"
[ -n "$pictures" ] || fail "user guide shows no picture"
for picture in $pictures; do
    [ -f "$guide/$picture" ] || fail "user guide picture $picture missing"
done

# slicora-export's completion, where bash-completion and zsh look for it,
# each taken by its shell for the program.
bash_completion="$prefix/share/bash-completion/completions/slicora-export"
zsh_completion="$prefix/share/zsh/vendor-completions/_slicora-export"
[ -f "$bash_completion" ] || fail "bash completion missing"
[ -f "$zsh_completion" ] || fail "zsh completion missing"
[ "$(bash --norc -c "source '$bash_completion' && complete -p slicora-export")" = "complete -F _slicora_export slicora-export" ] \
    || fail "bash does not complete slicora-export with the installed script"
if command -v zsh >/dev/null; then
    [ "$(zsh -f -c "fpath=('${zsh_completion%/*}' \$fpath); autoload -U compinit; compinit -u -D; print -r -- \$_comps[slicora-export]")" = _slicora-export ] \
        || fail "zsh does not complete slicora-export with the installed script"
fi

unexpected="$(cd "$prefix" && find . -type f | grep -vE '^\./(bin/slicora(-export|-slurm)?|share/bash-completion/completions/slicora-export|share/zsh/vendor-completions/_slicora-export|share/applications/slicora\.desktop|share/mime/packages/slicora\.xml|share/man/man1/slicora(-export|-slurm)?\.1\.gz|share/icons/hicolor/[0-9]+x[0-9]+/apps/slicora\.png|share/doc/slicora/(copyright|changelog\.gz|README\.md\.gz|docs/[a-z-]+\.md\.gz)|share/slicora/guide/index\.html|share/slicora/guide/screenshots/[a-z0-9-]+\.png)$' || true)"
[ -z "$unexpected" ] || fail "unexpected installed files: $unexpected"
echo "install layout ok"
