// The worksheet grid's key rules, shortcuts, context menus and the buttons
// that follow the current row.
#include "core/errors.h"
#include "core/state.h"
#include "platform/prompter.h"
#include "platform/ui/box_notice.h"
#include "platform/ui/entry_box.h"
#include "worksheet/arithmetic.h"
#include "worksheet/ui/worksheet_commands.h"
#include "worksheet/entry_rules.h"
#include "worksheet/ws_text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace tsl::ws {

namespace {

bool numericType(int t) { return t >= 1 && t <= 3; }
bool lockedType(int t) { return t == 0 || t == 7 || t == 8; }

} // namespace

WorksheetCommands::WorksheetCommands(WorksheetGrid& grid) : QObject(&grid), grid_(grid) {
    popupMenu = [](QMenu* m, const QPoint& at) { m->popup(at); };
    buildMenus();
    grid_.installKeyFilter(this);
    // An averaged reading is edited only after the question, whatever opens
    // the editor.
    grid_.setBeforeEdit([this](int row, int col) { return Grid_BeforeColEdit(row, col); });
    attachSetActualButton();
    connect(&grid_, &WorksheetGrid::contextMenuRequested, this, &WorksheetCommands::Grid_MouseDown);
    connect(&grid_, &WorksheetGrid::currentCellChanged, this,
            [this](int, int, int prevRow, int prevCol) { Grid_RowColChange(prevRow, prevCol); });
    // Columns are never made narrower than their minimum (twips): the step
    // number 900, the description, test value, actual and limits 1500,
    // reading columns 1000.
    for (int split : {0, 1}) {
        QHeaderView* h = grid_.pane(split)->horizontalHeader();
        connect(h, &QHeaderView::sectionResized, this, [this, split, h](int c, int, int size) {
            try {
                const bool stepCol = c == 0 || c == WsCol::TestDesc || c == WsCol::TestValue ||
                                     c == WsCol::Actual || c == WsCol::Limits;
                if (stepCol != (split == 0) || size == 0 || h->isSectionHidden(c)) return;
                const int min = twipsToPixels(c == 0 ? 900 : stepCol ? 1500 : 1000);
                if (size < min) h->resizeSection(c, min);
            } catch (...) {
                core::reportCurrentError(QStringLiteral("Grid_ColResize"));
            }
        });
    }
    // A number cell holds a "." typed where the numbers take "," (and the
    // other way round) until it is mended, rather than taking another number.
    for (int split : {0, 1})
        connect(grid_.delegate(split), &WorksheetDelegate::editorOpened, this,
                [this, split](QLineEdit* editor, const QModelIndex& index) {
                    if (entryKind(ws().rowType(index.row())) != EntryKind::Number) return;
                    if (split == 0 && index.column() != WsCol::Actual) return;
                    const int row = index.row();
                    // Why the cell refused the key last asked about, for the
                    // note of a sign held for it: past the step's places, or
                    // the cell's rule of a number.
                    auto refusal = std::make_shared<QString>();
                    platform::holdOtherDecimalSign(
                        editor, [] { return core::globals().DecimalSymbol; },
                        [this, row, split, refusal](QChar key, const QString& text, int start, int length) {
                            const Decimals decimals = cellDecimals(row, split);
                            const KeyVerdict v =
                                numberKey(key, text, start, length, core::globals().DecimalSymbol, decimals);
                            const NumberField field = split == 0 ? NumberField::Actual : NumberField::Reading;
                            if (v == KeyVerdict::TooManyPlaces) *refusal = placesRule(decimals, field);
                            else if (v != KeyVerdict::Accept)
                                *refusal = numberRule(field, core::globals().DecimalSymbol, decimals);
                            return v == KeyVerdict::Accept;
                        },
                        [refusal] { return *refusal; });
                });
    // After the grid's own move down on Enter, blank lines and labels are skipped.
    for (int split : {0, 1})
        connect(grid_.delegate(split), &WorksheetDelegate::committedByEnter, this,
                &WorksheetCommands::skipLockedRows, Qt::QueuedConnection);
}

