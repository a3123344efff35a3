// The Setup tab's units under test, datasheet choice and standards.
#include "calibration/setup.h"

#include "calibration/std_rules.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/lookups.h"
#include "core/numbers.h"
#include "core/rights.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"
#include "platform/display_locale.h"
#include "platform/prompter.h"

#include <QDate>
#include <QGuiApplication>
#include <QScreen>
#include <optional>

namespace tsl::cal {

using core::Translate;
using platform::MessageRequest;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// The double quote that wraps an asset number in the refusal messages, as in Asset  "x" already
// selected as a UUT.
const QString kQuote = QStringLiteral("\"");

// "?, ?, ?" for n values.
QString placeholders(qsizetype n) {
    // Builds n question marks joined by ", ". placeholders(3) gives "?, ?, ?" and placeholders(0)
    // gives an empty string, so every caller below adds its IN or NOT IN clause only when the list
    // it stands for has values.
    QStringList p;
    for (qsizetype i = 0; i < n; ++i) p << QStringLiteral("?");
    return p.join(QStringLiteral(", "));
}

// The texts as query parameters in list order, so that they line up one for one with the
// placeholders built from the same list.
QVariantList valuesOf(const QStringList& list) {
    QVariantList v;
    for (const QString& s : list) v << s;
    return v;
}

// The names of the asset views of the user's segregation, each followed by
// its plain name as an alias, so that columns read inventory.mtag anywhere.
QString viewAs(const QString& view) {
    // The typed standard, the standards chooser and "last time" all build their FROM and JOIN with
    // this. A change here reaches all three queries, and each of them names inventory.mtag and
    // calibration.mtag through the alias.
    return core::mainConnection()->dialect().assetViewAs(core::session().SegregateOwner, view);
}

// A screen share as twips (the choosers' sizes).
int screenHeightTwips(double share) {
    // Without a primary screen the height is taken as 800 pixels. At 15 twips per pixel, a share
    // of 0.8 of 800 px gives int(0.8 * 800 * 15) = 9600 twips.
    QScreen* s = QGuiApplication::primaryScreen();
    const int px = s ? s->availableGeometry().height() : 800;
    return int(share * px * 15);
}

// Blanks are trimmed and case is ignored, so " ab1 " and "AB1" name the same asset. The duplicate
// checks of both lists go through this.
bool sameText(const QString& a, const QString& b) {
    return core::trimBlanks(a).compare(core::trimBlanks(b), Qt::CaseInsensitive) == 0;
}

// Each item is wrapped in single quotes and the pieces are joined. {"A","B"} with ", " gives 'A',
// 'B', and an empty list gives an empty string.
QString quotedJoin(const QStringList& items, const QString& separator) {
    QStringList q;
    for (const QString& s : items) q << QLatin1Char('\'') + s + QLatin1Char('\'');
    return q.join(separator);
}

// A date as the lists show it (the user's short date, its month names in the
// program's language); the text as it stands when it is no date.
QString shortDateText(const QVariant& v) {
    // core::dateOf is tried first. A value it cannot read is parsed with the short date format,
    // and only when both fail is the raw text returned, so a cell that held something never shows
    // empty.
    QDate d = core::dateOf(v);
    if (!d.isValid()) d = QDate::fromString(v.toString(), core::shortDateFormat());
    if (!d.isValid()) return v.toString();
    return platform::displayLocale().toString(d, platform::displayDateFormat(core::shortDateFormat()));
}

// The rows of a chooser's answer, each split into its fields.
std::vector<QStringList> chosenRows(const QString& selectedRows) {
    // When the answer has more than one line, the last piece is dropped as the one after a final
    // "\r\n". Two rows each ending in "\r\n" split into three pieces, and the first two are kept.
    // A single line with no "\r\n" is kept whole. Each kept row is then split at
    // core::ListDelimiter().
    const QStringList lines = selectedRows.split(QStringLiteral("\r\n"));
    QStringList rows;
    if (lines.size() > 1) rows = lines.mid(0, lines.size() - 1);
    else rows = lines;
    std::vector<QStringList> out;
    for (const QString& r : rows) out.push_back(r.split(core::ListDelimiter()));
    return out;
}

// Field i of a row, or an empty string when the row has fewer fields. A short row leaves the later
// members of an item blank instead of failing.
QString field(const QStringList& f, int i) { return i < f.size() ? f.at(i) : QString(); }

// One message box through the platform prompter. defaultButton is passed on as given (0 unless the
// caller names another), and the answer tells which button closed the box.
MsgAnswer ask(const QString& text, const QString& title, MsgIcon icon, MsgButtons buttons, int defaultButton = 0) {
    MessageRequest m;
    m.text = text;
    m.title = title;
    m.icon = icon;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    return platform::prompter().message(m);
}

// The standard's columns read by the typed entry and by "last time".
const QString kStdColumns = QStringLiteral("I4201, I4202, I4203, I4204, I4206, I4228, C2301, C2303, inventory.mtag");

} // namespace

// ---------------------------------------------------------------------------
// Lists

QStringList Setup::unitAssets() const {
    // The asset numbers in list order. They feed UUT_List, the chooser exclusions and the IN list
    // of the datasheet update.
    QStringList l;
    for (const UnitItem& u : units_) l << u.assetNumber;
    return l;
}

QStringList Setup::standardAssets() const {
    QStringList l;
    for (const StandardItem& s : standards_) l << s.assetNumber;
    return l;
}

