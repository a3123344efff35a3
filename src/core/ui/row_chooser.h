#pragma once
// frmGrid_Selection: the program's one generic list chooser. A modal window
// that lists the rows of a SELECT statement, sorts them by any column,
// narrows them with prefix filters and hands the chosen row(s) back.
//
// It takes a request and gives an answer (core/chooser.h):
//
//     core::ChooserRequest req;
//     req.sql = "select Datasheet_ID, DS_Name ... where x = ?";
//     req.params = {x};
//     req.keyColumn = "Datasheet_ID";
//     const auto chosen = core::chooseRow(req, parent);   // nullopt: cancelled
//     if (chosen && !chosen->SelectedKeys.isEmpty()) ...
#include "core/chooser.h"
#include "core/list_rows.h"
#include "platform/rowset.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariantList>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace tsl::core {

// The rows of the list, in the order the chooser currently shows them: one
// compact copy of the rows read, filtered and sorted in memory.
using ChooserModel = ListModel;

class frmGrid_Selection : public QDialog {
    Q_OBJECT
public:
    // Creating the window is its load (Form_Load): the statement runs here.
    explicit frmGrid_Selection(const ChooserRequest& request, QWidget* parent = nullptr);
    ~frmGrid_Selection() override;

    // The grid options that callers set after the load.
    void setMultiSelect(bool on);
    bool multiSelect() const { return multi_; }
    void setFirstColumnWidth(int px);

    QTableView* grid() const { return grid_; }
    ChooserModel* model() const { return model_; }
    QPushButton* okButton() const { return cmd_OK_; }
    QPushButton* cancelButton() const { return cmd_Cancel_; }
    QCheckBox* filterButton() const { return chk_EnableFilter_; }
    // The filter cell of a column (visible while the filter is on).
    QLineEdit* filterCell(int column) const;
    bool filterOn() const;

    // What OK handed back (possibly nothing chosen); nullopt until OK, and
    // after Cancel, Esc or the close box.
    const std::optional<ChooserResult>& answer() const { return answer_; }

    // The expression the filter cells make, as the data layer would take it:
    // [Name] LIKE 'Ac*' AND [Model] LIKE '45*'; "" when no cell holds text.
    QString GetFilter() const;

public Q_SLOTS:
    void cmd_OK_Click();
    void cmd_Cancel_Click();
    void chk_EnableFilter_Click();
    void Grid_HeadClick(int column);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Form_Load();
    void Form_Activate();
    void Grid_FilterChange(int column);
    void ClearFilter();
    void AutoSizeGridColumns();
    void widenToColumns();
    void layoutFilterBar();
    void setCurrentRow(int row);
    int currentRow() const;

    ChooserRequest request_;
    std::optional<ChooserResult> answer_;
    QWidget* toolBar_ = nullptr;
    QPushButton* cmd_OK_ = nullptr;
    QPushButton* cmd_Cancel_ = nullptr;
    QCheckBox* chk_EnableFilter_ = nullptr;
    QWidget* filterBar_ = nullptr;
    QList<QLineEdit*> filterCells_;
    QTableView* grid_ = nullptr;
    ChooserModel* model_ = nullptr;
    bool multi_ = false;
    bool closingByCode_ = false;
    bool activated_ = false;
};

// Resets the sort direction that the chooser keeps for the whole run (tests).
void resetChooserSortDirection();

// Shows the chooser for a request modally (through the prompter), sized and
// captioned as the request asks; its answer.
std::optional<ChooserResult> chooseRow(const ChooserRequest& request, QWidget* parent = nullptr);
// A RowChooser that shows it over `parent` (while that window lives).
RowChooser gridRowChooser(QWidget* parent = nullptr);

} // namespace tsl::core
