#pragma once
// The two lists of the options dialog with which the System Manager chooses,
// and puts in order, the extra calibration-record fields that the
// post-calibration dialog asks for: "Available fields" above, "Selected
// fields" below, buttons, keys and drag-and-drop between and within them.
#include <QString>
#include <QStringList>
#include <QTreeWidget>

class QToolButton;

namespace tsl::shell {

// The stored form of the selected fields: four-digit field numbers joined by
// "," without blanks ("2395,2304,2306"); empty for none.
QString joinFieldList(const QStringList& numbers);
QStringList splitFieldList(const QString& stored);

// A report-style list of fields; the selected list re-orders its rows by
// dragging one onto another.
class FieldListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit FieldListView(bool reorderable, QWidget* parent = nullptr);

    // Moves the dragged row just before the target row (a copy with every
    // column, then the original removed). A drop on no row, or on a row with
    // the same title, changes nothing.
    void dropOn(int draggedRow, int targetRow);
    bool dragging() const { return dragFlag_; }
    // Wide enough for every column, high enough for several rows.
    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void clearTarget();

    bool reorderable_;
    bool dragFlag_ = false;
    bool moved_ = false;
    bool pressed_ = false;   // the left button went down on the list
    int dragRow_ = -1;
    int targetRow_ = -1;
};

// The frame "Post-Calibration Fields" of the options dialog.
class PostCalFields : public QWidget {
    Q_OBJECT
public:
    explicit PostCalFields(QWidget* parent = nullptr);

    FieldListView* lv_AvailableFields = nullptr;
    FieldListView* lv_SelectedFields = nullptr;
    QToolButton* cmd_AddField = nullptr;
    QToolButton* cmdDeleteField = nullptr;
    QToolButton* cmd_DeleteAll = nullptr;

    // Sets the lists up and fills them (once, when the dialog loads).
    void InitPost();
    void Populate_CalFields();
    // The Field Number column of the selected list from the top, as stored.
    QString selectedFieldList() const;
    QStringList selectedNumbers() const;
    QStringList availableNumbers() const;

public Q_SLOTS:
    void cmd_AddField_Click();
    void cmdDeleteField_Click();
    void cmd_DeleteAll_Click();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void sortAvailableByNumber();
    void availableHeaderClicked(int column);
    Qt::SortOrder availableOrder_ = Qt::AscendingOrder;
};

} // namespace tsl::shell
