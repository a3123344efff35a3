#pragma once
// The view builder's column list: one line per column of the results table
// (as the catalogue lists them), each with the name it shows (the column's
// alias when it differs), the column itself and whether the view shows it.
// The lines' order is the order of the view's columns. Also the checks of
// the builder's OK and the SELECT it composes.
#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tsl::viewer {

// One line of the list.
struct BuilderLine {
    QString text;       // the name shown; where it differs from the tag, the column's alias
    QString tag;        // the catalogue column; never edited
    bool checked = false;
    bool operator==(const BuilderLine&) const = default;
};

// The view's SELECT for the checked lines, in list order: a line whose text
// equals its tag (both trimmed, without case) gives its text as it stands;
// any other gives the tag and its text as a double-quoted alias (a double
// quote inside doubled). The calibration key is the placeholder 'xxx'.
QString composeBuilderSql(const QList<BuilderLine>& lines);

// What OK finds wrong, in the order it checks.
enum class BuilderProblem { None, NoName, NoColumn, NameTaken };
// name: as typed; existingNames: the lower-cased names of the viewer's tree.
BuilderProblem checkBuilderEntries(const QString& name, const QList<BuilderLine>& lines,
                                   const QStringList& existingNames);

class BuilderColumns : public QAbstractListModel {
    Q_OBJECT
public:
    explicit BuilderColumns(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    const QList<BuilderLine>& lines() const { return lines_; }
    void setLines(QList<BuilderLine> lines);

    // Fills the list from the catalogue's columns. Lines whose text names
    // no column (relabelled ones) stay on top in their order; below them
    // every column follows in catalogue order, checked as the list held it
    // under its own name (unchecked when it did not), except the columns a
    // relabelled line already holds.
    void fill(const QStringList& catalogue);
    // Keeps only the checked lines.
    void keepChecked();
    // Checks or unchecks every line.
    void checkAll(bool checked);
    // Sorts the lines once by their text.
    void sortByText(bool ascending);
    // Moves line `from` above line `target`, checked; nothing when either is
    // no line or both show the same text.
    bool moveAbove(int from, int target);
    // The first line whose text begins with `prefix` (without case), or -1.
    int find(const QString& prefix) const;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(lines_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    // Lines are dragged within the list: a drop on a line moves the dragged
    // line above it (the view's own move is not used).
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

Q_SIGNALS:
    // A line's check box was toggled by the user.
    void lineChecked(int row);

private:
    QList<BuilderLine> lines_;
};

} // namespace tsl::viewer