void WorksheetCommands::buildMenus() {
    auto* owner = &grid_;
    mnuPopup = new QMenu(owner);
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    auto add = [](QMenu* m, const char* name, const QString& caption, const QString& shortcut = {}) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
        // The grid's key handling runs the shortcuts; the menu only shows them.
        a->setShortcutContext(Qt::WidgetShortcut);
        return a;
    };
    mnuAdd_As_Left = add(mnuPopup, "mnuAdd_As_Left", wsTranslate(QStringLiteral("Display As-Left Column")));
    mnu_RemoveAs_Left = add(mnuPopup, "mnu_RemoveAs_Left", wsTranslate(QStringLiteral("Remove As-Left Column")));
    Sep_As_Left = mnuPopup->addSeparator();
    mnuClearCell = add(mnuPopup, "mnuClearCell", wsTranslate(QStringLiteral("Clear Cell")), QStringLiteral("Ctrl+X"));
    mnuPopup->addSeparator();
    mnuTestNA = add(mnuPopup, "mnuTestNA", wsTranslate(QStringLiteral("Set Test to N/A")), QStringLiteral("Ctrl+I"));
    mnuPopup->addSeparator();
    mnu_AvgReadings = add(mnuPopup, "mnu_AvgReadings", wsTranslate(QStringLiteral("Average Reading")),
                          QStringLiteral("Ctrl+A"));
    mnuPopup->addSeparator();
    mnuInsertComment = add(mnuPopup, "mnuInsertComment", wsTranslate(QStringLiteral("&Insert Note")),
                           QStringLiteral("Ctrl+N"));
    mnuDeleteComment = add(mnuPopup, "mnuDeleteComment", wsTranslate(QStringLiteral("&Delete Note")));
    // Hidden until the context menu decides (As-Left readings may be off).
    mnuAdd_As_Left->setVisible(false);
    mnu_RemoveAs_Left->setVisible(false);
    Sep_As_Left->setVisible(false);

    mnuPopup1 = new QMenu(owner);
    mnuPopup1->setObjectName(QStringLiteral("mnuPopup1"));
    mnu_SetActual = add(mnuPopup1, "mnu_SetActual", wsTranslate(QStringLiteral("Set Actual")));
    mnu_ClearActual = add(mnuPopup1, "mnu_ClearActual", wsTranslate(QStringLiteral("Reset Actual")));

    mnuPopup2 = new QMenu(owner);
    mnuPopup2->setObjectName(QStringLiteral("mnuPopup2"));
    mnuSetActualAll = add(mnuPopup2, "mnuSetActualAll", wsTranslate(QStringLiteral("Actual - Set All")));
    mnuClearActualAll = add(mnuPopup2, "mnuClearActualAll", wsTranslate(QStringLiteral("Actual - Reset All")));

    connect(mnuAdd_As_Left, &QAction::triggered, this, [this] { mnuAdd_As_Left_Click(); });
    connect(mnu_RemoveAs_Left, &QAction::triggered, this, [this] { mnu_RemoveAs_Left_Click(); });
    connect(mnuClearCell, &QAction::triggered, this, [this] {
        try {
            ClearCell();
        } catch (...) {
            core::reportCurrentError(QStringLiteral("mnuClearCell_Click"));
        }
    });
    connect(mnuTestNA, &QAction::triggered, this, [this] { mnuTestNA_Click(); });
    connect(mnu_AvgReadings, &QAction::triggered, this, [this] {
        QApplication::restoreOverrideCursor();
        Pop_Average();
    });
    connect(mnuInsertComment, &QAction::triggered, this, [this] { InsertComment(); });
    connect(mnuDeleteComment, &QAction::triggered, this, [this] { mnuDeleteComment_Click(); });
    connect(mnu_SetActual, &QAction::triggered, this, [this] { mnu_SetActual_Click(); });
    connect(mnu_ClearActual, &QAction::triggered, this, [this] { mnu_ClearActual_Click(); });
    connect(mnuSetActualAll, &QAction::triggered, this, [this] { mnuSetActualAll_Click(); });
    connect(mnuClearActualAll, &QAction::triggered, this, [this] { mnuClearActualAll_Click(); });
}

void WorksheetCommands::setEnabled(QWidget* w, bool on) {
    if (w) w->setEnabled(on);
}

void WorksheetCommands::readingsEmptied() {
    // Whatever was enabled before the readings went, a worksheet that is no
    // longer complete offers no Save.
    grid_.CheckForAllDataEntered();
}

QWidget* WorksheetCommands::parentWindow() { return grid_.window(); }

