#include <QDirIterator>
#include <QElapsedTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <set>

#include "backup/backup_sentences.h"
#include "backup/encrypted_archive.h"
#include "backup_store_fixture.h"
#include "common/errors.h"
#include "common/progress.h"

namespace {

using namespace encrypted_archive;
namespace sentence = backup_sentences;

// Argon2id at its smallest, so a test can derive thousands of keys.
constexpr KdfSettings CHEAP{1, 8192};
const QString PASS = QStringLiteral("correct horse battery");

Passphrase passphrase(QString text = PASS)
{
    return Passphrase::take(text);
}

// What a check of `path` fails with, and whether it failed with a sentence for the user.
std::string check_failure(const BackupStore& store, const QString& path, const QString& text = PASS)
{
    const Passphrase secret = passphrase(text);
    try {
        store.checked(path, &secret);
    } catch (const ValidationError& error) {
        return error.what();
    } catch (const std::exception& error) {
        return std::string("not a sentence: ") + error.what();
    }
    return "(no error)";
}

} // namespace

class EncryptedBackupTest : public BackupStoreTest
{
protected:
    void SetUp() override
    {
        BackupStoreTest::SetUp();
        store.emplace(*family);
        store->set_kdf(CHEAP);
    }

    QString make_encrypted(const QString& name = "family.tbackup")
    {
        const Passphrase secret = passphrase();
        return store->create(out(name), BackupStore::MANUAL_BACKUP, &secret);
    }

    std::optional<BackupStore> store;
};

TEST_F(EncryptedBackupTest, RoundTripRestoresTheRecordsAndLeavesNothingPlainBehind)
{
    const QString archive = make_encrypted();
    const QByteArray bytes = read_bytes(archive);
    EXPECT_TRUE(bytes.startsWith("TBKCRYPT"));
    // Nothing of the archive inside can be read: no ZIP signature, no member names.
    EXPECT_FALSE(bytes.contains("PK\x03\x04"));
    EXPECT_FALSE(bytes.contains("manifest.json"));
    EXPECT_TRUE(store->history()[0].value("encrypted", false));
    expect_no_working_files();

    const Passphrase secret = passphrase();
    const Json facts = store->inspect(archive, &secret);
    EXPECT_EQ(facts["members"], 2);
    EXPECT_EQ(facts["encrypted"], "yes");

    family->save(person("Later"));
    store->restore(archive, &secret);
    EXPECT_EQ(member_names(*family), (QStringList{"Ada", "Grace"}));
    // The safety copy stays beside the live file, plain, and is listed as such.
    EXPECT_FALSE(store->history()[0].contains("encrypted"));
    expect_no_working_files();
}

// The archive is encrypted while it is written: at no moment of the writing is a plain ZIP
// anywhere, neither beside the destination nor in the data folder's working files.
TEST_F(EncryptedBackupTest, NoPlainArchiveExistsWhileOneIsWritten)
{
    // Enough records that the writing reports progress more than once.
    QByteArray scan(3 << 20, '\0');
    for (qsizetype i = 0; i < scan.size(); ++i)
        scan[i] = char((i * 7919) % 251);
    add_document(*family, ada, scan);
    auto plain_archives = [&] {
        QStringList found;
        for (const QString& folder : {data_folder(), temp_path("out")}) {
            QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                if (read_bytes(path).startsWith("PK\x03\x04"))
                    found << path;
            }
        }
        return found;
    };
    int looks = 0;
    QStringList seen;
    {
        const progress::Scope watch([&](double) {
            ++looks;
            seen << plain_archives();
        });
        make_encrypted();
    }
    EXPECT_GE(looks, 2);
    EXPECT_EQ(seen, QStringList());
}

