/*
 * Keeps family members' medical documents in SQLite through connections from the family store, and
 * builds one activity list from appointments, vital readings, added documents and profile saves.
 * Adding a document first checks the member, title, date and file type, then reads the file from
 * disk with a size cap, and makes one insert that also clears the saved draft in the same
 * transaction. The activity list gathers rows from four queries and gives each a SHA-256 key made
 * from its values. It drops rows whose key is stored in hidden_medical_activity and sorts the rest
 * newest first; delete_activity hides a row by storing its key. Two process-wide caches, each
 * behind its own mutex, keep computed keys and document added-at times, so a repeated listing
 * skips hashing and skips reading past stored file bytes.
 */
#include "records/medical_records_store.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFile>
#endif

#include "common/errors.h"
#include "common/text.h"

namespace {

// One message for a refused file suffix and for a path that read_regular_file refuses, so a user
// who picks a folder or a missing file sees the same wording.
const char* const WRONG_TYPE = "Choose a PDF, PNG, JPG or text file.";
// Between the parts of an activity's details ("Check-up — Dr. Lee — Scheduled").
const std::string ACTIVITY_DETAIL_DASH = " — ";

// Joins the parts with ACTIVITY_DETAIL_DASH through join_non_empty and converts the result with u8
// for the ActivityEntry details field.
std::string activity_details(std::initializer_list<QString> parts)
{
    return u8(join_non_empty(parts, QString::fromStdString(ACTIVITY_DETAIL_DASH)));
}

} // namespace

// The row is turned into text by to_sorted_separator_json, which is given the names member_name
// and activity_key, and then hashed with SHA-256. The key is the 32-byte digest as 64 lowercase
// hex characters.
QString activity_key(const Json& row)
{
    const std::string text = to_sorted_separator_json(row, {"member_name", "activity_key"});
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
            .toHex());
}

// Returns at most `limit` bytes. A caller that passes one more than its maximum can tell an
// oversized file from one of exactly the maximum without reading the rest. An empty path, a
// missing path or one that is not a regular file throws ValidationError(refused); any other
// failure throws std::runtime_error with the system's reason.
QByteArray read_regular_file(const QString& path, qint64 limit, const char* refused)
{
    if (path.isEmpty())
        throw ValidationError(refused);
#ifdef Q_OS_UNIX
    // Non-blocking, so a pipe without a writer cannot hang the open; refused below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // These errors mean the path does not name a readable file, so the user gets the refusal
        // message. Others, such as a permission error, keep the system text.
        if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR)
            throw ValidationError(refused);
        throw std::runtime_error(std::strerror(errno));
    }
    // Closes the descriptor on every way out of the function, including the throws below.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        throw std::runtime_error(std::strerror(errno));
    // The check runs on the descriptor already opened, so it judges the same file that is then
    // read.
    if (!S_ISREG(info.st_mode))
        throw ValidationError(refused);
    QByteArray bytes;
    // Starts with the reported size plus one byte, capped at `limit`. For a 1000-byte file the
    // buffer is 1001, so the read that returns 0 at end of file needs no growth. A negative size
    // counts as 0.
    bytes.resize(
        static_cast<qsizetype>(std::min<qint64>(limit, std::max<qint64>(info.st_size, 0) + 1)));
    qint64 total = 0;
    while (total < limit) {
        // When the buffer is full it grows to twice the bytes read plus 4096, still capped at
        // `limit`. A file that reported size 0 grows from 1 byte to 4098.
        if (total == bytes.size())
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(limit, total * 2 + 4096)));
        const ssize_t got =
            ::read(fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        if (got < 0) {
            // A read interrupted by a signal is retried, not reported.
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::strerror(errno));
        }
        if (got == 0)
            break;
        total += got;
    }
    // Trims the buffer to the bytes actually read.
    bytes.resize(static_cast<qsizetype>(total));
    return bytes;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            throw ValidationError(refused);
        throw std::runtime_error(file.errorString().toStdString());
    }
    // On other platforms the open happens first, so sequential devices and folders are refused
    // only after it succeeds.
    if (file.isSequential() || QFileInfo(path).isDir())
        throw ValidationError(refused);
    QByteArray bytes = file.read(limit);
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(file.errorString().toStdString());
    return bytes;
