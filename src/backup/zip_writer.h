#pragma once

// Writes a ZIP archive front to back, never seeking back: each member's sizes and checksum
// follow its data in a data descriptor, as streaming ZIP writers do. So the archive can go
// straight into the encryption, and a database member is deflated on every core in
// independent blocks joined into one standard deflate stream (each block primed with the 32 KiB
// before it, as pigz does). Standard `unzip` and libzip read the result.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zip_writer {

// Where the archive's bytes go, in order. Throws to stop the writing.
using Sink = std::function<void(const char* data, std::int64_t size)>;
// How much of a member's input has been read, from 0 to 1.
using Progress = std::function<void(double done)>;

inline constexpr int DEFLATE_LEVEL = 6;
// The unit of work of one core. Larger blocks lose less to the joins; these lose < 0.1%.
inline constexpr std::int64_t DEFLATE_BLOCK = 1 << 20;

class Writer
{
public:
    // `zip64` forces the 64-bit size fields on every member; otherwise they are used where a
    // size or an offset needs them.
    explicit Writer(Sink sink, bool zip64 = false);

    // The file's contents as member `name`, deflated or stored. The file must not change while
    // it is read (a backup's snapshot does not).
    void add_file(const std::string& name, const QString& path, bool deflate,
                  const Progress& progress = {});
    // A small member held in memory, deflated.
    void add_bytes(const std::string& name, const std::string& bytes);
    // The central directory; the archive is complete once this returns.
    void finish();

private:
    struct Entry
    {
        std::string name;
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint64_t compressed = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
        bool zip64 = false;
    };

    void put(const QByteArray& bytes);
    void begin(Entry& entry);
    void end(const Entry& entry);

    Sink m_sink;
    bool m_force_zip64;
    std::uint64_t m_offset = 0;
    std::uint16_t m_dos_time = 0;
    std::uint16_t m_dos_date = 0;
    std::vector<Entry> m_entries;
};

// Deflates `path` on `workers` threads into one raw deflate stream handed to `take` in order;
// returns the CRC-32 of the input. Exposed for tests.
std::uint32_t deflate_file(const QString& path, int workers,
                           const std::function<void(const char*, std::int64_t)>& take,
                           const Progress& progress = {});

} // namespace zip_writer
