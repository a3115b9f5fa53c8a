/*
 * Writes a ZIP archive to a sink, front to back, and deflates large files on several threads.
 * Writer::begin sends a local header with placeholder CRC and sizes, the member's data follows,
 * and Writer::end appends a data descriptor with the real values and records the Entry. finish()
 * then writes the central directory from those records, so members are added first and finish() is
 * called once, last. m_offset counts every byte passed to the sink and is the only source of
 * member offsets and the directory's position. deflate_file splits a file into DEFLATE_BLOCK
 * pieces deflated by worker threads and hands them out strictly in order.
 */
#include "backup/zip_writer.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <zlib.h>

namespace zip_writer {

namespace {

constexpr std::uint32_t LOCAL_HEADER = 0x04034b50;
constexpr std::uint32_t DATA_DESCRIPTOR = 0x08074b50;
constexpr std::uint32_t CENTRAL_HEADER = 0x02014b50;
constexpr std::uint32_t END_OF_DIRECTORY = 0x06054b50;
constexpr std::uint32_t ZIP64_END_OF_DIRECTORY = 0x06064b50;
constexpr std::uint32_t ZIP64_LOCATOR = 0x07064b50;
constexpr std::uint16_t ZIP64_EXTRA = 0x0001;
// Bit 3 of the general flags: the local header carries zero CRC and sizes, and the real values
// come in the data descriptor after the data.
constexpr std::uint16_t SIZES_FOLLOW_DATA = 0x0008;
constexpr std::uint16_t NAME_IN_UTF8 = 0x0800;
constexpr std::uint16_t METHOD_STORE = 0;
constexpr std::uint16_t METHOD_DEFLATE = 8;
// Made on Unix by a writer of ZIP 4.5 (the version that knows 64-bit sizes).
constexpr std::uint16_t MADE_BY = (3 << 8) | 45;
constexpr std::uint32_t FULL32 = 0xFFFFFFFF;
// Members from this size on get 64-bit fields: deflate may grow a member a little, and the
// choice is made before its data is written.
constexpr std::uint64_t ZIP64_FROM = 0xF0000000;
// Owner read and write, a regular file.
constexpr std::uint32_t UNIX_MODE = 0100600;
// Deflate's 32 KiB history. Each piece is primed with up to this many preceding bytes, so matches
// can reach back across the boundary between pieces.
constexpr std::int64_t WINDOW = 32768;

// Appends little-endian fields.
class Fields
{
public:
    // Every field takes a 64-bit value and keeps only as many low bytes as its width. Callers pass
    // FULL32 where a value must not be written in 32 bits.
    Fields& u16(std::uint64_t value) { return add<quint16>(value); }
    Fields& u32(std::uint64_t value) { return add<quint32>(value); }
    Fields& u64(std::uint64_t value) { return add<quint64>(value); }
    Fields& text(const std::string& value)
    {
        bytes.append(value.data(), qsizetype(value.size()));
        return *this;
    }
    QByteArray bytes;

private:
    template <typename T> Fields& add(std::uint64_t value)
    {
        char raw[sizeof(T)];
        qToLittleEndian(T(value), raw);
        bytes.append(raw, sizeof(T));
        return *this;
    }
};

// Reads exactly `size` bytes at `at`.
void read_at(QFile& in, std::int64_t at, char* into, std::int64_t size)
{
    // The read seeks before every call, so each worker can use its own QFile on the same path.
    if (!in.seek(at))
        throw std::runtime_error(in.errorString().toStdString());
    std::int64_t total = 0;
    while (total < size) {
        const qint64 got = in.read(into + total, size - total);
        if (got < 0)
            throw std::runtime_error(in.errorString().toStdString());
        // Reading 0 bytes before `size` is reached means the file ended sooner than the size
        // measured at the start, which the message reports as a changed database.
        if (got == 0)
            throw std::runtime_error("The database changed while it was being saved.");
        total += got;
    }
}

// One raw deflate piece of `size` bytes at `data`, primed with the `primed` bytes before it.
// A piece that is not the last ends on a byte boundary with an empty stored block, so the
// pieces join into one stream.
std::string deflate_piece(const char* data, std::int64_t size, std::int64_t primed, bool last)
{
    z_stream stream{};
    // A windowBits of -15 gives raw deflate with a 32 KiB window and no zlib header or trailer,
    // which is the form a ZIP deflate member stores.
    if (deflateInit2(&stream, DEFLATE_LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("The compression could not start.");
    std::unique_ptr<z_stream, int (*)(z_stream*)> end(&stream, deflateEnd);
    // The dictionary is the `primed` bytes directly before `data`, so the caller's buffer must
    // hold them there. For the first piece primed is 0, and no dictionary is set.
    if (primed > 0 && deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(data - primed),
                                           uInt(primed)) != Z_OK)
        throw std::runtime_error("The compression could not start.");
    // The output is sized from deflateBound plus 64 spare bytes, so that a single deflate call can
    // take all of the input.
    std::string out(deflateBound(&stream, uLong(size)) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    // There is one deflate call per piece. Z_FINISH ends the stream on the last piece, and
    // Z_SYNC_FLUSH ends the others on a byte boundary. Input left unconsumed counts as a failure.
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    if ((last && result != Z_STREAM_END) || (!last && result != Z_OK) || stream.avail_in != 0)
        throw std::runtime_error("The compression failed.");
    // The buffer is trimmed to the bytes deflate actually produced.
    out.erase(std::size_t(stream.total_out));
    return out;
}

struct Piece
{
    std::string deflated;
    std::uint32_t crc = 0;
    std::int64_t size = 0;
};

// Names are UTF-8; one outside ASCII says so, or readers would take it for an old code page.
std::uint16_t general_flags(const std::string& name)
{
    // For example, "db.sqlite" is all ASCII, so only bit 3 is set, while a name containing "é"
    // also sets the UTF-8 bit.
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return SIZES_FOLLOW_DATA | (ascii ? 0 : NAME_IN_UTF8);
}

} // namespace

std::uint32_t deflate_file(const QString& path, int workers,
                           const std::function<void(const char*, std::int64_t)>& take,
                           const Progress& progress)
{
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        throw std::runtime_error(probe.errorString().toStdString());
    const std::int64_t total = probe.size();
    probe.close();
    // For example, 2.5 MiB with 1 MiB blocks gives a count of 3. An empty file still gives one
    // piece of size 0, whose Z_FINISH writes an empty final stream.
    const std::int64_t count =
        std::max<std::int64_t>(1, (total + DEFLATE_BLOCK - 1) / DEFLATE_BLOCK);
    // Pieces made ahead of the writing: enough to keep every core busy, few enough to bound
    // the memory to a few megabytes per core.
    const std::int64_t ahead = 2 * std::int64_t(workers) + 1;

    // State shared under `mutex`: `made` holds finished pieces by index, `next` is the next index
    // to claim, `written` counts the pieces handed on, and `stop` and `failure` end the workers.
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::int64_t, Piece> made;
    std::int64_t next = 0;
    std::int64_t written = 0;
    bool stop = false;
    std::exception_ptr failure;

    auto work = [&] {
        try {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                throw std::runtime_error(in.errorString().toStdString());
            std::vector<char> buffer;
            for (;;) {
                std::int64_t index = 0;
                {
                    std::unique_lock lock(mutex);
                    // A worker waits until the writer is less than `ahead` pieces behind, or until
                    // nothing is left or there is a reason to stop. For example, with 8 workers,
                    // 17 pieces may be claimed beyond the last one written.
                    changed.wait(lock, [&] {
                        return stop || failure || next >= count || next < written + ahead;
                    });
                    if (stop || failure || next >= count)
                        return;
                    // Indexes are claimed in increasing order under the lock, but the pieces may
                    // finish out of order; the map collects them.
                    index = next++;
                }
                const std::int64_t start = index * DEFLATE_BLOCK;
                // For example, index 2 starts at 2 MiB with primed 32768, so reading begins 32 KiB
                // before the piece.
                const std::int64_t primed = std::min(start, WINDOW);
                // Only the last piece can be shorter: with a total of 2.5 MiB, index 2 has 0.5
                // MiB.
                const std::int64_t size = std::min(DEFLATE_BLOCK, total - start);
                buffer.resize(std::size_t(primed + size));
                read_at(in, start - primed, buffer.data(), primed + size);
                Piece piece;
                piece.deflated =
                    deflate_piece(buffer.data() + primed, size, primed, index == count - 1);
                // The CRC covers only the piece's own bytes, not the primer; the writer joins the
                // piece CRCs into one.
                piece.crc = std::uint32_t(
                    crc32(0, reinterpret_cast<const Bytef*>(buffer.data() + primed), uInt(size)));
                piece.size = size;
                std::lock_guard lock(mutex);
                made.emplace(index, std::move(piece));
                changed.notify_all();
            }
        } catch (...) {
            // The first failure is kept and later ones are dropped. Every waiter is woken so that
            // both the writer and the other workers see it.
            std::lock_guard lock(mutex);
            if (!failure)
                failure = std::current_exception();
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    // Sets `stop`, wakes every waiter and joins each thread. It runs on both the normal and the
    // failing path, so no thread outlives the locals it captures by reference.
    auto stop_all = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    };
    std::uint32_t crc = 0;
    try {
        // At least one worker is started, even when `workers` is 0 or negative.
        for (int i = 0; i < std::max(1, workers); ++i)
            threads.emplace_back(work);
        for (std::int64_t index = 0; index < count; ++index) {
            Piece piece;
            {
                std::unique_lock lock(mutex);
                // The writer waits for exactly the next index, so `take` receives the pieces in
                // file order whichever worker finished first.
                changed.wait(lock, [&] { return failure || made.count(index) > 0; });
                // If the piece is still absent after waking, a failure woke the writer, and the
                // worker's exception is rethrown here.
                if (made.count(index) == 0)
                    std::rethrow_exception(failure);
                piece = std::move(made.at(index));
                made.erase(index);
                // Raising `written` and notifying frees a slot in the look-ahead for waiting
                // workers.
                written = index + 1;
            }
            changed.notify_all();
            take(piece.deflated.data(), std::int64_t(piece.deflated.size()));
            // crc32_combine appends a piece's CRC given the piece's length, which yields the CRC
            // of the whole input without reading it again.
            crc = std::uint32_t(crc32_combine(crc, piece.crc, z_off_t(piece.size)));
            if (progress)
                progress(double(index + 1) / double(count));
        }
    } catch (...) {
        stop_all();
        throw;
    }
    stop_all();
    return crc;
}

Writer::Writer(Sink sink, bool zip64) : m_sink(std::move(sink)), m_force_zip64(zip64)
{
    // One local timestamp is taken at construction and used for every member. DOS time counts
    // seconds in steps of 2: 14:37:51 stores 25 in the seconds field. Years before 1980, the
    // format's first year, are raised to 1980.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    m_dos_time = std::uint16_t((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    m_dos_date = std::uint16_t(((std::max(date.year(), 1980) - 1980) << 9) | (date.month() << 5) |
                               date.day());
}

void Writer::put(const QByteArray& bytes)
{
    m_sink(bytes.constData(), bytes.size());
    m_offset += std::uint64_t(bytes.size());
}

void Writer::begin(Entry& entry)
{
    // The member's start offset is recorded before its header is sent. ZIP64 is chosen here,
    // before any data is written, from the entry's own flag, the forced flag, or an offset already
    // at ZIP64_FROM.
    entry.offset = m_offset;
    entry.zip64 = entry.zip64 || m_force_zip64 || m_offset >= ZIP64_FROM;
    Fields header;
    // The version needed is 45 with ZIP64 and 20 without. The CRC is 0 and the sizes are 0 or
    // FULL32 because the real values follow in the descriptor. The 16-byte ZIP64 extra holds zero
    // placeholders.
    header.u32(LOCAL_HEADER)
        .u16(entry.zip64 ? 45 : 20)
        .u16(general_flags(entry.name))
        .u16(entry.method)
        .u16(m_dos_time)
        .u16(m_dos_date)
        .u32(0)
        .u32(entry.zip64 ? FULL32 : 0)
        .u32(entry.zip64 ? FULL32 : 0)
        .u16(entry.name.size())
        .u16(entry.zip64 ? 20 : 0)
        .text(entry.name);
    if (entry.zip64)
        header.u16(ZIP64_EXTRA).u16(16).u64(0).u64(0);
    put(header.bytes);
}

void Writer::end(const Entry& entry)
{
    // A member begun without ZIP64 has only 32-bit sizes in its descriptor, so a size of FULL32 or
    // more ends the writing with an error.
    if (!entry.zip64 && (entry.size >= FULL32 || entry.compressed >= FULL32))
        throw std::runtime_error("The backup grew larger than its archive can hold.");
    Fields descriptor;
    descriptor.u32(DATA_DESCRIPTOR).u32(entry.crc);
    if (entry.zip64)
        descriptor.u64(entry.compressed).u64(entry.size);
    else
        descriptor.u32(entry.compressed).u32(entry.size);
    put(descriptor.bytes);
    // Only members whose descriptor was written are recorded, so finish() lists just those.
    m_entries.push_back(entry);
}

void Writer::add_file(const std::string& name, const QString& path, bool deflate,
                      const Progress& progress)
{
    Entry entry;
    entry.name = name;
    entry.method = deflate ? METHOD_DEFLATE : METHOD_STORE;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(in.errorString().toStdString());
    const std::int64_t total = in.size();
    // Files of ZIP64_FROM bytes or more get 64-bit fields from the start, because the compressed
    // size is unknown until the data has been written.
    entry.zip64 = std::uint64_t(total) >= ZIP64_FROM;
    begin(entry);
    // The offset after the header is kept: the compressed size is the count of bytes put between
    // here and the descriptor.
    const std::uint64_t data_start = m_offset;
    if (deflate) {
        // Past a few cores the disk is the limit, and each core holds a few megabytes.
        const int cores = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        entry.crc = deflate_file(
            path, cores,
            [&](const char* data, std::int64_t size) {
                // fromRawData wraps the piece without copying it, and put() passes it straight to
                // the sink.
                put(QByteArray::fromRawData(data, qsizetype(size)));
            },
            progress);
    } else {
        // Stored members are copied one block at a time with a running CRC, so only one block is
        // held in memory. For an empty file the loop never runs, progress is not reported and the
        // CRC stays that of no bytes.
        std::vector<char> block(static_cast<std::size_t>(DEFLATE_BLOCK));
        uLong crc = crc32(0, nullptr, 0);
        for (std::int64_t at = 0; at < total; at += DEFLATE_BLOCK) {
            const std::int64_t size = std::min(DEFLATE_BLOCK, total - at);
            read_at(in, at, block.data(), size);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), uInt(size));
            put(QByteArray::fromRawData(block.data(), qsizetype(size)));
            if (progress)
                progress(double(at + size) / double(total));
        }
        entry.crc = std::uint32_t(crc);
    }
    entry.size = std::uint64_t(total);
    entry.compressed = m_offset - data_start;
    end(entry);
}

void Writer::add_bytes(const std::string& name, const std::string& bytes)
{
    Entry entry;
    entry.name = name;
    entry.method = METHOD_DEFLATE;
    begin(entry);
    // The whole buffer is deflated as one final piece with no primer.
    const std::string deflated = deflate_piece(bytes.data(), std::int64_t(bytes.size()), 0, true);
    put(QByteArray::fromRawData(deflated.data(), qsizetype(deflated.size())));
    entry.crc =
        std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
    entry.size = bytes.size();
    entry.compressed = deflated.size();
    end(entry);
}

void Writer::finish()
{
    const std::uint64_t directory_start = m_offset;
    bool zip64 = m_force_zip64;
    for (const Entry& entry : m_entries) {
        // An entry is wide if it began as ZIP64 or its offset no longer fits in 32 bits. A wide
        // entry gets FULL32 in its size and offset fields, and a 28-byte extra (4 bytes of header
        // plus 24 of data) with the real size, compressed size and offset.
        const bool wide = entry.zip64 || entry.offset >= FULL32;
        zip64 = zip64 || wide;
        Fields header;
        header.u32(CENTRAL_HEADER)
            .u16(MADE_BY)
            .u16(wide ? 45 : 20)
            .u16(general_flags(entry.name))
            .u16(entry.method)
            .u16(m_dos_time)
            .u16(m_dos_date)
            .u32(entry.crc)
            .u32(wide ? FULL32 : entry.compressed)
            .u32(wide ? FULL32 : entry.size)
            .u16(entry.name.size())
            .u16(wide ? 28 : 0)
            .u16(0)
            .u16(0)
            .u16(0)
            .u32(UNIX_MODE << 16)
            .u32(wide ? FULL32 : entry.offset)
            .text(entry.name);
        // External attributes carry UNIX_MODE in their high 16 bits, matching the Unix host in
        // MADE_BY.
        if (wide)
            header.u16(ZIP64_EXTRA).u16(24).u64(entry.size).u64(entry.compressed).u64(entry.offset);
        put(header.bytes);
    }
    const std::uint64_t directory_size = m_offset - directory_start;
    zip64 = zip64 || directory_start >= FULL32;
    // The ZIP64 end record and its locator are written when any member is wide, when ZIP64 is
    // forced, or when the directory starts beyond 32 bits. Its 44 is the record's size not
    // counting the signature and the size field itself.
    if (zip64) {
        const std::uint64_t record_start = m_offset;
        Fields record;
        record.u32(ZIP64_END_OF_DIRECTORY)
            .u64(44)
            .u16(MADE_BY)
            .u16(45)
            .u32(0)
            .u32(0)
            .u64(m_entries.size())
            .u64(m_entries.size())
            .u64(directory_size)
            .u64(directory_start);
        // The locator points to the ZIP64 end record on disk 0, out of 1 disk in total.
        record.u32(ZIP64_LOCATOR).u32(0).u64(record_start).u32(1);
        put(record.bytes);
    }
    Fields end;
    // The classic end record is always written last. Its directory offset becomes FULL32 when the
    // real offset does not fit, which sends readers to the ZIP64 record.
    end.u32(END_OF_DIRECTORY)
        .u16(0)
        .u16(0)
        .u16(m_entries.size())
        .u16(m_entries.size())
        .u32(directory_size)
        .u32(directory_start >= FULL32 ? FULL32 : directory_start)
        .u16(0);
    put(end.bytes);
}

} // namespace zip_writer
