// The demo data set's datasheets: stored through the store with the own
// tables, readable by the demo's users, every test type among the approved
// ones, a transducer datasheet, one linked to an instruction document, one
// draft, and the demo assets' default datasheets naming them.
#include "core/lookups.h"
#include "core/settings.h"
#include "core/state.h"
#include "datasheet/demo_datasheets.h"
#include "datasheet/store.h"
#include "db_fixture.h"
#include "platform/database.h"
#include "richtext/rtf_reader.h"
#include "qt_print.h"

#include <QTextDocument>
#include <gtest/gtest.h>
#include <set>

using namespace tsl;
using namespace tsl::ds;

namespace {

class DemoDatasheetsTest : public test::DbTest {};

TEST_P(DemoDatasheetsTest, AreStoredWholeAndLoadForAUserOfTheDemo) {
    auto owner = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(owner);
    demo::writeDemoDatasheets(*owner);
    auto user = connectAs("tech", "tech");
    DatasheetStore store(*user);
    const QList<Datasheet> expected = demo::datasheets();
    ASSERT_EQ(owner->scalar("SELECT count(*) FROM zv.tsl_DatasheetMgr").toInt(), expected.size());

    std::set<int> approvedTypes;
    QStringList transducers, linked, drafts;
    for (const Datasheet& want : expected) {
        const LoadResult r = store.loadByName(want.header.DatasheetName);
        ASSERT_FALSE(r.failure) << want.header.DatasheetName.toStdString();
        ASSERT_TRUE(r.datasheet) << want.header.DatasheetName.toStdString();
        const Datasheet& got = *r.datasheet;
        EXPECT_EQ(got.key, want.key);
        // The same texts (a blank cell comes back as Null).
        ASSERT_EQ(got.steps.rows(), want.steps.rows());
        for (int r = 0; r < want.steps.rows(); ++r)
            for (int c = 0; c < Col::Spare; ++c)
                EXPECT_EQ(got.steps.text(r, c), want.steps.text(r, c)) << want.header.DatasheetName.toStdString() << " " << r << "," << c;
        EXPECT_EQ(got.header.Manufacturer, want.header.Manufacturer);
        EXPECT_EQ(got.header.Version, "1.0");
        EXPECT_EQ(got.header.Approved, want.header.Approved);
        EXPECT_EQ(got.header.DataSheetType, want.header.DataSheetType);
        EXPECT_EQ(got.link, want.link);
        if (got.header.Approved)
            for (const Step& s : got.steps.steps()) approvedTypes.insert(int(s.type));
        else
            drafts << got.header.DatasheetName;
        if (got.header.DataSheetType == 1) transducers << got.header.DatasheetName;
        if (got.link.InstType == InstDocument) linked << got.header.DatasheetName;
    }
    EXPECT_EQ(approvedTypes, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(transducers, QStringList{demo::kTransmitter});
    EXPECT_EQ(linked, QStringList{demo::kThermometer});
    EXPECT_EQ(drafts, QStringList{demo::kOscilloscope});

    // Every number a numeric step holds reads as one (what the worksheet
    // judges against), and a transducer step has its input.
    for (const Datasheet& d : expected)
        for (const Step& s : d.steps.steps()) {
            if (!isNumericType(s.type)) continue;
            EXPECT_TRUE(s.nominal && s.decimals) << d.header.DatasheetName.toStdString() << " " << s.description->toStdString();
            EXPECT_TRUE(s.type == GreaterThanPasses || s.highLimit) << s.description->toStdString();
            EXPECT_TRUE(s.type == LessThanPasses || s.lowLimit) << s.description->toStdString();
            EXPECT_EQ(d.header.DataSheetType == 1, bool(s.inputNumber)) << s.description->toStdString();
        }

    // The linked document is stored, and its text reads.
    EXPECT_EQ(store.documentTitle(demo::thermometerDocumentKey()), demo::kThermometerDocument);
    const QString rtf = user->scalar("SELECT Instructions_RTF FROM zv.tsl_Documents WHERE Document_ID = ?",
                                     {demo::thermometerDocumentKey()})
                            .toString();
    richtext::RichDocument doc;
    const auto read = richtext::readRtfText(rtf, doc);
    EXPECT_TRUE(read.ok && read.warnings.isEmpty()) << read.error.toStdString();
    EXPECT_TRUE(doc.body()->toPlainText().contains(QString::fromUtf8("250 °C"))) << doc.body()->toPlainText().toStdString();
}

TEST_P(DemoDatasheetsTest, TheDemoAssetsDefaultDatasheetsAreStored) {
    auto owner = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(owner);
    demo::writeDemoDatasheets(*owner);
    const auto rows = owner->select(
        "SELECT i.I4201, i.I4241, m.DatasheetName FROM zv.inventory i "
        "LEFT JOIN zv.tsl_DatasheetMgr m ON m.DatasheetName = i.I4241 WHERE i.I4241 IS NOT NULL ORDER BY i.I4201");
    QStringList assigned;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString asset = rows.value(r, 0).toString(), name = rows.value(r, 1).toString();
        EXPECT_FALSE(rows.value(r, 2).isNull()) << asset.toStdString() << " names " << name.toStdString();
        assigned << name;
    }
    // Every demo datasheet is some asset's default; assets without one remain.
    for (const Datasheet& d : demo::datasheets()) EXPECT_TRUE(assigned.contains(d.header.DatasheetName));
    EXPECT_GT(owner->scalar("SELECT count(*) FROM zv.inventory WHERE I4241 IS NULL").toInt(), 0);
}

// The demo requires approval: its draft waits for it, and only the approved
// datasheets are usable, for a user of the demo as the program reads them.
TEST_P(DemoDatasheetsTest, ApprovalIsRequiredSoTheDraftWaitsForIt) {
    auto owner = makeDatabase(Content::DemoOwnTables);
    ASSERT_TRUE(owner);
    demo::writeDemoDatasheets(*owner);
    core::session().MainConnection = connectAs("tech", "tech");
    core::Get_Options();
    EXPECT_TRUE(core::appOptions().EnableApproval);
    EXPECT_EQ(core::DS_Exists(demo::kOscilloscope), core::NotUsable);
    for (const QString& name : {demo::kMultimeter, demo::kTransmitter, demo::kThermometer})
        EXPECT_EQ(core::DS_Exists(name), core::Usable) << name.toStdString();
}

TSL_DB_TEST_SUITE(DemoDatasheetsTest);

} // namespace
