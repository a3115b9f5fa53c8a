#pragma once

// Reading an emergency card PDF back with outside tools: poppler for the text and the page
// image, zbarimg for the QR code.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

#define SKIP_WITHOUT_TOOL(tool)                                                                    \
    if (QStandardPaths::findExecutable(QStringLiteral(tool)).isEmpty())                            \
    GTEST_SKIP() << tool " is not installed"

class CardPdf
{
public:
    explicit CardPdf(const QByteArray& pdf) : m_path(m_folder.filePath(QStringLiteral("card.pdf")))
    {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf);
    }

    const QString& path() const { return m_path; }

    // A tool's standard output (its exit status checked), as UTF-8.
    static QString run(const QString& tool, const QStringList& arguments, int* status = nullptr)
    {
        QProcess process;
        process.start(tool, arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << tool.toStdString();
        if (status)
            *status = process.exitCode();
        else
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString text() const
    {
        return run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), m_path, "-"});
    }

    int pages() const
    {
        const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                               .match(run(QStringLiteral("pdfinfo"), {m_path}));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    // The first page as an image file at `dpi` (png, or pgm for `gray`).
    QString page_image(int dpi, bool gray = false) const
    {
        const QString stem = m_folder.filePath(QStringLiteral("page"));
        run(QStringLiteral("pdftoppm"),
            {gray ? QStringLiteral("-gray") : QStringLiteral("-png"), QStringLiteral("-r"),
             QString::number(dpi), QStringLiteral("-singlefile"), m_path, stem});
        return stem + (gray ? QStringLiteral(".pgm") : QStringLiteral(".png"));
    }

    // The QR code's text as a phone would read it from the page printed at `dpi`.
    std::optional<QString> qr(int dpi = 150) const
    {
        int status = 0;
        QString text =
            run(QStringLiteral("zbarimg"),
                {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                 QStringLiteral("-Sqrcode.enable"), page_image(dpi)},
                &status);
        if (status != 0)
            return std::nullopt;
        if (text.endsWith(u'\n'))
            text.chop(1);
        return text;
    }

private:
    QTemporaryDir m_folder;
    QString m_path;
};
