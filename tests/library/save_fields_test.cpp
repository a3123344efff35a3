// The checks the save-datasheet dialog makes before it hands the header back.
#include "library/save_fields.h"
#include "library_fixture.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <gtest/gtest.h>

using namespace tsl;
using namespace tsl::library;
using Box = SaveFieldsCheck::Box;

namespace {

class SaveFieldsTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (IsSkipped()) return;
        // The one stored datasheet that every case is checked against: the name carries a quote,
        // and the maker and model count only when the checks are forced.
        add({"O'Brien", "Acme", "X-1"});
        logOn("super", "4", "ZV");
    }
};

TEST_P(SaveFieldsTest, ChecksInOrderWithTheirMessages) {
    // Its dialogTitles are checked at the end: the checks must raise no dialog.
    platform::ScriptedPrompter p;
    struct Case {
        const char* what;
        SaveFields fields;
        bool hasId, force;
        Box focus;
        QString text, title;
    };
    const QString same = "A datasheet exists with the same name. The name must be changed before saving.";
    // Each row shows one rule. A name of spaces is blank. Padding and letter case don't make a
    // name new. A stored name passes when hasId is set. Forced checks take maker and model in
    // turn, and " " counts as blank. A forced duplicate needs all three to match, so "X-2" passes.
    // A passing row gives Box::None and empty text and title.
    const Case cases[] = {
        {"blank name", {"   ", "", ""}, false, false, Box::Name, "The Datasheet Name must be entered.", "Warning"},
        {"quoted name stored", {" O'Brien ", "", ""}, false, false, Box::Name, same, "Notice..."},
        {"name of another case", {"o'brien", "", ""}, false, false, Box::Name, same, "Notice..."},
        {"new name", {"O'Briens", "", ""}, false, false, Box::None, "", ""},
        {"stored name, but keyed", {"O'Brien", "", ""}, true, false, Box::None, "", ""},
        {"force: no maker", {"New", " ", "X"}, false, true, Box::Manufacturer, "The Manufacturers name must be entered. ",
         "Warning"},
        {"force: no model", {"New", "Acme", ""}, true, true, Box::Model, "The Model name must be entered. ", "Warning"},
        {"force: all three stored", {" O'Brien", "Acme ", "X-1"}, false, true, Box::Name,
         "A datasheet exists with:\r\nName: O'Brien\r\nManufacturer: Acme\r\nModel: X-1\r\nChoose a new name.", "Notice"},
        {"force: another model", {"O'Brien", "Acme", "X-2"}, false, true, Box::None, "", ""},
    };
    for (const Case& c : cases) {
        // The rows share the one stored datasheet, and no row adds anything.
        const SaveFieldsCheck r = checkSaveFields(c.fields, c.hasId, c.force);
        EXPECT_EQ(r.focus, c.focus) << c.what;
        EXPECT_EQ(r.text, c.text) << c.what;
        EXPECT_EQ(r.title, c.title) << c.what;
    }
    // No database error along the way.
    EXPECT_TRUE(p.dialogTitles.isEmpty());
}

TSL_DB_TEST_SUITE(SaveFieldsTest);

TEST(SaveFieldsRules, IntervalTypesAndHibernationSwitch) {
    // "m" comes back upper-cased, "U" is kept, and "N" or empty gives an empty entry.
    EXPECT_EQ(intervalTypeEntry("m"), "M");
    EXPECT_EQ(intervalTypeEntry("U"), "U");
    EXPECT_EQ(intervalTypeEntry("N"), "");
    EXPECT_EQ(intervalTypeEntry(""), "");
    // Only a whole argument counts, of any letter case, so "-hib" or "-hibAlways" inside a
    // connection string does not.
    EXPECT_TRUE(hibernateAlways({"-l", "dsn=x", "-HIBALWAYS"}));
    EXPECT_TRUE(hibernateAlways({"-hibAlways"}));
    EXPECT_FALSE(hibernateAlways({"-hib"}));
    EXPECT_FALSE(hibernateAlways({"-l", "dsn=x;uid=u;pwd=a -hibAlways"}));   // a part of the password
}

} // namespace
