// Backup, check and restore of a family database holding large document copies.
//
// Run bench/backup_bench.sh for the full comparison with the sqlite3 and zip tools and peak
// memory figures. Directly: TILLBROOK_BENCH_DIR=<folder> TILLBROOK_BENCH_MB=<size>
// bench_backup_bench [--build-only] [benchmark flags]. Without TILLBROOK_BENCH_DIR a temporary
// folder is used and removed at exit.

#include <array>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "backup/backup_store.h"
#include "backup/encrypted_archive.h"
#include "common/text.h"
#include "store/family_store.h"

namespace {

// Also the size of every generated row, so the database grows in whole documents: at the default
// 500 MB the loop below writes 20 rows, and TILLBROOK_BENCH_MB=30 gives 2 rows (50 MB), because a
// document starts whenever less than the target has been written.
constexpr qint64 DOCUMENT_BYTES = 25 * 1024 * 1024; // the largest document the app accepts

// Owns the fallback folder when TILLBROOK_BENCH_DIR is unset; destroying it at exit deletes the
// folder and the database inside it.
std::unique_ptr<QTemporaryDir> g_temporary;
// Set once in main before any benchmark runs; every path below is built from it.
QString g_folder;

QString database_path()
{
    return QDir(g_folder).filePath("family.db");
}
// Beside the data folder: backups never go inside it.
QString archive_path()
{
    // cleanPath folds the "..", so a folder /tmp/abc gives /tmp/bench-backup.zip; outside a
    // QTemporaryDir the archive is therefore not deleted with it.
    return QDir::cleanPath(QDir(g_folder).filePath("../bench-backup.zip"));
}
QString encrypted_path()
{
    // The encrypted counterpart of archive_path, in the same parent folder.
    return QDir::cleanPath(QDir(g_folder).filePath("../bench-backup.tbackup"));
}

// The program's own cost of encryption: the key derivation at the default settings.
const encrypted_archive::Passphrase& bench_passphrase()
{
    // Both values are function-local statics, so they are built on the first call and shared by
    // every encrypted benchmark after it.
    static QString text = QStringLiteral("a bench passphrase of some length");
    static const encrypted_archive::Passphrase passphrase =
        encrypted_archive::Passphrase::take(text);
    return passphrase;
}

// Fills the database with incompressible documents (like scans and photos) up to the size
// asked for, once; later runs reuse the file.
void build_database()
{
    // Only existence is checked, so a changed TILLBROOK_BENCH_MB or TILLBROOK_BENCH_DATA has no
    // effect until family.db is deleted.
    if (QFileInfo::exists(database_path()))
        return;
    // qEnvironmentVariableIntValue returns 0 for an unset or non-numeric value, so that case, like
    // zero or a negative value, falls back to 500.
    const qint64 megabytes = qEnvironmentVariableIntValue("TILLBROOK_BENCH_MB") > 0
                                 ? qEnvironmentVariableIntValue("TILLBROOK_BENCH_MB")
                                 : 500;
    // TILLBROOK_BENCH_DATA=compressible fills it with documents deflate shrinks.
    const bool compressible = qEnvironmentVariable("TILLBROOK_BENCH_DATA") == u"compressible";
    // A fixed vocabulary for the compressible mode; each word of a block is one of these six,
    // picked by state % 6.
    static const std::array<quint64, 6> WORDS{0x2065687420666f20ull, 0x6e6f697461636964ull,
                                              0x0a2e796c69616420ull, 0x3030352065736f64ull,
                                              0x656e6f20676d2020ull, 0x746e656974617020ull};
    // One member is saved so every document row can carry a real member_id.
    FamilyStore family(database_path());
    Json member = Json::object();
    member["name"] = "Ada";
    const qint64 member_id = family.save(member);

    auto db = family.connect();
    // IF NOT EXISTS keeps this harmless when the table is already there.
    db.exec("CREATE TABLE IF NOT EXISTS medical_documents (id INTEGER PRIMARY KEY, member_id "
            "INTEGER NOT NULL, title TEXT NOT NULL, record_date TEXT NOT NULL, provider TEXT NOT "
            "NULL, notes TEXT NOT NULL, filename TEXT NOT NULL, content BLOB NOT NULL, added_at "
            "TEXT NOT NULL)");
    // One document's worth of 64-bit words (25 MiB / 8 = 3,276,800), refilled in place for each
    // row.
    std::vector<quint64> block(DOCUMENT_BYTES / sizeof(quint64));
    // The xorshift state must not be zero: a zero state stays zero under the shifts below, and
    // every block would be all zeros.
    quint64 state = 0x9E3779B97F4A7C15ull;
    // All rows go into one transaction; if an exception leaves it uncommitted, SQLiteCpp's
    // Transaction rolls it back in its destructor.
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO medical_documents (member_id, title, record_date, "
                                 "provider, notes, filename, content, added_at) VALUES (?, "
                                 "'Scan', '2025-01-02', '', '', 'scan.pdf', ?, "
                                 "'2025-01-02T10:00:00')");
    // The comparison is in bytes (megabytes * 1 MiB), and the step is one whole document.
    for (qint64 written = 0; written < megabytes * 1024 * 1024; written += DOCUMENT_BYTES) {
        // The state carries on from one document to the next, so no two documents share content.
        for (auto& word : block) {
            // The 13, 7, 17 xorshift64 steps.
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            // Compressible documents (text, uncompressed images) repeat a few words.
            word = compressible ? WORDS[state % WORDS.size()] : state;
        }
        insert.bind(1, static_cast<int64_t>(member_id));
        // bindNoCopy hands SQLite the block's memory without copying it, so the block must stay
        // unchanged until exec; it is only refilled after reset.
        insert.bindNoCopy(2, block.data(), int(DOCUMENT_BYTES));
        insert.exec();
        // reset makes the statement reusable for the next row; the member binding is simply set
        // again each time.
        insert.reset();
    }
    transaction.commit();
}

double database_bytes()
{
    // The database file's size on disk, used as the byte count behind every throughput figure.
    return double(QFileInfo(database_path()).size());
}

void BM_BackupCreate(benchmark::State& state)
{
    build_database();
    const BackupStore store{FamilyStore(database_path())};
    for (auto _ : state) {
        // Deleting the previous archive is kept out of the timed region, so each timed create
        // writes a fresh file.
        state.PauseTiming();
        QFile::remove(archive_path());
        state.ResumeTiming();
        store.create(archive_path());
    }
    // Throughput is counted in database bytes, not archive bytes, so create, check and restore
    // figures compare directly.
    state.SetBytesProcessed(int64_t(database_bytes() * double(state.iterations())));
}

void BM_BackupCheck(benchmark::State& state)
{
    build_database();
    const BackupStore store{FamilyStore(database_path())};
    // Reuses the archive left by BM_BackupCreate when that ran first; otherwise makes one here,
    // before and outside the timed loop.
    if (!QFileInfo::exists(archive_path()))
        store.create(archive_path());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.inspect(archive_path()));
    state.SetBytesProcessed(int64_t(database_bytes() * double(state.iterations())));
}