void WorksheetCommands::setCellAndTable(int row, int col, const QString& text) {
    ws().setCellText(row, col, text);
}

// ---- Keys -------------------------------------------------------------------

bool WorksheetCommands::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && object == setActualButton_) {
        cmdSetActual_MouseUp();
        return false;
    }
    auto* editor = qobject_cast<QLineEdit*>(object);
    // A cell editor's keys are part of its commit: what they set off shows
    // nothing modal before they have been handled.
    std::optional<platform::CellCommit> commit;
    if (editor) commit.emplace();
    if (editor) {
        try {
            // The keypad's decimal key types the user's decimal symbol.
            if (event->type() == QEvent::KeyPress &&
                platform::retypeKeypadDecimal(editor, static_cast<QKeyEvent*>(event), core::globals().DecimalSymbol))
                return true;
            if (editorEvent(editor, event)) return true;
        } catch (...) {
            core::reportCurrentError(QStringLiteral("Grid_KeyPress"));
            return true;
        }
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    QTableView* view = qobject_cast<QTableView*>(object);
    try {
        if (view && arrowPastLockedRows(view, ke)) return true;
        if (Grid_KeyDown(ke)) return true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.Grid_KeyDown"));
        return false;
    }
    if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
    const bool backspace = ke->key() == Qt::Key_Backspace;
    const QString t = ke->text();
    if (!enter && !backspace && (t.isEmpty() || !t.at(0).isPrint())) return false;   // moves, not keys
    try {
        if (view) {
            if (grid_.delegate(view == grid_.pane(0) ? 0 : 1)->openEditor()) return false;
            if (enter) {
                QTimer::singleShot(0, this, &WorksheetCommands::skipLockedRows);
                return false;
            }
            const QModelIndex i = view->currentIndex();
            if (!i.isValid()) return false;
            if (backspace) return Grid_KeyPress(nullptr, ke);
            // The editor opens with this key (after the grid's question on
            // an averaged reading); the key reaches the rules there.
            if (grid_.model().flags(i) & Qt::ItemIsEditable) return false;
            return Grid_KeyPress(nullptr, ke);
        }
        if (editor) return Grid_KeyPress(editor, ke);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Grid_KeyPress"));
    }
    return false;
}

