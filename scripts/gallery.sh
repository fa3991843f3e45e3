#!/usr/bin/env bash
# Draws the effect gallery, docs/effects.md and its contact sheets in docs/effects/: every
# shipped effect rendered through the software engine between the two built-in test pictures.
# Run it after changing an effect; the test suite checks that the gallery names every effect.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null

vek=build/default/tools/vek/vek
product=build/default/product
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VEK_REGISTRY="$work/store"
mkdir -p docs/effects
rm -f docs/effects/*.png

header() { jq -r ".chunks[] | select(.chunk == \"HED2\") | .$2" "$1"; }

{
    echo "# The shipped effects"
    echo
    echo "Every effect of the product folder, group by group. Each sheet shows eight evenly spaced"
    echo "frames of the effect, the first clip A and the last clip B, drawn by the software engine"
    echo "between the two built-in test pictures (\`scripts/gallery.sh\` draws them again). The name"
    echo "in the heading is the one \`vek render\` takes; \`vek list\` prints the same catalogue."
    for folder in content/effects/*/; do
        group=$(basename "$folder")
        echo
        echo "## $group"
        for source in "$folder"*.json; do
            item=$(basename "$source" .json)
            sheet="$group-$item.png"
            "$vek" render "$product/effects/$group/$item.vek" --frames 8 --size 128x96 \
                --out "$work/$item" >/dev/null
            convert "$work/$item/contact.png" -strip -dither None -colors 128 PNG8:"docs/effects/$sheet"
            echo
            echo "### $(header "$source" name) (\`$item\`)"
            echo
            echo "$(header "$source" desc)"
            echo
            echo "![$(header "$source" name)](effects/$sheet)"
        done
    done
} >docs/effects.md
echo "wrote docs/effects.md and $(ls docs/effects | wc -l) contact sheets"
