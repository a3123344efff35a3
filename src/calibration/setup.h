#pragma once
// The Setup tab of a calibration window: the units under test, the datasheet
// to use and the calibration standards, with every rule of their entry. One
// Setup per window; the window shows its lists and label and hands it what
// the user typed or chose. It reaches the window through a SetupView (the
// refusal flash in a text box, focus, enabling, the worksheet's unit
// columns), asks its questions through the prompter and lets the user choose
// rows through a RowChooser.
//
// Asset numbers, keys and lists reach SQL only as bound values; the asset
// views are those of the user's segregation.
#include "core/chooser.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tsl::platform { class RowSet; }

namespace tsl::cal {

// A unit under test as the unit list shows it.
struct UnitItem {
    QString assetNumber;    // I4201 as the inventory stores it
    QString manufacturer;   // I4202
    QString model;          // I4203
    QString description;    // I4204
    QString serialNumber;   // I4206
    QString procedure;      // the default datasheet I4241, maybe marked missing or unapproved
    QString mtag;
};

// A calibration standard as the standards list shows it.
struct StandardItem {
    QString assetNumber;
    QString manufacturer;
    QString model;
    QString description;
    QString serialNumber;
    QString calDate;        // C2301 of its current record, the user's short date
    QString dueDate;        // C2303, the same
    QString mtag;
};

// The datasheet to use.
struct DatasheetChoice {
    QString name;           // lbl_DatasheetToUse ("" none)
    bool conflict = false;  // the label on yellow, "Conflicting datasheets..." shown
    // The key picked with "Select DS"; forgotten whenever the name changes
    // by another way, so a load never takes an earlier pick.
    QString chosenId;
};

// The standards-list item of a row holding I4201 to I4206, C2301, C2303 and
// mtag (the dates in the user's short format, empty when Null).
StandardItem standardOf(const platform::RowSet& rows, int r);

enum class SetupBox { AssetNumber, Standard };
enum class SetupCommand { ClearUUT, SelectDS, UpdateDB, Last, ClearSTD, Tabs };

// What the Setup asks of its window. Every call has a harmless default.
class SetupView {
public:
    virtual ~SetupView() = default;
    // The refusal flash: the message in the box in red on yellow (with the
    // warning sound when the options want it), then the box's own text
    // again, selected, with the focus. The window keeps the box's text: a
    // text set during the flash is what the flash ends with.
    virtual void warning(SetupBox box, const QString& message) {}
    virtual void setBoxText(SetupBox box, const QString& text) {}
    virtual QString boxText(SetupBox box) const { return {}; }
    // The whole text selected and the focus in the box.
    virtual void selectBox(SetupBox box) {}
    virtual void focusBox(SetupBox box) {}
    virtual void setCommandEnabled(SetupCommand command, bool enabled) {}
    // The lists or the datasheet label changed: show them again.
    virtual void unitsChanged() {}
    virtual void standardsChanged() {}
    virtual void datasheetChanged() {}
    // The worksheet's unit columns go (Clear_All_UUT), and the datasheet is
    // loaded again at the next change to the Calibrate tab.
    virtual void clearWorksheetUnits() {}
    virtual void forgetLoadedDatasheet() {}
    // Asked before a command that changes the units or the datasheet, which
    // drops readings the worksheet keeps unsaved (kept while the standards
    // change after a save refused one): false when the user keeps them (the
    // command then does nothing). The question is New's and closing's.
    virtual bool readingsMayGo() { return true; }
    // "Update DB" flashes its button: green when the default datasheets were
    // stored, red when nothing was.
    virtual void flashUpdateButton(bool stored) {}
    // The wait pointer on or off.
    virtual void busy(bool on) {}
};

class Setup {
public:
    Setup() = default;
    void setView(SetupView* view) { view_ = view ? view : &defaultView_; }
    void setRowChooser(core::RowChooser chooser) { chooser_ = std::move(chooser); }

    const std::vector<UnitItem>& units() const { return units_; }
    const std::vector<StandardItem>& standards() const { return standards_; }
    const DatasheetChoice& datasheet() const { return datasheet_; }

    // ---- Units under test --------------------------------------------------
    // Typed asset numbers, several separated by commas (cmd_Enter_Click).
    void cmd_Enter_Click(const QString& typed);
    // Units picked from the user's inventory (cmd_AddUUT_Click).
    void cmd_AddUUT_Click();
    // Empties the list after a question (cmd_ClearUUT_Click).
    void cmd_ClearUUT_Click();
    // Empties the list as its question's OK does: the units, the datasheet
    // chosen for them and the worksheet's unit columns go, and the commands
    // follow (the resume's own question empties it so too).
    void emptyUnitList();
    // The Delete key on the unit at `index` (-1: none selected).
    void deleteUnit(int index);
    // The asset numbers of the units, in list order.
    QStringList unitAssets() const;
    // UUT_List: each asset number in single quotes, joined by ListDelimiter().
    QString UUT_List() const;
    // The asset numbers of the standards, then of the units (the lists that
    // the choosers leave out).
    QStringList standardsAndUnits() const;
    // Get_STD_and_UUT: the same, each in single quotes, joined by ", ".
    QString Get_STD_and_UUT() const;

    // ---- Datasheet ---------------------------------------------------------
    // "Select DS": a datasheet from the library (approved ones only while
    // approval is on).
    void cmd_Select_DS_Click();
    // "Update DB": the datasheet to use becomes the default datasheet of
    // every listed unit, in one transaction.
    void cmd_UpdateDB_Click();

    // ---- Standards -----------------------------------------------------------
    void cmd_EnterSTD_Click(const QString& typed);
    void cmd_Select_Std_Click();
    void cmd_Last_Click();
    void cmd_ClearSTD_Click();
    void deleteStandard(int index);
    // The asset numbers of the standards, in list order.
    QStringList standardAssets() const;
    // Get_Std_List: each in single quotes, joined by ListDelimiter().
    QString Get_Std_List() const;

    // ---- Direct changes (resuming a calibration, New, tests) ----------------
    void addUnit(const UnitItem& unit);
    void addStandard(const StandardItem& standard);
    void clearUnits();
    void clearStandards();
    // A datasheet name in the label, without conflict; the picked key goes.
    void setDatasheetName(const QString& name);
    // The label emptied and marked as a conflict between datasheets.
    void markConflict();

private:
    bool listedAsUnit(const QString& number) const;
    bool listedAsStandard(const QString& number) const;
    // The default-datasheet rule of a typed unit; returns the text of the
    // unit's datasheet column.
    QString typedDatasheetRule(const QString& name);
    // The label takes another name (the picked key goes).
    void setLabel(const QString& name);

    SetupView defaultView_;
    SetupView* view_ = &defaultView_;
    core::RowChooser chooser_;
    std::vector<UnitItem> units_;
    std::vector<StandardItem> standards_;
    DatasheetChoice datasheet_;
};

} // namespace tsl::cal
