#pragma once
// frm_View_Builder: the modal dialog in which a user composes a new results
// view from the columns of the results table: checks them, gives them names
// of their own (F2), puts them in order by dragging, and names the view.
// It writes nothing to the database: the new view goes back to the viewer,
// which stores it when the user saves it.
#include "viewer/builder.h"
#include "viewer/view_sql.h"

#include <QDialog>
#include <QStringList>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

namespace tsl::viewer {

class frm_View_Builder : public QDialog {
    Q_OBJECT
public:
    // The load: fills the column list from the catalogue.
    // existingNames: the lower-cased names of the viewer's tree.
    explicit frm_View_Builder(const QStringList& existingNames, QWidget* parent = nullptr);

    // Shows the builder (through the prompter) and returns the new view, or
    // nullopt when it was cancelled or closed.
    static std::optional<ViewRecord> ask(const QStringList& existingNames, QWidget* parent = nullptr);

    // The view made by OK.
    const std::optional<ViewRecord>& result() const { return result_; }
    BuilderColumns* columns() const { return columns_; }

    // The last text searched for, offered at the next Find until the
    // program ends.
    static QString& LastSearchText();

    QLabel* lbl_ViewName = nullptr;
    QLineEdit* tb_ViewName = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QCheckBox* chkPublicUse = nullptr;
    QCheckBox* chk_ShowChecked = nullptr;
    QLabel* lbl_Columns = nullptr;
    QTreeView* Full_ListView = nullptr;
    QMenu* mnuPopup = nullptr;

public Q_SLOTS:
    void Populate_FullView();
    void chk_ShowChecked_Click();
    void mnuFind_Click();
    void mnuSelectAll_Click();
    void mnuDeSelect_Click();
    void mnuSortAsc_Click();
    void mnuSortDesc_Click();
    void OKButton_Click();
    void CancelButton_Click();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QStringList existingNames_;
    BuilderColumns* columns_ = nullptr;
    std::optional<ViewRecord> result_;
};

} // namespace tsl::viewer