void BM_BackupRestore(benchmark::State& state)
{
    build_database();
    const BackupStore store{FamilyStore(database_path())};
    if (!QFileInfo::exists(archive_path()))
        store.create(archive_path());
    for (auto _ : state) {
        // The timed restore includes writing the safety copy whose path it returns.
        const QString safety = store.restore(archive_path());
        state.PauseTiming();
        QFile::remove(safety); // the safety copy is part of the work, but not of the disk budget
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(database_bytes() * double(state.iterations())));
}

void BM_EncryptedCreate(benchmark::State& state)
{
    build_database();
    const BackupStore store{FamilyStore(database_path())};
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(encrypted_path());
        state.ResumeTiming();
        // The same call as the plain backup, with the backup kind and a passphrase added; the
        // output goes to the .tbackup path.
        store.create(encrypted_path(), BackupStore::MANUAL_BACKUP, &bench_passphrase());
    }
    state.SetBytesProcessed(int64_t(database_bytes() * double(state.iterations())));
}

void BM_EncryptedRestore(benchmark::State& state)
{
    build_database();
    const BackupStore store{FamilyStore(database_path())};
    // As in BM_BackupCheck, an encrypted archive is made untimed if an earlier benchmark has not
    // left one.
    if (!QFileInfo::exists(encrypted_path()))
        store.create(encrypted_path(), BackupStore::MANUAL_BACKUP, &bench_passphrase());
    for (auto _ : state) {
        // The same Passphrase object that sealed the archive.
        const QString safety = store.restore(encrypted_path(), &bench_passphrase());
        state.PauseTiming();
        QFile::remove(safety);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(database_bytes() * double(state.iterations())));
}

// One Argon2id derivation at the default settings: what encryption adds on top of the stream.
void BM_KeyDerivation(benchmark::State& state)
{
    // The input is a zero-byte file, so sealing it leaves the derivation as almost all of the
    // measured time.
    const QString plain = QDir(QDir::tempPath()).filePath("tillbrook-bench-empty");
    const QString sealed = plain + ".sealed";
    // The temporary QFile creates or empties the file and closes it when the statement ends.
    QFile(plain).open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (auto _ : state) {
        // Empties the sealed output before each encryption so every iteration starts from the same
        // state.
        QFile(sealed).open(QIODevice::WriteOnly | QIODevice::Truncate);
        encrypted_archive::encrypt_file(plain, sealed, bench_passphrase());
    }
    QFile::remove(plain);
    QFile::remove(sealed);
}

// Each benchmark runs exactly once; UseRealTime reports wall-clock time, which counts the time
// spent waiting on the disk that CPU time would miss.
BENCHMARK(BM_BackupCreate)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BackupCheck)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BackupRestore)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_EncryptedCreate)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_EncryptedRestore)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_KeyDerivation)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    g_folder = qEnvironmentVariable("TILLBROOK_BENCH_DIR");
    if (g_folder.isEmpty()) {
        // The folder lives until static destruction at exit.
        g_temporary = std::make_unique<QTemporaryDir>();
        g_folder = g_temporary->path();
    }
    // mkpath also creates a TILLBROOK_BENCH_DIR that does not exist yet, since build_database
    // opens a file inside it.
    QDir().mkpath(g_folder);
    for (int i = 1; i < argc; ++i) {
        // --build-only returns before benchmark::Initialize, so it only builds the database and
        // prints its size in millions of bytes (the default 20 documents alone are 524.288 of
        // them).
        if (std::string(argv[i]) == "--build-only") {
            build_database();
            std::cout << "database: " << u8(database_path()) << " (" << database_bytes() / 1e6
                      << " MB)\n";
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
