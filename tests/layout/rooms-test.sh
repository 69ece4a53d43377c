#!/usr/bin/env bash
# Every room of core/ includes only rooms below it, and no header of src/ reaches into core/:
# the order the README's map of the source tree gives.
set -uo pipefail
TOP=$(cd "$(dirname "$0")/../.." && pwd)
cd "$TOP/core"
rooms=(run verdict history decode document watch windows linux program)
rank() {
    local i
    for i in "${!rooms[@]}"; do [ "${rooms[$i]}" = "$1" ] && echo "$i" && return; done
    echo -1
}
bad=0
for room in "${rooms[@]}"; do
    mine=$(rank "$room")
    while IFS=: read -r file used; do
        other=${used%%/*}
        theirs=$(rank "$other")
        [ "$theirs" -ge 0 ] || continue
        # The two platforms' rooms never meet.
        if [ "$theirs" -gt "$mine" ] || { [ "$room" != "$other" ] && [ "$theirs" -eq "$mine" ]; } ||
            { [ "$room" = windows ] && [ "$other" = linux ]; } ||
            { [ "$room" = linux ] && [ "$other" = windows ]; }; then
            echo "core/$file includes $used, a room above core/$room"
            bad=1
        fi
    done < <(grep -H -o -E '^#include "[a-z]+/[A-Za-z_0-9]+\.h"' "$room"/* | sed -E 's/#include "(.*)"/\1/')
done
for f in *; do
    [ -d "$f" ] || [ "$f" = CMakeLists.txt ] || { echo "core/$f lies in no room"; bad=1; }
done
if grep -r -l -E '#include "(run|verdict|history|decode|document|watch|windows|linux|program)/' "$TOP/src" ; then
    echo "the files above, of src/, include a core room"
    bad=1
fi
[ $bad -eq 0 ] && echo "rooms: every include goes to a room below"
exit $bad