bool WorksheetCommands::Grid_KeyPress(QLineEdit* editor, QKeyEvent* ke) {
    Worksheet& w = ws();
    const int split = grid_.currentSplit();
    const int col = grid_.currentColumn();
    if (col < 0) return false;
    const int row = grid_.fTrueRow();
    const int type = w.rowType(row);
    const bool backspace = ke->key() == Qt::Key_Backspace;
    const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
    const QString shown = editor ? editor->text() : w.cellText(row, col);

    // 1. Backspace on "N/A" empties the cell (not while the actual values
    // are typed: the readings stay as they were taken).
    if (shown == QLatin1String("N/A") && backspace && !(split == 1 && actualColumnShown())) {
        if (editor) editor->clear();
        w.setCellText(row, col, QString());
        w.setMark(row, col, QString());
        setEnabled(controls().cmd_PopSave, false);
        return true;
    }
    // 2. Enter: committed by the grid, blank lines and labels skipped after its move.
    if (enter) return false;
    // The steps' pane takes only an actual value, in the Set-Actual mode: a
    // key typed anywhere else there changes nothing and says where the
    // readings go (not the actual value's rule, when no actual is typed).
    if (split == 0 && !(col == WsCol::Actual && actualColumnShown())) {
        if (!backspace)
            sayAtCell(editor, row, col,
                      wsTranslate(QStringLiteral("The readings are typed in the columns of the units under test.")));
        return true;
    }
    // A blank line or a label takes no reading: a key typed there (the row
    // reached by the mouse) is said at the row and changes nothing, so the
    // set-up stays open and nothing counts as unsaved.
    if (lockedType(type)) {
        sayNoReadingAt(row, col);
        return true;
    }
    // 3. No readings while the actual values are typed: the key changes
    // nothing (Backspace on a reading or on "N/A" and the space bar on a
    // check among them); the readings stay as they were taken.
    if (split == 1 && actualColumnShown()) return true;
    // 4. Yes/no and check steps have no actual value.
    if (split == 0 && type >= 4 && type <= 6) return true;
    // 5. Typing over N/A starts from an empty cell.
    startOverNA(row, col, editor);
    const QChar key = ke->text().isEmpty() ? QChar() : ke->text().at(0);
    bool swallow = false;
    // 6. By the step's test type.
    switch (type) {
    case 1:
    case 2:
    case 3: {
        if (backspace) break;
        const QString text = editor ? editor->text() : shown;
        const auto [start, length] = editorSelection(editor, text);
        // What a typed key may add is what a paste may: the selection is
        // replaced, so a cell in error can always be typed over.
        switch (numberKey(key, text, start, length, core::globals().DecimalSymbol, cellDecimals(row, split))) {
        case KeyVerdict::Accept: break;
        case KeyVerdict::Refuse:
            swallow = true;
            // No key typed into a cell vanishes without a word: one it does
            // not take (a letter, a "." where the separator is ",", a second
            // separator) is said as one beyond its length is. A locked cell
            // (no editor) takes no key at all.
            if (!editor) break;
            [[fallthrough]];
        case KeyVerdict::TooLong: {
            swallow = true;
            QString rule = numberRule(split == 0 ? NumberField::Actual : NumberField::Reading,
                                      core::globals().DecimalSymbol, cellDecimals(row, split));
            // A step of more places than the characters leave: the note says
            // how many fit.
            if (const QString more = placesPastLengthRule(text, core::globals().DecimalSymbol, cellDecimals(row, split));
                !more.isEmpty())
                rule += QLatin1Char(' ') + more;
            sayAtCell(editor, row, col, rule);
            break;
        }
        case KeyVerdict::TooManyPlaces:
            // The digit stays in the cell, marked, and the entry does not end
            // until it is mended: refused and gone, Return would store and
            // judge the cut number, which the technician did not type.
            swallow = true;
            if (editor)
                platform::holdRefusedKey(editor, QString(key),
                                         placesRule(cellDecimals(row, split),
                                                    split == 0 ? NumberField::Actual : NumberField::Reading));
            break;
        case KeyVerdict::LeadingMinus:
            swallow = true;
            if (editor) {
                // Over the whole reading (the editor opens with it selected)
                // the sign starts a new number, as a digit would.
                const QString signed_ = withLeadingMinus(text, start, length);
                editor->setText(signed_);
                editor->deselect();
                editor->setCursorPosition(int(signed_.size()));
            }
            break;
        }
        break;
    }
    case 4:
    case 5: {
        const QString upper = QString(key).toUpper();
        if (!backspace && upper != QLatin1String("Y") && upper != QLatin1String("N")) {
            // The answer is stored as Y or N in every language: a "j" or an
            // "o" typed for yes is said, not dropped without a word.
            if (editor) sayAtCell(editor, row, col, yesNoRule());
            return true;
        }
        swallow = true;
        if (editor) {
            if (backspace) editor->backspace();
            else editor->setText(upper);
        }
        grid_.Set_PassFail();
        grid_.CheckForAllDataEntered();
        break;
    }
    case 6:
        swallow = true;
        if (key == QLatin1Char('c') || key == QLatin1Char('C') || key == QLatin1Char(' ')) {
            const bool filled = !shown.trimmed().isEmpty();
            // The editor shows the word in the user's language; the cell
            // keeps "Checked" (the model turns one into the other).
            if (editor) editor->setText(filled ? QString() : wsTranslate(CheckedReading));
            else w.setCellText(row, col, filled ? QString() : CheckedReading);
        } else if (editor && !backspace) {
            sayAtCell(editor, row, col, wsTranslate(QStringLiteral("This step is checked with C or the space bar.")));
        }
        grid_.Set_PassFail();
        grid_.CheckForAllDataEntered();
        break;
    case 9: {
        // A text reading stops at what the results keep of it.
        const int limit = readingTextLength();
        if (!backspace && editor && limit > 0) {
            const auto [start, length] = editorSelection(editor, editor->text());
            if (editor->text().size() - length >= limit) swallow = true;
        }
        grid_.CheckForAllDataEntered();
        break;
    }
    default:
        break;
    }
    readingsUnderWay(col);
    // A locked cell takes no key at all.
    if (!editor) return true;
    return swallow;
}

void WorksheetCommands::sayNoReadingAt(int row, int col) {
    sayAtCell(nullptr, row, col, wsTranslate(QStringLiteral("This row takes no reading.")));
}

