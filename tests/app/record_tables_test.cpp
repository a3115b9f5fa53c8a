#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "app/routes.h"
#include "common/text.h"
#include "records/ui/medical_records_page.h"
#include "store/family_store.h"
#include "support/sample_household.h"
#include "support/test_support.h"
#include "support/waits.h"
#include "widgets/record_table.h"
#include "widgets/style.h"

// Every list section's table at every text size, filled with a realistic household and shown
// in a 1280 x 800 window: dates, times and phone numbers are shown whole, and so is every
// heading.

namespace {

// Room beside a cell's text: the sheet's 8-pixel padding on each side and the style's margins.
constexpr int CELL_ROOM = 16 + 6;
// Room beside a heading's text: the sheet's 3-pixel padding on each side and the margins.
constexpr int HEADING_ROOM = 6 + 4;

// The columns whose values lose their meaning when cut.
bool kept_whole(const char* key)
{
    for (const char* whole : {"date", "time", "phone", "refill"})
        if (qstrcmp(key, whole) == 0)
            return true;
    return false;
}

QStringList cut_texts(const RecordTable& table)
{
    QStringList cut;
    const QHeaderView* header = table.horizontalHeader();
    const QFontMetrics heading(header->font());
    const QFontMetrics cell(table.font());
    for (int column = 0; column < static_cast<int>(table.columns().size()); ++column) {
        const RecordColumn& spec = table.columns()[static_cast<size_t>(column)];
        const int width = header->sectionSize(column);
        const QString label = QString::fromUtf8(spec.label);
        if (heading.horizontalAdvance(label) + HEADING_ROOM > width)
            cut << label;
        if (!kept_whole(spec.key))
            continue;
        for (int row = 0; row < table.records()->rowCount(); ++row) {
            const QString text = table.records()->row_at(row).cells.value(column);
            if (cell.horizontalAdvance(text) + CELL_ROOM > width && !cut.contains(text))
                cut << text;
        }
    }
    return cut;
}

class RecordTablesTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
        const std::vector<qint64> members = save_sample_household(*family);
        save_sample_appointments(*family, members, 30);
        save_sample_readings(*family, members, 10);
        save_sample_medications(*family, members, 2);
        // Opening the records section starts its activity list; a changed member shows in it.
        {
            SectionContext context{"Medical Records & Reports", "Medical Records & Reports",
                                   family};
            MedicalRecordsPage first(context);
        }
        const Json member = family->members()[0];
        family->save(member, member["id"].get<qint64>());
    }

    std::optional<FamilyStore> family;
};

} // namespace

TEST_F(RecordTablesTest, NoDateTimePhoneOrHeadingIsCutAtAnyTextSize)
{
    const auto restore = qScopeGuard([] { style::set_text_scale(1.0); });
    for (const double scale : {1.0, 1.15, 1.3}) {
        style::set_text_scale(scale);
        for (const char* title : {"Contacts", "Appointments", "Medications", "Vitals & Tracking",
                                  "Medical Records & Reports"}) {
            SCOPED_TRACE(std::string(title) + " at " + std::to_string(scale));
            SectionContext context{title, title, family};
            std::unique_ptr<SectionPage> page(route_for(title).make(context, nullptr));
            page->resize(1280, 800);
            page->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
            ASSERT_TRUE(eventually([&] { return !page->loading(); }, "the section's rows"));
            auto* table = page->findChild<RecordTable*>(QStringLiteral("recordTable"));
            ASSERT_NE(table, nullptr);
            EXPECT_GT(table->records()->rowCount(), 0);
            EXPECT_EQ(cut_texts(*table), QStringList());
            const int length = table->horizontalHeader()->length();
            EXPECT_GE(length, table->viewport()->width()) << "no room is left empty";
            // Only the five headings of medications at Extra Large need more than the width.
            const bool too_wide = scale > 1.2 && qstrcmp(title, "Medications") == 0;
            EXPECT_EQ(table->horizontalScrollBar()->isVisible(), too_wide);
            if (!too_wide) {
                EXPECT_EQ(length, table->viewport()->width());
            }
        }
    }
}
