/*
 * Gives export tests a fixture built on DataFolderTest. household() fills the data folder through
 * FamilyStore with seven full sample members and their appointments and readings. add_document()
 * attaches a file on disk as a medical record, and export_to() runs run_export into a temp path
 * with a fixed clock. Tests then read the output back and count its resources by type. They can
 * also hand bundle files to a node script that checks them against a FHIR JSON schema. Both
 * validator files must be present in the build folder, and this is checked before node starts.
 */
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "common/text.h"
#include "exports/export_run.h"
#include "records/medical_records_store.h"
#include "store/family_store.h"
#include "support/sample_household.h"
#include "support/test_support.h"

// A household on a private data folder, exports of it, and the independent FHIR validator.
class ExportTest : public DataFolderTest
{
protected:
    // Passed to run_export so each export sees the same moment, whatever the real date.
    static QDateTime now() { return QDateTime(QDate(2026, 12, 16), QTime(9, 30)); }

    std::vector<qint64> household()
    {
        // Full profiles: allergies, conditions, medications of every status, doctors,
        // specialists and contacts of every kind.
        FamilyStore family;
        std::vector<qint64> ids;
        // Each save returns the new member's id in save order, so ids[i] is the i-th sample
        // member. The sample helpers then spread appointments and readings over those ids, and the
        // FHIR test expects 60 Appointment resources from them.
        for (const Json& member : sample_full_members(7))
            ids.push_back(family.save(member));
        save_sample_appointments(family, ids, 60);
        save_sample_readings(family, ids, 20);
        return ids;
    }

    qint64 add_document(qint64 member, const QString& filename, const QByteArray& bytes,
                        const QString& date = QStringLiteral("2026-05-04"))
    {
        // The file is written first so the record's path points at real bytes. A failed open is
        // recorded as a failure, but the record is still added and its id returned.
        const QString file = temp_path(filename);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        return MedicalRecordsStore(FamilyStore())
            .add({{"member_id", QString::number(member).toStdString()},
                  {"title", "Blood test results"},
                  {"record_date", date.toStdString()},
                  {"provider", "City Lab"},
                  {"notes", ""},
                  {"path", u8(file)}});
    }

    QString export_to(ExportFormat format, const ExportScope& scope, const QString& name)
    {
        const QString path = temp_path(name);
        run_export(FamilyStore(), format, scope, path, now());
        return path;
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    // Runs the validator that scripts/install-deps put into the build folder. Its absence is a
    // failure, never a skip: a bundle nobody checked is not a passing test.
    std::pair<int, QString> validate(const QString& bundle)
    {
        return validate(QStringList{bundle});
    }
    std::pair<int, QString> validate(const QStringList& bundles)
    {
        const QString script = QDir(QCoreApplication::applicationDirPath())
                                   .filePath(QStringLiteral("fhir-validator/validate_fhir.js"));
        const QString schema =
            QDir(QCoreApplication::applicationDirPath())
                .filePath(QStringLiteral("fhir-validator/node_modules/@asymmetrik/"
                                         "fhir-json-schema-validator/fhir.schema.json"));
        if (!QFileInfo::exists(script) || !QFileInfo::exists(schema)) {
            ADD_FAILURE() << "The FHIR validator is not installed in the build folder: run "
                             "scripts/install-deps (make test does).";
            return {-1, {}};
        }
        QProcess node;
        node.setProcessChannelMode(QProcess::MergedChannels);
        // Each bundle path becomes its own argument, so a single node start checks many files. The
        // exit code and the merged output come back as the pair.
        node.start(QStringLiteral("node"), QStringList{script} + bundles);
        // Two minutes allows for the validator's slow start. A timeout and a failed start both
        // give -1 with a recorded failure.
        if (!node.waitForFinished(120000)) {
            ADD_FAILURE() << "node did not run: " << node.errorString().toStdString();
            return {-1, {}};
        }
        return {node.exitCode(), QString::fromUtf8(node.readAll())};
    }

    static std::map<std::string, int> resource_counts(const Json& bundle)
    {
        std::map<std::string, int> counts;
        // Tallies the resourceType of each entry. For example, seven members give
        // counts["Patient"] == 7. A map lookup of an absent type gives 0.
        for (const Json& entry : bundle["entry"])
            ++counts[entry["resource"]["resourceType"].get<std::string>()];
        return counts;
    }
};