void WorksheetCommands::sayAtCell(QLineEdit* editor, int row, int col, const QString& text) {
    // Beside the cell: an open editor keeps its edit, and the next keys go
    // on with what was typed.
    if (editor) {
        platform::sayBeside(editor, text);
        return;
    }
    QTableView* view = grid_.pane(grid_.currentSplit());
    platform::sayBeside(view->viewport(), text, view->visualRect(grid_.model().index(row, col)));
}

void WorksheetCommands::startOverNA(int row, int col, QLineEdit* editor) {
    Worksheet& w = ws();
    if (w.cellText(row, col).toLower() != Mark::NA) return;
    w.setCellText(row, col, QString());
    w.setMark(row, col, QString());
    if (editor && editor->text().toLower() == Mark::NA) editor->clear();
}

void WorksheetCommands::readingsUnderWay(int col) {
    // 7. Readings are under way: no going back to the set-up.
    setEnabled(controls().TabStrip1, false);
    if (col != WsCol::Actual) ws().UnsavedReadings = true;
}

Decimals WorksheetCommands::cellDecimals(int row, int split) {
    // The Actual cell takes what the Set Actual box takes.
    if (split == 0) return Decimals::upTo(actualPlaces(ws().cellText(row, WsCol::Tnominal), ws().cellText(row, WsCol::Res)));
    return readingDecimals(ws().cellText(row, WsCol::Res));
}

std::pair<int, int> WorksheetCommands::editorSelection(const QLineEdit* editor, const QString& text) {
    if (!editor) return {int(text.size()), 0};
    if (editor->hasSelectedText()) return {editor->selectionStart(), int(editor->selectedText().size())};
    return {editor->cursorPosition(), 0};
}

// ---- Texts put in at once ---------------------------------------------------

void WorksheetCommands::insertIntoCell(QLineEdit* editor, const QString& inserted, int at) {
    try {
        Worksheet& w = ws();
        const int split = grid_.currentSplit();
        const int col = grid_.currentColumn();
        if (col < 0) return;
        const int row = grid_.fTrueRow();
        const int type = w.rowType(row);
        // As for a typed key: no readings while the actual values are typed,
        // and yes/no and check steps have no actual value.
        if (split == 1 && actualColumnShown()) return;
        if (split == 0 && type >= 4 && type <= 6) return;
        startOverNA(row, col, editor);
        int start = at, length = 0;
        if (at < 0) std::tie(start, length) = editorSelection(editor, editor->text());
        // In the datasheet's pane only the Actual cell takes anything.
        const NumberField field = split == 0 ? NumberField::Actual : NumberField::Reading;
        const Insertion r = insertText(entryKind(type), editor->text(), start, length, inserted,
                                       core::globals().DecimalSymbol, cellDecimals(row, split), field);
        if (r.accepted) {
            editor->setText(r.text);
            editor->setCursorPosition(r.caret);
            if (split == 1 && type >= 4 && type <= 6) grid_.Set_PassFail();
            if (split == 1 && ((type >= 4 && type <= 6) || type == 9)) grid_.CheckForAllDataEntered();
            readingsUnderWay(col);
        } else if (!r.refusal.isEmpty()) {
            sayAtCell(editor, row, col, r.refusal);
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Grid_KeyPress"));
    }
}

bool WorksheetCommands::editorEvent(QLineEdit* editor, QEvent* event) {
    // Pastes (the keys, the editor's own menu, the middle button) and drops
    // go through the cell's rules.
    return platform::takeTextInsertion(
        editor, event, [this, editor](const QString& text, int at) { insertIntoCell(editor, text, at); },
        QStringLiteral("mnuCellEditor"), popupMenu);
}

bool WorksheetCommands::Grid_KeyDown(QKeyEvent* ke) {
    Worksheet& w = ws();
    if (w.UUTCount == 0) return false;
    const int col = grid_.currentColumn();
    if (col < 0) return false;
    const int row = grid_.fTrueRow();
    QLineEdit* editor = grid_.delegate(grid_.currentSplit())->openEditor();
    const QString shown = editor ? editor->text() : w.cellText(row, col);
    if (ke->key() == Qt::Key_Delete && shown == QLatin1String("N/A")) {
        if (actualColumnShown()) return true;   // the readings stay as taken
        if (editor) editor->clear();
        w.setCellText(row, col, QString());
        w.setMark(row, col, QString());
        setEnabled(controls().cmd_PopSave, false);
        return true;
    }
    if ((ke->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)) !=
        Qt::ControlModifier)
        return false;
    const int type = w.rowType(row);
    std::function<void()> command;
    switch (ke->key()) {
    case Qt::Key_A:
        if (averagingOffered(row) && mnu_AvgReadings->isEnabled()) command = [this] { Pop_Average(); };
        break;
    case Qt::Key_N:
        command = [this] { InsertComment(); };
        break;
    case Qt::Key_I:
        if ((type >= 1 && type <= 6) || type == 9) command = [this] { mnuTestNA_Click(); };
        break;
    case Qt::Key_X:
        command = [this] {
            try {
                ClearCell();
            } catch (...) {
                core::reportCurrentError(QStringLiteral("ClearCell"));
            }
        };
        break;
    default:
        break;
    }
    if (!command) return false;
    // Typed in a cell's editor, the command (a question, the averaging or
    // the note's window among them) runs once the editor's key has been
    // handled: never inside the editor's own event filter, where a window
    // taking the focus would close and delete the editor under the key.
    if (editor) platform::runAfterCommit(this, std::move(command));
    else command();
    return true;
}

