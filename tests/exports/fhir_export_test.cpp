/*
 * Runs whole FHIR exports of a sample household and of edge-case members, then checks the files
 * with the external validator and by reading the JSON back. The checks cover resource counts per
 * type, the embedded document bytes and hash, blood pressure component values, date-range
 * filtering, stable resource ids across runs and exact text. The tests also check that exports are
 * refused inside the data folder or into a missing folder. One test damages a valid bundle four
 * ways and feeds all the copies to a single validator run, to show the validator reports each one.
 */
#include <QCryptographicHash>

#include <map>

#include "export_fixture.h"
#include "vitals/vitals_store.h"

TEST_F(ExportTest, FullHouseholdBundleValidatesAndHoldsEveryRecord)
{
    const std::vector<qint64> ids = household();
    // Given with a length so the bytes after the embedded NUL are kept and the base64 round trip
    // covers binary content.
    const QByteArray scan = QByteArray("%PDF-1.4 scan \x00\x01\xFF", 19);
    add_document(ids[0], QStringLiteral("scan.pdf"), scan);

    ExportScope scope; // everything, the documents themselves included
    const QString path = export_to(ExportFormat::Fhir, scope, QStringLiteral("family.json"));
    const auto [status, report] = validate(path);
    EXPECT_EQ(status, 0) << report.toStdString();

    // The export must carry no group or other read bit.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    const Json bundle = parse_json(read(path).toStdString());
    EXPECT_EQ(bundle["type"], "collection");
    const auto counts = resource_counts(bundle);
    EXPECT_EQ(counts.at("Patient"), 7);
    EXPECT_EQ(counts.at("Appointment"), 60);
    // Each stored reading becomes one Observation, so the count follows the store rather than a
    // fixed number.
    EXPECT_EQ(size_t(counts.at("Observation")), VitalsStore(FamilyStore()).records().size());
    EXPECT_GT(counts.at("MedicationStatement"), 0);
    EXPECT_GT(counts.at("Practitioner"), 0);
    EXPECT_GT(counts.at("RelatedPerson"), 0);
    EXPECT_GT(counts.at("AllergyIntolerance"), 0);
    EXPECT_EQ(counts.at("DocumentReference"), 1);

    for (const Json& entry : bundle["entry"]) {
        const Json& r = entry["resource"];
        if (r["resourceType"] != "DocumentReference")
            continue;
        const Json& attachment = r["content"][0]["attachment"];
        EXPECT_EQ(attachment["contentType"], "application/pdf");
        // The attachment holds the file's bytes as base64 and a base64 SHA-1 of those bytes, and
        // both are checked against the original.
        EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(attachment["data"])), scan);
        EXPECT_EQ(
            attachment["hash"],
            QCryptographicHash::hash(scan, QCryptographicHash::Sha1).toBase64().toStdString());
    }

    // The same records give the same resource ids.
    const QString again = export_to(ExportFormat::Fhir, scope, QStringLiteral("again.json"));
    const Json second = parse_json(read(again).toStdString());
    // Entry count and order must match so the fullUrls can be compared pair by pair; ids that
    // changed between runs would fail here.
    ASSERT_EQ(second["entry"].size(), bundle["entry"].size());
    for (size_t i = 0; i < bundle["entry"].size(); ++i)
        EXPECT_EQ(second["entry"][i]["fullUrl"], bundle["entry"][i]["fullUrl"]);
}

