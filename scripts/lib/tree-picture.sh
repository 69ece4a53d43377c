# Sourced by scripts/screenshots: the stand-in's tree listing as a picture, each line led by the
# icon the plugin gives its entry (the stand-in's icons command), as the file manager shows it.
# shellcheck shell=bash

# tree_picture TREE.txt ICONS.txt ICON_FOLDER OUT.png
tree_picture() {
    local tree=$1 icons=$2 folder=$3 out=$4 work line path name n=0
    work=$(mktemp -d)
    while IFS= read -r line; do
        path=${line%%  *}
        # "PATH  16: NAME (result 1)  32: ..."; the root has no line and keeps a blank.
        # Through the environment: awk reads escapes in -v values, and paths hold backslashes.
        name=$(P=$path awk 'index($0, ENVIRON["P"] "  16: ") == 1 {
                   s = substr($0, length(ENVIRON["P"]) + 7); split(s, w, " "); print w[1] }' \
                   "$icons")
        case "$name" in
        "" | default) convert -size 16x16 xc:white "$work/icon.png" ;;
        *) convert "$folder/$(echo "$name" | tr 'A-Z_' 'a-z-').ico[0]" -background white \
               -flatten "$work/icon.png" ;;
        esac
        # A label's text treats the backslash and the percent sign as escapes: double each.
        convert -background white -fill black -font DejaVu-Sans-Mono -pointsize 14 \
            label:"$(printf '%s' " $line" | sed 's/\\/\\\\/g; s/%/%%/g')" "$work/text.png"
        convert "$work/icon.png" "$work/text.png" -background white -gravity center +append \
            "$work/$(printf '%04d' "$n").png"
        n=$((n + 1))
    done <"$tree"
    convert "$work"/0*.png -background white -gravity west -append -bordercolor white \
        -border 12 "$out"
    rm -rf "$work"
}