bool WorksheetCommands::arrowPastLockedRows(QTableView* view, QKeyEvent* ke) {
    const int key = ke->key();
    const Qt::KeyboardModifiers mods = ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QModelIndex i = view->currentIndex();
    if (!i.isValid()) return false;
    // A page or the first or last row: the view moves, then the cursor goes
    // on to the nearest row that takes a reading, the way it went first.
    const bool page = mods == Qt::NoModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown);
    const bool end = mods == Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End);
    if (page || end) {
        const bool down = key == Qt::Key_PageDown || key == Qt::Key_End;
        QPointer<QTableView> v(view);
        QTimer::singleShot(0, this, [this, v, down] {
            if (!v) return;
            const QModelIndex at = v->currentIndex();
            if (!at.isValid() || !lockedType(ws().rowType(at.row()))) return;
            const int rows = grid_.model().rowCount();
            for (int step : {down ? 1 : -1, down ? -1 : 1}) {
                for (int r = at.row() + step; r >= 0 && r < rows; r += step) {
                    if (lockedType(ws().rowType(r))) continue;
                    v->setCurrentIndex(grid_.model().index(r, at.column()));
                    v->scrollTo(v->currentIndex());
                    return;
                }
            }
        });
        return false;
    }
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || mods != Qt::NoModifier) return false;
    // The arrows pass blank lines and labels as Enter does: what is typed
    // lands on a row that takes it. With no such row that way the cursor
    // stays where it is.
    const int step = key == Qt::Key_Down ? 1 : -1;
    const int rows = grid_.model().rowCount();
    int r = i.row() + step;
    while (r >= 0 && r < rows && lockedType(ws().rowType(r))) r += step;
    if (r < 0 || r >= rows) return true;
    if (r == i.row() + step) return false;   // the next row takes readings: the view's own move
    view->setCurrentIndex(grid_.model().index(r, i.column()));
    view->scrollTo(view->currentIndex());
    return true;
}

void WorksheetCommands::skipLockedRows() {
    QTableView* v = grid_.pane(grid_.currentSplit());
    QModelIndex i = v->currentIndex();
    if (!i.isValid()) return;
    int r = i.row();
    const int last = grid_.model().rowCount() - 1;
    while (lockedType(ws().rowType(r)) && r < last) ++r;
    if (r != i.row()) v->setCurrentIndex(grid_.model().index(r, i.column()));
    v->setFocus();
    v->viewport()->update();
}

void WorksheetCommands::moveOnAsAfterEnter() {
    QWidget* target = grid_.delegate(grid_.currentSplit())->openEditor();
    if (!target) target = grid_.pane(grid_.currentSplit());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(target, &press);
}

// ---- Before an edit ---------------------------------------------------------