#endif
}

// Takes the text after the last dot, lowercases it and prefixes a dot, so "scan.PDF" is compared
// as ".pdf" with each ALLOWED entry. A name with no suffix is never allowed.
bool MedicalRecordsStore::allowed_document(const QString& filename)
{
    const QString suffix = QFileInfo(filename).suffix();
    const QString extension = QStringLiteral(".") + suffix.toLower();
    return !suffix.isEmpty() &&
           std::any_of(ALLOWED.begin(), ALLOWED.end(),
                       [&](const char* allowed) { return extension == QLatin1String(allowed); });
}

MedicalRecordsStore::MedicalRecordsStore(FamilyStore family)
    : m_family(family), m_appointments(family), m_vitals(family)
{}

// Lists document details without the stored bytes, newest record date first, with the higher id
// first on the same date.
Json MedicalRecordsStore::documents() const
{
    auto db = m_family.connect();
    SQLite::Statement query(db, "SELECT d.id, d.member_id, d.title, d.record_date, d.provider, "
                                "d.notes, d.filename, d.added_at, m.name FROM medical_documents "
                                "AS d JOIN family_members AS m ON m.id = d.member_id "
                                "ORDER BY d.record_date DESC, d.id DESC");
    Json list = Json::array();
    while (query.executeStep())
        list.push_back({{"id", query.getColumn(0).getInt64()},
                        {"member_id", query.getColumn(1).getInt64()},
                        {"title", query.getColumn(2).getString()},
                        {"record_date", query.getColumn(3).getString()},
                        {"provider", query.getColumn(4).getString()},
                        {"notes", query.getColumn(5).getString()},
                        {"filename", query.getColumn(6).getString()},
                        {"added_at", query.getColumn(7).getString()},
                        {"member_name", query.getColumn(8).getString()}});
    return list;
}

// The form keeps one draft, keyed 'new'. A missing row, text that fails to parse or JSON that is
// not an object all give an empty object, so a broken draft never stops the form from opening.
Json MedicalRecordsStore::draft() const
{
    auto db = m_family.connect();
    SQLite::Statement query(db,
                            "SELECT fields FROM medical_document_drafts WHERE draft_key = 'new'");
    if (!query.executeStep())
        return Json::object();
    try {
        Json fields = parse_json(query.getColumn(0).getString());
        return fields.is_object() ? fields : Json::object();
    } catch (const nlohmann::json::exception&) {
        return Json::object();
    }
}

// The upsert keeps exactly one draft row, replacing its fields on each save.
void MedicalRecordsStore::save_draft(const Json& values) const
{
    auto db = m_family.connect();
    SQLite::Statement upsert(db, "INSERT INTO medical_document_drafts (draft_key, fields) "
                                 "VALUES ('new', ?) ON CONFLICT(draft_key) DO UPDATE SET "
                                 "fields = excluded.fields");
    upsert.bind(1, to_escaped_json(values));
    upsert.exec();
}

