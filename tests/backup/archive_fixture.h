#pragma once

// Helpers that build backup archives by hand, so tests can hand the checker exactly the
// damage or the oddity they are about.

#include <string>
#include <vector>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <zip.h>

#include "common/text.h"

struct ZipMember
{
    std::string name;
    QByteArray data;
    bool stored = false; // no compression: the bytes appear verbatim in the file
};

inline QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

inline void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline void write_zip(const QString& path, const std::vector<ZipMember>& members)
{
    if (members.empty()) { // libzip writes no file for an empty archive
        write_bytes(path, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        return;
    }
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    for (const auto& member : members) {
        zip_source_t* source =
            zip_source_buffer(zip, member.data.constData(), zip_uint64_t(member.data.size()), 0);
        const zip_int64_t index = zip_file_add(zip, member.name.c_str(), source, 0);
        ASSERT_GE(index, 0) << zip_strerror(zip);
        zip_set_file_compression(zip, zip_uint64_t(index),
                                 member.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

// Member name -> uncompressed bytes, in archive order.
inline std::vector<ZipMember> read_zip(const QString& path)
{
    std::vector<ZipMember> members;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    EXPECT_NE(zip, nullptr);
    if (!zip)
        return members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        QByteArray data(qsizetype(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        EXPECT_EQ(zip_fread(file, data.data(), stat.size), zip_int64_t(stat.size));
        zip_fclose(file);
        members.push_back({stat.name, data});
    }
    zip_discard(zip);
    return members;
}

inline std::string sha256_hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

inline QByteArray manifest_text(const QByteArray& database, const std::string& format,
                                const std::string& version)
{
    return QByteArray::fromStdString("{\"format\": \"" + format + "\", \"version\": " + version +
                                     ", \"created\": \"2025-03-04T21:05:09\", \"sha256\": \"" +
                                     sha256_hex(database) + "\"}");
}

// An archive of `database` with a correct manifest, written the way a backup is.
inline void write_backup_of(const QString& archive, const QByteArray& database)
{
    write_zip(archive, {{"family.db", database},
                        {"manifest.json", manifest_text(database, "Tillbrook-PHR-backup", "1")}});
}

// Builds a database file from an SQL script and returns its bytes.
inline QByteArray database_bytes(const QString& path, const std::string& script)
{
    {
        SQLite::Database db(u8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(script);
    }
    return read_bytes(path);
}

// Overwrites the 32-bit little-endian field at `offset` of every ZIP header (local and
// central) of `name`. Header offsets of the size field: local 22, central 24.
inline void patch_uncompressed_size(QByteArray& zip, const std::string& name, quint32 size)
{
    auto put = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((size >> (8 * i)) & 0xFF);
    };
    int patched = 0;
    for (qsizetype at = 0; at + 46 <= zip.size(); ++at) {
        if (zip.mid(at, 4) == QByteArray("PK\x03\x04", 4) &&
            zip.mid(at + 30, qsizetype(name.size())) == QByteArray::fromStdString(name)) {
            put(at + 22);
            ++patched;
        } else if (zip.mid(at, 4) == QByteArray("PK\x01\x02", 4) &&
                   zip.mid(at + 46, qsizetype(name.size())) == QByteArray::fromStdString(name)) {
            put(at + 24);
            ++patched;
        }
    }
    EXPECT_EQ(patched, 2);
}