QString Setup::UUT_List() const {
    // On any exception the error is reported under "UUT_List" and an empty string is returned. A
    // caller that builds a query from it then gets an empty list.
    try {
        return quotedJoin(unitAssets(), core::ListDelimiter());
    } catch (...) {
        core::reportCurrentError(QStringLiteral("UUT_List"));
        return {};
    }
}

QString Setup::Get_Std_List() const {
    // Works like UUT_List but for the standards, with errors reported under the name "STD_list".
    try {
        return quotedJoin(standardAssets(), core::ListDelimiter());
    } catch (...) {
        core::reportCurrentError(QStringLiteral("STD_list"));
        return {};
    }
}

// Standards first, then units. The choosers exclude every asset of both lists, so one asset cannot
// be picked twice or in both roles.
QStringList Setup::standardsAndUnits() const { return standardAssets() + unitAssets(); }

// Unlike UUT_List and Get_Std_List, this joins with ", " rather than ListDelimiter() and has no
// error guard.
QString Setup::Get_STD_and_UUT() const { return quotedJoin(standardsAndUnits(), QStringLiteral(", ")); }

bool Setup::listedAsUnit(const QString& number) const {
    // A linear scan with sameText. The typed entries of both lists call it for each
    // comma-separated piece before any database lookup.
    for (const UnitItem& u : units_)
        if (sameText(u.assetNumber, number)) return true;
    return false;
}

bool Setup::listedAsStandard(const QString& number) const {
    for (const StandardItem& s : standards_)
        if (sameText(s.assetNumber, number)) return true;
    return false;
}

void Setup::addUnit(const UnitItem& unit) {
    // The view is told after each single push. The typed entry and the choosers instead push into
    // units_ directly and tell the view once at the end.
    units_.push_back(unit);
    view_->unitsChanged();
}

void Setup::addStandard(const StandardItem& standard) {
    standards_.push_back(standard);
    view_->standardsChanged();
}

void Setup::clearUnits() {
    // Only the list and its view are touched. emptyUnitList also resets the datasheet choice and
    // the worksheet's unit columns.
    units_.clear();
    view_->unitsChanged();
}

void Setup::clearStandards() {
    standards_.clear();
    view_->standardsChanged();
}

void Setup::setLabel(const QString& name) {
    // A label that changes drops the chosen datasheet id, since that id belonged to the old name.
    // Setting the same name again keeps the id.
    if (datasheet_.name != name) datasheet_.chosenId.clear();
    datasheet_.name = name;
}

void Setup::setDatasheetName(const QString& name) {
    setLabel(name);
    // A name set through here always clears the conflict that the typed entry and the chooser
    // raise when the units' default datasheets disagree.
    datasheet_.conflict = false;
    view_->datasheetChanged();
}

void Setup::markConflict() {
    // Emptying the label through setLabel also drops the chosen id. The conflict flag then stays
    // up until a datasheet is selected or a name is set.
    setLabel(QString());
    datasheet_.conflict = true;
    view_->datasheetChanged();
}

// ---------------------------------------------------------------------------
// Units under test

QString Setup::typedDatasheetRule(const QString& name) {
    // Judges a unit's default datasheet with core::DS_Exists. When it is usable, it becomes the
    // label if none is set yet. A later usable one whose name differs (case ignored) raises the
    // conflict without changing the label: "DS1" then "ds1" agree, while "DS1" then "DS2"
    // conflict. The returned text is the unit's procedure: the name itself, "Unapproved - name",
    // or "Missing - name". A missing one also empties the label.
    switch (core::DS_Exists(name)) {
    case core::Usable:
        if (core::trimBlanks(datasheet_.name).isEmpty()) setLabel(name);
        if (name.toLower() != datasheet_.name.toLower()) datasheet_.conflict = true;
        return name;
    case core::NotUsable:
        return Translate(QStringLiteral("Unapproved")) + QStringLiteral(" - ") + name;
    default:
        setLabel(QString());
        return Translate(QStringLiteral("Missing")) + QStringLiteral(" - ") + name;
    }
}

