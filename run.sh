#!/usr/bin/env bash
# Installs what is missing, builds the programs and opens the example project in the designer.
# QORVEX_BUILD picks another build folder (default: build).
# The example runs from the user's data folder, where its Firebird database is made on the first run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
build="${QORVEX_BUILD:-build}"
tools/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target runvale Mardelle

data="${XDG_DATA_HOME:-$HOME/.local/share}/qorvex/examples"
mkdir -p "$data"
# The user's copy is theirs: it is replaced only when it is missing, or when it is still the copy shipped last time
# (unchanged) and the shipped example has changed since.
shipped="$data/.demo.xmd.shipped"
if [ ! -f "$data/demo.xmd" ] ||
   { [ -f "$shipped" ] && cmp -s "$data/demo.xmd" "$shipped" && ! cmp -s examples/demo.xmd "$shipped"; }; then
    cp examples/demo.xmd "$data/demo.xmd"
    cp examples/demo.xmd "$shipped"
fi
# Embedded Firebird keeps its lock files where the programs keep theirs: a folder only this user can enter.
base="${XDG_RUNTIME_DIR:+$XDG_RUNTIME_DIR/qorvex}"
base="${base:-/tmp/qorvex-$(id -u)}"
mkdir -p -m 700 "$base" "$base/firebird" "$base/firebird/lock" "$base/firebird/tmp"
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$base/firebird/lock}" FIREBIRD_TMP="${FIREBIRD_TMP:-$base/firebird/tmp}"
db="$data/demo.fdb"
if [ ! -f "$db" ]; then
    { printf "SET NAMES UTF8;\nCREATE DATABASE '%s' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1251;\n" "${db//\'/\'\'}"
      cat examples/demo.sql; } | isql-fb -q -bail || { rm -f "$db"; exit 1; }
else
    # A database made by an earlier example lacks the orders' status column: it is added, the data kept.
    { printf "SET NAMES UTF8;\nCONNECT '%s' USER 'SYSDBA';\n" "${db//\'/\'\'}"
      cat <<'SQL'
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'ORDERS' AND RDB$FIELD_NAME = 'STATUS')) THEN
    EXECUTE STATEMENT 'ALTER TABLE ORDERS ADD STATUS INTEGER DEFAULT 0';
END^
SET TERM ; ^
COMMIT;
SQL
    } | isql-fb -q -bail
fi
exec "$build/bin/Mardelle" "$data/demo.xmd"
