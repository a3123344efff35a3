#pragma once
// The worksheet as a table model: grid column n shows worksheet column n and
// grid row r worksheet row r. Both panes of the grid show this one model.
#include <QAbstractTableModel>
#include <QColor>

namespace tsl::ws {

class Worksheet;

// Colours of the named cell styles of the worksheet.
namespace Style {
inline const QColor FailedFore(255, 0, 0);          // "Failed": bold, red
inline const QColor OffsetFore(0, 0, 255);          // "Offset": blue (an actual value is set)
inline const QColor DisabledBack(194, 191, 165);    // "Disabled": grey, locked
inline const QColor DisabledFore(64, 64, 64);       // text of a disabled worksheet: readable on every back colour
inline const QColor NoteBack(204, 255, 255);        // a cell with a note
inline const QColor AveragedFore(146, 7, 151);      // an averaged reading that passes
} // namespace Style

class WorksheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit WorksheetModel(Worksheet& ws, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes an edited cell into the worksheet and reports it committed.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    Worksheet& worksheet() const { return ws_; }
    // Whether the row takes no reading (blank lines and report labels).
    bool isLockedRow(int row) const;

Q_SIGNALS:
    // An edit of the cell was committed to the worksheet (the grid judges it).
    void committed(int row, int col);

private:
    Worksheet& ws_;
};

} // namespace tsl::ws
