#!/usr/bin/env bash
# Backs up, checks and restores a family database of document copies and compares each step
# with the same work done by standard tools on the same files, side by side in one run:
#   create  vs  sqlite3 .backup + zip -6
#   check   vs  unzip to a file + sha256sum + sqlite3 'PRAGMA integrity_check'
#   restore vs  the check's tools + the create's tools (the safety copy) + sqlite3 .restore
#   encrypted create and restore vs ours unencrypted, less one key derivation (the budget:
#   under 15% more wall time and under 64 MiB more memory than Argon2id's own 256 MiB)
# Prints the median wall time and peak memory (maximum resident set) of each over several
# rounds, and the three ratios of the medians; then removes every large file it made.
# Usage: bench/backup_bench.sh [build-dir] [size-in-MB] [rounds] [incompressible|compressible]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
SIZE_MB=${2:-210}
ROUNDS=${3:-3}
DATA=${4:-incompressible}
BENCH="$BUILD_DIR/bench_backup_bench"
[ -x "$BENCH" ] || { echo "Build first: make bench (then $BENCH is there)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tillbrook-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export TILLBROOK_BENCH_DIR="$WORK/data" TILLBROOK_BENCH_MB="$SIZE_MB" TILLBROOK_BENCH_DATA="$DATA"

"$BENCH" --build-only > /dev/null
DB="$TILLBROOK_BENCH_DIR/family.db"
OURS="$WORK/bench-backup.zip"
MB=$(awk -v b="$(stat -c %s "$DB")" 'BEGIN { printf "%.1f", b / 1e6 }')

declare -A TIMES MEMORY

# Runs a command under /usr/bin/time; adds its seconds and peak MiB to the label's lists.
measure() {
    local label=$1; shift
    sync
    /usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$@" > "$WORK/out.txt" 2>&1 ||
        { cat "$WORK/out.txt" "$WORK/time.txt" >&2; exit 1; }
    read -r seconds kilobytes < <(tail -n 1 "$WORK/time.txt")
    TIMES[$label]+="$seconds "
    MEMORY[$label]+="$((kilobytes / 1024)) "
}

median() { tr ' ' '\n' <<< "$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
largest() { tr ' ' '\n' <<< "$1" | grep . | sort -g | tail -n 1; }

TOOLS_CHECK='unzip -p "$1" family.db > "$2/extracted.db" && sha256sum "$2/extracted.db" &&
    sqlite3 "$2/extracted.db" "PRAGMA integrity_check"'
TOOLS_CREATE='sqlite3 "$3" ".backup $2/snapshot.db" && zip -6 -q -j "$2/tools.zip" "$2/snapshot.db"'
TOOLS_PIGZ='sqlite3 "$3" ".backup $2/snapshot.db" && pigz -6 -K -q -c "$2/snapshot.db" > "$2/tools.zip"'
TOOLS_STORED='sqlite3 "$3" ".backup $2/snapshot.db" && zip -0 -q -j "$2/tools.zip" "$2/snapshot.db"'

for round in $(seq "$ROUNDS"); do
    rm -f "$OURS" "$WORK"/snapshot.db "$WORK"/tools.zip
    measure create "$BENCH" --benchmark_filter=BM_BackupCreate
    measure create_tools bash -c "$TOOLS_CREATE" _ "$OURS" "$WORK" "$DB"
    rm -f "$WORK"/snapshot.db "$WORK"/tools.zip
    measure create_pigz bash -c "$TOOLS_PIGZ" _ "$OURS" "$WORK" "$DB"
    rm -f "$WORK"/snapshot.db "$WORK"/tools.zip
    measure create_stored bash -c "$TOOLS_STORED" _ "$OURS" "$WORK" "$DB"
    rm -f "$WORK"/snapshot.db "$WORK"/tools.zip
    measure check "$BENCH" --benchmark_filter=BM_BackupCheck
    measure check_tools bash -c "$TOOLS_CHECK" _ "$OURS" "$WORK" "$DB"
    rm -f "$WORK"/extracted.db
    measure restore "$BENCH" --benchmark_filter=BM_BackupRestore
    measure restore_tools bash -c "$TOOLS_CHECK && $TOOLS_CREATE && sqlite3 \"\$3\" \".restore \$2/extracted.db\"" \
        _ "$OURS" "$WORK" "$DB"
    rm -f "$WORK"/extracted.db "$WORK"/snapshot.db "$WORK"/tools.zip
    rm -f "$WORK/bench-backup.tbackup"
    measure enc_create "$BENCH" --benchmark_filter=BM_EncryptedCreate
    measure enc_restore "$BENCH" --benchmark_filter=BM_EncryptedRestore
    rm -f "$WORK/bench-backup.tbackup"
    measure kdf "$BENCH" --benchmark_filter=BM_KeyDerivation
    echo "round $round of $ROUNDS done" >&2
done

echo "Database: $MB MB of $DATA document copies; medians of $ROUNDS rounds"
printf '%-40s %9s %12s\n' step seconds "peak MiB"
for label in create create_tools create_pigz create_stored check check_tools restore restore_tools \
    enc_create enc_restore kdf; do
    case $label in
        create) name="create (ours)" ;;
        create_tools) name="sqlite3 .backup + zip -6" ;;
        create_pigz) name="sqlite3 .backup + pigz -6 (zip)" ;;
        create_stored) name="sqlite3 .backup + zip -0 (for reference)" ;;
        check) name="check (ours)" ;;
        check_tools) name="unzip + sha256sum + integrity_check" ;;
        restore) name="restore (ours)" ;;
        restore_tools) name="check tools + create tools + .restore" ;;
        enc_create) name="encrypted create (ours)" ;;
        enc_restore) name="encrypted restore (ours)" ;;
        kdf) name="one Argon2id derivation (256 MiB, ops 3)" ;;
    esac
    printf '%-40s %9s %12s\n' "$name" "$(median "${TIMES[$label]}")" "$(largest "${MEMORY[$label]}")"
done
for pair in create:create_tools create:create_pigz check:check_tools restore:restore_tools create:create_stored; do
    ours=${pair%%:*} tools=${pair##*:}
    awk -v a="$(median "${TIMES[$ours]}")" -v b="$(median "${TIMES[$tools]}")" -v o="$ours" \
        -v t="$tools" 'BEGIN { printf "ratio %-8s vs %-14s %5.2fx\n", o, t, a / b }'
done
# Encryption's own cost: the encrypted step less its derivations (a restore checks twice,
# once for the question and again before it changes anything; the bench runs the restore
# alone, so once here), over the plain step. Memory beyond Argon2id's 256 MiB.
kdf=$(median "${TIMES[kdf]}")
for pair in enc_create:create:1 enc_restore:restore:1; do
    IFS=: read -r enc plain derivations <<< "$pair"
    awk -v e="$(median "${TIMES[$enc]}")" -v p="$(median "${TIMES[$plain]}")" -v k="$kdf" \
        -v n="$derivations" -v em="$(largest "${MEMORY[$enc]}")" -v pm="$(largest "${MEMORY[$plain]}")" \
        -v o="$enc" 'BEGIN { printf "%-12s adds %5.1f%% beyond the key derivation; memory %d MiB beyond plain + 256 MiB\n",
            o, (e - n * k - p) / p * 100, em - pm - 256 }'
done
echo "Archive sizes: ours $(stat -c %s "$OURS") bytes; database $(stat -c %s "$DB") bytes"
