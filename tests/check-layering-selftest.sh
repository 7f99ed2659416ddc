#!/bin/sh
# The layering check itself: on a small tree it must list every include of a higher layer, however it is
# spelt, and pass a tree whose includes all point down.
check="${1:?path of check-layering.sh}"
tree="$(mktemp -d)" || exit 2
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/model" "$tree/controls" "$tree/chart" "$tree/editor" "$tree/plugin" "$tree/modules/qk_core" "$tree/modules/qk_gui"
touch "$tree/plugin/Main.h" "$tree/plugin/Other.h" "$tree/editor/PluginEditor.h" "$tree/controls/Theme.h" "$tree/model/ParamData.h" \
    "$tree/modules/qk_gui/qk_gui.h"

# Allowed: the own folder (beside the file or from the root), a lower layer, the framework, the editor's
# one header of the processor, a framework module's includes of its own files and of a sibling module.
printf '#include "Sibling.h"\n#include "chart/Sibling.h"\n#include <controls/Theme.h>\n#include "../model/ParamData.h"\n#include <juce_core/juce_core.h>\n' > "$tree/chart/Sibling.h"
printf '#include "plugin/Main.h"\n#include "../controls/Theme.h"\n' > "$tree/editor/Allowed.cpp"
printf '#include "../qk_gui/qk_gui.h"\n#include <qk_gui/qk_gui.h>\n#include "qk_core.h"\n' > "$tree/modules/qk_core/qk_core.h"

if ! out="$(sh "$check" "$tree")"; then
    echo "a tree whose includes point down failed:"
    echo "$out"
    exit 1
fi

# Each file holds one include of a higher layer.
bad() { printf '%s\n' "$2" > "$tree/$1"; }
bad chart/Angle.cpp '#include <plugin/Main.h>'
bad chart/Quotes.cpp '#include "plugin/Main.h"'
bad chart/Spaces.cpp '  #  include   "editor/PluginEditor.h"'
bad chart/Tab.cpp '#include	<editor/PluginEditor.h>'
bad chart/Climbs.cpp '#include "../plugin/Main.h"'
bad chart/Winds.cpp '#include <./chart/../plugin/Main.h>'
bad chart/Missing.cpp '#include "plugin/NotThere.h"'
bad controls/Sideways.cpp '#include "chart/Sibling.h"'
bad model/Up.cpp '#include "../controls/Theme.h"'
bad modules/qk_core/Product.cpp '#include "../../model/ParamData.h"'
# The build also searches modules/, so these reach model/ from a framework module through it.
bad modules/qk_core/ThroughModules.cpp '#include "../model/ParamData.h"'
bad modules/qk_core/ThroughModule.cpp '#include "qk_core/../../model/ParamData.h"'
bad modules/qk_core/AngleThroughModule.cpp '#include <qk_core/../../model/ParamData.h>'
bad editor/OtherHeader.cpp '#include "plugin/Other.h"'
bad editor/ClimbsToOther.cpp '#include "../plugin/Other.h"'

out="$(sh "$check" "$tree")"
status=$?
failed=0

if [ "$status" -ne 1 ]; then
    echo "the check returned $status on a tree with includes of higher layers"
    failed=1
fi

for file in chart/Angle.cpp chart/Quotes.cpp chart/Spaces.cpp chart/Tab.cpp chart/Climbs.cpp chart/Winds.cpp chart/Missing.cpp \
    controls/Sideways.cpp model/Up.cpp modules/qk_core/Product.cpp modules/qk_core/ThroughModules.cpp \
    modules/qk_core/ThroughModule.cpp modules/qk_core/AngleThroughModule.cpp editor/OtherHeader.cpp editor/ClimbsToOther.cpp; do
    if ! echo "$out" | grep -q "^$file includes "; then
        echo "not listed: $file ($(cat "$tree/$file"))"
        failed=1
    fi
done

if echo "$out" | grep -qE "^(chart/Sibling.h|editor/Allowed.cpp|modules/qk_core/qk_core.h) "; then
    echo "an allowed include was listed:"
    echo "$out"
    failed=1
fi

exit $failed
