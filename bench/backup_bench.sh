#!/usr/bin/env bash
# Backs up, checks and restores a family database of about 500 MB of document copies, and
# compares the backup with `sqlite3 .backup` followed by `zip -6` on the same file.
# Prints wall time, MB/s and peak memory (maximum resident set) of each step, then removes
# every large file it made.
# Usage: bench/backup_bench.sh [build-dir] [size-in-MB]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
SIZE_MB=${2:-500}
BENCH="$BUILD_DIR/bench_backup_bench"
[ -x "$BENCH" ] || { echo "Build first: make bench (then $BENCH is there)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tillbrook-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export TILLBROOK_BENCH_DIR="$WORK/data" TILLBROOK_BENCH_MB="$SIZE_MB"

"$BENCH" --build-only
DB="$TILLBROOK_BENCH_DIR/family.db"
MB=$(awk -v b="$(stat -c %s "$DB")" 'BEGIN { printf "%.1f", b / 1e6 }')

# Runs a command under /usr/bin/time -v; prints "label  seconds  MB/s  peak MiB".
measure() {
    local label=$1; shift
    /usr/bin/time -v -o "$WORK/time.txt" "$@" > "$WORK/out.txt" 2>&1 ||
        { cat "$WORK/out.txt" "$WORK/time.txt" >&2; exit 1; }
    awk -v label="$label" -v mb="$MB" '
        /Elapsed \(wall clock\)/ {
            n = split($NF, t, ":"); s = 0
            for (i = 1; i <= n; i++) s = s * 60 + t[i]
        }
        /Maximum resident set size/ { rss = $NF / 1024 }
        END { printf "%-34s %8.2f s %8.1f MB/s %8.1f MiB peak\n", label, s, mb / s, rss }
    ' "$WORK/time.txt"
}

sync
echo "Database: $MB MB of incompressible document copies"
measure "create (snapshot+digest+zip)" "$BENCH" --benchmark_filter=BM_BackupCreate
measure "check (extract+digest+integrity)" "$BENCH" --benchmark_filter=BM_BackupCheck
measure "restore (check+safety+copy)" "$BENCH" --benchmark_filter=BM_BackupRestore
measure "sqlite3 .backup" sqlite3 "$DB" ".backup '$WORK/snapshot.db'"
measure "zip -6 of the snapshot" zip -6 -q -j "$WORK/tools.zip" "$WORK/snapshot.db"
echo "Archive sizes: ours $(stat -c %s "$TILLBROOK_BENCH_DIR/bench-backup.zip") bytes," \
     "zip -6 $(stat -c %s "$WORK/tools.zip") bytes"