qint64 MedicalRecordsStore::add(const Json& values) const
{
    bool whole = false;
    // Parses after trimming, so " 12 " passes, while "12a" or an empty value fails the
    // whole-number check.
    const qint64 member_id = text_field(values, "member_id").trimmed().toLongLong(&whole);
    if (!whole)
        throw ValidationError("Please choose a family member.");
    {
        // This connection and its query last only for this block.
        auto db = m_family.connect();
        SQLite::Statement query(db, "SELECT 1 FROM family_members WHERE id = ?");
        query.bind(1, static_cast<int64_t>(member_id));
        if (!query.executeStep())
            throw ValidationError("Please choose a saved family member.");
    }
    const QString title = text_field(values, "title").trimmed();
    if (title.isEmpty())
        throw ValidationError("Please give the record a title.");
    const QString record_date = text_field(values, "record_date").trimmed();
    const QDate date = QDate::fromString(record_date, QStringLiteral("yyyy-MM-dd"));
    // Comparing the round trip rejects any text that parses but is not exactly the yyyy-MM-dd
    // form, so only that form is stored.
    if (!date.isValid() || date.toString(QStringLiteral("yyyy-MM-dd")) != record_date)
        throw ValidationError("Choose a record date, or enter YYYY-MM-DD.");
    const QString path = text_field(values, "path");
    // Only the file's name is stored; the folder part of the path is dropped.
    const QString filename = QFileInfo(path).fileName();
    if (!allowed_document(filename))
        throw ValidationError(WRONG_TYPE);
    // Reads one byte past MAX_BYTES so the size check below can catch a file that is just over the
    // limit.
    const QByteArray content = read_regular_file(path, MAX_BYTES + 1, WRONG_TYPE);
    if (content.isEmpty())
        throw ValidationError("This file is empty. Choose a different file.");
    if (content.size() > MAX_BYTES)
        throw ValidationError("Please choose a file smaller than 25 MB.");

    auto db = m_family.connect();
    // IMMEDIATE takes the write lock at the start. The insert and the draft removal commit
    // together, and a throw before commit rolls both back.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement insert(db, "INSERT INTO medical_documents (member_id, title, record_date, "
                                 "provider, notes, filename, content, added_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, static_cast<int64_t>(member_id));
    insert.bind(2, u8(title));
    insert.bind(3, u8(record_date));
    insert.bind(4, u8(text_field(values, "provider").trimmed()));
    insert.bind(5, u8(text_field(values, "notes").trimmed()));
    insert.bind(6, u8(filename));
    // Binds the bytes without copying; `content` stays alive until after exec.
    insert.bindNoCopy(7, content.constData(), static_cast<int>(content.size()));
    // Local time, seconds precision, no time zone. The activity list takes the first 10 characters
    // of it as the date.
    insert.bind(8,
                u8(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))));
    insert.exec();
    // The row id is read on the same connection right after the insert, before the draft delete
    // runs.
    const qint64 id = db.getLastInsertRowid();
    db.exec("DELETE FROM medical_document_drafts WHERE draft_key = 'new'");
    transaction.commit();
    return id;
}

// Returns the stored file name and bytes. An unknown id throws ValidationError.
std::pair<QString, QByteArray> MedicalRecordsStore::attachment(qint64 document_id) const
{
    auto db = m_family.connect();
    SQLite::Statement query(db, "SELECT filename, content FROM medical_documents WHERE id = ?");
    query.bind(1, static_cast<int64_t>(document_id));
    if (!query.executeStep())
        throw ValidationError("This document could not be found.");
    const auto content = query.getColumn(1);
    return {QString::fromStdString(query.getColumn(0).getString()),
            QByteArray(static_cast<const char*>(content.getBlob()), content.getBytes())};
}

// event_id and activity_key are added only when set. While keys are being computed the entry's key
// is still empty, so the digest never covers a key.
Json activity_row(const ActivityEntry& entry)
{
    Json row = {{"date", entry.date},
                {"member_id", entry.member_id},
                {"member_name", entry.member_name},
                {"activity", entry.activity},
                {"source", entry.source},
                {"record_id", entry.record_id},
                {"details", entry.details}};
    if (entry.event_id)
        row["event_id"] = *entry.event_id;
    if (!entry.activity_key.empty())
        row["activity_key"] = entry.activity_key;
    return row;
}