bool WorksheetCommands::Grid_BeforeColEdit(int row, int col) {
    try {
        Worksheet& w = ws();
        if (grid_.Grid_Complete()) setEnabled(controls().cmd_PopSave, false);
        if (col < w.FirstUUTCol) return true;
        if (w.numMeas(row, col) < 1) return true;
        platform::MessageRequest m;
        m.text = wsTranslate(QStringLiteral("Really delete the information gathered by averaging?"));
        m.title = wsTranslate(QStringLiteral("Warning"));
        m.icon = platform::MsgIcon::Exclamation;
        m.buttons = platform::MsgButtons::OKCancel;
        m.defaultButton = 1;
        const bool ok = platform::prompter().message(m, parentWindow()) == platform::MsgAnswer::OK;
        if (ok) {
            w.setNote(row, col, QString());
            w.setNumMeas(row, col, 0);
            w.setMark(row, col, QString());
            w.setCellText(row, col, QString());
        }
        grid_.pane(grid_.currentSplit())->setFocus();
        return ok;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.Grid_BeforeColEdit"));
        return false;
    }
}

// ---- Context menus and the buttons that follow the row ---------------------

QMenu* WorksheetCommands::prepareContextMenu(int split, const QModelIndex& index) {
    Worksheet& w = ws();
    if (w.UUTCount < 1) return nullptr;
    if (grid_.currentColumn() == WsCol::Actual) {
        // Only cancels an edit in progress.
        if (QLineEdit* e = grid_.delegate(0)->openEditor()) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(e, &esc);
        }
        return nullptr;
    }
    if (index.isValid() && index.column() == WsCol::TestValue && w.DatasheetType == 0) {
        grid_.setCurrentCell(index.row(), WsCol::TestValue);
        const int type = w.rowType(index.row());
        if (numericType(type)) {
            mnu_ClearActual->setEnabled(w.cellText(index.row(), WsCol::TestValue).contains(QLatin1Char('@')));
            return mnuPopup1;
        }
    }
    if (split != 1 || !index.isValid() || index.column() < w.FirstUUTCol) return nullptr;
    grid_.setCurrentCell(index.row(), index.column());
    const int type = w.rowType(index.row());
    if (numericType(type)) {
        mnu_AvgReadings->setEnabled(averagingOffered(index.row()));
        mnuTestNA->setEnabled(true);
    } else if (type >= 4 && type <= 9) {
        mnu_AvgReadings->setEnabled(false);
        mnuTestNA->setEnabled(true);
    } else {
        mnu_AvgReadings->setEnabled(false);
        mnuTestNA->setEnabled(false);
    }
    const bool note = w.hasNote(index.row(), index.column());
    mnuInsertComment->setEnabled(!note);
    mnuDeleteComment->setEnabled(note);
    if (!core::appOptions().DisableAsLeft) {
        const bool asLeft = w.isAsLeftColumn(index.column());
        mnuAdd_As_Left->setVisible(!asLeft);
        Sep_As_Left->setVisible(true);
        mnu_RemoveAs_Left->setVisible(asLeft);
    }
    const bool noteAndClear = !(type == 0 || type == 7);
    mnuInsertComment->setEnabled(noteAndClear);
    mnuClearCell->setEnabled(noteAndClear);
    // While the actual values are typed no reading, note or As-Left column
    // changes: the menu shows its commands, all off, as their buttons are.
    const bool typingActuals = actualColumnShown();
    for (QAction* a : {mnuAdd_As_Left, mnu_RemoveAs_Left, mnuClearCell, mnuTestNA, mnu_AvgReadings, mnuInsertComment,
                       mnuDeleteComment})
        a->setEnabled(!typingActuals && a->isEnabled());
    if (!typingActuals) {
        mnuAdd_As_Left->setEnabled(true);
        mnu_RemoveAs_Left->setEnabled(true);
    }
    return mnuPopup;
}

void WorksheetCommands::Grid_MouseDown(int split, const QModelIndex& index, const QPoint& globalPos) {
    try {
        if (QMenu* m = prepareContextMenu(split, index)) popupMenu(m, globalPos);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Grid_MouseDown"));
    }
}

void WorksheetCommands::Grid_RowColChange(int, int) {
    try {
        if (actualColumnShown()) {
            setEnabled(controls().cmd_Average, false);
            setEnabled(controls().cmd_Comments, false);
            return;
        }
        const int row = grid_.fTrueRow();
        const int type = ws().rowType(row);
        const bool numeric = numericType(type);
        const bool comments = numeric || (type >= 4 && type <= 6) || type == 9;
        setEnabled(controls().cmd_Average, averagingOffered(row));
        setEnabled(controls().cmd_Comments, comments);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.Grid_RowColChange"));
    }
}

} // namespace tsl::ws
