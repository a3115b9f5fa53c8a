/*
 * Checks that passphrase_file::read takes the passphrase from a file's first line and refuses
 * other kinds of file with a fixed sentence. A table of byte contents is written in turn to one
 * temporary file. Each case expects either the exact bytes read back or the ValidationError text
 * from a passphrase_file constant. On systems other than Windows, a named pipe, the path
 * temp_path("") gives and a missing file are checked as well.
 */
#include <QByteArray>
#include <QDir>
#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "backup/passphrase_file.h"
#include "common/errors.h"
#include "support/test_support.h"

using PassphraseFileTest = DataFolderTest;

// The passphrase is read as the UTF-8 bytes a person would type: a byte-order mark and the
// line end go, the rest of the file is never read, and a file in another encoding (whose
// passphrase typing would never match) is refused with the reason.
TEST_F(PassphraseFileTest, TheFirstLineAsUtf8OrTheReasonItIsRefused)
{
    // Non-ASCII text, so the UTF-8 cases hold multi-byte sequences that the Latin-1 case of the
    // same words does not.
    const QByteArray utf8 = QStringLiteral("pässwörd für alle").toUtf8();
    const QByteArray bom = "\xEF\xBB\xBF";
    // 1024 bytes is the longest first line accepted, since one more byte is refused as TOO_LONG;
    // the byte-order mark and CRLF around it do not count towards the limit.
    const QByteArray long_line(1024, 'x');
    struct Case
    {
        const char* what;
        QByteArray file;
        QByteArray passphrase; // empty: refused with `sentence`
        const char* sentence = nullptr;
    };
    const std::vector<Case> cases{
        {"plain line", "correct horse\n", "correct horse"},
        {"no line end", "correct horse", "correct horse"},
        {"CRLF", "correct horse\r\nsecond line\r\n", "correct horse"},
        {"UTF-8", utf8 + "\n", utf8},
        {"UTF-8 with a byte-order mark", bom + utf8 + "\r\n", utf8},
        {"long file, short first line", "correct horse\n" + QByteArray(100000, 'y'),
         "correct horse"},
        {"first line at the limit", long_line + "\nmore", long_line},
        {"first line at the limit, CRLF, mark", bom + long_line + "\r\n", long_line},
        {"first line over the limit", long_line + "x\n", {}, passphrase_file::TOO_LONG},
        {"no line end over the limit", QByteArray(5000, 'z'), {}, passphrase_file::TOO_LONG},
        {"Latin-1", "p\xE4ssw\xF6rd f\xFCr alle\n", {}, passphrase_file::NOT_UTF8},
        {"UTF-16 LE",
         QByteArray("\xFF\xFE", 2) + QByteArray("p\0w\0\n\0", 6),
         {},
         passphrase_file::UTF16},
        {"UTF-16 BE",
         QByteArray("\xFE\xFF", 2) + QByteArray("\0p\0w\0\n", 6),
         {},
         passphrase_file::UTF16},
        {"UTF-16 without a mark", QByteArray("p\0w\0d\0\n\0", 8), {}, passphrase_file::HOLDS_NUL},
        {"NUL inside", QByteArray("correct\0horse\n", 14), {}, passphrase_file::HOLDS_NUL},
        {"encoded surrogate", "ab\xED\xA0\x80\n", {}, passphrase_file::NOT_UTF8},
        {"overlong slash", "ab\xC0\xAF\n", {}, passphrase_file::NOT_UTF8},
        {"cut short", "ab\xE2\x82\n", {}, passphrase_file::NOT_UTF8},
        {"empty", "", {}, passphrase_file::EMPTY},
        {"empty first line", "\nsecret\n", {}, passphrase_file::EMPTY},
        {"mark alone", bom, {}, passphrase_file::EMPTY},
    };
    const QString path = temp_path("pass.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, so nothing is left over from the case before.
        write_bytes(path, c.file);
        try {
            const auto passphrase = passphrase_file::read(path);
            // Reaching here means nothing was thrown, which is right only for a case with no
            // sentence.
            EXPECT_EQ(c.sentence, nullptr) << "read although it should be refused";
            EXPECT_EQ(QByteArray(passphrase.data(), qsizetype(passphrase.size())), c.passphrase);
        } catch (const ValidationError& error) {
            // A case that expects success compares with "(read)", so an unexpected refusal shows
            // its sentence in the failure message.
            EXPECT_STREQ(error.what(), c.sentence ? c.sentence : "(read)");
        }
    }
}

#ifndef Q_OS_WIN
#include <sys/stat.h>

TEST_F(PassphraseFileTest, AnythingButARegularFileIsRefusedAtOnce)
{
    // A named pipe no one writes to would keep the read waiting for ever.
    const QString pipe = temp_path("pipe");
    // 0600 lets only the owner use the pipe, and nothing opens its other end, so a read that
    // waited on it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, temp_path("")}) {
        SCOPED_TRACE(path.toStdString());
        try {
            passphrase_file::read(path);
            ADD_FAILURE() << "read";
        } catch (const ValidationError& error) {
            EXPECT_STREQ(error.what(), passphrase_file::NOT_A_FILE);
        }
    }
    try {
        passphrase_file::read(temp_path("missing"));
        ADD_FAILURE() << "read";
    } catch (const ValidationError& error) {
        // Only the start of this sentence is compared, unlike the refusals above, which match a
        // whole constant.
        EXPECT_TRUE(
            QString::fromUtf8(error.what()).startsWith("Could not read the passphrase file"))
            << error.what();
    }
}
#endif