void Setup::cmd_Enter_Click(const QString& typed) {
    // The busy state is set first, and every return path below turns it off again, including each
    // refusal and the catch.
    view_->busy(true);
    try {
        const QString text = core::trimBlanks(typed);
        // Enter on an empty box only puts the focus back in it.
        if (text.isEmpty()) {
            view_->focusBox(SetupBox::AssetNumber);
            view_->busy(false);
            return;
        }
        // The view decides whether readings already taken may be given up. When they may not,
        // nothing is added.
        if (!view_->readingsMayGo()) {
            view_->busy(false);
            return;
        }
        // Refusals flash in the box and end the entry; units accepted before
        // stay listed.
        auto refuse = [&](const QString& message, const std::optional<QString>& boxAfter) {
            // A refusal ends the whole entry at that piece. Pieces before it are already in
            // units_, and pieces after it are never looked at. When boxAfter is given, the refused
            // asset is put back in the box; otherwise the box keeps its text. Both lists are
            // redrawn because earlier pieces may have been added.
            view_->busy(false);
            if (boxAfter) view_->setBoxText(SetupBox::AssetNumber, *boxAfter);
            view_->warning(SetupBox::AssetNumber, message);
            view_->selectBox(SetupBox::AssetNumber);
            view_->unitsChanged();
            view_->datasheetChanged();
        };
        // Several assets may be typed at once, separated by commas, and empty pieces such as the
        // middle one of "a,,b" are skipped. With "A1, A2", A1 is checked, looked up and added
        // before A2 is read.
        for (const QString& piece : text.split(QLatin1Char(','))) {
            const QString x = core::trimBlanks(piece);
            if (x.isEmpty()) continue;
            if (listedAsUnit(x)) {
                refuse(Translate(QStringLiteral("Asset")) + QStringLiteral("  ") + kQuote + x + kQuote + QLatin1Char(' ') +
                           Translate(QStringLiteral("already selected as a UUT")),
                       x);
                return;
            }
            if (listedAsStandard(x)) {
                refuse(Translate(QStringLiteral("Asset")) + QStringLiteral("  ") + kQuote + x + kQuote + QLatin1Char(' ') +
                           Translate(QStringLiteral("is being used as a Standard")),
                       x);
                return;
            }
            // Any answer other than NotFound and NotUsable goes on to the inventory lookup below.
            const qint16 valid = core::ValidAsset(x);
            // The server gone (said already): the asset was not looked for,
            // and the box keeps what was typed for the next Enter.
            if (valid == core::NotFound && core::sessionServerLost()) {
                view_->busy(false);
                view_->selectBox(SetupBox::AssetNumber);
                return;
            }
            if (valid == core::NotFound) {
                refuse(Translate(QStringLiteral("Asset")) + QLatin1Char(' ') + kQuote + x + kQuote + QLatin1Char(' ') +
                           Translate(QStringLiteral("cannot be located")),
                       x);
                return;
            }
            if (valid == core::NotUsable) {
                // The box shows again what it held.
                refuse(Translate(QStringLiteral("Non-permitted segregate.")), std::nullopt);
                return;
            }
            // The row is read for the typed number. Only a result of exactly one row adds a unit;
            // any other count adds nothing and gives no message, but the box is still emptied
            // below.
            const platform::RowSet row = core::mainConnection()->select(
                QStringLiteral("Select I4201, I4202, I4203, I4204, I4240, I4206, I4241, mtag from ") +
                    core::assetView(QStringLiteral("inventory")) + QStringLiteral(" where I4201 = ?"),
                {x});
            if (row.rowCount() == 1) {
                UnitItem u;
                u.assetNumber = row.text(0, QStringLiteral("I4201"));
                u.manufacturer = row.text(0, QStringLiteral("I4202"));
                u.model = row.text(0, QStringLiteral("I4203"));
                u.description = row.text(0, QStringLiteral("I4204"));
                u.serialNumber = row.text(0, QStringLiteral("I4206"));
                u.mtag = row.text(0, QStringLiteral("mtag"));
                // A Null default datasheet leaves the procedure empty and touches neither the
                // label nor the conflict flag.
                const QVariant ds = row.value(0, QStringLiteral("I4241"));
                if (!ds.isNull()) u.procedure = typedDatasheetRule(ds.toString());
                units_.push_back(u);
                // Datasheet selection and "last time" become available as soon as any unit is
                // listed.
                view_->setCommandEnabled(SetupCommand::SelectDS, true);
                view_->setCommandEnabled(SetupCommand::Last, true);
            }
            // The box is emptied after each piece that was not refused, so after a refusal it
            // holds only what refuse put there.
            view_->setBoxText(SetupBox::AssetNumber, QString());
        }
        // Reached only when every piece was handled without a refusal.
        view_->unitsChanged();
        view_->datasheetChanged();
        view_->focusBox(SetupBox::AssetNumber);
        view_->setCommandEnabled(SetupCommand::ClearUUT, true);
        view_->busy(false);
    } catch (...) {
        // On an exception, the lists are redrawn as they stand (units added before it stay) and
        // the error is reported under this command's name.
        view_->busy(false);
        view_->unitsChanged();
        view_->datasheetChanged();
        core::reportCurrentError(QStringLiteral("cmd_Enter_Click"));
    }
}

