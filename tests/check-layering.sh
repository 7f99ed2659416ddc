#!/bin/sh
# Layers point one way. The processor (plugin/) sits on top: it creates the editor, and the editor (editor/)
# reaches it through the one header it may include from plugin/, the processor's own (plugin/Main.h). Below
# them, each folder may include only the folders listed for it here, so nothing below the editor reaches the
# processor or the editor, and the parameter model (model/) and the framework modules include no product
# folder.
# Every include is checked however it is spelt: quotes or angle brackets, spaces after the '#' or before the
# name, and paths through "." or "..". A name is resolved in each place the compiler may find it: beside the
# including file, from the source root and from modules/ (the build's include path holds both). Each of those
# that names an existing file must obey the table; a name found nowhere is judged by every place it could
# name. An include whose name is a macro is not read: no product file includes one.
# Lists every include that breaks the table and fails if there is one.
cd "${1:?source root}" || exit 2

# folder: the product folders (or single files) its files may include besides its own
rules="
model:
modules:
hardware: model
dsp: model
controls: model
chart: model controls
analyser: model controls chart
editor: model hardware dsp controls chart analyser plugin/Main.h
"

products="model plugin editor hardware dsp controls chart analyser resources"

# Prints a path with "." and ".." segments resolved, relative to the source root; a path that leaves the
# root starts with "..".
normalise() {
    echo "$1" | awk -F/ '{
        n = 0
        for (i = 1; i <= NF; ++i) {
            if ($i == "" || $i == ".") continue
            if ($i == ".." && n > 0 && part[n] != "..") { --n; continue }
            part[++n] = $i
        }
        out = ""
        for (i = 1; i <= n; ++i) out = out (i > 1 ? "/" : "") part[i]
        print out
    }'
}

echo "$rules" | while IFS=: read -r folder allowed; do
    allowed="$(echo $allowed)"
    [ -n "$folder" ] || continue
    [ -d "$folder" ] || continue
    find "$folder" -name '*.h' -o -name '*.cpp' | sort | while read -r file; do
        sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/p' "$file" | while read -r included; do
            candidates="$(normalise "$(dirname "$file")/$included")
$(normalise "$included")
$(normalise "modules/$included")"
            existing="$(echo "$candidates" | while read -r candidate; do [ ! -e "$candidate" ] || echo "$candidate"; done)"
            [ -z "$existing" ] || candidates="$existing"

            echo "$candidates" | while read -r resolved; do
                top="${resolved%%/*}"
                [ "$top" != "$resolved" ] || continue # not inside a folder of the source root
                case " $products " in *" $top "*) ;; *) continue ;; esac
                case " $folder $allowed " in *" $top "* | *" $resolved "*) continue ;; esac
                echo "$file includes $included ($folder/ may include: ${allowed:-no product folder})"
                break
            done
        done
    done
done | { found="$(cat)"; [ -z "$found" ] || { echo "$found"; exit 1; }; }