// Each blood pressure's two numbers land in their own coded components: the bundle's pairs are
// exactly the readings' pairs (a swapped or repeated value validates, so only this catches it).
TEST_F(ExportTest, BloodPressureComponentsCarryTheirOwnValues)
{
    household();
    // Collects each stored reading as typed, for example "128/84", to compare with what the export
    // puts into components.
    QStringList stored;
    for (const Json& reading : VitalsStore(FamilyStore()).records()) {
        if (text_field(reading, "type") == u"Blood Pressure")
            stored << text_field(reading, "reading");
    }
    ASSERT_FALSE(stored.isEmpty());
    const QString path = export_to(ExportFormat::Fhir, ExportScope{}, QStringLiteral("bp.json"));
    const Json bundle = parse_json(read(path).toStdString());
    QStringList exported;
    for (const Json& entry : bundle["entry"]) {
        const Json& r = entry["resource"];
        if (r["resourceType"] != "Observation" || !r.contains("component"))
            continue;
        // Components are keyed by code, so their order in the resource does not matter, and two
        // distinct codes are required.
        std::map<std::string, double> by_code;
        for (const Json& component : r["component"])
            by_code[component["code"]["coding"][0]["code"].get<std::string>()] =
                component["valueQuantity"]["value"].get<double>();
        ASSERT_EQ(by_code.size(), 2u);
        // Rebuilt as first/second by code. arg with a double prints 128, not 128.0, so the result
        // matches stored text such as "128/84".
        exported << QStringLiteral("%1/%2").arg(by_code.at("8480-6")).arg(by_code.at("8462-4"));
    }
    // Both lists are sorted because export order need not follow store order. A repeated or
    // exchanged value then shows as a mismatch.
    stored.sort();
    exported.sort();
    EXPECT_EQ(exported, stored);
}

TEST_F(ExportTest, ValidatorCatchesABundleMadeInvalid)
{
    const std::vector<qint64> ids = household();
    ExportScope scope;
    scope.member_ids = {ids[0]};
    const QString path = export_to(ExportFormat::Fhir, scope, QStringLiteral("one.json"));
    // The undamaged bundle must pass first, so every failure below comes from the damage.
    ASSERT_EQ(validate(path).first, 0) << validate(path).second.toStdString();

    Json bundle = parse_json(read(path).toStdString());
    struct Damage
    {
        const char* what;
        std::function<void(Json&)> apply;
    };
    const Damage damages[] = {
        {"a status FHIR does not know",
         [](Json& b) {
             for (Json& e : b["entry"]) {
                 if (e["resource"]["resourceType"] == "Observation")
                     e["resource"]["status"] = "done";
             }
         }},
        {"a field FHIR does not have",
         [](Json& b) { b["entry"][0]["resource"]["nickname"] = "x"; }},
        {"a reference to nothing",
         [](Json& b) {
             for (Json& e : b["entry"])
                 if (e["resource"]["resourceType"] == "Observation")
                     e["resource"]["subject"]["reference"] =
                         "urn:uuid:00000000-0000-0000-0000-000000000000";
         }},
        {"a date not written YYYY-MM-DD",
         [](Json& b) { b["entry"][0]["resource"]["birthDate"] = "16/12/1980"; }},
    };
    // One validator run for all of them (it takes seconds to start); each must be reported.
    QStringList files;
    for (const Damage& damage : damages) {
        // Each damage starts from a fresh copy of the valid bundle, so each file carries exactly
        // one fault.
        Json broken = bundle;
        damage.apply(broken);
        // Taking files.size() before the append numbers the files from 0, so files[i] matches
        // damages[i] in the report check.
        files << temp_path(QStringLiteral("broken-%1.json").arg(files.size()));
        QFile out(files.back());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(broken.dump()));
    }
    const auto [status, report] = validate(files);
    // The run as a whole exits 1, and each file's path followed by a colon must appear in the
    // report, so one caught damage cannot hide the others.
    EXPECT_EQ(status, 1) << report.toStdString();
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_TRUE(report.contains(files[i] + u':')) << damages[i].what << "\n"
                                                      << report.toStdString();
}