void Setup::cmd_AddUUT_Click() {
    try {
        if (!view_->readingsMayGo()) return;
        view_->setBoxText(SetupBox::AssetNumber, QString());
        // Every asset already on either list is kept out of the chooser by a NOT IN with one
        // placeholder per asset. With nothing listed, the WHERE clause is left out.
        const QStringList exclude = standardsAndUnits();
        core::ChooserRequest req;
        req.sql = QStringLiteral("select I4201,I4202,I4203,I4204,I4206,I4241,mtag from ") +
                  core::assetView(QStringLiteral("inventory"));
        if (!exclude.isEmpty()) req.sql += QStringLiteral(" where i4201 not in (") + placeholders(exclude.size()) + ')';
        req.sql += QStringLiteral(" order by i4201");
        req.params = valuesOf(exclude);
        req.keyColumn = QStringLiteral("I4201");
        // I4241 and mtag are hidden in the grid but are still part of each chosen row. Rows arrive
        // in the select's column order, so the default datasheet is field 5 and mtag is field 6
        // below.
        req.hiddenColumns = {QStringLiteral("I4241"), QStringLiteral("mtag")};
        req.setColumnCaptions = true;
        req.translateCaptions = false;
        req.caption = Translate(QStringLiteral("Items to be calibrated..."));
        req.widthTwips = 8500;
        // The width is fixed at 8500 twips, and the height is 80% of the screen's available
        // height.
        req.heightTwips = screenHeightTwips(0.8);
        req.multiSelect = true;
        // With no chooser set, the command does nothing. An answer with neither rows nor keys
        // counts as cancelled.
        const std::optional<core::ChooserResult> chosen = chooser_ ? chooser_(req) : std::nullopt;
        if (!chosen || (chosen->SelectedRows.isEmpty() && chosen->SelectedKeys.isEmpty())) return;

        // The conflict is gathered across all chosen rows and applied once after the loop.
        bool conflict = false;
        for (const QStringList& f : chosenRows(chosen->SelectedRows)) {
            UnitItem u;
            u.assetNumber = field(f, 0);
            u.manufacturer = field(f, 1);
            u.model = field(f, 2);
            u.description = field(f, 3);
            u.serialNumber = field(f, 4);
            u.mtag = field(f, 6);
            const QString name = field(f, 5);
            // This follows typedDatasheetRule for a usable or unapproved datasheet, but not for a
            // missing one. A missing datasheet shows as "(missing or wrong type) name", a blank
            // name shows nothing, and the label is left as it is.
            switch (core::DS_Exists(name)) {
            case core::Usable:
                u.procedure = name;
                if (core::trimBlanks(datasheet_.name).isEmpty()) setLabel(name);
                if (name.toLower() != datasheet_.name.toLower()) conflict = true;
                break;
            case core::NotUsable:
                // As the typed entry shows it.
                u.procedure = Translate(QStringLiteral("Unapproved")) + QStringLiteral(" - ") + name;
                break;
            default:
                if (!core::trimBlanks(name).isEmpty())
                    u.procedure = QLatin1Char('(') + Translate(QStringLiteral("missing or wrong type")) +
                                  QStringLiteral(") ") + name;
                break;
            }
            units_.push_back(u);
        }
        // Example: chosen units with DS1, DS1 and DS2 raise the conflict on the third, and the
        // label set from the first unit is emptied here.
        if (conflict) {
            // Units that disagree: the Calibrate tab stays closed until a
            // datasheet is picked.
            datasheet_.conflict = true;
            setLabel(QString());
        }
        view_->setCommandEnabled(SetupCommand::SelectDS, true);
        view_->setCommandEnabled(SetupCommand::Last, true);
        view_->setCommandEnabled(SetupCommand::ClearUUT, true);
        view_->focusBox(SetupBox::AssetNumber);
        view_->unitsChanged();
        view_->datasheetChanged();
    } catch (...) {
        view_->unitsChanged();
        view_->datasheetChanged();
        core::reportCurrentError(QStringLiteral("cmd_AddUUT_Click"));
    }
}

void Setup::cmd_ClearUUT_Click() {
    try {
        if (!view_->readingsMayGo()) return;
        // The list is cleared only on OK. Readings that may not go stop the command before the
        // question is asked.
        if (ask(Translate(QStringLiteral("Really clear UUT list?")), QStringLiteral("Tessaly"), MsgIcon::Question,
                MsgButtons::OKCancel, 1) != MsgAnswer::OK)
            return;
        emptyUnitList();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("cmd_ClearUUT_Click"));
    }
}

void Setup::emptyUnitList() {
    // Resets everything tied to the units: the loaded datasheet, the worksheet's unit columns, and
    // the datasheet choice (name, id and conflict back to their defaults). Selection, database
    // update and "last time" are turned off, and the tabs are turned on.
    units_.clear();
    view_->forgetLoadedDatasheet();
    view_->clearWorksheetUnits();
    datasheet_ = DatasheetChoice{};
    view_->setCommandEnabled(SetupCommand::SelectDS, false);
    view_->setCommandEnabled(SetupCommand::UpdateDB, false);
    view_->setCommandEnabled(SetupCommand::Last, false);
    view_->setCommandEnabled(SetupCommand::Tabs, true);
    view_->unitsChanged();
    view_->datasheetChanged();
}

void Setup::deleteUnit(int index) {
    // An empty list or an index outside it does nothing at all, not even a redraw.
    if (units_.empty() || index < 0 || index >= int(units_.size())) return;
    if (!view_->readingsMayGo()) return;
    QString text = Translate(QStringLiteral("Delete item xxx from list?"));
    text.replace(QLatin1String("xxx"), units_[size_t(index)].assetNumber);
    if (ask(text, Translate(QStringLiteral("Notice")), MsgIcon::Question, MsgButtons::OKCancel) == MsgAnswer::OK)
        units_.erase(units_.begin() + index);
    // Whatever the answer, the worksheet's unit columns go.
    view_->clearWorksheetUnits();
    // ClearUUT is only ever turned on here. Deleting the last unit leaves the button as it was.
    if (!units_.empty()) view_->setCommandEnabled(SetupCommand::ClearUUT, true);
    view_->unitsChanged();
}

// ---------------------------------------------------------------------------
// Datasheet

