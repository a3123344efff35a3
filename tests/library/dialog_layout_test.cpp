// The library's windows show their texts in full in each of the six
// languages of the language file. With TESSALY_GRAB_DIR set, the windows are
// also saved there as pictures to be looked at.
#include "dialog_check.h"
#include "library/notes.h"
#include "platform/ui/prompters.h"
#include "core/translation.h"
#include "library/ui/batch_write_progress.h"
#include "library/ui/frm_ApproveDS.h"
#include "library/ui/frm_Assign_Datasheets.h"
#include "library/ui/frm_BigTextBox.h"
#include "library/ui/frm_Save_DS.h"
#include "library_fixture.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace tsl;

namespace {

class LibraryLayoutTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (IsSkipped()) return;
        if (isPostgres()) GTEST_SKIP() << "the layout does not depend on the engine";
        add({"DMM 4-wire", "Fluke", "87V", 1, QStringLiteral("Checked"), 12, "M"});
        add({"Scope check", "Tektronix", "TBS1052B", 0, QVariant(), 26, "W"});
        db = connectAs("super", "super");
    }
    // The session the windows need, set again after each language's fresh state.
    void session() {
        auto& s = core::session();
        s.MainConnection = db;
        s.UserLevel = "4";
        s.SegregateOwner = "ZV";
        s.CanUpdateI4241 = true;
        s.UserFullName = "Sam Supervisor";
        core::appOptions().EnableApproval = true;
        core::Open_Qx7Customiz_And_DbConfig();
    }
    std::shared_ptr<platform::Database> db;
};

TEST_P(LibraryLayoutTest, EveryWindowInEveryLanguage) {
    test::expectTextsInFull("approve", [&] {
        session();
        return std::make_unique<library::frm_ApproveDS>();
    });
    test::expectTextsInFull("assign", [&] {
        session();
        return std::make_unique<library::frm_Assign_Datasheets>();
    });
    test::expectTextsInFull("savingrows", [&] {
        session();
        return std::make_unique<library::BatchWriteProgress>(library::BatchWrite(), db->likeness());
    });
    test::expectTextsInFull("notes", [&] {
        library::BigTextInfoType in;
        in.Text = "Checked against the manual.";
        auto w = std::make_unique<library::frm_BigTextBox>(in);
        w->setWindowTitle(core::Translate("Approval Notes"));   // as edit() titles it
        return w;
    });
    test::expectTextsInFull("savedatasheet", [&] {
        session();
        ds::DS_InfoType header;
        header.VersionDate = QDateTime::currentDateTime();
        return std::make_unique<library::frm_Save_DS>(ds::SaveDialogRequest{header, false});
    });
}

// The save dialog's date and the approval note's stamp name the month as
// every other window does, in the user's language and its own form ("15 Dec
// 2026" beside "15 Dez. 2026" elsewhere; the German day takes its dot), and a
// datasheet not yet named is named in it.
TEST_P(LibraryLayoutTest, DatesAndTheUntitledNameInTheUsersLanguage) {
    test::ShortDatesNameTheMonth monthNames;
    core::resetState();
    test::switchTo(test::kLanguages[4]);
    session();
    platform::ScriptedPrompter prompter;
    {
        ds::DS_InfoType header;
        header.VersionDate = QDateTime(QDate(2026, 12, 15), QTime(2, 32, 27));
        library::frm_Save_DS dialog(ds::SaveDialogRequest{header, false});
        EXPECT_EQ(dialog.d_Info->text(), QStringLiteral("15. Dez. 2026"));
        EXPECT_EQ(dialog.tbPic_1[0]->text(), QStringLiteral("Unbenannt"));
    }
    EXPECT_EQ(library::timeStampText(QDateTime(QDate(2026, 12, 15), QTime(2, 32, 27))),
              QStringLiteral(" 15. Dez. 2026 02:32:27 "));
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}

// The approval manager's notes column keeps its head whole in each language
// when long notes and a narrow window leave it little room ("Notes
// d'approbation" read "otes d'approbatio").
TEST_P(LibraryLayoutTest, TheNotesColumnHeadStaysWholeInANarrowWindow) {
    add({"Long notes", "Fluke", "87V", 1, QString(200, QLatin1Char('n')), 12, "M"});
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        core::resetState();
        test::switchTo(l);
        session();
        platform::ScriptedPrompter prompter;
        library::frm_ApproveDS w;
        w.resize(w.minimumSizeHint().width(), 400);
        w.show();
        QCoreApplication::processEvents();
        QStringList heads;
        for (const QString& c : test::clipped(&w))
            if (c.startsWith(QLatin1String("column caption"))) heads << c;
        EXPECT_TRUE(heads.isEmpty()) << heads.join(QLatin1Char('\n')).toStdString();
    }
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}

TSL_DB_TEST_SUITE(LibraryLayoutTest);

} // namespace
