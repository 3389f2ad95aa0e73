#!/usr/bin/env bash
# Checks the documentation folder of an installed tree or of the package,
# /usr/share/doc/slicora, as Debian wants it.
# Usage: check_documentation.sh DOC_DIR SOURCE_DIR VERSION
set -euo pipefail
doc="$1"
source_dir="$2"
version="$3"

fail() { echo "FAIL: $*"; exit 1; }
[ -d "$doc" ] || fail "$doc missing"

# The README and every reference page, compressed, with the source's text.
compressed=(README.md)
while IFS= read -r page; do
    compressed+=("docs/$(basename "$page")")
done < <(find "$source_dir/docs" -maxdepth 1 -name '*.md' | sort)
[ ${#compressed[@]} -gt 1 ] || fail "no reference pages in $source_dir/docs"
for file in "${compressed[@]}"; do
    [ -f "$doc/$file.gz" ] || fail "$file.gz missing from $doc"
    zcat "$doc/$file.gz" | cmp -s - "$source_dir/$file" || fail "$file.gz is not the source's $file"
done

# The changelog of a native package: changelog.gz, whose latest entry is this
# version, in the format Debian's tools read.
changelog="$doc/changelog.gz"
[ -f "$changelog" ] || fail "changelog.gz missing"
gzip -t "$changelog" || fail "changelog.gz is not a gzip file"
first="$(zcat "$changelog" | head -n 1)"
[[ "$first" =~ ^slicora\ \(([^\)]+)\)\ [a-z-]+\;\ urgency=[a-z]+$ ]] || fail "changelog starts with '$first'"
[ "${BASH_REMATCH[1]}" = "$version" ] || fail "changelog's latest entry is ${BASH_REMATCH[1]}, the program $version"
trailer="$(zcat "$changelog" | grep -m 1 '^ -- ')"
[[ "$trailer" =~ ^\ --\ [^\<]+\ \<[^\>]+\>\ \ (.+)$ ]] || fail "changelog's trailer line: '$trailer'"
date -d "${BASH_REMATCH[1]}" >/dev/null 2>&1 || fail "changelog's date '${BASH_REMATCH[1]}' cannot be read"

# The copyright file, plain, in the machine-readable format: every licence a
# Files paragraph names is given in full, every file named exists, and the
# licences are the ones the About dialog shows.
copyright="$doc/copyright"
[ -f "$copyright" ] || fail "copyright missing"
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
    || fail "copyright does not start with the format's Format line"
# Paragraphs, one a record; a licence is given in full where its License line
# has text below it.
awk -v RS= '
    /(^|\n)Files:/ {
        if (!match($0, /(^|\n)Copyright: [^\n]+/)) { print "a Files paragraph has no Copyright"; bad = 1 }
        if (!match($0, /(^|\n)License: [^\n]+/)) { print "a Files paragraph has no License"; bad = 1 }
        else { name = substr($0, RSTART, RLENGTH); sub(/^\n?License: /, "", name); named[name] = 1 }
        next
    }
    /^License: [^\n]+\n / { name = $0; sub(/^License: /, "", name); sub(/\n.*/, "", name); given[name] = 1 }
    END {
        for (name in named) if (!(name in given)) { print "licence " name " is not given in full"; bad = 1 }
        exit bad
    }' "$copyright" || fail "copyright paragraphs"
while IFS= read -r pattern; do
    [ "$pattern" = "*" ] || [ -e "$source_dir/$pattern" ] || fail "copyright names $pattern, which is not in the source"
done < <(sed -n 's/^Files: //p' "$copyright" | tr ' ' '\n')

# A licence's text, words only, as the copyright file holds it.
licence_words() {
    awk -v name="$1" -v RS= 'index($0, "License: " name "\n") == 1 { sub(/^[^\n]*\n/, ""); print }' "$copyright" \
        | sed -e 's/^ \.$//' -e 's/^ //' | tr -s ' \n\t' '   ' | sed 's/ *$//'
}
# A licence document of the About dialog, words only.
html_words() {
    sed -n '/<body>/,/<\/body>/p; /<pre>/,/<\/pre>/p' "$1" \
        | sed -e 's/<[^>]*>//g' -e 's/&quot;/"/g' -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g' \
        | tr -s ' \n\t' '   ' | sed -e 's/^ *//' -e 's/ *$//'
}
licences="$source_dir/resources/Licenses"
program="$licences/NV_EULA.html"
# The program's files: the licence document the About dialog opens names the
# same holder and years and gives the same notice, in the program's name where
# the copyright file's standard paragraph says "this program".
program_licence="$(awk -v RS= '/^Files: \*\n/' "$copyright" | sed -n 's/^License: //p')"
[ "$program_licence" = "GPL-3+" ] \
    || fail "the program's files are under '$program_licence' in the copyright file, not GPL-3+"
holder="$(awk -v RS= '/^Files: \*\n/' "$copyright" | sed -n 's/^Copyright: //p')"
grep -qF -- "Copyright (C) $holder" <<<"$(html_words "$program")" \
    || fail "the About dialog's licence ($program) does not say 'Copyright (C) $holder'"
common_licence="$(licence_words GPL-3+ \
    | sed -n 's/.* can be found in "\(\/usr\/share\/common-licenses\/[^"]*\)"\.$/\1/p')"
[ "$common_licence" = /usr/share/common-licenses/GPL-3 ] \
    || fail "the copyright file's GPL-3+ does not point to /usr/share/common-licenses/GPL-3"
notice="$(licence_words GPL-3+ | sed -e 's/ On Debian systems, .*//' -e 's/\bThis program\b/NV Slicora/g' \
    -e 's/\bthis program\b/NV Slicora/g')"
[ -n "$notice" ] && grep -qF -- "$notice" <<<"$(html_words "$program")" \
    || fail "the copyright file's GPL-3+ notice is not the About dialog's licence ($program)"
# The full text beside the document is, byte for byte, the one the copyright
# file points to.
[ -f "$common_licence" ] || fail "$common_licence is missing (Debian's base-files)"
sed -e '1{/^<pre>$/d}' -e '${/^<\/pre>$/d}' "$licences/gpl.html" \
    | sed -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&quot;/"/g' -e "s/&#x27;/'/g" -e 's/&amp;/\&/g' \
    | cmp -s - "$common_licence" || fail "resources/Licenses/gpl.html is not $common_licence"
vera="$(licence_words Bitstream-Vera)"
[ -n "$vera" ] && grep -qF -- "$vera" <<<"$(html_words "$licences/dejavu.html")" \
    || fail "the copyright file's Bitstream-Vera is not the font's licence (resources/Licenses/dejavu.html)"
echo "documentation ok"