void Setup::cmd_Select_DS_Click() {
    try {
        if (!view_->readingsMayGo()) return;
        // The count looks at Approved whatever EnableApproval says. Only the chooser's own filter
        // below depends on that option.
        if (core::Get_Row_Count(QStringLiteral("zv.tsl_DatasheetMgr"), QStringLiteral("Approved <> 0")) == 0) {
            core::sMsgBox(QStringLiteral("No Datasheets are currently available."), 48, QStringLiteral("Notice:"));
            view_->focusBox(SetupBox::AssetNumber);
            return;
        }
        // English captions as the columns' names; the chooser translates them.
        core::ChooserRequest req;
        // The two ? placeholders give the Type column its text for datasheet_type 0 and 1. Any
        // other type comes out as Null. The params set below are in that order.
        req.sql = QStringLiteral(
            "select DatasheetName AS \"Datasheet Name\", "
            "(case datasheet_type when 0 then CAST(? AS varchar(64)) when 1 then CAST(? AS varchar(64)) end) AS \"Type\", "
            "Manufacturer AS \"Manufacturer\", Model AS \"Model\", Description AS \"Description\", "
            "Author AS \"Author\", Comments AS \"Comments\", Version AS \"Version\", "
            "appversion AS \"TSL Version\", datasheet_ID, UUTmeasures from zv.tsl_DatasheetMgr");
        if (core::appOptions().EnableApproval) req.sql += QStringLiteral(" WHERE Approved <> 0");
        req.sql += QStringLiteral(" order by 1");
        // The type's words in the user's language.
        req.params = {Translate(QStringLiteral("Std")), Translate(QStringLiteral("Transducer"))};
        req.hiddenColumns = {QStringLiteral("Datasheet_ID"), QStringLiteral("UUTmeasures")};
        req.keyColumn = QStringLiteral("Datasheet_ID");
        req.setColumnCaptions = true;
        req.translateCaptions = true;
        req.caption = Translate(QStringLiteral("Datasheet Selector..."));
        req.widthOfScreen = 0.7;
        req.heightOfScreen = 0.5;
        req.firstColumnTwips = 4000;
        const std::optional<core::ChooserResult> chosen = chooser_ ? chooser_(req) : std::nullopt;
        // Only a chosen key counts. The name is the first field of the chosen row, and the loaded
        // datasheet is forgotten. UpdateDB is enabled only when the session's CanUpdateI4241
        // holds.
        if (chosen && !chosen->SelectedKeys.isEmpty()) {
            datasheet_.name = field(chosen->SelectedRows.split(core::ListDelimiter()), 0);
            datasheet_.chosenId = chosen->SelectedKeys;
            datasheet_.conflict = false;
            view_->forgetLoadedDatasheet();
            view_->setCommandEnabled(SetupCommand::UpdateDB, core::session().CanUpdateI4241);
            view_->datasheetChanged();
        }
        view_->focusBox(SetupBox::AssetNumber);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.cmd_Select_DS_Click"));
    }
}

void Setup::cmd_UpdateDB_Click() {
    try {
        // The whole update depends on this question; only OK goes on.
        if (ask(Translate(QStringLiteral("Really update the database for each UUT?")), Translate(QStringLiteral("Warning")),
                MsgIcon::Question, MsgButtons::OKCancel, 1) != MsgAnswer::OK)
            return;
        const QStringList assets = unitAssets();
        const QString name = datasheet_.name;
        auto db = core::mainConnection();
        auto& s = core::session();

        // What the transaction found; said after it has ended.
        enum class Outcome { Stored, NoRight, Segregation, Count } outcome = Outcome::Stored;
        QString outside;
        int changed = 0;
        {
            // One transaction covers the right check, the segregation check and the update. It is
            // committed only when outcome is still Stored and rolled back otherwise; each later
            // step runs only while it is Stored.
            auto tx = db->begin();
            // The right and the segregation as they stand now, not as they
            // stood at the log-on.
            const platform::RowSet user =
                db->select(QStringLiteral("SELECT zvlevel FROM zv.userlist WHERE zvuser = ?"), {s.LoginUser});
            // The field security of I4241 on the default desktop. Together with the leading number
            // of the user's zvlevel, it decides through core::mayUpdateI4241 whether the user may
            // change the field. A missing user row also means no right.
            const QVariant slevels = db->scalar(
                QStringLiteral("SELECT slevels FROM zv.qx7_customiz WHERE fldnum = '4241' AND fform = 7 "
                               "AND desktop = 'default'"));
            // A segregate owner of "zv" (case ignored) skips the segregation check.
            const bool owner = s.SegregateOwner.compare(QLatin1String("zv"), Qt::CaseInsensitive) == 0;
            // A Null field security grants nothing, as at the log-on.
            if (user.rowCount() == 0 || slevels.isNull() ||
                !core::mayUpdateI4241(core::leadingNumber(user.text(0, QStringLiteral("zvlevel"))), slevels.toString()))
                outcome = Outcome::NoRight;
            // Each unit's segregation code must be STD or the owner's own code, both trimmed and
            // with case ignored. The first other code names its asset in the message and stops the
            // loop. Units the query does not find are caught by the row count below.
            if (outcome == Outcome::Stored && !owner && !assets.isEmpty()) {
                const platform::RowSet segs =
                    db->select(QStringLiteral("SELECT I4201, I4240 FROM zv.inventory WHERE I4201 IN (") +
                                   placeholders(assets.size()) + ')',
                               valuesOf(assets));
                for (int r = 0; r < segs.rowCount(); ++r) {
                    const QString code = segs.text(r, QStringLiteral("I4240")).trimmed();
                    if (code.compare(QLatin1String("STD"), Qt::CaseInsensitive) != 0 &&
                        code.compare(s.SegregateOwner.trimmed(), Qt::CaseInsensitive) != 0) {
                        outcome = Outcome::Segregation;
                        outside = segs.text(r, QStringLiteral("I4201"));
                        break;
                    }
                }
            }
            // The update must touch exactly one row per unit. With 3 units and 2 rows changed, the
            // outcome is Count, the update is rolled back, and the message reads "Only 2 of the
            // 3". An empty unit list runs no update and stays Stored.
            if (outcome == Outcome::Stored && !assets.isEmpty()) {
                db->exec(QStringLiteral("update zv.inventory set I4241 = ? where I4201 in (") +
                             placeholders(assets.size()) + ')',
                         QVariantList{name} + valuesOf(assets));
                changed = db->lastRowsAffected();
                if (changed != int(assets.size())) outcome = Outcome::Count;
            }
            if (outcome == Outcome::Stored) tx.commit();
            else tx.rollback();
        }

        switch (outcome) {
        case Outcome::Stored:
            // Only after the commit do the listed units show the new datasheet as their procedure.
            for (UnitItem& u : units_) u.procedure = name;
            view_->unitsChanged();
            break;
        case Outcome::NoRight:
            core::sMsgBox(QStringLiteral("You may not change the default datasheet of assets. Nothing was changed."), 48,
                          QStringLiteral("Notice"));
            break;
        case Outcome::Segregation: {
            QString text = Translate(QStringLiteral(
                "The asset xxx is outside your segregation. The default datasheet was not changed."));
            text.replace(QLatin1String("xxx"), outside);
            ask(text, Translate(QStringLiteral("Notice")), MsgIcon::Exclamation, MsgButtons::OK);
            break;
        }
        case Outcome::Count: {
            QString text = Translate(QStringLiteral(
                "Only xxx of the yyy units under test were found in the inventory. The default datasheet was not changed."));
            text.replace(QLatin1String("xxx"), QString::number(changed));
            text.replace(QLatin1String("yyy"), QString::number(assets.size()));
            ask(text, Translate(QStringLiteral("Notice")), MsgIcon::Exclamation, MsgButtons::OK);
            break;
        }
        }
        // The button flashes success only for Stored. Every refusal, and the catch below, flashes
        // failure.
        view_->flashUpdateButton(outcome == Outcome::Stored);
        view_->focusBox(SetupBox::AssetNumber);
    } catch (...) {
        view_->flashUpdateButton(false);
        core::reportCurrentError(QStringLiteral("Tessaly.cmd_UpdateDB_Click"));
    }
}

