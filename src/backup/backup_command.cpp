#include "backup/backup_command.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

#include "backup/backup_store.h"
#include "common/text.h"
#include "store/family_store.h"

namespace {

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

// The value after a flag, or nothing when it is missing.
std::optional<QString> value_after(const QStringList& arguments, const QString& flag)
{
    const qsizetype at = arguments.indexOf(flag);
    if (at < 0 || at + 1 >= arguments.size() || arguments[at + 1].startsWith(u'-'))
        return std::nullopt;
    return arguments[at + 1];
}

} // namespace

std::optional<int> run_backup_command(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    const bool make = arguments.contains(QStringLiteral("--backup"));
    const bool check = arguments.contains(QStringLiteral("--check-backup"));
    if (!make && !check)
        return std::nullopt;
    const QString flag = make ? QStringLiteral("--backup") : QStringLiteral("--check-backup");
    const std::optional<QString> path = value_after(arguments, flag);
    if (!path) {
        print(err, QStringLiteral("tillbrook: %1 needs the path of the backup file.").arg(flag));
        return 2;
    }
    const QString absolute = QFileInfo(*path).absoluteFilePath();
    try {
        if (make) {
            const QString kind = value_after(arguments, QStringLiteral("--kind"))
                                     .value_or(QString::fromLatin1(BackupStore::MANUAL_BACKUP));
            const QString made = BackupStore(FamilyStore()).create(absolute, kind);
            print(out, QStringLiteral("Backup saved: ") + QDir::toNativeSeparators(made));
            return 0;
        }
        // Checking reads the archive only; the store is needed for its limits and folders.
        const Json facts = BackupStore(FamilyStore()).inspect(absolute);
        print(out, QStringLiteral("Backup checked: ") + QDir::toNativeSeparators(absolute));
        for (const auto& [key, value] : facts.items())
            if (key != "sha256")
                print(out,
                      qs(key) + QStringLiteral(": ") +
                          (value.is_string() ? qs(value.get<std::string>()) : qs(value.dump())));
        return 0;
    } catch (const std::exception& e) {
        print(err, qs(e.what()));
        return 1;
    }
}