namespace {

// Digests of rows seen before, by their identity values: a digest never changes for the same
// values, and computing thousands of them is most of the list's work.
std::string cached_activity_key(const ActivityEntry& entry)
{
    // Never destroyed: a worker may still be reading while the program exits.
    static auto& lock = *new QMutex;
    // Maps each row's identity string to its digest; it is shared by every worker thread.
    static auto& digests = *new std::unordered_map<std::string, std::string>;
    // The unit separator keeps field boundaries distinct, so a record id of 1 followed by an event
    // id of 23 cannot make the same text as 12 followed by 3.
    const char separator = '\x1f';
    std::string identity =
        std::string(entry.source) + separator + std::to_string(entry.record_id) + separator +
        (entry.event_id ? std::to_string(*entry.event_id) : std::string()) + separator +
        std::to_string(entry.member_id) + separator + entry.date + separator + entry.details;
    {
        const QMutexLocker locked(&lock);
        const auto found = digests.find(identity);
        if (found != digests.end())
            return found->second;
    }
    // Hashes outside the lock so workers can hash in parallel. Two workers may compute the same
    // key, and emplace keeps the first of two equal values.
    std::string key = activity_key(activity_row(entry)).toStdString();
    const QMutexLocker locked(&lock);
    // A bound on what a long session keeps; the digests are quick to make again.
    if (digests.size() > 500000)
        digests.clear();
    digests.emplace(std::move(identity), key);
    return key;
}

// When each document was added, by database file and document id, with the listed values it
// was read with. The added-at time sits after the document's bytes in its row, so reading it
// walks through every stored document; documents are never edited, so once read it is kept
// while the listed values stay the same.
struct AddedAt
{
    // The six listed column values, each followed by a separator. A stored time is used only if
    // these still match.
    std::string listed;
    std::string added_at;
};

std::string cached_added_at(SQLite::Database& db, const std::string& file, qint64 id,
                            const std::string& listed)
{
    // Never destroyed: a worker may still be reading while the program exits.
    static auto& lock = *new QMutex;
    static auto& known = *new std::unordered_map<std::string, AddedAt>;
    // Keyed by database file and id, so two databases with the same ids never share an entry.
    const std::string where = file + '\x1f' + std::to_string(id);
    {
        const QMutexLocker locked(&lock);
        const auto found = known.find(where);
        if (found != known.end() && found->second.listed == listed)
            return found->second.added_at;
    }
    SQLite::Statement query(db, "SELECT added_at FROM medical_documents WHERE id = ?");
    query.bind(1, static_cast<int64_t>(id));
    // A row that has gone is cached as an empty added-at, which gives an empty date.
    std::string added_at = query.executeStep() ? query.getColumn(0).getString() : std::string();
    const QMutexLocker locked(&lock);
    known[where] = {listed, added_at};
    return added_at;
}

} // namespace

// The same rows as activity_entries, as JSON with their keys.
Json MedicalRecordsStore::activity() const
{
    Json list = Json::array();
    for (const ActivityEntry& entry : activity_entries())
        list.push_back(activity_row(entry));
    return list;
}