// ---------------------------------------------------------------------------
// Standards

StandardItem standardOf(const platform::RowSet& rows, int r) {
    // The listed form of a standard, built from a row read with kStdColumns. Dates are shown as
    // the lists show them, and a Null date stays empty.
    StandardItem s;
    s.assetNumber = rows.text(r, QStringLiteral("I4201"));
    s.manufacturer = rows.text(r, QStringLiteral("I4202"));
    s.model = rows.text(r, QStringLiteral("I4203"));
    s.description = rows.text(r, QStringLiteral("I4204"));
    s.serialNumber = rows.text(r, QStringLiteral("I4206"));
    const QVariant cal = rows.value(r, QStringLiteral("C2301"));
    const QVariant due = rows.value(r, QStringLiteral("C2303"));
    if (!cal.isNull()) s.calDate = shortDateText(cal);
    if (!due.isNull()) s.dueDate = shortDateText(due);
    s.mtag = rows.text(r, QStringLiteral("mtag"));
    return s;
}

namespace {

StdRecord recordOf(const platform::RowSet& rows, int r) {
    // These are the fields that entryRule and lastTimeRule judge: the interval type and both dates
    // read as dates from the same row the list shows.
    StdRecord s;
    s.intervalType = rows.text(r, QStringLiteral("I4228"));
    s.calDate = core::dateOf(rows.value(r, QStringLiteral("C2301")));
    s.dueDate = core::dateOf(rows.value(r, QStringLiteral("C2303")));
    return s;
}

// An empty text for Null, otherwise the date as the lists show it.
QString dateText(const QVariant& v) { return v.isNull() ? QString() : shortDateText(v); }

// Whether the user confirms an out-of-calibration standard. Its dates name
// the time in which it was in calibration; a standard without one of them
// is said to have none (rather than showing the placeholders).
bool confirmOutOfCalibration(const platform::RowSet& rows, int r) {
    const QVariant cal = rows.value(r, QStringLiteral("C2301"));
    const QVariant due = rows.value(r, QStringLiteral("C2303"));
    // Both dates are needed for the dated wording. If either is missing, the other text is used,
    // and it has no yyy or zzz to fill.
    const bool dated = !cal.isNull() && !due.isNull();
    QString text = Translate(
        dated ? QStringLiteral("Calibration Standard \"xxx\" is currently out-of-calibration. Click OK if you are "
                               "entering field calibration data for a calibration done between yyy and zzz. Otherwise "
                               "press Cancel")
              : QStringLiteral("Calibration Standard \"xxx\" is currently out-of-calibration. It has no calibration "
                               "date or no due date on record. Click OK if you are entering field calibration data for "
                               "a calibration done while it was in calibration. Otherwise press Cancel"));
    // Every ". " becomes a full stop and a blank line, so each sentence stands as its own
    // paragraph. This runs before the asset number and dates are put in, so a ". " inside them is
    // left as it is.
    text.replace(QLatin1String(". "), QStringLiteral(". \r\n\r\n"));
    text.replace(QLatin1String("xxx"), rows.text(r, QStringLiteral("I4201")));
    if (dated) {
        text.replace(QLatin1String("yyy"), dateText(cal));
        text.replace(QLatin1String("zzz"), dateText(due));
    }
    // Only OK confirms. Any other answer rejects the standard.
    return ask(text, Translate(QStringLiteral("Warning")), MsgIcon::Exclamation, MsgButtons::OKCancel) ==
           MsgAnswer::OK;
}

} // namespace