// Members at the edges: only a name; only readings of the user's own types; text made to
// break writers. Each bundle validates and keeps every name byte for byte.
TEST_F(ExportTest, EdgeMembersValidateAndKeepTextExactly)
{
    FamilyStore family;
    // The text mixes CSV, HTML and JSON special characters, a formula, a right-to-left override, a
    // newline and a joined emoji sequence.
    const QString nasty = QStringLiteral("\"Quote\", <b>bold</b> & \\back\\ =1+2 \u202Eevil\u202C "
                                         "line\nbreak 👩‍👩‍👧 Zoë");
    // One member has only a name, in a non-Latin script. The next adds a birth date and gets
    // readings of types with no coding.
    const qint64 empty = family.save({{"name", "张伟"}});
    const qint64 own = family.save({{"name", "محمد علي"}, {"birth_date", "1990-02-03"}});
    const qint64 odd = family.save(
        {{"name", u8(QStringLiteral("Ana 🩺 ") + nasty.left(20))},
         {"allergies",
          Json::array({{{"name", u8(nasty)}, {"severity", "Severe"}, {"reaction", u8(nasty)}}})},
         {"conditions", Json::array({{{"name", u8(nasty)}, {"notes", u8(nasty)}}})},
         {"medications", Json::array({{{"name", u8(nasty)},
                                       {"dose", "=1+1"},
                                       {"status", "Stopped"},
                                       {"start_date", "2026-01-01"},
                                       {"end_date", "2026-02-01"}}})},
         {"contacts",
          Json::array(
              {{{"category", "Emergency contact"}, {"name", u8(nasty)}, {"phone", "555-0100"}}})}});
    const VitalsStore vitals(family);
    for (const auto& [type, reading, unit] :
         {std::tuple{"Peak flow", "450", "L/min"}, std::tuple{"Other", "-5", ""},
          std::tuple{"Mood", u8(nasty).c_str(), ""}}) {
        // All three readings go to the own member: one plain number, one negative number, and one
        // that is free text.
        vitals.save({{"member_id", QString::number(own).toStdString()},
                     {"date", "2026-06-01"},
                     {"time", "08:00"},
                     {"type", type},
                     {"reading", reading},
                     {"unit", unit}});
    }
    {
        // Older files and restored backups may hold a reading the editor would refuse now.
        auto db = family.connect();
        // Written straight into the table, bypassing the store, so the export meets a Heart Rate
        // reading that is not a number.
        SQLite::Statement insert(db, "INSERT INTO vital_readings (member_id, date, time, type, "
                                     "reading, unit) VALUES (?, '2026-06-01', '', 'Heart Rate', "
                                     "'fast', 'bpm')");
        insert.bind(1, static_cast<int64_t>(odd));
        insert.exec();
    }

    const std::pair<const char*, std::vector<qint64>> cases[] = {
        {"empty member", {empty}}, {"own types", {own}}, {"nasty text", {odd}}};
    for (const auto& [what, members] : cases) {
        SCOPED_TRACE(what);
        ExportScope scope;
        scope.member_ids = members;
        const QString path = export_to(ExportFormat::Fhir, scope, QStringLiteral("edge.json"));
        const auto [status, report] = validate(path);
        EXPECT_EQ(status, 0) << report.toStdString();
        const Json bundle = parse_json(read(path).toStdString());
        const Json& patient = bundle["entry"][0]["resource"];
        // Indexing with members[0] - 1 relies on ids starting at 1 and members() listing them in
        // save order.
        EXPECT_EQ(patient["name"][0]["text"], family.members()[members[0] - 1]["name"]);
        const std::string text = bundle.dump();
        if (members[0] == own) {
            // Text-only codes, and every reading kept, numbers or not.
            int strings = 0;
            for (const Json& e : bundle["entry"]) {
                const Json& r = e["resource"];
                if (r["resourceType"] != "Observation")
                    continue;
                // These types get only text, no coding. All three readings, including 450, come
                // out as valueString.
                EXPECT_FALSE(r["code"].contains("coding"));
                ASSERT_TRUE(r.contains("valueString"));
                ++strings;
            }
            EXPECT_EQ(strings, 3);
            // The dump has no spaces, so finding this exact key and value proves -5 was kept as
            // text.
            EXPECT_NE(text.find("\"valueString\":\"-5\""), std::string::npos);
        }
        if (members[0] == odd) {
            for (const Json& e : bundle["entry"]) {
                const Json& r = e["resource"];
                if (r["resourceType"] == "AllergyIntolerance") {
                    EXPECT_EQ(r["code"]["text"], u8(nasty));
                    EXPECT_EQ(r["reaction"][0]["manifestation"][0]["text"], u8(nasty));
                    // Severe maps to high criticality, as in the mapping table test.
                    EXPECT_EQ(r["criticality"], "high");
                }
                if (r["resourceType"] == "MedicationStatement") {
                    EXPECT_EQ(r["medicationCodeableConcept"]["text"], u8(nasty));
                    EXPECT_EQ(r["status"], "stopped");
                    EXPECT_EQ(r["effectivePeriod"]["end"], "2026-02-01");
                }
                if (r["resourceType"] == "RelatedPerson") {
                    EXPECT_EQ(r["name"][0]["text"], u8(nasty));
                }
            }
            // The Heart Rate reading that is not a number becomes text with its unit appended,
            // giving "fast bpm".
            EXPECT_NE(text.find("\"valueString\":\"fast bpm\""), std::string::npos);
        }
    }
}

