/*
 * Holds the fixed, ordered set of help topics and searches them. Each topic has a title, a
 * subtitle, a body made of paragraphs and a fourth text. The list is built on the first call to
 * help_topics() and kept for the life of the process, so the platform phrases and the support
 * address inserted into it are fixed at that moment. matching_topics() returns positions in that
 * same list, so callers must index help_topics() with them, and the positions stay stable because
 * the list never changes after it is built.
 */
#include "help/help_topics.h"

#include <QStringList>

#include "common/text.h"
#include "platform/platform_words.h"

namespace {

// Separates the paragraphs with a blank line: {"A", "B"} gives "A\n\nB", a single part is returned
// unchanged and an empty list gives an empty string. A single "\n" inside one part, as in the
// troubleshooting entries, stays a line break within that paragraph, putting a short heading line
// above its answer.
QString paragraphs(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(QStringLiteral("\n\n"));
}

std::vector<HelpTopic> build_topics()
{
    // Read once, when the list is built; support_address() reads the environment again on each
    // call, but that later value does not reach the text already stored here.
    const QString support = support_address();
    // Each braced entry is one topic, in the order title, subtitle, body, then a fourth text that
    // is left empty ({}) for some topics and set for others. The order of the entries is the order
    // of the indices that matching_topics() returns, so inserting or moving a topic shifts every
    // index after it. Where a paragraph is joined with + to a platform phrase or the address, the
    // pieces form one paragraph; only separate list elements become separate paragraphs.
    return {
        {QStringLiteral("Internet connection"),
         QStringLiteral("When you need to be online"),
         paragraphs({
             QStringLiteral("You need the internet only for the Weather card and for sending "
                            "an e-mail to support or with feedback."),
             QStringLiteral("Everything else works without it: saved profiles, medications, "
                            "appointments, readings, emergency reports and backups on your "
                            "own computer or drive."),
             QStringLiteral("Reminders work on your computer alone, as long as Tillbrook is "
                            "running and the computer is awake."),
             QStringLiteral("To print an emergency report you saved as a PDF, you only need a "
                            "PDF reader and a printer — no internet."),
         }),
         {}},
        {QStringLiteral("Getting started"),
         QStringLiteral("Your dashboard and family profiles"),
         paragraphs({
             QStringLiteral("Each box on the dashboard opens one part of Tillbrook. Click it, "
                            "or move to it with Tab and press Enter."),
             QStringLiteral("Start with Family Members. It holds up to seven people and keeps "
                            "each person's details, contacts, doctors, allergies, conditions "
                            "and care needs together. Only the person's name is needed to "
                            "finish saving a profile."),
             QStringLiteral("Next and Previous move through the steps of a profile, and Review "
                            "details lets you check everything before you save."),
             QStringLiteral("The window's close button (X) takes you back one level: in a "
                            "profile it returns to the family page, on any other page it "
                            "returns to the dashboard, and on the dashboard it asks whether "
                            "Tillbrook should keep running in the system tray or close "
                            "completely."),
         }),
         {}},
        {QStringLiteral("Saving your information"),
         QStringLiteral("Automatic saving and unfinished entries"),
         paragraphs({
             QStringLiteral("Most forms keep what you type as an unfinished entry while you "
                            "type, so nothing is lost if you are interrupted."),
             QStringLiteral("An entry is finished when you press its Save button: Save changes "
                            "on the profile review, Save for a medication, Save reading, and "
                            "so on. Until then it may not appear in saved lists, counts or "
                            "emergency reports."),
             QStringLiteral("Save for later keeps the entry unfinished. When you come back, "
                            "the button \"Continue unfinished …\" takes you to it."),
             QStringLiteral("Settings save by themselves; Save & Close saves as well."),
             QStringLiteral("If a form cannot save, leave the window open and correct what the "
                            "message mentions."),
         }),
         {}},
        {QStringLiteral("Contacts & appointments"),
         QStringLiteral("Find people and manage visits"),
         paragraphs({
             QStringLiteral("Contacts gathers everyone you saved: contacts, doctors, "
                            "specialists and pharmacies. Choose a category, type in Search to "
                            "narrow the list, and select a row to see its details. Add Contact "
                            "adds a new one."),
             QStringLiteral("Appointments keeps visits for each family member with the date, "
                            "time, reason, doctor or provider, and place. Use the family member "
                            "choice and the search box to find a visit, select it to see its "
                            "details, and double-click it or press Enter to change it."),
             QStringLiteral("When a visit has happened, was cancelled or was missed, change its "
                            "status so your list stays accurate."),
         }),
         {}},
        {QStringLiteral("Medications & refills"),
         QStringLiteral("Add medicines and calculate refill dates"),
         paragraphs({
             QStringLiteral("Open the Medications box to see every medicine of the family. "
                            "Select one to see its details; double-click it or press Enter to "
                            "change it."),
             QStringLiteral("For a refill estimate, enter the date you got the refill, how much "
                            "you got and how much is used each day, in the same units (for "
                            "example 30 tablets and 2 tablets a day). Tillbrook works out the "
                            "next refill date; compare it with your prescription."),
             QStringLiteral("Medicines taken only when needed get no estimate: enter their next "
                            "refill date yourself."),
             QStringLiteral("Refills left is how many more refills the prescription allows."),
             QStringLiteral("When a medicine is stopped or the course is completed, mark it so "
                            "instead of deleting it, to keep its history."),
         }),
         {}},
        {QStringLiteral("Vitals & tracking"),
         QStringLiteral("Record readings and read the range guide"),
         paragraphs({
             QStringLiteral("Press Add Reading, choose the family member and the kind of "
                            "reading, and enter the result and its unit separately. Write blood "
                            "pressure as two numbers with a slash, such as 120/80."),
             QStringLiteral("Context says when the reading was taken, for example before or "
                            "after a meal for blood sugar, or At rest for a resting pulse."),
             QStringLiteral("Select a reading to see its details and a general range guide. "
                            "The guide is for adults only — it is not used for children or "
                            "profiles without an adult age group — and it is for reference, "
                            "not a diagnosis."),
             QStringLiteral("Edit reading corrects a reading; Delete reading asks before it "
                            "removes one."),
         }),
         {}},
        {QStringLiteral("Medical records & emergency information"),
         QStringLiteral("Documents, summaries, and printing"),
         paragraphs({
             QStringLiteral("Add Medical Records imports a document for a family member with a "
                            "title and the date of the record. PDF, PNG, JPG and text files up "
                            "to 25 MB can be added. Tillbrook keeps its own copy, so the "
                            "original file may be moved or deleted later."),
             QStringLiteral("Open document opens the copy in ") + platform_words::document_app() +
                 QStringLiteral("; Save a copy writes it to a folder you choose."),
             QStringLiteral("Select an entry of Recent Medical Activity to see a short "
                            "description of it."),
             QStringLiteral("Emergency Mode shows allergies and what to do, emergency contacts, "
                            "medicines, doctors and care needs, for everyone or one person. "
                            "\"Not recorded\" means nothing was entered there."),
             QStringLiteral("Save text report saves the summary as a text file. Print / Save as "
                            "PDF saves a PDF and opens it in your PDF reader, ready to print."),
         }),
         {}},
        {QStringLiteral("Backup & restore"),
         QStringLiteral("Protect your records and recover a backup"),
         paragraphs({
             QStringLiteral("Create Backup saves one dated ZIP file holding all of your "
                            "records, imported documents and unfinished entries included."),
             QStringLiteral("Restore Backup replaces your current records with the backup — "
                            "it never merges them. Tillbrook checks the backup and asks you "
                            "first, and saves a safety copy of your current records before it "
                            "restores."),
             QStringLiteral("Latest Backups lists where your backups were saved. \"File not "
                            "found\" means the file was moved or its drive is not connected."),
             QStringLiteral("To undo a restore, restore the Before_Restore safety backup that "
                            "was made just before it."),
             QStringLiteral("A backup holds your family's private health information: keep it "
                            "somewhere safe."),
         }),
         QStringLiteral("Backup & Restore")},
        {QStringLiteral("Settings & appearance"),
         QStringLiteral("Colours, text size, and data checks"),
         paragraphs({
             QStringLiteral("The welcome name is used for the good morning, afternoon or "
                            "evening greeting; leave it blank for none. It is separate from "
                            "the family profiles."),
             QStringLiteral("Choose a colour theme and text size; they apply the next time "
                            "Tillbrook opens. Reset Appearance goes back to the usual look."),
             QStringLiteral("Weather and reminder settings are here too. Changes save by "
                            "themselves, and Save & Close returns to the dashboard."),
             QStringLiteral("Data & Storage shows where your records are kept; imported "
                            "documents are stored inside them."),
             QStringLiteral("Check Data Integrity makes sure the records and the links between "
                            "them can be read. It does not check whether the medical "
                            "information is correct. Saved Data Summary counts finished "
                            "records only."),
         }),
         QStringLiteral("Settings")},
        {QStringLiteral("Reminders"), QStringLiteral("When pop-ups appear"),
         paragraphs({
             QStringLiteral("Turn reminders on in Settings. Appointment and refill reminders "
                            "each have a choice of when to start and whether to repeat."),
             QStringLiteral("Medication-time reminders need the exact times from the "
                            "prescription, such as 08:00, 20:00. Tillbrook never guesses them "
                            "from \"times per day\". Leave them blank for none; medicines taken "
                            "only when needed get none."),
             QStringLiteral("Run in system tray keeps reminders running after you close the "
                            "window. The tray icon is ") +
                 platform_words::tray_place() +
                 QStringLiteral(" (it may be hidden under an arrow); right-click it and choose "
                                "Open Tillbrook to bring the window back. Exit stops reminders, "
                                "and reminders also need the computer to be awake."),
             QStringLiteral("A repeated pop-up is a reminder of the same scheduled time, not an "
                            "instruction to take another dose."),
             QStringLiteral("After you change a medicine's details, enter its reminder times "
                            "again."),
             QStringLiteral("If a reminder does not appear, check that it is turned on, that "
                            "its date or time is saved, and that the appointment or medicine "
                            "is still active."),
         }),
         QStringLiteral("Settings")},
        {QStringLiteral("Weather"), QStringLiteral("Choose the city shown on your dashboard"),
         paragraphs({
             QStringLiteral("The Weather card shows the temperature and conditions for the city "
                            "saved in Settings. Click the card to open the weather settings, "
                            "where you choose the city and Celsius or Fahrenheit."),
             QStringLiteral("Adding the province, state or country avoids mixing up cities with "
                            "the same name."),
             QStringLiteral("The weather needs the internet and refreshes every so often. If "
                            "it says the weather is unavailable, check your connection and how "
                            "the city is written."),
             QStringLiteral("The weather service receives the chosen place, its coordinates and "
                            "connection details such as your IP address — never your health "
                            "records."),
         }),
         QStringLiteral("Weather")},
        {QStringLiteral("Copy, cut & paste"),
         QStringLiteral("Right-click menus and keyboard shortcuts"),
         paragraphs({
             QStringLiteral("Right-click a field for Cut, Copy, Paste, Select All or Copy All."),
             QStringLiteral("Ctrl+C — Copy\nCtrl+X — Cut\nCtrl+V — Paste\nCtrl+A — Select all"),
             QStringLiteral("Reports and lists can be copied; only fields you can edit allow "
                            "cut and paste. Copying a row of a list includes its column "
                            "headings."),
             QStringLiteral("Shift+F10 opens the right-click menu from the keyboard. Tab and "
                            "Shift+Tab move between fields."),
         }),
         {}},
        {QStringLiteral("Troubleshooting & getting help"),
         QStringLiteral("What to do when something does not work"),
         paragraphs({
             QStringLiteral("A page looks different after an update\nClose Tillbrook and open "
                            "it again."),
             QStringLiteral("Something is missing from a list\nClear the search box, choose All "
                            "Family Members or All Types, and look for an unfinished entry to "
                            "continue."),
             QStringLiteral("You cannot save\nRead the message near the Save button. Check the "
                            "required fields, the dates and anything else the message "
                            "mentions."),
             QStringLiteral("A file or backup will not open\nCheck that the drive is connected "
                            "and the file still exists. To open an imported document, ") +
                 platform_words::document_app_needed() + QStringLiteral("."),
             QStringLiteral("You need more help\nE-mail ") + support +
                 QStringLiteral(" with the page you were on, what you clicked, what you "
                                "expected and the exact message. We reply within 24 hours, "
                                "including weekends and holidays, and feedback and ideas are "
                                "welcome. A screenshot can help — cover any personal health "
                                "details first."),
             QStringLiteral("Before big changes or when fixing saved data, create a backup "
                            "first. Check Data Integrity in Settings can help find records that "
                            "cannot be read."),
         }),
         {}},
    };
}

} // namespace