void Setup::cmd_EnterSTD_Click(const QString& typed) {
    try {
        const QString text = core::trimBlanks(typed);
        if (text.isEmpty()) {
            view_->focusBox(SetupBox::Standard);
            return;
        }
        auto db = core::mainConnection();
        // One query serves every piece. It joins calibration on mtag and keeps rows where C2339 is
        // 1 or Null.
        const QString sql = QStringLiteral("SELECT ") + kStdColumns + QStringLiteral(" FROM ") +
                            viewAs(QStringLiteral("inventory")) + QStringLiteral(" LEFT OUTER JOIN ") +
                            viewAs(QStringLiteral("calibration")) +
                            QStringLiteral(" ON inventory.mtag = calibration.mtag"
                                           " WHERE I4201 = ? AND (C2339 = 1 OR C2339 IS NULL)");
        // Today is read once, so every piece is judged against the same date.
        const QDate today = QDate::currentDate();
        QStringList notFound;
        // Unlike the unit entry, a refusal here warns and goes on with the next piece. Assets not
        // found are only collected and then named by one warning at the end.
        for (const QString& piece : text.split(QLatin1Char(','))) {
            const QString x = core::trimBlanks(piece);
            if (x.isEmpty()) continue;
            if (listedAsUnit(x)) {
                view_->warning(SetupBox::Standard, Translate(QStringLiteral("Asset")) + QLatin1Char(' ') + kQuote + x +
                                                       kQuote + QLatin1Char(' ') +
                                                       Translate(QStringLiteral("already selected as a UUT")));
                continue;
            }
            if (listedAsStandard(x)) {
                view_->warning(SetupBox::Standard, Translate(QStringLiteral("Asset")) + QStringLiteral("  ") + kQuote +
                                                       x + kQuote + QLatin1Char(' ') +
                                                       Translate(QStringLiteral("is being used as a Standard")));
                continue;
            }
            if (core::ValidAsset(x) == core::NotFound) {
                // The server gone (said already): nothing more is looked for.
                if (core::sessionServerLost()) {
                    view_->standardsChanged();
                    return;
                }
                notFound << x;
                continue;
            }
            const platform::RowSet rows = db->select(sql, {x});
            // A valid asset with no row from the query answers "No Record" and the loop goes on.
            // More than one row adds nothing and says nothing.
            if (rows.rowCount() == 0) {
                ask(Translate(QStringLiteral("No Record")), QStringLiteral("Tessaly"), MsgIcon::None, MsgButtons::OK);
                continue;
            }
            if (rows.rowCount() > 1) continue;
            // entryRule judges the record against today. NeverCalibrated refuses with a message,
            // Confirm asks about the out-of-calibration standard, and Accept adds it straight
            // away.
            switch (entryRule(recordOf(rows, 0), today)) {
            case StdEntry::NeverCalibrated: {
                QString m = Translate(QStringLiteral("Rejected. Asset \"xxx\" has never been calibrated."));
                m.replace(QLatin1String("xxx"), x);
                m.replace(QLatin1String(". "), QStringLiteral(".\r\n"));
                ask(m, Translate(QStringLiteral("Warning")), MsgIcon::Exclamation, MsgButtons::OK);
                continue;
            }
            case StdEntry::Confirm:
                if (!confirmOutOfCalibration(rows, 0)) continue;
                break;
            case StdEntry::Accept: break;
            }
            standards_.push_back(standardOf(rows, 0));
            view_->setCommandEnabled(SetupCommand::ClearSTD, true);
            view_->standardsChanged();
        }
        // The box is emptied only when every piece was found. Otherwise it keeps the typed text,
        // so the missing numbers can be corrected.
        if (!notFound.isEmpty())
            view_->warning(SetupBox::Standard, Translate(QStringLiteral("The standard cannot be located")));
        else
            view_->setBoxText(SetupBox::Standard, QString());
        // ClearSTD is turned on even when no piece was added.
        view_->setCommandEnabled(SetupCommand::ClearSTD, true);
        view_->focusBox(SetupBox::Standard);
        view_->standardsChanged();
    } catch (...) {
        view_->standardsChanged();
        core::reportCurrentError(QStringLiteral("cmd_EnterSTD_Click"));
    }
}

