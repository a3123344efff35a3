#include "richtext/rtf_reader_state.h"

namespace tsl::richtext::rtf_read {

// ------------------------------------------------------------------ tables

// Walks the input ahead of the reader without reading it: calls onWord for
// each control word (name, parameter), onBrace for each brace (+1, -1) and
// onText for any other character that is not a blank; a callback that returns
// true stops the walk. The walks together stay within a budget proportional
// to the input. Returns false when the walk ran out of budget before it was
// stopped or reached the end of the input.
template <class OnWord, class OnBrace, class OnText>
bool Reader::lookAhead(OnWord onWord, OnBrace onBrace, OnText onText) {
    const char* p = p_;
    const qint64 span = std::min<qint64>(end_ - p_, scanBudget_);
    const char* limit = p_ + std::max<qint64>(span, 0);
    bool stopped = false;
    while (p < limit && !stopped) {
        const char c = *p++;
        if (c == '\\') {
            if (p >= limit) break;
            if (!isLetter(*p)) {
                if (*p == '\'') p += 2;
                ++p;
                continue;
            }
            const char* w = p;
            while (p < limit && isLetter(*p)) ++p;
            const QByteArrayView word(w, p - w);
            bool neg = false;
            if (p < limit && *p == '-') {
                neg = true;
                ++p;
            }
            qint64 n = 0;
            while (p < limit && isDigit(*p)) {
                if (n < kMaxParam) n = n * 10 + (*p - '0');
                ++p;
            }
            if (neg) n = -n;
            if (p < limit && *p == ' ') ++p;
            if (word == "bin") p += std::min<qint64>(std::max<qint64>(n, 0), limit - p);
            else stopped = onWord(word, std::clamp<qint64>(n, -kMaxParam, kMaxParam));
        } else if (c == '{') {
            stopped = onBrace(1);
        } else if (c == '}') {
            stopped = onBrace(-1);
        } else if (c != '\r' && c != '\n' && c != ' ') {
            stopped = onText();
        }
    }
    const bool complete = stopped || limit == end_;
    scanBudget_ -= std::min<qint64>(p - p_, scanBudget_);
    return complete;
}

namespace {
// Follows, in a look-ahead, the nesting level of the paragraph at hand and
// whether the walk is inside a nested row's definition group or a group for
// readers that know no nested tables.
struct NestTracker {
    int level;           // of the paragraph at hand
    int depth = 0;       // braces since the start
    int propsDepth = -1; // depth of the {\*\nesttableprops} group being walked, else -1
    int propsLevel = 0;  // the level of the row it defines
    int skipDepth = -1;  // depth of the {\nonesttables} group being walked, else -1