// A restore asks its question after a check: the key derived for the check is kept for the
// restore, and only for a file with the same salt and settings.
TEST_F(EncryptedBackupTest, TheKeyIsDerivedOncePerFileAndNeverReusedForAnother)
{
    const QString first = make_encrypted("first.tbackup");
    const QString second = make_encrypted("second.tbackup");
    const Passphrase secret = passphrase();
    auto derived_during = [](const std::function<void()>& action) {
        const std::uint64_t before = key_derivations();
        EXPECT_EQ(failure_of(action), "(no error)");
        return key_derivations() - before;
    };
    // The check before the question, then the restore: one derivation.
    EXPECT_EQ(derived_during([&] { store->inspect(first, &secret); }), 1u);
    EXPECT_EQ(derived_during([&] { store->restore(first, &secret); }), 0u);
    // Another file has another salt: its own key, and the first one's is not reused for it.
    EXPECT_EQ(derived_during([&] { store->inspect(second, &secret); }), 1u);
    EXPECT_EQ(derived_during([&] { store->inspect(first, &secret); }), 1u);
    const Passphrase wrong = passphrase("correct horse battery!");
    EXPECT_EQ(failure_of([&] { store->inspect(first, &wrong); }), sentence::WRONG_PASSPHRASE);
}

TEST_F(EncryptedBackupTest, WrongOrMissingPassphraseChangesNothing)
{
    const QString archive = make_encrypted();
    const QByteArray live = read_bytes(family->path());
    const Passphrase wrong = passphrase("correct horse battery!");
    EXPECT_EQ(failure_of([&] { store->restore(archive, &wrong); }), sentence::WRONG_PASSPHRASE);
    EXPECT_EQ(failure_of([&] { store->restore(archive); }), sentence::PASSPHRASE_NEEDED);
    EXPECT_EQ(read_bytes(family->path()), live);
    EXPECT_EQ(store->history().size(), 1u) << "a safety copy was made";
    expect_no_working_files();
}

// Any byte of the file, changed, is refused with one of the encrypted file's sentences: the
// header is authenticated by the first message and every chunk by its own tag.
TEST_F(EncryptedBackupTest, EveryChangedByteIsRefused)
{
    const QString archive = make_encrypted();
    const QByteArray original = read_bytes(archive);
    ASSERT_LT(original.size(), 64 * 1024) << "the table would take long";
    const std::set<std::string> expected{sentence::WRONG_PASSPHRASE,
                                         sentence::ENCRYPTED_DAMAGED,
                                         sentence::ENCRYPTION_OUT_OF_RANGE,
                                         sentence::ENCRYPTION_BELOW_MINIMUM,
                                         sentence::NEWER_BACKUP,
                                         sentence::PLAIN_NAMED_TBACKUP};
    const QString changed = out("changed.tbackup");
    for (qsizetype at = 0; at < original.size(); ++at) {
        QByteArray bytes = original;
        bytes[at] = char(bytes[at] ^ 0x5A);
        write_bytes(changed, bytes);
        const std::string failure = check_failure(*store, changed);
        if (!expected.count(failure))
            ADD_FAILURE() << "byte " << at << ": " << failure;
    }
    expect_no_working_files();
}