std::vector<ActivityEntry> MedicalRecordsStore::activity_entries() const
{
    std::vector<ActivityEntry> rows;
    auto db = m_family.connect();
    // Only the columns the list shows, in the order the stores list them.
    {
        // Appointments are gathered in date, time and id order. The final stable sort keeps that
        // order among appointments on the same date.
        SQLite::Statement query(db, "SELECT e.id, e.member_id, e.date, e.reason, e.provider, "
                                    "e.status, m.name FROM appointments AS e JOIN family_members "
                                    "AS m ON m.id = e.member_id ORDER BY e.date, e.time, e.id");
        while (query.executeStep())
            rows.push_back({query.getColumn(2).getString(),
                            query.getColumn(1).getInt64(),
                            query.getColumn(6).getString(),
                            "Appointment",
                            "appointment",
                            query.getColumn(0).getInt64(),
                            activity_details({qs(query.getColumn(3).getString()),
                                              qs(query.getColumn(4).getString()),
                                              qs(query.getColumn(5).getString())}),
                            std::nullopt,
                            {}});
    }
    {
        SQLite::Statement query(db, "SELECT e.id, e.member_id, e.date, e.type, e.reading, e.unit, "
                                    "m.name FROM vital_readings AS e JOIN family_members AS m ON "
                                    "m.id = e.member_id ORDER BY e.date DESC, e.time DESC, "
                                    "e.id DESC");
        while (query.executeStep())
            rows.push_back({query.getColumn(2).getString(),
                            query.getColumn(1).getInt64(),
                            query.getColumn(6).getString(),
                            "Vitals & Tracking",
                            "vital",
                            query.getColumn(0).getInt64(),
                            query.getColumn(3).getString() + ACTIVITY_DETAIL_DASH +
                                query.getColumn(4).getString() + " " +
                                query.getColumn(5).getString(),
                            std::nullopt,
                            {}});
    }
    {
        // The listed columns come before the document's bytes; added_at after them.
        SQLite::Statement query(db, "SELECT d.id, d.member_id, d.title, d.record_date, "
                                    "d.provider, d.notes, d.filename, m.name FROM "
                                    "medical_documents AS d JOIN family_members AS m ON "
                                    "m.id = d.member_id ORDER BY d.record_date DESC, d.id DESC");
        // The database file name is part of the added-at cache key.
        const std::string file = db.getFilename();
        while (query.executeStep()) {
            std::string listed;
            // Columns 1 to 6: member id, title, record date, provider, notes and file name.
            for (int column = 1; column <= 6; ++column)
                listed += query.getColumn(column).getString() + '\x1f';
            const qint64 id = query.getColumn(0).getInt64();
            // The activity date is when the document was added, not its record date.
            rows.push_back({cached_added_at(db, file, id, listed).substr(0, 10),
                            query.getColumn(1).getInt64(),
                            query.getColumn(7).getString(),
                            "Medical Record Added",
                            "document",
                            id,
                            activity_details({qs(query.getColumn(2).getString()),
                                              qs(query.getColumn(4).getString())}),
                            std::nullopt,
                            {}});
        }
    }
    {
        SQLite::Statement query(db, "SELECT p.id, p.member_id, p.happened_at, m.name FROM "
                                    "profile_activity AS p JOIN family_members AS m ON "
                                    "m.id = p.member_id ORDER BY p.id");
        // For profile saves, record_id holds the member id and event_id holds the profile_activity
        // id, which keeps each save's identity distinct.
        while (query.executeStep())
            rows.push_back({query.getColumn(2).getString().substr(0, 10),
                            query.getColumn(1).getInt64(),
                            query.getColumn(3).getString(),
                            "Health Profile Updated",
                            "profile",
                            query.getColumn(1).getInt64(),
                            "Family health information saved",
                            query.getColumn(0).getInt64(),
                            {}});
    }

    // Keys the user has hidden; rows are matched against these after their keys are computed.
    std::unordered_set<std::string> hidden;
    {
        SQLite::Statement query(db, "SELECT activity_key FROM hidden_medical_activity");
        while (query.executeStep())
            hidden.insert(query.getColumn(0).getString());
    }
    // The digests are independent of each other: both cores share the ones not known yet.
    QtConcurrent::blockingMap(
        rows, [](ActivityEntry& entry) { entry.activity_key = cached_activity_key(entry); });
    // Filtering has to wait until every row has a key, because hiding is stored by key alone.
    std::erase_if(rows,
                  [&](const ActivityEntry& entry) { return hidden.contains(entry.activity_key); });
    // Sorted by date alone, newest first; equal dates keep the gathering order.
    std::stable_sort(rows.begin(), rows.end(), [](const ActivityEntry& a, const ActivityEntry& b) {
        // A plain string comparison, which orders yyyy-MM-dd text by date. Rows on the same date
        // keep the gathering order: appointments, vitals, documents, then profile saves.
        return a.date > b.date;
    });
    return rows;
}

void MedicalRecordsStore::delete_activity(const QString& key) const
{
    // Rebuilds the whole list so that only a key shown right now can be hidden; a key from an
    // older list is refused.
    const std::vector<ActivityEntry> rows = activity_entries();
    const std::string wanted = u8(key);
    const bool listed = std::any_of(rows.begin(), rows.end(), [&](const ActivityEntry& entry) {
        return entry.activity_key == wanted;
    });
    if (!listed)
        throw ValidationError("This activity is no longer in the list. Refresh and try again.");
    auto db = m_family.connect();
    // INSERT OR IGNORE makes hiding the same row twice a no-op.
    SQLite::Statement insert(
        db, "INSERT OR IGNORE INTO hidden_medical_activity (activity_key) VALUES (?)");
    insert.bind(1, u8(key));
    insert.exec();
}