void Setup::cmd_Select_Std_Click() {
    try {
        // Units and standards are excluded as in the unit chooser. params starts with today's date
        // because chooserCondition's text comes before the NOT IN in the WHERE, and placeholders
        // bind in order.
        const QStringList exclude = standardsAndUnits();
        core::ChooserRequest req;
        req.sql = QStringLiteral("SELECT I4201, I4202, I4203, I4204, I4206, C2301, C2303, inventory.mtag FROM ") +
                  viewAs(QStringLiteral("inventory")) + QStringLiteral(" LEFT OUTER JOIN ") +
                  viewAs(QStringLiteral("calibration")) +
                  QStringLiteral(" ON inventory.mtag = calibration.mtag WHERE ") + chooserCondition();
        req.params = {QDate::currentDate()};
        if (!exclude.isEmpty()) {
            req.sql += QStringLiteral(" AND i4201 not in (") + placeholders(exclude.size()) + ')';
            req.params += valuesOf(exclude);
        }
        req.sql += QStringLiteral(" order by i4201");
        req.keyColumn = QStringLiteral("I4201");
        req.hiddenColumns = {QStringLiteral("mtag")};
        req.setColumnCaptions = true;
        req.translateCaptions = false;
        req.caption = QStringLiteral("Calibration Standards...");
        req.widthTwips = 13000;
        req.heightTwips = screenHeightTwips(0.8);
        req.multiSelect = true;
        const std::optional<core::ChooserResult> chosen = chooser_ ? chooser_(req) : std::nullopt;
        // Chosen rows are added as they come, with no entry or out-of-calibration rule applied
        // here. Fields follow the select's order: I4201, I4202, I4203, I4204, I4206, C2301, C2303,
        // mtag.
        if (!chosen || core::trimBlanks(chosen->SelectedKeys).isEmpty()) return;
        for (const QStringList& f : chosenRows(chosen->SelectedRows)) {
            StandardItem s;
            s.assetNumber = field(f, 0);
            s.manufacturer = field(f, 1);
            s.model = field(f, 2);
            s.description = field(f, 3);
            s.serialNumber = field(f, 4);
            // The dates arrive as text in the chooser's rows. shortDateText therefore parses them
            // with the short format and, failing that, shows the text as it came.
            if (!field(f, 5).isEmpty()) s.calDate = shortDateText(field(f, 5));
            if (!field(f, 6).isEmpty()) s.dueDate = shortDateText(field(f, 6));
            s.mtag = field(f, 7);
            standards_.push_back(s);
        }
        view_->setCommandEnabled(SetupCommand::ClearSTD, true);
        view_->focusBox(SetupBox::Standard);
        view_->standardsChanged();
    } catch (...) {
        view_->standardsChanged();
        core::reportCurrentError(QStringLiteral("cmd_Select_Std_Click"));
    }
}

void Setup::cmd_Last_Click() {
    try {
        // "Last time" works from the first unit only. Its mtag gives a ctag through
        // core::Get_cTag, and the standards recorded under that ctag (C2430 of the standards view)
        // are read, kept to C2339 of 1 or Null and C2323 of 'y' or Null.
        if (units_.empty()) return;
        const QString ctag = core::Get_cTag(units_.front().mtag);
        const QStringList exclude = unitAssets() + standardAssets();
        QString sql = QStringLiteral("SELECT ") + kStdColumns + QStringLiteral(" FROM ") +
                      viewAs(QStringLiteral("inventory")) + QStringLiteral(" LEFT OUTER JOIN ") +
                      viewAs(QStringLiteral("calibration")) +
                      QStringLiteral(" ON inventory.mtag = calibration.mtag WHERE inventory.mtag in (Select C2430 from ") +
                      core::assetView(QStringLiteral("standards")) +
                      QStringLiteral(" WHERE ctag = ?) and (C2339 = 1 OR C2339 IS NULL) and (C2323 = 'y' or C2323 is null)");
        QVariantList params{ctag};
        if (!exclude.isEmpty()) {
            sql += QStringLiteral(" AND I4201 not in (") + placeholders(exclude.size()) + ')';
            params += valuesOf(exclude);
        }
        sql += QStringLiteral(" order by I4201");
        const platform::RowSet rows = core::mainConnection()->select(sql, params);
        const QDate today = QDate::currentDate();
        // Each standard found is judged with lastTimeRule. Only Confirm asks, and a Cancel skips
        // just that standard while the rest are still added; any other answer adds it at once.
        for (int r = 0; r < rows.rowCount(); ++r) {
            if (lastTimeRule(recordOf(rows, r), today) == StdEntry::Confirm && !confirmOutOfCalibration(rows, r))
                continue;
            standards_.push_back(standardOf(rows, r));
            view_->setCommandEnabled(SetupCommand::ClearSTD, true);
        }
        view_->focusBox(SetupBox::Standard);
        view_->standardsChanged();
    } catch (...) {
        view_->standardsChanged();
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.cmd_Last_Click"));
    }
}

void Setup::cmd_ClearSTD_Click() {
    try {
        // The list is cleared only on OK, and ClearSTD goes off with it.
        if (ask(Translate(QStringLiteral("Really clear standards list?")), QStringLiteral("Tessaly"), MsgIcon::Question,
                MsgButtons::OKCancel, 1) != MsgAnswer::OK)
            return;
        standards_.clear();
        view_->setCommandEnabled(SetupCommand::ClearSTD, false);
        view_->focusBox(SetupBox::Standard);
        view_->standardsChanged();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("cmd_ClearSTD_Click"));
    }
}

void Setup::deleteStandard(int index) {
    try {
        // An index outside the list skips the question but still redraws. ClearSTD goes off once
        // the list is empty, and errors are reported under the list's key handler name.
        if (index >= 0 && index < int(standards_.size())) {
            QString text = Translate(QStringLiteral("Delete standard xxx from list?"));
            text.replace(QLatin1String("xxx"), standards_[size_t(index)].assetNumber);
            if (ask(text, Translate(QStringLiteral("Notice")), MsgIcon::Question, MsgButtons::OKCancel) == MsgAnswer::OK)
                standards_.erase(standards_.begin() + index);
        }
        if (standards_.empty()) view_->setCommandEnabled(SetupCommand::ClearSTD, false);
        view_->standardsChanged();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("lv_Std_List_KeyDown"));
    }
}

} // namespace tsl::cal