TEST_F(EncryptedBackupTest, HeaderAskingTooMuchIsRefusedBeforeAnyKeyIsDerived)
{
    const QString archive = make_encrypted();
    const QByteArray original = read_bytes(archive);
    struct Case
    {
        const char* what;
        quint16 version;
        KdfSettings kdf;
        const char* sentence;
    };
    const Case cases[] = {
        {"64 GiB of memory", 1, {3, quint64(64) << 30}, sentence::ENCRYPTION_OUT_OF_RANGE},
        {"just over the memory cap", 1, {3, MAX_MEMORY + 1}, sentence::ENCRYPTION_OUT_OF_RANGE},
        {"a huge ops limit", 1, {quint64(1) << 40, 8192}, sentence::ENCRYPTION_OUT_OF_RANGE},
        {"just over the passes cap", 1, {MAX_OPS + 1, 8192}, sentence::ENCRYPTION_OUT_OF_RANGE},
        {"no passes", 1, {0, 8192}, sentence::ENCRYPTION_BELOW_MINIMUM},
        {"less memory than the minimum", 1, {3, 8191}, sentence::ENCRYPTION_BELOW_MINIMUM},
        {"a newer format", 2, CHEAP, sentence::NEWER_BACKUP},
        {"version zero", 0, CHEAP, sentence::ENCRYPTED_DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray header =
            header_bytes(c.version, c.kdf, original.mid(26, 16), original.mid(42, 24));
        write_bytes(out("crafted.tbackup"), header + original.mid(HEADER_SIZE));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(check_failure(*store, out("crafted.tbackup")), c.sentence);
        EXPECT_LT(clock.elapsed(), 2000);
    }
}

// A flipped bit in the header (the key settings, the salt, the stream header) is told as what
// it may be, and opening it costs at most about twice a real backup's key: the settings a
// header may ask for are capped at what this program writes.
TEST_F(EncryptedBackupTest, ADamagedHeaderCostsAtMostAboutTwiceARealBackupsKey)
{
    const QString plain = temp_path("plain.bin");
    write_bytes(plain, incompressible(1000));
    const QString sealed = temp_path("sealed.bin");
    write_bytes(sealed, {});
    encrypt_file(plain, sealed, passphrase(), KdfSettings{});
    const QByteArray whole = read_bytes(sealed);
    const QString opened = temp_path("opened.bin");
    auto timed_open = [&](const QByteArray& bytes) {
        write_bytes(sealed, bytes);
        QFile::remove(opened);
        const Passphrase secret = passphrase();
        QElapsedTimer clock;
        clock.start();
        const std::string failure = failure_of([&] { decrypt_file(sealed, opened, secret); }, "");
        return std::pair{failure, clock.elapsed()};
    };
    const auto [none, real] = timed_open(whole);
    ASSERT_EQ(none, "") << "the real backup does not open";

    QByteArray flipped_salt = whole;
    flipped_salt[30] = char(flipped_salt[30] ^ 0x01);
    const QByteArray at_the_caps =
        header_bytes(VERSION, {MAX_OPS, MAX_MEMORY}, whole.mid(26, 16), whole.mid(42, 24)) +
        whole.mid(HEADER_SIZE);
    for (const auto& [what, bytes] : {std::pair{"a flipped bit of the salt", flipped_salt},
                                      std::pair{"settings at the caps", at_the_caps}}) {
        SCOPED_TRACE(what);
        const auto [failure, cost] = timed_open(bytes);
        EXPECT_EQ(failure, sentence::WRONG_PASSPHRASE);
        EXPECT_LT(cost, real * 5 / 2 + 300) << "a real backup's key took " << real << " ms";
    }
}

// A file cut short at a message boundary cannot be told from a whole one by its messages'
// tags alone; the final tag tells it.
TEST_F(EncryptedBackupTest, CutAtEveryChunkBoundaryIsIncomplete)
{
    for (const qsizetype plain_size : {3 * CHUNK + 100, 2 * CHUNK}) {
        SCOPED_TRACE(plain_size);
        const QString plain = temp_path("plain.bin");
        write_bytes(plain, incompressible(plain_size));
        const QString sealed = temp_path("sealed.bin");
        write_bytes(sealed, {});
        encrypt_file(plain, sealed, passphrase(), CHEAP);
        const QByteArray whole = read_bytes(sealed);

        const Passphrase secret = passphrase();
        const QString opened = temp_path("opened.bin");
        decrypt_file(sealed, opened, secret);
        EXPECT_EQ(read_bytes(opened), read_bytes(plain));
        QFile::remove(opened);

        const qsizetype first = HEADER_SIZE + 17;
        std::vector<std::pair<qsizetype, const char*>> cuts{
            {12, sentence::ENCRYPTED_TRUNCATED},
            {HEADER_SIZE, sentence::ENCRYPTED_TRUNCATED},
            {first + 5, sentence::ENCRYPTED_DAMAGED},
            {whole.size() - 1, sentence::ENCRYPTED_DAMAGED},
        };
        for (qsizetype at = first; at < whole.size(); at += CHUNK + 17)
            cuts.emplace_back(at, sentence::ENCRYPTED_TRUNCATED);
        for (const auto& [size, expected] : cuts) {
            SCOPED_TRACE(size);
            write_bytes(sealed, whole.left(size));
            EXPECT_EQ(failure_of([&] { decrypt_file(sealed, opened, secret); }), expected);
            EXPECT_FALSE(QFileInfo::exists(opened)) << "decrypted bytes left behind";
        }
        write_bytes(sealed, whole + "x");
        EXPECT_EQ(failure_of([&] { decrypt_file(sealed, opened, secret); }),
                  sentence::ENCRYPTED_DAMAGED);
        EXPECT_FALSE(QFileInfo::exists(opened));
    }
}

// The name says what a file is, so no ZIP tool is handed an encrypted one; a file whose name
// says otherwise is refused with a sentence that says what to do.
TEST_F(EncryptedBackupTest, NameAndKindMustAgree)
{
    const QString encrypted = make_encrypted();
    ASSERT_TRUE(QFile::copy(encrypted, out("renamed.zip")));
    EXPECT_EQ(check_failure(*store, out("renamed.zip")), sentence::ENCRYPTED_NAMED_ZIP);

    const QString plain = store->create(out("plain.zip"));
    ASSERT_TRUE(QFile::copy(plain, out("renamed.tbackup")));
    EXPECT_EQ(check_failure(*store, out("renamed.tbackup")), sentence::PLAIN_NAMED_TBACKUP);

    const Passphrase secret = passphrase();
    const Passphrase short_one = passphrase("too short");
    EXPECT_EQ(
        failure_of([&] { store->create(out("new.zip"), BackupStore::MANUAL_BACKUP, &secret); }),
        sentence::ENCRYPTED_NEEDS_EXTENSION);
    EXPECT_EQ(failure_of([&] { store->create(out("new.tbackup")); }), sentence::PLAIN_NOT_TBACKUP);
    EXPECT_EQ(failure_of([&] {
                  store->create(out("new.tbackup"), BackupStore::MANUAL_BACKUP, &short_one);
              }),
              sentence::PASSPHRASE_TOO_SHORT);
    EXPECT_FALSE(QFileInfo::exists(out("new.zip")));
    EXPECT_FALSE(QFileInfo::exists(out("new.tbackup")));
    expect_no_working_files();
}

TEST(PassphraseRules, LengthMatchAndHint)
{
    EXPECT_EQ(failure_of([] { check_new_passphrase("nine char", "nine char"); }),
              backup_sentences::PASSPHRASE_TOO_SHORT);
    // Characters, not bytes: nine letters with accents are still too short.
    EXPECT_EQ(failure_of([] { check_new_passphrase("ééééééééé", "ééééééééé"); }),
              backup_sentences::PASSPHRASE_TOO_SHORT);
    EXPECT_EQ(failure_of([] { check_new_passphrase("ten chars!", "ten chars?"); }),
              backup_sentences::PASSPHRASES_DIFFER);
    EXPECT_EQ(failure_of([] { check_new_passphrase("ten chars!", "ten chars!"); }), "(no error)");

    EXPECT_TRUE(strength_hint("short").startsWith("Too short"));
    EXPECT_TRUE(strength_hint("abcdefghij").startsWith("Fair"));
    EXPECT_TRUE(strength_hint("Abcdefghij12").startsWith("Good"));
    EXPECT_TRUE(strength_hint("four words at random").startsWith("Strong"));

    QString typed = QStringLiteral("ünïcode passphrase");
    const Passphrase taken = Passphrase::take(typed);
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_EQ(taken.length(), 18);
    EXPECT_EQ(QByteArray(taken.data(), qsizetype(taken.size())),
              QStringLiteral("ünïcode passphrase").toUtf8());
}