TEST_F(ExportTest, DateRangeChoosesDatedRecordsOnly)
{
    const std::vector<qint64> ids = household();
    ExportScope scope;
    scope.member_ids = {ids[0]};
    // A three-day range, 6 to 8 January, with both ends included.
    scope.from = QDate(2026, 1, 6);
    scope.to = QDate(2026, 1, 8);
    const Json bundle = parse_json(
        read(export_to(ExportFormat::Fhir, scope, QStringLiteral("range.json"))).toStdString());
    for (const Json& e : bundle["entry"]) {
        const Json& r = e["resource"];
        if (r["resourceType"] == "Appointment") {
            // The first ten characters of start are its date. Comparing them as text works because
            // of the YYYY-MM-DD form.
            const QString start = qs(r["start"].get<std::string>()).left(10);
            EXPECT_GE(start, QStringLiteral("2026-01-06"));
            EXPECT_LE(start, QStringLiteral("2026-01-08"));
        }
    }
    // Allergies are not dated: the range leaves them in.
    ExportScope all;
    all.member_ids = {ids[0]};
    const Json whole = parse_json(
        read(export_to(ExportFormat::Fhir, all, QStringLiteral("all.json"))).toStdString());
    EXPECT_GT(resource_counts(whole)["AllergyIntolerance"], 0);
    EXPECT_EQ(resource_counts(bundle)["AllergyIntolerance"],
              resource_counts(whole)["AllergyIntolerance"]);
    // The range must drop some appointments yet keep at least one, so the filter is neither empty
    // nor a no-op.
    EXPECT_LT(resource_counts(bundle)["Appointment"], resource_counts(whole)["Appointment"]);
    EXPECT_GT(resource_counts(bundle)["Appointment"], 0);
}

TEST_F(ExportTest, RefusesTheDataFolderAndLeavesNoPartialFile)
{
    household();
    // A path inside the data folder is refused with a message, and no file is created.
    const QString inside = QDir(data_folder()).filePath(QStringLiteral("export.json"));
    EXPECT_EQ(failure_of([&] {
                  run_export(FamilyStore(), ExportFormat::Fhir, ExportScope{}, inside, now());
              }),
              "Please save exports outside Tillbrook's data folder, for example in your "
              "Documents folder.");
    EXPECT_FALSE(QFileInfo::exists(inside));

    const QString missing = temp_path(QStringLiteral("no/such/folder/export.json"));
    // A missing folder gives some failure, anything but the no-error text, and leaves no file.
    EXPECT_NE(failure_of([&] {
                  run_export(FamilyStore(), ExportFormat::Fhir, ExportScope{}, missing, now());
              }),
              "(no error)");
    EXPECT_FALSE(QFileInfo::exists(missing));
    // No hidden temporary export file matching this pattern may remain in the temp folder after
    // the failure.
    EXPECT_TRUE(QDir(temp_path({}))
                    .entryList({QStringLiteral(".tillbrook-export-*")}, QDir::Hidden | QDir::Files)
                    .isEmpty());
}
