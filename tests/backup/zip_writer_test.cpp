/*
 * Checks the zip writer by writing archives and reading them back with independent readers. Each
 * round-trip case writes a database file and a small manifest through zip_writer::Writer into a
 * byte sink. Then libzip and Info-ZIP unzip must both accept the result, and libzip must return
 * the exact bytes. Two more tests call deflate_file on its own: one compares its output across
 * worker counts and checks it against zlib, and the other checks that a failing sink stops it.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <zip.h>
#include <zlib.h>

#include "backup/zip_writer.h"
#include "backup_store_fixture.h"

namespace {

// These ASSERTs return from this helper only; the calling test keeps running with the failure
// recorded.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Text that repeats across the block boundaries (so a block that was not primed with the one
// before it would decode to other bytes) with some noise.
QByteArray compressible(qint64 size)
{
    QByteArray bytes;
    // A fixed seed makes the same content on every run, so the size checks and stream comparisons
    // can be repeated.
    QRandomGenerator random(7);
    while (bytes.size() < size) {
        bytes += "INSERT INTO vital_readings VALUES (" + QByteArray::number(random.bounded(500)) +
                 ", 'Blood pressure', '120/80');\n";
    }
    bytes.truncate(size);
    return bytes;
}

// Every member as libzip reads it back (libzip checks each member's CRC at its end).
std::map<std::string, QByteArray> read_with_libzip(const QString& archive)
{
    std::map<std::string, QByteArray> members;
    int code = 0;
    zip_t* zip =
        zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip)
        throw std::runtime_error("libzip refused the archive: " + std::to_string(code));
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!file)
            throw std::runtime_error(std::string("libzip cannot open ") + stat.name);
        QByteArray bytes;
        char block[65536];
        zip_int64_t got = 0;
        while ((got = zip_fread(file, block, sizeof block)) > 0)
            bytes.append(block, qsizetype(got));
        // A negative read or a failing close both count as a bad member, and the close is where a
        // wrong CRC would show.
        if (got < 0 || zip_fclose(file) != 0)
            throw std::runtime_error(std::string("libzip could not read ") + stat.name);
        members[stat.name] = bytes;
    }
    zip_discard(zip);
    return members;
}

// What `unzip -t` (Info-ZIP, the tool most people have) says of the archive.
int unzip_test(const QString& archive)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-tqq"), archive});
    // -1 marks a run that did not finish within 60 seconds.
    if (!unzip.waitForFinished(60000))
        return -1;
    return unzip.exitCode();
}

} // namespace

// One round-trip case: member size, random or repeating content, deflate or store, and the
// writer's zip64 flag.
struct ZipCase
{
    const char* name;
    qint64 size;
    bool random;
    bool deflate;
    bool zip64;
};

class ZipWriterRoundTrip : public testing::TestWithParam<ZipCase>
{
};

// Whatever the member and its method, standard unzip and libzip read back the same bytes.
TEST_P(ZipWriterRoundTrip, UnzipAndLibzipReadTheSameBytes)
{
    const ZipCase& c = GetParam();
    QTemporaryDir folder;
    const QString database = folder.filePath("family.db");
    const QByteArray content = c.random ? incompressible(c.size) : compressible(c.size);
    write_file(database, content);
    const QString archive = folder.filePath("backup.zip");
    QFile out(archive);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    double last_progress = 0;
    // Each piece of archive bytes goes to the file as it is made; the second argument is the
    // case's zip64 flag.
    zip_writer::Writer writer(
        [&](const char* data, std::int64_t size) { ASSERT_EQ(out.write(data, size), size); },
        c.zip64);
    // Only the last progress value is kept, and a nonempty member must end at exactly 1.0.
    writer.add_file("family.db", database, c.deflate, [&](double done) { last_progress = done; });
    writer.add_bytes("manifest.json", R"({"format": "test"})");
    writer.finish();
    out.close();

    const auto members = read_with_libzip(archive);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_TRUE(members.at("family.db") == content) << "the database member differs";
    EXPECT_EQ(members.at("manifest.json"), QByteArray(R"({"format": "test"})"));
    EXPECT_EQ(unzip_test(archive), 0);
    if (c.size > 0) {
        EXPECT_DOUBLE_EQ(last_progress, 1.0);
    }
    // Repeating text over 4096 bytes must bring the whole archive under a third of the member
    // size. With 3 * DEFLATE_BLOCK + 4321 bytes, for example, the archive must stay under
    // DEFLATE_BLOCK + 1440 bytes.
    if (c.deflate && !c.random && c.size > 4096) {
        EXPECT_LT(QFileInfo(archive).size(), c.size / 3) << "the text did not shrink";
    }
}

// Sizes sit at the edges of DEFLATE_BLOCK: none, one byte, exactly one block, and several blocks
// with a remainder. They are deflated and stored, with and without the zip64 flag.
INSTANTIATE_TEST_SUITE_P(
    Members, ZipWriterRoundTrip,
    testing::Values(ZipCase{"Empty", 0, false, true, false},
                    ZipCase{"EmptyStored", 0, false, false, false},
                    ZipCase{"OneByte", 1, false, true, false},
                    ZipCase{"ExactlyOneBlock", zip_writer::DEFLATE_BLOCK, false, true, false},
                    ZipCase{"ManyBlocks", 3 * zip_writer::DEFLATE_BLOCK + 4321, false, true, false},
                    ZipCase{"RandomDeflated", 2 * zip_writer::DEFLATE_BLOCK + 5, true, true, false},
                    ZipCase{"Stored", 2 * zip_writer::DEFLATE_BLOCK + 7, true, false, false},
                    ZipCase{"Zip64Deflated", 2 * zip_writer::DEFLATE_BLOCK + 9, false, true, true},
                    ZipCase{"Zip64Stored", 1000, true, false, true}),
    [](const testing::TestParamInfo<ZipCase>& info) { return std::string(info.param.name); });

// The joined stream does not depend on how many cores made it, and is one deflate stream that
// plain zlib inflates.
TEST(ParallelDeflate, SameStreamOnAnyNumberOfCoresAndPlainZlibInflatesIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("data");
    const QByteArray content = compressible(5 * zip_writer::DEFLATE_BLOCK + 77);
    write_file(path, content);
    auto deflated_with = [&](int workers, std::uint32_t* crc) {
        std::string stream;
        *crc = zip_writer::deflate_file(path, workers, [&](const char* data, std::int64_t size) {
            stream.append(data, std::size_t(size));
        });
        return stream;
    };
    std::uint32_t one_crc = 0, three_crc = 0;
    const std::string one = deflated_with(1, &one_crc);
    const std::string three = deflated_with(3, &three_crc);
    EXPECT_TRUE(one == three);
    EXPECT_EQ(one_crc, three_crc);
    // The returned CRC must be the plain zlib CRC-32 of the whole input.
    EXPECT_EQ(one_crc,
              crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));

    z_stream stream{};
    // Window bits of -15 ask zlib for raw deflate with no header or trailer, the form a zip member
    // holds.
    ASSERT_EQ(inflateInit2(&stream, -15), Z_OK);
    // 16 spare bytes let extra output show up as a length mismatch rather than being cut off.
    QByteArray inflated(content.size() + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(one.data()));
    stream.avail_in = uInt(one.size());
    stream.next_out = reinterpret_cast<Bytef*>(inflated.data());
    stream.avail_out = uInt(inflated.size());
    // Z_STREAM_END comes only when a block marked final is reached, so a stream missing its last
    // block fails here.
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END) << "not one stream with a final block";
    inflated.truncate(inflated.size() - qsizetype(stream.avail_out));
    inflateEnd(&stream);
    EXPECT_TRUE(inflated == content);
}

// A destination that fails part-way (a full disk) stops the writing with its reason, and the
// cores working ahead are stopped rather than left running or waiting.
TEST(ParallelDeflate, AFailingDestinationStopsTheWork)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("data");
    write_file(path, compressible(8 * zip_writer::DEFLATE_BLOCK));
    int pieces = 0;
    try {
        zip_writer::deflate_file(path, 2, [&](const char*, std::int64_t) {
            // The second piece throws, as a full disk would after some bytes got through.
            if (++pieces == 2)
                throw std::runtime_error("No space left on device");
        });
        FAIL() << "the failure was not passed on";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "No space left on device");
    }
    // Exactly two calls show that no piece reached the sink after the failure.
    EXPECT_EQ(pieces, 2);
}
