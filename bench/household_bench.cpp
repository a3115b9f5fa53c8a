// A household after years of use, opened in the real main window: seven members with 40
// medications each, 5,000 appointments, 5,000 readings of mixed types spread over every member,
// 500 documents of about 300 MB (one of 25 MB) and 10,000 profile saves in the activity log.
//
// For every section it measures the route switch to the first paint of the section, the
// moment its rows are filled (the page no longer loading), and the longest event-loop stall seen
// by a 1 ms timer from the switch until the page has been quiet for a while; then one search
// keystroke in each list section, closing the section (back to the painted dashboard), the
// emergency PDF, the dashboard's minute tick, start-up to the first painted window against a
// bare window, the memory held after each round (a leak grows it) and the peak memory.
// Medians over the rounds (default 5).
//
//   bench_household_bench [--rounds N]
//
// The household is generated once into household-v1/family.db beside the program and copied
// to a private folder for each run, so it is the same every time. Runs offscreen unless
// QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/dashboard_page.h"
#include "app/tillbrook_app.h"
#include "support/sample_household.h"
#include "widgets/file_dialogs.h"
#include "widgets/record_table.h"

namespace {

constexpr int APPOINTMENTS = 5000;
constexpr int READINGS = 5000;
constexpr int DOCUMENTS = 500;
// The total for all documents, the 25 MB one included.
constexpr qint64 DOCUMENT_BYTES = 300LL * 1024 * 1024;
constexpr qint64 LARGEST_DOCUMENT = 25LL * 1024 * 1024;
constexpr int PROFILE_SAVES = 10000;
constexpr int MEDICATIONS_EACH = 40;
// How long a page must stay without a stall over 20 ms before its measurement ends.
constexpr int QUIET_MS = 300;
// The cap on one measurement and on a start-up child's wait for its first paint; an event that has
// not happened by then stays -1 in Timing.
constexpr int GIVE_UP_MS = 15000;

double elapsed_ms(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void save_readings(const FamilyStore& family, const std::vector<qint64>& members)
{
    struct Kind
    {
        const char* type;
        const char* unit;
        std::function<QString(int)> value;
    };
    // The kind changes every seven rows while the member index steps by one per row, so with seven
    // members each member gets each kind; e.g. row 0 is Blood Pressure "110/70" with no time or
    // context but with the note.
    const Kind kinds[]{
        {"Blood Pressure", "mmHg",
         [](int i) { return QStringLiteral("%1/%2").arg(110 + i % 45).arg(70 + i % 20); }},
        {"Heart Rate", "bpm", [](int i) { return QString::number(55 + i % 50); }},
        {"Blood Sugar", "mmol/L", [](int i) { return QString::number(4.0 + (i % 50) / 10.0); }},
        {"Temperature", "°C", [](int i) { return QString::number(36.0 + (i % 30) / 10.0); }},
        {"Weight", "kg", [](int i) { return QString::number(20 + i % 70); }},
        {"Oxygen Saturation", "%", [](int i) { return QString::number(90 + i % 10); }},
    };
    auto db = family.connect();
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO vital_readings (member_id, date, time, type, "
                                 "reading, unit, context, notes) VALUES (?,?,?,?,?,?,?,?)");
    const QDate last(2026, 12, 14);
    for (int i = 0; i < READINGS; ++i) {
        const Kind& kind = kinds[(i / 7) % std::size(kinds)];
        insert.bind(1, static_cast<int64_t>(members[static_cast<size_t>(i) % members.size()]));
        // Four readings per day counting back from the last date, so 5,000 rows span 1,250 days.
        insert.bind(2, last.addDays(-i / 4).toString(Qt::ISODate).toStdString());
        // Every third row (i % 3 == 0) has an empty time.
        insert.bind(3, i % 3 ? "08:15" : "");
        insert.bind(4, kind.type);
        insert.bind(5, kind.value(i).toStdString());
        insert.bind(6, kind.unit);
        insert.bind(7, i % 2 ? "At rest" : "");
        insert.bind(8, i % 11 ? "" : "Measured after the morning walk");
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

void save_documents(const FamilyStore& family, const std::vector<qint64>& members)
{
    // Sizes from a few kilobytes to a couple of megabytes, one of 25 MB, about 300 MB in all.
    QRandomGenerator random(27);
    std::vector<qint64> sizes;
    qint64 rest = DOCUMENT_BYTES - LARGEST_DOCUMENT;
    for (int i = 0; i < DOCUMENTS - 1; ++i) {
        // DOCUMENTS - 1 - i is at least 1, so the division is safe; the first mean is 275 MiB /
        // 499 = 577,872 bytes, giving a size of max(4096, 144,468 + a random value below 866,808).
        const qint64 mean = rest / (DOCUMENTS - 1 - i);
        const qint64 size = std::max<qint64>(4096, mean / 4 + random.bounded(mean * 3 / 2));
        // Capped at what is left, so the 499 sizes never add up to more than 275 MiB.
        sizes.push_back(std::min(size, rest));
        rest -= sizes.back();
    }
    // The 25 MB document goes in at index 137, making 500 sizes.
    sizes.insert(sizes.begin() + 137, LARGEST_DOCUMENT);
    QByteArray bytes(static_cast<qsizetype>(LARGEST_DOCUMENT), Qt::Uninitialized);
    // Random words make the bytes incompressible; 25 MiB is a multiple of 4, so the last write
    // stays inside the buffer.
    for (qsizetype i = 0; i < bytes.size(); i += 4)
        *reinterpret_cast<quint32*>(bytes.data() + i) = random.generate();

    static const char* const TITLES[]{"Blood test results", "X-ray report",
                                      "Discharge summary",  "Referral letter",
                                      "Vaccination record", "Prescription"};
    auto db = family.connect();
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO medical_documents (member_id, title, record_date, "
                                 "provider, notes, filename, content, added_at) "
                                 "VALUES (?,?,?,?,?,?,?,?)");
    const QDate first(2020, 1, 3);
    for (size_t i = 0; i < sizes.size(); ++i) {
        const QDate date = first.addDays(static_cast<qint64>(i) * 5);
        insert.bind(1, static_cast<int64_t>(members[i % members.size()]));
        insert.bind(2, std::string(TITLES[i % 6]) + " " + std::to_string(i));
        insert.bind(3, date.toString(Qt::ISODate).toStdString());
        insert.bind(4, i % 2 ? "Halifax Infirmary" : "Dr. Priya Natarajan");
        insert.bind(5, i % 4 ? "" : "Copy given by the clinic.");
        insert.bind(6, "document-" + std::to_string(i) + (i % 3 ? ".pdf" : ".jpg"));
        // Every document reads from the start of the one random buffer (i * 4096 is a multiple of
        // 1024); bytes stays alive past the commit, as bindNoCopy requires.
        insert.bindNoCopy(7, bytes.constData() + (i * 4096) % 1024,
                          static_cast<int>(sizes[i]) - static_cast<int>((i * 4096) % 1024));
        insert.bind(8, (date.toString(Qt::ISODate) + QStringLiteral("T10:00:00")).toStdString());
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

void save_profile_saves(const FamilyStore& family, const std::vector<qint64>& members)
{
    auto db = family.connect();
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db,
                             "INSERT INTO profile_activity (member_id, happened_at) VALUES (?, ?)");
    const QDateTime first(QDate(2020, 1, 1), QTime(9, 0));
    for (int i = 0; i < PROFILE_SAVES; ++i) {
        insert.bind(1, static_cast<int64_t>(members[static_cast<size_t>(i) % members.size()]));
        // One save every six hours, so 10,000 saves span 60,000 hours.
        insert.bind(2, first.addSecs(static_cast<qint64>(i) * 6 * 3600)
                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                           .toStdString());
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

// The cached household, generated when missing.
QString household_file()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/household-v1");
    const QString path = folder + QStringLiteral("/family.db");
    if (QFile::exists(path))
        return path;
    QElapsedTimer clock;
    clock.start();
    QDir().mkpath(folder);
    // The household is built under a .part name and renamed only when complete, so an interrupted
    // generation never leaves a file that the exists check above would accept.
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    {
        // The scope closes the store before the rename.
        FamilyStore family(partial);
        const auto members = save_sample_household(family);
        // Full profiles: allergies, conditions and care needs besides the medications.
        const Json full = sample_full_members(7);
        // Reloaded from the store, so saved[m] lines up with members[m] and full[m] by position.
        Json saved = family.members();
        for (size_t m = 0; m < members.size(); ++m) {
            for (const char* key : {"allergies", "conditions", "care_support", "blood_type"})
                saved[m][key] = full[m][key];
            family.save(saved[m], members[m]);
        }
        save_sample_medications(family, members, MEDICATIONS_EACH, QDate(2026, 12, 16));
        save_sample_appointments(family, members, APPOINTMENTS);
        save_readings(family, members);
        save_documents(family, members);
        save_profile_saves(family, members);
    }
    // Renaming only after the block above makes the cache appear only once it is fully written.
    QFile::rename(partial, path);
    std::printf("generated the household in %.1f s\n", elapsed_ms(clock) / 1000);
    return path;
}

// Records the longest gap between the ticks of a 1 ms timer: the event loop's longest stall.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        // A 1 ms precise timer: any gap between ticks well over 1 ms is time the event loop spent
        // away from its timers.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = elapsed_ms(m_clock);
            // With m_last reset to 0, the first tick measures from start().
            m_longest = std::max(m_longest, now - m_last);
            // A gap over 20 ms counts as a stall; its end restarts the quiet period.
            if (now - m_last > 20)
                m_last_stall_end = now;
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        // Resetting all three values lets one meter be reused across measurements.
        m_last = 0;
        m_longest = 0;
        m_last_stall_end = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longest() const { return m_longest; }
    // Milliseconds since the last stall over 20 ms ended.
    double quiet_for() const { return elapsed_ms(m_clock) - m_last_stall_end; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
    double m_last_stall_end = 0;
};

// Notes the first paint of any widget the predicate picks.
class PaintWatch : public QObject
{
public:
    // Empty means nothing is watched; the predicate is called only for widgets.
    std::function<bool(QWidget*)> wanted;
    bool painted = false;

protected:
    // Installed on the application, so it sees the paint events of every widget.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!painted && event->type() == QEvent::Paint && wanted && watched->isWidgetType() &&
            wanted(static_cast<QWidget*>(watched)))
            painted = true;
        // Always false, so the paint itself still happens.
        return false;
    }
};

struct Timing
{
    // -1 means the event was not seen before GIVE_UP_MS; stall is the longest gap in ms.
    double painted = -1;
    double filled = -1;
    double stall = 0;
};

// Runs `act` from the event loop and measures until `painted()` and `filled()` hold and the
// loop has been quiet for a while.
Timing measure(const std::function<void()>& act, const std::function<bool(QWidget*)>& wanted,
               const std::function<bool()>& filled)
{
    PaintWatch watch;
    watch.wanted = wanted;
    // Nothing to watch: only the filling counts.
    watch.painted = !wanted;
    qApp->installEventFilter(&watch);
    StallMeter meter;
    Timing timing;
    QElapsedTimer clock;
    bool started = false;
    // act runs from the event loop, with the meter and the clock started in the same callback, so
    // the timing starts exactly when the action begins.
    QTimer::singleShot(0, [&] {
        meter.start();
        clock.start();
        started = true;
        act();
    });
    // Keeps pumping until the single shot has fired, then for at most GIVE_UP_MS.
    while (!started || clock.elapsed() < GIVE_UP_MS) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!started)
            continue;
        if (timing.painted < 0 && watch.painted)
            timing.painted = elapsed_ms(clock);
        // filled is checked only after the paint, so it can never come earlier than painted.
        if (timing.painted >= 0 && timing.filled < 0 && filled())
            timing.filled = elapsed_ms(clock);
        // The quiet time counts from the start when there was no stall, so every measurement lasts
        // at least 300 ms after act.
        if (timing.filled >= 0 && meter.quiet_for() > QUIET_MS)
            break;
    }
    meter.stop();
    qApp->removeEventFilter(&watch);
    timing.stall = meter.longest();
    return timing;
}

double median(std::vector<double> values)
{
    // -1 marks a figure with no samples.
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    // For an even count this is the upper of the two middle values: {1, 2, 3, 4} gives 3.
    return values[values.size() / 2];
}

// The memory the process holds now (not its peak).
double resident_mb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field of /proc/self/statm is resident pages; times the page size, divided by
    // 2^20, gives MB; an unreadable file or a short line gives 0.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

struct Figures
{
    // One entry per round, except key and key_stall, which get two per round: the letter and the
    // backspace that removes it.
    std::vector<double> painted, filled, stall, close_painted, close_stall, key, key_stall;
    // The shown row counts before and after the letter, from the last round.
    int rows_before = 0, rows_after = 0;
};

// Start-up in a process of its own: from main() to the first painted main window.
int startup_child(const QString& kind)
{
    QElapsedTimer clock;
    // Started before the QApplication, so start-up includes building the application object.
    clock.start();
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    PaintWatch watch;
    std::unique_ptr<QWidget> window;
    // Matches any widget inside the window, and nothing until window is set.
    watch.wanted = [&](QWidget* w) { return window && w->window() == window.get(); };
    app.installEventFilter(&watch);
    if (kind == u"bare") {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Bare"));
        window->resize(1000, 700);
        window->showMaximized();
    } else {
        window = std::make_unique<TillbrookApp>();
    }
    while (!watch.painted && clock.elapsed() < GIVE_UP_MS)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // The only line printed on stdout; startup_ms parses it.
    std::printf("%.2f\n", elapsed_ms(clock));
    std::fflush(stdout);
    // The bare window has no close_app and is simply destroyed.
    if (auto* main = qobject_cast<TillbrookApp*>(window.get()))
        main->close_app();
    return 0;
}

double startup_ms(const QString& program, const QString& kind, const QString& data)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets the same LOCALAPPDATA folder that holds the copy of the household.
    env.insert(QStringLiteral("LOCALAPPDATA"), data);
    child.setProcessEnvironment(env);
    child.start(program, {QStringLiteral("--startup"), kind});
    child.waitForFinished(60000);
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble();
}

const char* const SECTIONS[]{"Family Members", "Contacts",          "Appointments",
                             "Medications",    "Vitals & Tracking", "Medical Records & Reports",
                             "Emergency Mode", "Backup & Restore",  "Settings",
                             "Help & Support"};

// A letter that changes many rows of each list section.
const std::map<QString, QString> KEYSTROKES{
    {QStringLiteral("Contacts"), QStringLiteral("g")},
    {QStringLiteral("Appointments"), QStringLiteral("v")},
    {QStringLiteral("Medications"), QStringLiteral("x")},
    {QStringLiteral("Vitals & Tracking"), QStringLiteral("b")}};

QWidget* emergency_window()
{
    // Found by its object name among the visible top-level windows, since it is not inside the
    // main window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"emergencyWindow" && w->isVisible())
            return w;
    return nullptr;
}

void type_key(QLineEdit* field, const QString& text)
{
    // Letters are sent with the uppercase key code ("g" gives Qt::Key_G) and the typed text; an
    // empty text sends Backspace, which removes the letter typed before.
    const int key = text.isEmpty() ? int(Qt::Key_Backspace) : int(text[0].toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    // sendEvent delivers the events at once, inside the measured action.
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Start-up children are dispatched before any QApplication exists here, since startup_child
    // builds its own.
    if (argc == 3 && QByteArray(argv[1]) == "--startup")
        return startup_child(QString::fromLocal8Bit(argv[2]));
    int rounds = 5;
    if (argc == 3 && QByteArray(argv[1]) == "--rounds")
        rounds = std::max(1, std::atoi(argv[2]));

    QApplication app(argc, argv);
    const QString cached = household_file();
    QTemporaryDir data;
    // The copy goes under TillbrookPHRData, so runs never change the cached household.
    QDir().mkpath(data.filePath(QStringLiteral("TillbrookPHRData")));
    QFile::copy(cached, data.filePath(QStringLiteral("TillbrookPHRData/family.db")));
    qputenv("LOCALAPPDATA", data.path().toLocal8Bit());

    std::vector<double> bare, started;
    // Bare and full start-ups alternate within each round.
    for (int i = 0; i < rounds; ++i) {
        bare.push_back(startup_ms(QCoreApplication::applicationFilePath(), QStringLiteral("bare"),
                                  data.path()));
        started.push_back(startup_ms(QCoreApplication::applicationFilePath(), QStringLiteral("app"),
                                     data.path()));
    }

    TillbrookApp window;
    QElapsedTimer settle;
    settle.start();
    // One second of event processing lets the window finish starting before anything is measured.
    while (settle.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    auto* home = window.findChild<DashboardPage*>();

    std::map<QString, Figures> figures;
    std::vector<double> resident;
    for (int round = 0; round < rounds; ++round) {
        for (const char* section : SECTIONS) {
            const QString title = QString::fromUtf8(section);
            Figures& f = figures[title];
            const bool emergency = title == u"Emergency Mode";
            const Timing open = measure(
                [&] { window.open_page(title); },
                [&](QWidget* w) {
                    if (emergency) {
                        QWidget* report = emergency_window();
                        // For the emergency report, the paint that counts is the one of a widget
                        // whose parent is a QPlainTextEdit inside the report window, that is the
                        // text area itself.
                        return report && report->isAncestorOf(w) &&
                               qobject_cast<QPlainTextEdit*>(w->parentWidget()) != nullptr;
                    }
                    return window.current_section() && (w == window.current_section() ||
                                                        window.current_section()->isAncestorOf(w));
                },
                [&] {
                    if (emergency) {
                        QWidget* report = emergency_window();
                        auto* view = report ? report->findChild<QPlainTextEdit*>() : nullptr;
                        return view && !view->document()->isEmpty();
                    }
                    // A section counts as filled once it exists and no longer reports loading.
                    return window.current_section() && !window.current_section()->loading();
                });
            f.painted.push_back(open.painted);
            f.filled.push_back(open.filled);
            f.stall.push_back(open.stall);

            const auto key = KEYSTROKES.find(title);
            auto* search =
                window.current_section()
                    ? window.current_section()->findChild<QLineEdit*>(QStringLiteral("searchField"))
                    : nullptr;
            if (key != KEYSTROKES.end() && search) {
                auto* table = window.current_section()->findChild<RecordTable*>();
                // The letter, then the backspace, leaves the list as it was for the next round.
                for (const QString& typed : {key->second, QString()}) {
                    const int before = table->shown_count();
                    const Timing stroke =
                        measure([&] { type_key(search, typed); },
                                // One paint pass draws the field and the list together.
                                [&](QWidget* w) { return w == table->viewport() || w == search; },
                                [] { return true; });
                    f.key.push_back(stroke.painted);
                    f.key_stall.push_back(stroke.stall);
                    if (!typed.isEmpty()) {
                        f.rows_before = before;
                        f.rows_after = table->shown_count();
                    }
                }
            }

            // The PDF is saved only in the first round, and its figures are printed at once rather
            // than collected.
            if (emergency && round == 0) {
                // The report as PDF, through the window's own button.
                const QString pdf = data.filePath(QStringLiteral("report.pdf"));
                FileDialogScript answers({pdf}, true);
                QWidget* report = emergency_window();
                auto* button = report->findChild<QPushButton*>(QStringLiteral("savePdf"));
                const Timing saving = measure([&] { button->click(); }, {},
                                              [&] { return answers.opened.size() == 1; });
                std::printf("emergency PDF: saved in %.0f ms, longest stall %.0f ms, %lld bytes\n",
                            saving.filled, saving.stall, QFile(pdf).size());
            }

            const Timing close = measure(
                [&] {
                    // Emergency Mode is a window of its own and is closed directly; the other
                    // sections go through close_section.
                    if (emergency && emergency_window())
                        emergency_window()->close();
                    else
                        window.close_section();
                },
                [&](QWidget* w) { return !window.current_section() && home->isAncestorOf(w); },
                [&] { return !window.current_section(); });
            f.close_painted.push_back(close.painted);
            f.close_stall.push_back(close.stall);
        }
        // Whatever a round leaves behind shows as growth from one round to the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resident.push_back(resident_mb());
    }

    std::printf("resident after each round (MB):");
    for (const double mb : resident)
        std::printf(" %.0f", mb);
    std::printf("\n");

    std::vector<double> tick_stall;
    for (int i = 0; i < rounds; ++i) {
        // Only the stall is used from a tick.
        const Timing tick = measure([&] { home->update_home_clock(); }, {}, [] { return true; });
        tick_stall.push_back(tick.stall);
    }

    std::printf("\n%-28s %9s %9s %9s %9s %9s | %9s %9s %s\n", "section (medians, ms)", "painted",
                "filled", "stall", "home", "stall", "keystroke", "stall", "rows");
    for (const char* section : SECTIONS) {
        const Figures& f = figures[QString::fromUtf8(section)];
        std::printf("%-28s %9.0f %9.0f %9.0f %9.0f %9.0f", section, median(f.painted),
                    median(f.filled), median(f.stall), median(f.close_painted),
                    median(f.close_stall));
        // Only list sections with a search field have keystroke figures.
        if (!f.key.empty())
            std::printf(" | %9.1f %9.1f %d->%d", median(f.key), median(f.key_stall), f.rows_before,
                        f.rows_after);
        std::printf("\n");
    }
    std::printf("dashboard minute tick: longest stall %.1f ms\n", median(tick_stall));
    // The ratio compares the medians of full and bare start-up, e.g. 600 ms against 200 ms gives
    // 3.00.
    std::printf("start-up to first paint: %.0f ms, bare window %.0f ms, ratio %.2f\n",
                median(started), median(bare), median(started) / median(bare));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss in kilobytes on Linux, over the whole process, including household generation when
    // it ran.
    std::printf("peak memory (resident): %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
    window.close_app();
    return 0;
}
