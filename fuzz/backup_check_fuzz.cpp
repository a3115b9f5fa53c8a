// libFuzzer target: the backup check, from opening the ZIP and reading its manifest to refusing
// or accepting it. Built and run by scripts/fuzz-backup-check with AddressSanitizer and
// UndefinedBehaviorSanitizer; never part of the regular build.
//
// Three modes, chosen by TILLBROOK_FUZZ_MODE:
//   archive (the default)  the input is the archive file; one that starts like an encrypted
//                          backup is opened as one, with the tests' passphrase;
//   encrypted              the input is an archive, encrypted with that passphrase before the
//                          check, so every run goes through decryption to the archive checks;
//   database               the input is family.db, wrapped in a valid archive with a correct
//                          manifest, so every run reaches the database checks. An archive the
//                          check accepts is also restored, and the restored records must read.
//
// Besides crashes, leaks and undefined behaviour, it stops on any refusal whose text is not one
// of the check's own sentences, on a working file left in the data folder, on a refusal that
// changed the live file, and (database mode) on an accepted backup that fails to restore or read.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <zip.h>

#include "backup/backup_sentences.h"
#include "backup/backup_store.h"
#include "backup/encrypted_archive.h"
#include "common/errors.h"
#include "store/family_store.h"

namespace {

const std::set<std::string> CHECK_SENTENCES{
    "This file is not a valid Tillbrook backup.",
    "This is not a supported Tillbrook backup.",
    "This backup is too large to restore with this version.",
    "This backup format is not supported.",
    "There is not enough free space to check this backup.",
    "The backup is damaged: its contents do not match its checksum.",
    "The backup database is damaged.",
    "This backup does not contain Tillbrook family records.",
    "The family records are not compatible with this version.",
    "The backup exceeds the seven-member family limit.",
    "This backup was made by a newer version of Tillbrook.",
    "There is no backup file at this location.",
    backup_sentences::WRONG_PASSPHRASE,
    backup_sentences::ENCRYPTED_DAMAGED,
    backup_sentences::ENCRYPTED_TRUNCATED,
    backup_sentences::ENCRYPTION_OUT_OF_RANGE,
};

// The passphrase and the cheapest key derivation of the tests' encrypted backups (the seeds).
const char* const PASSPHRASE = "correct horse battery";
constexpr encrypted_archive::KdfSettings CHEAP{1, 8192};

bool encrypted_mode()
{
    static const bool encrypted = qEnvironmentVariable("TILLBROOK_FUZZ_MODE") == u"encrypted";
    return encrypted;
}

const encrypted_archive::Passphrase& passphrase()
{
    static QString text = QString::fromLatin1(PASSPHRASE);
    static const encrypted_archive::Passphrase taken = encrypted_archive::Passphrase::take(text);
    return taken;
}

// A header that asks for a costly derivation: refused by the caps (a unit test holds that),
// but up to the caps a run could take seconds and a gigabyte; such inputs are skipped.
bool costly_header(const std::uint8_t* data, std::size_t size)
{
    using namespace encrypted_archive;
    if (size < std::size_t(HEADER_SIZE) || std::memcmp(data, MAGIC, MAGIC_SIZE) != 0)
        return false;
    const auto ops = qFromLittleEndian<quint64>(data + MAGIC_SIZE + 2);
    const auto memory = qFromLittleEndian<quint64>(data + MAGIC_SIZE + 10);
    return (ops <= MAX_OPS && ops > 4) || (memory <= MAX_MEMORY && memory > (1u << 20));
}

bool database_mode()
{
    static const bool database = qEnvironmentVariable("TILLBROOK_FUZZ_MODE") == u"database";
    return database;
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

[[noreturn]] void fault(const std::string& what)
{
    std::fprintf(stderr, "backup check fault: %s\n", what.c_str());
    std::abort();
}

// Small enough that an archive claiming gigabytes is refused at once rather than slowing every
// run down; the size rules are the same at any limit.
constexpr qint64 SIZE_LIMIT = 16 * 1024 * 1024;

struct Setting
{
    QTemporaryDir folder;
    QString archive;
    std::unique_ptr<FamilyStore> family;
    std::unique_ptr<BackupStore> store;

    Setting()
    {
        qputenv("LOCALAPPDATA", QDir(folder.path()).filePath("local").toUtf8());
        family = std::make_unique<FamilyStore>();
        store = std::make_unique<BackupStore>(*family, SIZE_LIMIT);
        archive = QDir(folder.path()).filePath("input.zip");
        encrypted = QDir(folder.path()).filePath("input.tbackup");
        pristine = file_bytes(family->path());
    }

    // The database input inside an archive the check's file steps accept.
    void wrap(const std::uint8_t* data, std::size_t size)
    {
        const QString database = QDir(folder.path()).filePath("input.db");
        {
            QFile file(database);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
                fault("could not write the input");
        }
        manifest = "{\"format\": \"Tillbrook-PHR-backup\", \"version\": 1, \"created\": "
                   "\"2025-03-04T21:05:09\", \"sha256\": \"" +
                   BackupStore::digest(database).toStdString() + "\"}";
        zip_t* zip =
            zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        // Stored, not deflated: compressing every input would cost more than the check itself.
        zip_int64_t member = -1;
        if (!zip ||
            (member = zip_file_add(
                 zip, "family.db",
                 zip_source_file(zip, QFile::encodeName(database).constData(), 0, 0), 0)) < 0 ||
            zip_set_file_compression(zip, zip_uint64_t(member), ZIP_CM_STORE, 0) < 0 ||
            zip_file_add(zip, "manifest.json",
                         zip_source_buffer(zip, manifest.data(), manifest.size(), 0), 0) < 0 ||
            zip_close(zip) != 0)
            fault("could not wrap the input");
    }

    // Puts the live file back as it was before an accepted backup was restored over it.
    void reset_live()
    {
        QFile::remove(family->path());
        QFile file(family->path());
        if (!file.open(QIODevice::WriteOnly) || file.write(pristine) != pristine.size())
            fault("could not reset the live file");
        file.close();
        QDir(store->safety_backups()).removeRecursively();
        QFile::remove(store->history_path());
    }

    // The archive in `archive` encrypted into `encrypted`.
    void encrypt()
    {
        QFile::remove(encrypted);
        QFile(encrypted).open(QIODevice::WriteOnly);
        encrypted_archive::encrypt_file(archive, encrypted, passphrase(), CHEAP);
    }

    QString encrypted;
    QByteArray pristine;
    std::string manifest;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setting setting;
    if (costly_header(data, size))
        return 0;
    if (database_mode()) {
        setting.wrap(data, size);
    } else {
        QFile file(setting.archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            fault("could not write the input");
    }
    const bool sealed =
        size >= std::size_t(encrypted_archive::MAGIC_SIZE) &&
        std::memcmp(data, encrypted_archive::MAGIC, encrypted_archive::MAGIC_SIZE) == 0;
    QString input = setting.archive;
    if (encrypted_mode()) {
        setting.encrypt();
        input = setting.encrypted;
    } else if (sealed && !database_mode()) {
        QFile::remove(setting.encrypted);
        if (!QFile::rename(setting.archive, setting.encrypted))
            fault("could not name the input");
        input = setting.encrypted;
    }
    try {
        setting.store->inspect(input, &passphrase());
        if (database_mode()) {
            // Accepted: it must restore, and the program must read what it restored.
            try {
                setting.store->restore(input, &passphrase());
                const FamilyStore restored(setting.family->path());
                restored.members();
                restored.drafts();
            } catch (const std::exception& error) {
                fault(std::string("accepted, but the restore or a read failed: ") + error.what());
            }
            setting.reset_live();
        }
    } catch (const ValidationError& error) {
        if (!CHECK_SENTENCES.count(error.what()))
            fault(std::string("refused with another text: ") + error.what());
    } catch (const std::exception& error) {
        fault(std::string("failed outside the check's sentences: ") + error.what());
    }
    if (file_bytes(setting.family->path()) != setting.pristine)
        fault("the live file changed");
    const QStringList left = QDir(setting.family->data_folder())
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (left != QStringList{QStringLiteral("family.db")})
        fault("working files left in the data folder: " + left.join(u' ').toStdString());
    return 0;
}