const std::vector<HelpTopic>& help_topics()
{
    // A function-local static is initialized once, and C++ makes that first initialization
    // thread-safe. The returned reference stays valid until the program exits.
    static const std::vector<HelpTopic> topics = build_topics();
    return topics;
}

// Returns matching positions in list order. For example, "tab" matches the medications topic
// through "tablets", because the search is a plain substring test that also matches inside words.
std::vector<size_t> matching_topics(const QString& search)
{
    // Trimming comes first, so surrounding spaces do not become part of the substring, and a
    // search made only of spaces counts as empty.
    const QString wanted = fold_case(search.trimmed());
    std::vector<size_t> matches;
    // Taken as a reference, so the first search also builds the list if nothing has built it yet.
    const auto& topics = help_topics();
    for (size_t i = 0; i < topics.size(); ++i) {
        const HelpTopic& topic = topics[i];
        // An empty search matches every topic, and the || skips folding each topic's text in that
        // case. Otherwise the title, subtitle and body are joined with single spaces, so a search
        // can run across their joins: "Weather Choose" matches the end of the weather title and
        // the start of its subtitle. The phrase must appear whole, in order: "refill date" is
        // found in the medications body, while "date refill" matches no topic. The fourth text is
        // never searched. Both sides pass through fold_case, so whatever it normalizes is treated
        // the same in the search and in the topic text.
        if (wanted.isEmpty() ||
            fold_case(topic.title + u' ' + topic.subtitle + u' ' + topic.body).contains(wanted))
            matches.push_back(i);
    }
    return matches;
}

QString support_address()
{
    // An unset variable and one holding only spaces both end up empty here, and both fall back to
    // the built-in address.
    const QString configured = qEnvironmentVariable("TILLBROOK_SUPPORT_EMAIL").trimmed();
    return configured.isEmpty() ? QStringLiteral("support@tillbrook-phr.example") : configured;
}
