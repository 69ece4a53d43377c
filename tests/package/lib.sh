# What both package tests share.
fail() { echo "FAIL: $*"; exit 1; }

# doctor_refuses_locked REPORT CODE: the doctor, run in a plugin folder that holds only the
# sample and denies the copy, said so, said what to do, and exited non-zero.
doctor_refuses_locked() {
    echo "$1" | grep -q "^only the sample exists, and the plugin cannot make talvix.json from it" ||
        { echo "$1"; fail "talvix-check does not see that the copy is refused"; }
    echo "$1" | grep -q "^  what to do: copy talvix.sample.json to talvix.json" ||
        { echo "$1"; fail "talvix-check does not say what to do"; }
    [ "$2" -ne 0 ] || { echo "$1"; fail "talvix-check exits 0 in a folder the plugin cannot use"; }
}

# sqlite_version PRESET: the version of the SQLite that build compiled into the core.
sqlite_version() {
    sed -n 's/^#define SQLITE_VERSION  *"\(.*\)"$/\1/p' "$TOP/build/$1/deps/sqlite3/sqlite3.h"
}

# no_sqlite_in FILE...: SQLite is the core's alone; nothing else carries its engine (whose
# database files begin with these words).
no_sqlite_in() {
    local f
    for f in "$@"; do
        ! grep -qaF 'SQLite format 3' "$f" || fail "$(basename "$f") carries SQLite"
    done
}
