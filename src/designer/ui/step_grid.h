#pragma once
// The designer's step grid: a QTableView over a model of the datasheet's
// step array (grid row n is step n, grid column k is step column k), the
// delegate that edits and paints its cells, and the layout of its twelve
// columns (captions, widths and their minimums, colours, the common row
// height). Which cells are greyed and what a key does are the designer's
// (designer/designer.h); the window routes the grid's and the cell editor's
// events to it through one key routine (keyRoutine).
#include "designer/designer.h"
#include "platform/ui/grid_focus.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <array>

namespace tsl::designer {

// Colours of the grid.
namespace GridColour {
inline const QColor Disabled(194, 191, 165);    // style_CellDisabled
inline const QColor Editing(255, 255, 192);     // the cell being edited
inline const QColor StepText(0, 128, 0);
inline const QColor DescriptionText(0, 0, 255);
} // namespace GridColour

// The column layout of the grid, in twips.
struct ColumnLayout {
    static constexpr int Count = 12;
    static int designWidth(int col, bool transducer);
    static int minimumWidth(int col);
    static QColor background(int col);   // invalid: the grid's own
    static constexpr int RowHeight = 450;
};

class StepModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StepModel(Designer& designer, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes an edited cell into the steps through the designer.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The grid reads the steps again (rows may have come or gone).
    void rebind();
    // The text of the value item of a type cell (Blank Line, Label, ...).
    static QString typeText(int code);
    // The letters of the Test Type cells.
    static QFont typeFont();

private:
    Designer& d_;
};

// The cell editor: a line editor that takes no more characters than the
// cell's stored column holds, shows the editing colours and hands pastes,
// drops and its context menu to the key routine.
class CellEditor : public QLineEdit {
    Q_OBJECT
public:
    CellEditor(int column, QWidget* parent);
    int column() const { return column_; }

private:
    int column_;
};

class StepDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    CellEditor* openEditor() const { return editor_; }
    // The one routine that sees the keys of the grid and of its editor first.
    void setKeyRoutine(QObject* routine) { routine_ = routine; }
    // Writes the open editor's text into the model; the editor stays open.
    void commitOpenEditor();

Q_SIGNALS:
    void editorTextEdited() const;
    // An editor was opened and holds its cell's text, with the delegate's
    // filter on it: a filter installed now sees its keys first.
    void editorOpened(CellEditor* editor, const QModelIndex& index) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    mutable QPointer<CellEditor> editor_;
    // The grid of the open editor: it takes no focus by a click meanwhile.
    mutable QPointer<QAbstractItemView> view_;
    QPointer<QObject> routine_;
};

// Tab goes from cell to cell and on from the grid past its last cell
// (platform::CellGrid).
class StepGrid : public platform::CellGrid {
    Q_OBJECT
public:
    StepGrid(Designer& designer, QWidget* parent = nullptr);

    StepDelegate& stepDelegate() { return *delegate_; }
    CellEditor* openEditor() const { return delegate_->openEditor(); }

    // Lays out the twelve columns as a new datasheet of the kind has them.
    void layOutColumns(bool transducer);
    // Shows or hides the Input Value and input Units columns.
    void showTransducerColumns(bool shown);
    // Re-reads the steps keeping the column layout and the current cell.
    void rebind();
    // True while rebind puts the current cell back (no move of the user's).
    bool rebinding() const { return rebinding_; }
    // Ends an edit without writing it (the steps are about to be replaced).
    void dropEditor();
    // Writes the text being edited into the steps (the editor stays open).
    void commitPendingEdit();
    // Writes and closes the editor; the cursor stays.
    void commitAndClose();

    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int col);
    int firstVisibleRow() const;
    void setFirstVisibleRow(int row);
    int visibleRowCount() const;
    void autoSizeColumns(const QList<int>& cols);
    // Wide enough to show every column shown at once.
    QSize sizeHint() const override;
    // A typed character never moves the cursor to another row: the grid
    // is no list to search by its first letters.
    void keyboardSearch(const QString&) override {}

    // The text of the current cell: the editor's when one is open.
    QString currentText() const;
    void setCurrentText(const QString& text);

protected:
    // A click on the current cell opens its editor at once.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

Q_SIGNALS:
    // The width of the Test Type column changed (the list follows it).
    void typeColumnResized(int width);
    // The user changed the row height.
    void rowsResized();

private:
    // The Test Step column widened, where needed, to show its widest label
    // whole (a label holds up to 11 characters).
    void fitStepLabels();
    void columnResized(int col, int size);
    void rowResized(int row, int size);
    void applyLayout();

    Designer& d_;
    StepModel* model_ = nullptr;
    StepDelegate* delegate_ = nullptr;
    std::array<int, ColumnLayout::Count> widths_{};   // pixels
    bool transducer_ = false;
    bool layingOut_ = false;
    bool rebinding_ = false;
    int rowHeight_ = 0;
};

} // namespace tsl::designer
