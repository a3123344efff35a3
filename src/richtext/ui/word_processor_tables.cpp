// The word-processor control's table commands: Insert Table and the commands
// on the rows, columns and cells at the cursor or in the selection.
#include "richtext/ui/word_processor.h"

#include "platform/prompter.h"
#include "richtext/page_layout.h"
#include "richtext/ui/page_text_edit.h"
#include "richtext/ui/wp_cells.h"
#include "richtext/ui/wp_dialogs.h"
#include "richtext/wp_commands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextTable>

#include <cmath>

namespace tsl::richtext {

using namespace wp_cells;

void WordProcessor::insertTable() {
    FormDialog dlg(QStringLiteral("Insert Table"), this);
    QSpinBox* rows = dlg.addInt(QStringLiteral("rows"), QStringLiteral("Number of rows"), 1, 200, 3);
    QSpinBox* cols = dlg.addInt(QStringLiteral("columns"), QStringLiteral("Number of columns"), 1, 40, 3);
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    QTextTableFormat tf;
    tf.setBorderCollapse(true);
    tf.setBorder(pointsToLayout(0.5));  // a line of half a point, as stored
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderBrush(Qt::black);
    tf.setCellSpacing(0);
    tf.setCellPadding(twipsToLayout(108));
    QTextCursor c = active_->textCursor();
    // Columns of equal width that fill the text (the cell's, for a table in
    // a cell), in whole twips: as they are stored, so that a stored table
    // stands where it stood.
    const int room = tableRoom(c.currentTable(), c.position());
    QList<QTextLength> widths;
    const int n = cols->value(), each = room / n;
    for (int i = 0; i < n; ++i)
        widths << QTextLength(QTextLength::FixedLength, twipsToLayout(i + 1 < n ? each : room - each * (n - 1)));
    tf.setColumnWidthConstraints(widths);
    c.beginEditBlock();
    QTextTable* t = c.insertTable(rows->value(), cols->value(), tf);
    // Each cell carries its own lines, as a stored table read back does: a
    // collapsed table border thinner than a pixel draws no grid at all. Rows
    // and columns inserted later take the format of their neighbours.
    for (int r = 0; r < t->rows(); ++r)
        for (int col = 0; col < t->columns(); ++col) {
            QTextTableCell cell = t->cellAt(r, col);
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            cf.setBorder(tf.border());
            cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            cell.setFormat(cf);
        }
    c.endEditBlock();
    active_->setTextCursor(t->cellAt(0, 0).firstCursorPosition());
}

int WordProcessor::tableRoom(QTextFrame* parent, int position) const {
    int room = int(std::lround(layoutToTwips(PageGeometry::of(sectionPageSetup(
                       doc_, active_ == body_ ? doc_.sectionAt(position) : 0)).textWidth())));
    if (auto* outer = qobject_cast<QTextTable*>(parent)) {
        const QTextTableCell cell = outer->cellAt(position);
        const QList<QTextLength> outerWidths = outer->format().columnWidthConstraints();
        double width = 0;
        for (int col = cell.column(); col < cell.column() + cell.columnSpan(); ++col)
            width += col < outerWidths.size() && outerWidths[col].type() == QTextLength::FixedLength
                         ? outerWidths[col].rawValue()
                         : PageGeometry::of(doc_.page).textWidth() / outer->columns();
        room = std::max(144, int(std::lround(layoutToTwips(width - 2 * outer->format().cellPadding()))));
    }
    return room;
}

// A column added to a table of fixed widths comes as wide as its
// neighbour; where the table would then reach past the text (the cell's,
// for a table in a cell), its columns narrow in proportion so that it ends
// where the text ends, or where it ended before when it was wider already.
void WordProcessor::keepColumnsWithinRoom(QTextTable* t, int added) {
    QTextTableFormat tf = t->format();
    QList<QTextLength> widths = tf.columnWidthConstraints();
    double total = 0, before = 0;
    for (int col = 0; col < widths.size(); ++col) {
        if (widths[col].type() != QTextLength::FixedLength) continue;
        total += widths[col].rawValue();
        if (col != added) before += widths[col].rawValue();
    }
    const double room = twipsToLayout(tableRoom(t->parentFrame(), t->firstPosition()));
    const double target = std::min(total, std::max(before, room));
    if (total <= 0 || total <= target + 0.01) return;
    // In whole twips, as stored; the last fixed column takes what rounding leaves.
    const int targetTwips = int(std::lround(layoutToTwips(target)));
    int given = 0, lastFixed = -1;
    for (int col = 0; col < widths.size(); ++col) {
        if (widths[col].type() != QTextLength::FixedLength) continue;
        const int w = std::max(144, int(std::lround(layoutToTwips(widths[col].rawValue() * target / total))));
        widths[col] = QTextLength(QTextLength::FixedLength, twipsToLayout(w));
        given += w;
        lastFixed = col;
    }
    if (lastFixed >= 0) {
        const int w = int(std::lround(layoutToTwips(widths[lastFixed].rawValue()))) + targetTwips - given;
        widths[lastFixed] = QTextLength(QTextLength::FixedLength, twipsToLayout(std::max(144, w)));
    }
    tf.setColumnWidthConstraints(widths);
    t->setFormat(tf);
}

void WordProcessor::tableCommand(int code) {
    QTextCursor c = active_->textCursor();
    QTextTable* t = c.currentTable();
    if (!t) return;
    switch (code) {
    case wp::InsertRow: insertRowOrColumn(c, t, false); break;
    case wp::InsertColumn: insertRowOrColumn(c, t, true); break;
    case wp::MergeCells: t->mergeCells(c); break;
    case wp::SplitCells: {
        const QTextTableCell cell = t->cellAt(c);
        t->splitCell(cell.row(), cell.column(), 1, 1);
        break;
    }
    case wp::DeleteCells: deleteCells(c, t); break;
    case wp::RowPosition: rowPosition(t); break;
    case wp::RowHeight: rowHeight(c, t); break;
    case wp::HeaderRow: {
        const CellRange range = cellRange(c, t);
        QTextTableFormat tf = t->format();
        const int headers = tf.headerRowCount();
        tf.setHeaderRowCount(range.row < headers ? range.row : range.row + range.rows);
        t->setFormat(tf);
        break;
    }
    case wp::KeepRowTogether: keepRowTogether(c, t); break;
    case wp::CellBorder: cellBorder(c, t); break;
    case wp::CellShading: cellShading(c, t); break;
    case wp::CellVertAlign: cellVertAlign(c, t); break;
    case wp::SelectColumn: {
        const int col = t->cellAt(c).column();
        QTextCursor s(active_->document());
        s.setPosition(t->cellAt(0, col).firstPosition());
        const QTextTableCell last = t->cellAt(t->rows() - 1, col);
        s.setPosition(t->rows() > 1 ? last.firstPosition() : last.lastPosition(), QTextCursor::KeepAnchor);
        active_->setTextCursor(s);
        break;
    }
    default: break;
    }
}

// Qt gives a row or column added after the last one the format of the
// table's end, not of a cell: it would draw no lines. It takes those of its
// neighbour instead, as one added between two does. Each new cell also
// takes its neighbour's paragraph and the format of its text (the font of
// the table, not the document's default), which is what the cell's empty
// paragraph and the text typed into it show.
void WordProcessor::insertRowOrColumn(QTextCursor& c, QTextTable* t, bool column) {
    const CellRange range = cellRange(c, t);
    const int at = column ? range.column + range.columns : range.row + range.rows;
    const bool last = at >= (column ? t->columns() : t->rows());
    c.beginEditBlock();
    if (column) {
        t->insertColumns(at, 1);
        keepColumnsWithinRoom(t, at);
    } else {
        t->insertRows(at, 1);
    }
    if (at > 0) {
        const int across = column ? t->rows() : t->columns();
        for (int i = 0; i < across; ++i) {
            const int row = column ? i : at, col = column ? at : i;
            QTextTableCell added = t->cellAt(row, col);
            if (added.row() != row || added.column() != col) continue;   // a merged cell grown across the new one
            const QTextTableCell from = t->cellAt(column ? row : row - 1, column ? col - 1 : col);
            QTextTableCellFormat cf = (last ? from.format() : added.format()).toTableCellFormat();
            const QTextBlock source = from.firstCursorPosition().block();
            const QTextCharFormat text = source.length() > 1 ? QTextCursor(source).charFormat() : source.charFormat();
            // The text's look, without what belongs to the cell (its shading,
            // borders and padding).
            QTextCharFormat look;
            look.setFont(text.font(), QTextCharFormat::FontPropertiesSpecifiedOnly);
            if (text.hasProperty(QTextFormat::ForegroundBrush)) look.setForeground(text.foreground());
            cf.merge(look);
            added.setFormat(cf);
            QTextBlockFormat paragraph = source.blockFormat();
            paragraph.clearProperty(QTextFormat::ObjectIndex);   // not an item of the neighbour's list
            paragraph.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
            QTextCursor(added.firstCursorPosition()).setBlockFormat(paragraph);
        }
    }
    c.endEditBlock();
}

void WordProcessor::deleteCells(QTextCursor& c, QTextTable* t) {
    const CellRange range = cellRange(c, t);
    FormDialog dlg(QStringLiteral("Delete Cells"), this);
    QComboBox* what = dlg.addChoice(QStringLiteral("what"), QStringLiteral("Delete"),
                                    {QStringLiteral("Entire rows"), QStringLiteral("Entire columns")}, 0);
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    if (what->currentIndex() == 1) t->removeColumns(range.column, range.columns);
    else t->removeRows(range.row, range.rows);
}

void WordProcessor::rowPosition(QTextTable* t) {
    QTextTableFormat tf = t->format();
    const Qt::Alignment a = tf.alignment() & Qt::AlignHorizontal_Mask;
    FormDialog dlg(QStringLiteral("Row Position"), this);
    QComboBox* where = dlg.addChoice(QStringLiteral("align"), QStringLiteral("Alignment"),
                                     {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")},
                                     a == Qt::AlignHCenter ? 1 : a == Qt::AlignRight ? 2 : 0);
    // (Word processors put a table's edge left of the margin, so that the
    // text of its cells lines up with the margin.)
    QDoubleSpinBox* indent = dlg.addLength(QStringLiteral("indent"), QStringLiteral("Indent from left"),
                                           int(std::lround(layoutToTwips(tf.leftMargin()))), metric_, 22, -1);
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    tf.setAlignment(aligns[std::clamp(where->currentIndex(), 0, 2)]);
    tf.setLeftMargin(twipsToLayout(FormDialog::twipsOf(indent, metric_)));
    t->setFormat(tf);
}

// A row's height, kept on the row (each of its cells carries it): the
// cells get the room that makes the row as high (fitRowHeights), each
// placing its text as its vertical alignment says. A row of an exact
// height (as a file may give it) stays exact, one of a least height a
// least height: the dialog names which, and OK without a change changes
// nothing.
void WordProcessor::rowHeight(QTextCursor& c, QTextTable* t) {
    const CellRange range = cellRange(c, t);
    const int stored = t->cellAt(c).format().intProperty(rtfprop::RowHeight);
    const bool exact = stored < 0;
    FormDialog dlg(QStringLiteral("Row Height"), this);
    QDoubleSpinBox* h = dlg.addLength(
        QStringLiteral("height"),
        exact ? QStringLiteral("Exactly (0: automatic)") : QStringLiteral("At least (0: automatic)"), std::abs(stored),
        metric_);
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    const int twips = std::clamp(FormDialog::twipsOf(h, metric_), 0, 31680);
    if (twips == std::abs(stored)) {
        // Unchanged: each row keeps its own height as it was.
        bool same = true;
        forCells(t, CellRange{range.row, range.rows, 0, t->columns()}, [&](QTextTableCell& x) {
            same = same && x.format().intProperty(rtfprop::RowHeight) == stored;
        });
        if (same) return;
    }
    c.beginEditBlock();
    forCells(t, CellRange{range.row, range.rows, 0, t->columns()}, [&](QTextTableCell& x) {
        QTextTableCellFormat f = x.format().toTableCellFormat();
        if (twips > 0) f.setProperty(rtfprop::RowHeight, exact ? -twips : twips);
        else f.clearProperty(rtfprop::RowHeight);
        x.setFormat(f);
    });
    // The cells' room in the same step of the history.
    fitRowHeights(active_->document());
    c.endEditBlock();
}

// A row kept on one page: kept on the row (each of its cells carries it),
// and its paragraphs keep their lines together, as the layout can keep them.
void WordProcessor::keepRowTogether(QTextCursor& c, QTextTable* t) {
    const CellRange range = cellRange(c, t);
    const bool keep = !t->cellAt(c).format().boolProperty(rtfprop::RowKeepTogether);
    c.beginEditBlock();
    forCells(t, CellRange{range.row, range.rows, 0, t->columns()}, [&](QTextTableCell& x) {
        QTextTableCellFormat cf = x.format().toTableCellFormat();
        if (keep) cf.setProperty(rtfprop::RowKeepTogether, true);
        else cf.clearProperty(rtfprop::RowKeepTogether);
        x.setFormat(cf);
        for (QTextBlock b = x.firstCursorPosition().block(); b.isValid() && b.position() <= x.lastPosition();
             b = b.next()) {
            QTextBlockFormat f = b.blockFormat();
            f.setNonBreakableLines(keep);
            QTextCursor(b).setBlockFormat(f);
        }
    });
    c.endEditBlock();
}

// Changes the format of every cell of the range at the cursor, in one step
// of the undo history.
void WordProcessor::editCells(QTextCursor& c, QTextTable* t, const std::function<void(QTextTableCellFormat&)>& fn) {
    const CellRange range = cellRange(c, t);
    c.beginEditBlock();
    forCells(t, range, [&](QTextTableCell& x) {
        QTextTableCellFormat cf = x.format().toTableCellFormat();
        fn(cf);
        x.setFormat(cf);
    });
    c.endEditBlock();
}

void WordProcessor::cellBorder(QTextCursor& c, QTextTable* t) {
    const QTextTableCellFormat cf = t->cellAt(c).format().toTableCellFormat();
    const bool tableBorder = t->format().border() > 0;
    auto has = [&](QTextFormat::Property p) { return cf.hasProperty(p) ? cf.doubleProperty(p) > 0 : tableBorder; };
    FormDialog dlg(QStringLiteral("Cell Border"), this);
    QCheckBox* top = dlg.addCheck(QStringLiteral("top"), QStringLiteral("Top"), has(QTextFormat::TableCellTopBorder));
    QCheckBox* bottom = dlg.addCheck(QStringLiteral("bottom"), QStringLiteral("Bottom"), has(QTextFormat::TableCellBottomBorder));
    QCheckBox* left = dlg.addCheck(QStringLiteral("left"), QStringLiteral("Left"), has(QTextFormat::TableCellLeftBorder));
    QCheckBox* right = dlg.addCheck(QStringLiteral("right"), QStringLiteral("Right"), has(QTextFormat::TableCellRightBorder));
    QDoubleSpinBox* w = dlg.addNumber(QStringLiteral("width"), QStringLiteral("Line width (points)"), 0.25, 6,
                                      cf.hasProperty(QTextFormat::TableCellTopBorder) && cf.topBorder() > 0
                                          ? layoutToPoints(cf.topBorder()) : 0.5, 2);
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    const double width = pointsToLayout(w->value());
    const bool on[] = {top->isChecked(), bottom->isChecked(), left->isChecked(), right->isChecked()};
    editCells(c, t, [&](QTextTableCellFormat& f) {
        const auto solid = QTextFrameFormat::BorderStyle_Solid, none = QTextFrameFormat::BorderStyle_None;
        f.setTopBorder(on[0] ? width : 0);
        f.setTopBorderStyle(on[0] ? solid : none);
        f.setBottomBorder(on[1] ? width : 0);
        f.setBottomBorderStyle(on[1] ? solid : none);
        f.setLeftBorder(on[2] ? width : 0);
        f.setLeftBorderStyle(on[2] ? solid : none);
        f.setRightBorder(on[3] ? width : 0);
        f.setRightBorderStyle(on[3] ? solid : none);
        for (auto b : {QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellBottomBorderBrush,
                       QTextFormat::TableCellLeftBorderBrush, QTextFormat::TableCellRightBorderBrush})
            if (!f.hasProperty(b)) f.setProperty(b, QBrush(Qt::black));
    });
}

void WordProcessor::cellShading(QTextCursor& c, QTextTable* t) {
    FormDialog dlg(QStringLiteral("Cell Shading"), this);
    QSpinBox* percent = dlg.addInt(QStringLiteral("shading"), QStringLiteral("Shading (%)"), 0, 100,
                                   shadePercent(t->cellAt(c).format().background()));
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    const int p = percent->value();
    editCells(c, t, [p](QTextTableCellFormat& f) {
        if (p > 0) f.setBackground(shade(p));
        else f.clearBackground();
    });
}

void WordProcessor::cellVertAlign(QTextCursor& c, QTextTable* t) {
    const auto cur = t->cellAt(c).format().verticalAlignment();
    FormDialog dlg(QStringLiteral("Cell Vertical Align"), this);
    QComboBox* where = dlg.addChoice(QStringLiteral("align"), QStringLiteral("Alignment"),
                                     {QStringLiteral("Top"), QStringLiteral("Center"), QStringLiteral("Bottom")},
                                     cur == QTextCharFormat::AlignMiddle ? 1 : cur == QTextCharFormat::AlignBottom ? 2 : 0);
    if (platform::prompter().exec(dlg) != QDialog::Accepted) return;
    const QTextCharFormat::VerticalAlignment aligns[] = {QTextCharFormat::AlignTop, QTextCharFormat::AlignMiddle,
                                                         QTextCharFormat::AlignBottom};
    const auto a = aligns[std::clamp(where->currentIndex(), 0, 2)];
    editCells(c, t, [a](QTextTableCellFormat& f) { f.setVerticalAlignment(a); });
}

} // namespace tsl::richtext
