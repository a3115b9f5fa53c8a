// libFuzzer target: the backup check, from opening the ZIP and reading its manifest to refusing
// or accepting it. Built and run by scripts/fuzz-backup-check with AddressSanitizer and
// UndefinedBehaviorSanitizer; never part of the regular build.
//
// Besides crashes, leaks and undefined behaviour, it stops on any refusal whose text is not one
// of the check's own sentences, and on a working file left in the data folder.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "backup/backup_store.h"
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
};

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
    }
};

[[noreturn]] void fault(const std::string& what)
{
    std::fprintf(stderr, "backup check fault: %s\n", what.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setting setting;
    {
        QFile file(setting.archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            fault("could not write the input");
    }
    try {
        setting.store->inspect(setting.archive);
    } catch (const ValidationError& error) {
        if (!CHECK_SENTENCES.count(error.what()))
            fault(std::string("refused with another text: ") + error.what());
    } catch (const std::exception& error) {
        fault(std::string("failed outside the check's sentences: ") + error.what());
    }
    const QStringList left = QDir(setting.family->data_folder())
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (left != QStringList{QStringLiteral("family.db")})
        fault("working files left in the data folder: " + left.join(u' ').toStdString());
    return 0;
}