    bool inProps() const { return propsDepth >= 0; }
    bool skipping() const { return skipDepth >= 0; }
    // Returns true when the word was taken care of here.
    bool word(QByteArrayView w, qint64 n) {
        if (skipping()) return true;
        if (w == "pard") level = 0;
        else if (w == "intbl") level = std::max(level, 1);
        else if (w == "itap") level = int(std::clamp<qint64>(n, 0, kMaxNesting));
        else if (w == "nesttableprops") {
            propsDepth = depth;
            propsLevel = std::max(level, 2);
        } else if (w == "nonesttables") {
            skipDepth = depth;
        } else {
            return false;
        }
        return true;
    }
    void brace(int d) {
        depth += d;
        if (propsDepth >= 0 && depth < propsDepth) propsDepth = -1;
        if (skipDepth >= 0 && depth < skipDepth) skipDepth = -1;
    }
};
} // namespace

// Walks ahead through the nested table (at the given level) that starts
// here, up to the end of the cell that holds it: calls onRowWord for each
// word of the table's own row definitions ({\*\nesttableprops} groups of
// its level); onRowWord returning true stops the walk. Returns what
// lookAhead() does.
template <class OnRowWord>
bool Reader::lookAheadNested(int level, OnRowWord onRowWord) {
    NestTracker nest{level};
    return lookAhead(
        [&](QByteArrayView word, qint64 n) {
            if (nest.word(word, n)) return false;
            if (nest.inProps()) return nest.propsLevel == level && onRowWord(word, n);
            // The cell that holds this table ends, or its row.
            return word == "cell" || word == "row" || (word == "nestcell" && nest.level < level);
        },
        [&](int d) {
            nest.brace(d);
            return false;
        },
        [&] { return !nest.skipping() && !nest.inProps() && nest.level < level; });
}

// The right boundaries of the cells of the table (at the given nesting
// level) that starts here, and the number of its rows, from a quick look
// ahead at its row definitions: Qt's tables are safest when their columns are
// known before any cell is filled or merged, and a table made with all its
// rows at once is made in time linear in its rows.
Reader::Grid Reader::scanGrid(int level) {
    Grid grid;
    std::vector<int>& bounds = grid.bounds;
    auto addBound = [&](qint64 n) {
        if (bounds.size() < 4096) bounds.push_back(int(n));
    };
    NestTracker nest{level};
    if (level == 1) {
        bool cellSeen = true;  // the row being started holds the content that starts it
        bool afterRow = false;
        std::vector<int> levels;  // the paragraph's table level at each open group
        int deeper = 0;           // groups open beyond those kept
        grid.complete = lookAhead(
            [&](QByteArrayView word, qint64 n) {
                // A paragraph in the table after a row's end: the table goes
                // on (rows without a definition of their own take the last).
                if (!nest.skipping() && !nest.inProps() && (word == "intbl" || (word == "itap" && n > 0)))
                    afterRow = false;
                if (nest.word(word, n) || nest.inProps()) return false;  // nested tables' rows are theirs
                if (word == "cellx") {
                    addBound(n);
                } else if (word == "trowd" || word == "intbl") {
                    afterRow = false;
                } else if (word == "cell") {
                    cellSeen = true;
                } else if (word == "row") {
                    afterRow = true;
                    if (cellSeen) ++grid.rows;
                    cellSeen = false;
                } else if (afterRow && (word == "par" || word == "sect" || word == "page")) {
                    // A paragraph still in the table (no \pard since its
                    // \intbl) is the next row's, as the reader takes it.
                    if (word == "par" && nest.level > 0) afterRow = false;
                    else return true;
                }
                return false;
            },
            [&](int d) {
                // A group's end restores the paragraph's table level.
                if (d > 0) {
                    if (int(levels.size()) < kMaxDepth) levels.push_back(nest.level);
                    else ++deeper;
                } else if (deeper > 0) {
                    --deeper;
                } else if (!levels.empty()) {
                    nest.level = levels.back();
                    levels.pop_back();
                }
                nest.brace(d);
                return false;
            },
            [&] {
                if (!afterRow || nest.skipping()) return false;
                // Text after a row: the next row's while the paragraph is
                // still in the table, else the text after the table.
                if (nest.level > 0) {
                    afterRow = false;
                    return false;
                }
                return true;
            });
    } else {
        grid.complete = lookAheadNested(level, [&](QByteArrayView word, qint64 n) {
            if (word == "cellx") addBound(n);
            else if (word == "nestrow") ++grid.rows;
            return false;
        });
        grid.rows = std::max(grid.rows, 1);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    if (int(bounds.size()) > kMaxColumns) {
        const int last = bounds.back();
        bounds.resize(kMaxColumns - 1);
        bounds.push_back(last);
    }
    return grid;
}

// The definition of the nested row that starts here: it comes after the
// row's cells, in its {\*\nesttableprops} group. Only what places the cells
// is taken here; the rest is read with the group.
RowDef Reader::scanRowDef(int level) {
    RowDef def;
    CellDef pending;
    lookAheadNested(level, [&](QByteArrayView word, qint64 n) {
        if (word == "trleft") def.left = int(n);
        else if (word == "clmgf") pending.hFirst = true;
        else if (word == "clmrg") pending.hCont = true;
        else if (word == "cellx" && def.cells.size() < size_t(kMaxColumns)) {
            pending.right = int(n);
            def.cells.push_back(pending);
            pending = CellDef{};
        } else if (word == "nestrow") {
            return true;
        }
        return false;
    });
    // Boundaries as the reader makes them: each to the right of the one before.
    for (size_t i = 0; i < def.cells.size(); ++i) {
        const int before = i ? def.cells[i - 1].right : def.left;
        if (def.cells[i].right <= before) def.cells[i].right = before + 1;
    }
    return def;
}

int Reader::wantedDepth() {
    if (forcedDepth_ >= 0) return forcedDepth_;
    const ParaState& p = st().para;
    return p.intbl ? std::clamp(p.itap, 1, kMaxNesting) : 0;
}

void Reader::ensureTables(int want) {
    Target& t = target();
    while (t.depth() > want) closeTable(t);
    for (int level = 1; level <= want; ++level) {
        // Content of a cell merged into the one before opens nothing.
        if (t.discarding()) return;
        if (t.depth() < level) {
            beginRow(level);
        } else if (!t.tables[level - 1].inRow) {
            while (t.depth() > level) closeTable(t);
            beginRow(level);
        }
    }
}

void Reader::beginRow(int level) {
    Target& t = target();
    // The outermost rows are defined before their cells; nested rows after
    // them, so their definition is looked for ahead.
    const RowDef def = level == 1 ? rowDef_ : scanRowDef(level);
    std::vector<int> rights;
    for (const CellDef& c : def.cells) rights.push_back(c.right);
    if (t.depth() < level) {
        if (level == 1 && t.sectionBefore) {
            // A section that starts with a table: the paragraph before the
            // table carries the section's start, which a cell cannot.
            if (t.pendingBlock) t.cursor.insertBlock(QTextBlockFormat(), charFormat());
            QTextBlockFormat f = t.cursor.blockFormat();
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            markSectionStart(f);
            t.cursor.setBlockFormat(f);
            t.breakBefore = t.sectionBefore = false;
        }
        // A table always follows a paragraph of its own (Qt keeps one before
        // every table): the one just ended, or the empty first one. The
        // layout gives an empty one there no height: an empty paragraph of
        // the file just before the table gets one of Qt's after it, so that
        // it keeps its line. (A section's or page's start stays on it.)
        if (t.pendingBlock && t.cursor.block().length() <= 1 &&
            !(t.cursor.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
            t.cursor.insertBlock(QTextBlockFormat(), charFormat());
        t.pendingBlock = false;
        const Grid scanned = scanGrid(level);
        std::vector<int> grid = scanned.bounds;
        for (int r : rights)
            if (!std::binary_search(grid.begin(), grid.end(), r) && int(grid.size()) < kMaxColumns)
                grid.insert(std::lower_bound(grid.begin(), grid.end(), r), r);
        const int ncols = std::max<int>(1, int(grid.size()));
        QTextTableFormat tf;
        tf.setCellPadding(twipsToLayout(std::clamp(def.gap, 0, 1440)));
        tf.setCellSpacing(0);
        tf.setBorderCollapse(true);
        tf.setBorder(def.borders ? twipsToLayout(def.tableBorderWidth > 0 ? def.tableBorderWidth : kTableLine) : 0);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setHeaderRowCount(def.header ? 1 : 0);
        // Widths in layout units, as the page's (page_layout.h): a table as
        // wide as the text is laid out as wide as the text.
        // A left edge left of the margin too: word processors put the cells'
        // text flush with the margin that way (\trleft-108 with \trgaph108).
        if (def.left != 0) tf.setLeftMargin(twipsToLayout(std::clamp(def.left, -14400, 14400)));
        if (!grid.empty()) {
            QList<QTextLength> widths;
            int prev = std::min(def.left, grid.front() - 1);
            for (int r : grid) {
                widths << QTextLength(QTextLength::FixedLength, twipsToLayout(std::clamp(r - prev, 1, 31680)));
                prev = r;
            }
            tf.setColumnWidthConstraints(widths);
        }
        TableLevel table;
        table.grid = grid;
        // All the rows the look-ahead found at once: a table grown a row at
        // a time is laid out anew for each, which makes long tables quadratic.
        table.allocatedRows = std::clamp(scanned.rows, 1, std::max(1, kMaxInitialCells / ncols));
        table.table = t.cursor.insertTable(table.allocatedRows, ncols, tf);
        table.row = 0;
        t.tables.push_back(std::move(table));
    } else {
        TableLevel& L = t.tables[level - 1];
        ++L.row;
        if (L.row >= L.allocatedRows) {
            // More rows than foreseen: those of a look-ahead from here, or
            // an eighth more when it cannot see the end (closeTable drops
            // what is left over; a table grown a row at a time is quadratic).
            const Grid scanned = scanGrid(level);
            int more = scanned.complete ? scanned.rows : std::max(16, L.allocatedRows / 8);
            more = std::clamp(more, 1, std::max(1, kMaxInitialCells / std::max(1, L.table->columns())));
            L.table->appendRows(more);
            L.allocatedRows += more;
        }
    }
    TableLevel& L = t.tables[level - 1];
    L.rowDef = def;
    L.rowDef.cells.resize(std::min<size_t>(def.cells.size(), kMaxColumns));
    // Place the row's cells on the table's columns: a wide cell spans several.
    L.cellStart.clear();
    L.cellSpan.clear();
    const int cols = L.table->columns();
    if (!rights.empty() && !L.grid.empty()) {
        int col = 0;
        for (size_t i = 0; i < rights.size() && col < cols; ++i) {
            auto it = std::lower_bound(L.grid.begin(), L.grid.end(), rights[i]);
            int last = std::min<int>(int(it - L.grid.begin()), cols - 1);
            if (last < col) last = col;
            L.cellStart.push_back(col);
            L.cellSpan.push_back(last - col + 1);
            col = last + 1;
        }
        // Older writers merge across with \clmgf and \clmrg: the continued
        // cells join the first one.
        L.absorbed.assign(L.cellStart.size(), 0);
        int owner = -1;
        for (size_t i = 0; i < L.cellStart.size(); ++i) {
            const bool cont = i < def.cells.size() && def.cells[i].hCont && !def.cells[i].hFirst;
            if (cont && owner >= 0) {
                L.cellSpan[owner] += L.cellSpan[i];
                L.absorbed[i] = 1;
            } else {
                owner = int(i);
            }
        }
        for (size_t i = 0; i < L.cellStart.size(); ++i)
            if (!L.absorbed[i] && L.cellSpan[i] > 1) L.table->mergeCells(L.row, L.cellStart[i], 1, L.cellSpan[i]);
    } else {
        L.cellStart.push_back(0);
        L.cellSpan.push_back(1);
        L.absorbed.assign(1, 0);
    }
    L.cellIndex = 0;
    L.discard = false;
    L.inRow = true;
    t.cursor = L.table->cellAt(L.row, L.cellStart[0]).firstCursorPosition();
    t.pendingBlock = false;
}

void Reader::endCell(int level) {
    Target& t = target();
    // The cell mark ends a paragraph of its own level, and a cell mark
    // outside any row starts one.
    const int saved = forcedDepth_;
    forcedDepth_ = level;
    flushText();
    ensureTables(level);
    if (t.pendingBlock) {
        // "text\par\cell": the paragraph mark already ended the cell's last paragraph.
        t.pendingBlock = false;
    } else {
        endParagraph(true);
    }
    forcedDepth_ = saved;
    if (t.depth() < level) return;
    TableLevel& L = t.tables[level - 1];
    if (!L.inRow) return;
    ++L.cellIndex;
    if (L.cellIndex >= int(L.cellStart.size())) {
        if (L.grid.empty() && L.table->columns() < kMaxColumns) {
            // Row definitions after the cells: one column per cell as they come.
            if (L.cellIndex >= L.table->columns()) L.table->appendColumns(1);
            L.cellStart.push_back(L.cellIndex);
            L.cellSpan.push_back(1);
            L.absorbed.push_back(0);
        } else {
            // More cells than defined: the rest joins the last cell.
            L.cellIndex = int(L.cellStart.size()) - 1;
            t.pendingBlock = true;
            return;
        }
    }
    L.discard = L.cellIndex < int(L.absorbed.size()) && L.absorbed[L.cellIndex];
    if (!L.discard) t.cursor = L.table->cellAt(L.row, L.cellStart[L.cellIndex]).firstCursorPosition();
    t.pendingBlock = false;
}

namespace {
// True when a row holds a cell of its own that spans no other row, outside
// the columns [col, col + span).
bool keepsOneRowCell(QTextTable* t, int row, int col, int span) {
    for (int c = 0; c < t->columns();) {
        const QTextTableCell cell = t->cellAt(row, c);
        if (!cell.isValid()) break;
        if ((c < col || c >= col + span) && cell.row() == row && cell.rowSpan() == 1) return true;
        c = std::max(c + 1, cell.column() + cell.columnSpan());
    }
    return false;
}
} // namespace

void Reader::endRow(int level) {
    flushText();
    Target& t = target();
    if (t.depth() < level) return;
    // Tables nested in the row's cells end with it.
    while (t.depth() > level) closeTable(t);
    TableLevel& L = t.tables[level - 1];
    if (!L.inRow) return;
    // Definitions given after the cells (or repeated) apply now.
    const RowDef& given = level == 1 ? rowDef_ : nestDef_;
    const RowDef& def = given.cells.empty() ? L.rowDef : given;
    for (size_t i = 0; i < L.cellStart.size() && i < def.cells.size(); ++i) {
        if (i < L.absorbed.size() && L.absorbed[i]) continue;
        const CellDef& cd = def.cells[i];
        const int col = L.cellStart[i];
        int keptApart = 0;
        if (cd.vCont && L.row > 0) {
            QTextTableCell above = L.table->cellAt(L.row - 1, col);
            // Only a clean rectangle is merged: the cell above has the same columns.
            if (above.isValid() && above.column() == col && above.columnSpan() == L.cellSpan[i] &&
                L.table->cellAt(L.row, col).columnSpan() == L.cellSpan[i]) {
                // The layout gives a row only the height that its cells of
                // one row ask for (a merged cell grows its last row): a row
                // left with none would have none, and its text would stand
                // on the next row's line. Such a merge stays apart, and is
                // kept for the writer.
                const bool aboveKeeps = above.rowSpan() > 1 || keepsOneRowCell(L.table, above.row(), col, L.cellSpan[i]);
                if (aboveKeeps && keepsOneRowCell(L.table, L.row, col, L.cellSpan[i])) {
                    L.table->mergeCells(above.row(), col, L.row - above.row() + 1, L.cellSpan[i]);
                    continue;
                }
                if (above.rowSpan() == 1 && above.format().intProperty(rtfprop::CellVerticalMerge) != 2) {
                    QTextTableCellFormat first = above.format().toTableCellFormat();
                    first.setProperty(rtfprop::CellVerticalMerge, 1);
                    above.setFormat(first);
                }
                keptApart = 2;
            } else {
                continue;
            }
        }
        QTextTableCell cell = L.table->cellAt(L.row, col);
        QTextTableCellFormat cf = cell.format().toTableCellFormat();
        if (keptApart) cf.setProperty(rtfprop::CellVerticalMerge, keptApart);
        // The row's own height and keeping go with each of its cells.
        if (def.height) cf.setProperty(rtfprop::RowHeight, def.height);
        if (def.keep) {
            cf.setProperty(rtfprop::RowKeepTogether, true);
            for (QTextBlock b = cell.firstCursorPosition().block(); b.isValid() && b.position() <= cell.lastPosition();
                 b = b.next()) {
                QTextBlockFormat bf = b.blockFormat();
                if (bf.nonBreakableLines()) continue;
                bf.setNonBreakableLines(true);
                QTextCursor(b).setBlockFormat(bf);
            }
        }
        if (QColor bg = color(cd.shading); bg.isValid()) cf.setBackground(bg);
        if (cd.vAlign == 1) cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        else if (cd.vAlign == 2) cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
        if (cd.borders) {
            const double w = twipsToLayout(std::max(1, cd.borderWidth ? cd.borderWidth : 10));
            const QColor bc = color(cd.borderColor);  // none: the table's own colour
            const auto solid = QTextFrameFormat::BorderStyle_Solid;
            if (cd.borders & 1) { cf.setTopBorder(w); cf.setTopBorderStyle(solid); if (bc.isValid()) cf.setTopBorderBrush(bc); }
            if (cd.borders & 2) { cf.setBottomBorder(w); cf.setBottomBorderStyle(solid); if (bc.isValid()) cf.setBottomBorderBrush(bc); }
            if (cd.borders & 4) { cf.setLeftBorder(w); cf.setLeftBorderStyle(solid); if (bc.isValid()) cf.setLeftBorderBrush(bc); }
            if (cd.borders & 8) { cf.setRightBorder(w); cf.setRightBorderStyle(solid); if (bc.isValid()) cf.setRightBorderBrush(bc); }
        }
        cell.setFormat(cf);
    }
    if (def.header && L.row == 0) {
        QTextTableFormat tf = L.table->format();
        tf.setHeaderRowCount(1);
        L.table->setFormat(tf);
    }
    // A nested table's own lines and cell padding come with its first row's
    // definition, after its cells (the look-ahead that made the table read
    // only its columns).
    if (level > 1 && L.row == 0 && !given.cells.empty()) {
        QTextTableFormat tf = L.table->format();
        tf.setCellPadding(twipsToLayout(std::clamp(given.gap, 0, 1440)));
        if (given.borders && tf.border() <= 0)
            tf.setBorder(twipsToLayout(given.tableBorderWidth > 0 ? given.tableBorderWidth : kTableLine));
        L.table->setFormat(tf);
    }
    if (level > 1) nestDef_ = RowDef{};
    L.inRow = false;
    L.discard = false;
    t.pendingBlock = false;
    // The next paragraph either starts a row of this table or ends it.
}

// Ends the innermost table: the text goes on after it.
void Reader::closeTable(Target& t) {
    if (t.tables.empty()) return;
    TableLevel& L = t.tables.back();
    if (L.row + 1 < L.allocatedRows) L.table->removeRows(L.row + 1, L.allocatedRows - L.row - 1);
    t.cursor = L.table->lastCursorPosition();
    t.cursor.movePosition(QTextCursor::NextBlock);
    t.afterTable = t.cursor.block();
    t.tables.pop_back();
    t.pendingBlock = false;
}

} // namespace tsl::richtext::rtf_read
