/*
 * Writes one member's emergency card as a PDF from the command line. run first checks that the
 * family database file exists, and returns 1 if it does not. It then picks the member named by
 * --member from FamilyStore::members and the format from --format. It builds a CardSheet from
 * them, saves card_pdf's bytes at the absolute path and prints that path, then the titles of any
 * sections that were shortened. run returns 0 when every line printed and -1 when printing failed.
 * emergency_card_command hands out the one shared instance.
 */
#include "records/emergency_card_command.h"

#include <QDir>
#include <QFileInfo>

#include "common/console_text.h"
#include "common/text.h"
#include "records/emergency_card_sheet.h"
#include "store/database.h"
#include "store/family_store.h"

namespace {

using command_line::Console;
using command_line::Option;
using command_line::Options;

// This option both selects the mode and carries its value, the output path, which run reads back
// through the same name.
const QString CARD_MODE = QStringLiteral("--emergency-card");

class EmergencyCardCommand : public command_line::Command
{
public:
    QString summary() const override
    {
        return QStringLiteral("write a member's emergency card as a one-page PDF");
    }
    std::vector<Option> options() const override
    {
        return {
            {CARD_MODE, QStringLiteral("PATH"), QStringLiteral("the path of the PDF to write")},
            Option{QStringLiteral("--member"), QStringLiteral("NAME|ID"),
                   QStringLiteral("a family member's name or number"),
                   QStringLiteral("whose card: the member's name (any case) or number")}
                .required_option(),
            {QStringLiteral("--format"),
             QStringLiteral("FORMAT"),
             QStringLiteral("wallet or fridge"),
             QStringLiteral("a wallet card or a letter-size sheet (default: wallet)"),
             {QStringLiteral("wallet"), QStringLiteral("fridge")}},
            {QStringLiteral("--include-insurance"),
             {},
             {},
             QStringLiteral("print the health insurance number too")},
        };
    }
    // Fonts are needed because CardSheet measures and draws every text with card_font.
    command_line::Needs needs(const Options&) const override { return command_line::Needs::fonts; }
    int run(const Options& options, const Console& console) const override;
};

int EmergencyCardCommand::run(const Options& options, const Console& console) const
{
    const QString database =
        QDir(DatabaseFile::default_data_folder()).filePath(QStringLiteral("family.db"));
    // A mistaken setting must not make an empty database just to find nobody in it.
    if (!QFileInfo(database).isFile()) {
        print_line(console.err, QStringLiteral("There are no Tillbrook family records at %1.")
                                    .arg(printable(QDir::toNativeSeparators(database))));
        return 1;
    }
    const Json member =
        member_named(FamilyStore().members(), options.value(QStringLiteral("--member")));
    // Any value but "fridge", an absent option included, gives the wallet card.
    const CardFormat format = options.value(QStringLiteral("--format")) == u"fridge"
                                  ? CardFormat::fridge
                                  : CardFormat::wallet;
    const CardSheet sheet(
        member, {format, options.has(QStringLiteral("--include-insurance")), QDate::currentDate()});
    // Made absolute so the path printed below names the real file, whatever the working folder.
    const QString path = QFileInfo(options.value(CARD_MODE)).absoluteFilePath();
    save_private_file(path, card_pdf(sheet));
    bool printed = print_line(console.out, QStringLiteral("Emergency card saved: ") +
                                               printable(QDir::toNativeSeparators(path)));
    // Once a print fails, `printed` stays false, so no later line is tried and run returns -1
    // instead of 0.
    if (const QStringList shortened = sheet.shortened(); !shortened.isEmpty())
        printed = printed && print_line(console.out, QStringLiteral("Shortened to fit: ") +
                                                         shortened.join(QStringLiteral(", ")));
    return printed ? 0 : -1;
}

} // namespace

const command_line::Command& emergency_card_command()
{
    // A function-local static: built on the first call, then the same object is returned by
    // reference every time.
    static const EmergencyCardCommand command;
    return command;
}
