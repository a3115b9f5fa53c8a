#include "records/medical_records_store.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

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

const char* const WRONG_TYPE = "Choose a PDF, PNG, JPG or text file.";
const std::string DASH = " — ";

std::string joined(std::initializer_list<QString> parts)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept << part;
    return u8(kept.join(QString::fromStdString(DASH)));
}

Json row(const std::string& date, const Json& member_id, const std::string& member_name,
         const char* activity, const char* source, const Json& record_id,
         const std::string& details)
{
    return {{"date", date},         {"member_id", member_id}, {"member_name", member_name},
            {"activity", activity}, {"source", source},       {"record_id", record_id},
            {"details", details}};
}

} // namespace

QString activity_key(const Json& row)
{
    const std::string text = to_sorted_separator_json(row, {"member_name", "activity_key"});
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
            .toHex());
}

QByteArray read_regular_file(const QString& path, qint64 limit, const char* refused)
{
    if (path.isEmpty())
        throw ValidationError(refused);
#ifdef Q_OS_UNIX
    // Non-blocking, so a pipe without a writer cannot hang the open; refused below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR)
            throw ValidationError(refused);
        throw std::runtime_error(std::strerror(errno));
    }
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
    if (!S_ISREG(info.st_mode))
        throw ValidationError(refused);
    QByteArray bytes;
    bytes.resize(
        static_cast<qsizetype>(std::min<qint64>(limit, std::max<qint64>(info.st_size, 0) + 1)));
    qint64 total = 0;
    while (total < limit) {
        if (total == bytes.size())
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(limit, total * 2 + 4096)));
        const ssize_t got =
            ::read(fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::strerror(errno));
        }
        if (got == 0)
            break;
        total += got;
    }
    bytes.resize(static_cast<qsizetype>(total));
    return bytes;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            throw ValidationError(refused);
        throw std::runtime_error(file.errorString().toStdString());
    }
    if (file.isSequential() || QFileInfo(path).isDir())
        throw ValidationError(refused);
    QByteArray bytes = file.read(limit);
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(file.errorString().toStdString());
    return bytes;
#endif
}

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
    const qint64 member_id = text_field(values, "member_id").trimmed().toLongLong(&whole);
    if (!whole)
        throw ValidationError("Please choose a family member.");
    {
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
    if (!date.isValid() || date.toString(QStringLiteral("yyyy-MM-dd")) != record_date)
        throw ValidationError("Choose a record date, or enter YYYY-MM-DD.");
    const QString path = text_field(values, "path");
    const QString filename = QFileInfo(path).fileName();
    if (!allowed_document(filename))
        throw ValidationError(WRONG_TYPE);
    const QByteArray content = read_regular_file(path, MAX_BYTES + 1, WRONG_TYPE);
    if (content.isEmpty())
        throw ValidationError("This file is empty. Choose a different file.");
    if (content.size() > MAX_BYTES)
        throw ValidationError("Please choose a file smaller than 25 MB.");

    auto db = m_family.connect();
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
    insert.bindNoCopy(7, content.constData(), static_cast<int>(content.size()));
    insert.bind(8,
                u8(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))));
    insert.exec();
    const qint64 id = db.getLastInsertRowid();
    db.exec("DELETE FROM medical_document_drafts WHERE draft_key = 'new'");
    transaction.commit();
    return id;
}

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

Json MedicalRecordsStore::activity() const
{
    std::vector<Json> rows;
    for (const Json& a : m_appointments.records())
        rows.push_back(row(
            a["date"].get<std::string>(), a["member_id"], a["member_name"].get<std::string>(),
            "Appointment", "appointment", a["id"],
            joined({text_field(a, "reason"), text_field(a, "provider"), text_field(a, "status")})));
    for (const Json& r : m_vitals.records())
        rows.push_back(row(r["date"].get<std::string>(), r["member_id"],
                           r["member_name"].get<std::string>(), "Vitals & Tracking", "vital",
                           r["id"],
                           u8(text_field(r, "type")) + DASH + u8(text_field(r, "reading")) + " " +
                               u8(text_field(r, "unit"))));
    for (const Json& d : documents())
        rows.push_back(row(d["added_at"].get<std::string>().substr(0, 10), d["member_id"],
                           d["member_name"].get<std::string>(), "Medical Record Added", "document",
                           d["id"], joined({text_field(d, "title"), text_field(d, "provider")})));
    {
        auto db = m_family.connect();
        SQLite::Statement query(db, "SELECT p.id, p.member_id, p.happened_at, m.name FROM "
                                    "profile_activity AS p JOIN family_members AS m ON "
                                    "m.id = p.member_id ORDER BY p.id");
        while (query.executeStep()) {
            Json entry =
                row(query.getColumn(2).getString().substr(0, 10), query.getColumn(1).getInt64(),
                    query.getColumn(3).getString(), "Health Profile Updated", "profile",
                    query.getColumn(1).getInt64(), "Family health information saved");
            entry["event_id"] = query.getColumn(0).getInt64();
            rows.push_back(std::move(entry));
        }
    }

    QSet<QString> hidden;
    {
        auto db = m_family.connect();
        SQLite::Statement query(db, "SELECT activity_key FROM hidden_medical_activity");
        while (query.executeStep())
            hidden.insert(QString::fromStdString(query.getColumn(0).getString()));
    }
    // Sorted by date alone, newest first; equal dates keep the gathering order.
    struct Entry
    {
        std::string date;
        Json row;
    };
    std::vector<Entry> visible;
    visible.reserve(rows.size());
    // The digests are most of the work and independent of each other: both cores share them.
    QtConcurrent::blockingMap(
        rows, [](Json& entry) { entry["activity_key"] = activity_key(entry).toStdString(); });
    for (Json& entry : rows) {
        if (hidden.contains(QString::fromStdString(entry["activity_key"].get<std::string>())))
            continue;
        std::string date = entry["date"].get<std::string>();
        visible.push_back({std::move(date), std::move(entry)});
    }
    std::stable_sort(visible.begin(), visible.end(),
                     [](const Entry& a, const Entry& b) { return a.date > b.date; });
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(visible.size());
    for (Entry& entry : visible)
        list.push_back(std::move(entry.row));
    return list;
}

void MedicalRecordsStore::delete_activity(const QString& key) const
{
    const Json rows = activity();
    const bool listed = std::any_of(rows.begin(), rows.end(), [&](const Json& entry) {
        return text_field(entry, "activity_key") == key;
    });
    if (!listed)
        throw ValidationError("This activity is no longer in the list. Refresh and try again.");
    auto db = m_family.connect();
    SQLite::Statement insert(
        db, "INSERT OR IGNORE INTO hidden_medical_activity (activity_key) VALUES (?)");
    insert.bind(1, u8(key));
    insert.exec();
}
