#!/bin/sh
# Layers point one way. The processor (plugin/) sits on top and the editor (editor/) under it; below them, each
# folder may include only the folders listed for it here, so nothing below the editor reaches the processor's
# header or the editor, and the parameter model (model/) and the framework modules include no product folder.
# Lists every include that breaks the table and fails if there is one.
cd "${1:?source root}" || exit 2

# folder: the product folders its files may include
rules="
model:
modules:
hardware: model hardware
dsp: model dsp
controls: model controls
chart: model controls chart
analyser: model controls chart analyser
"

products="model plugin editor hardware dsp controls chart analyser resources"

echo "$rules" | while IFS=: read -r folder allowed; do
    allowed="$(echo $allowed)"
    [ -n "$folder" ] || continue
    find "$folder" -name '*.h' -o -name '*.cpp' | sort | while read -r file; do
        grep -oE '#include[[:space:]]*"[^"]+"' "$file" | sed -E 's/.*"(.*)"/\1/' | while read -r included; do
            top="${included%%/*}"
            [ "$top" != "$included" ] || continue              # a file beside this one
            [ -e "$(dirname "$file")/$included" ] && continue  # relative to this file (module folders)
            case " $products " in *" $top "*) ;; *) continue ;; esac
            case " $allowed " in *" $top "*) continue ;; esac
            echo "$file includes $included ($folder/ may include: ${allowed:-no product folder})"
        done
    done
done | { found="$(cat)"; [ -z "$found" ] || { echo "$found"; exit 1; }; }
