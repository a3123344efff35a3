// Cell commands of the worksheet: the As-Left column, clearing a cell, N/A
// and notes.
#include "core/errors.h"
#include "core/state.h"
#include "platform/prompter.h"
#include "platform/ui/box_notice.h"
#include "worksheet/ui/worksheet_commands.h"
#include "worksheet/entry_rules.h"
#include "worksheet/ws_text.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace tsl::ws {

namespace {

// The note's text box: it takes no more than the results keep of a note;
// a key or a paste or drop beyond that is refused with a word beside the
// box, which keeps what was typed.
class NoteEdit : public QPlainTextEdit {
public:
    // A limit of zero or less turns both checks below off, so the box then takes text of any
    // length.
    NoteEdit(int limit, QWidget* parent) : QPlainTextEdit(parent), limit_(limit) {}

protected:
    // Counts the characters still free once the selection is replaced. For example, with a limit
    // of 10, 8 characters typed and 3 of them selected, the room is 10 - (8 - 3) = 5.
    int roomFor() const { return limit_ - int(toPlainText().size() - textCursor().selectedText().size()); }
    void keyPressEvent(QKeyEvent* e) override {
        // A key counts as typing only if its first character is printable or it is Return or
        // Enter, with no Ctrl or Alt held. Backspace, the arrows and shortcuts therefore always
        // reach the base class, even when the note is full.
        const bool types = !e->text().isEmpty() && (e->text().at(0).isPrint() || e->key() == Qt::Key_Return ||
                                                    e->key() == Qt::Key_Enter) &&
                           !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (limit_ > 0 && types && roomFor() < int(e->text().size())) {
            // Accepting the key marks it handled, so the refused key goes no further than this
            // box.
            e->accept();
            sayLimit();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void insertFromMimeData(const QMimeData* source) override {
        // A paste or drop that does not fit is refused whole rather than cut short. Text that only
        // replaces the selection still fits, because roomFor counts the selected characters as
        // free.
        if (limit_ > 0 && source->hasText() && roomFor() < int(source->text().size())) {
            sayLimit();
            return;
        }
        QPlainTextEdit::insertFromMimeData(source);
    }
    void sayLimit() {
        platform::sayBeside(this, wsTranslate(QStringLiteral("A note holds at most %1 characters.")).arg(limit_));
    }

private:
    int limit_;
};

// Asks an OK/Cancel question through the program's prompter. Callers treat any answer but OK as a
// cancel.
platform::MsgAnswer ask(const QString& text, const QString& title, platform::MsgIcon icon, QWidget* parent) {
    platform::MessageRequest m;
    m.text = text;
    m.title = title;
    m.icon = icon;
    m.buttons = platform::MsgButtons::OKCancel;
    m.defaultButton = 1;
    return platform::prompter().message(m, parent);
}

} // namespace

NoteDialog::NoteDialog(const QString& prompt, const QString& start, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NoteDialog"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(prompt, this));
    // The limit is noteLength(), the same length InsertComment cuts the answer to.
    edit = new NoteEdit(noteLength(), this);
    edit->setObjectName(QStringLiteral("txt_Note"));
    // Tab goes on to OK and Cancel, as in the program's other text boxes;
    // it types no tab into the note.
    edit->setTabChangesFocus(true);
    // setPlainText goes through neither keyPressEvent nor insertFromMimeData. A start text longer
    // than the limit is therefore shown whole, and InsertComment cuts it when it is stored.
    edit->setPlainText(start);
    lay->addWidget(edit);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Each with its Alt letter, in the user's language.
    box->button(QDialogButtonBox::Ok)->setText(wsTranslate(QStringLiteral("&OK")));
    box->button(QDialogButtonBox::Cancel)->setText(wsTranslate(QStringLiteral("&Cancel")));
    // These connections make exec() return Accepted for OK and Rejected for Cancel, which
    // InsertComment tests.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(box);
}

// InsertComment trims this text and cuts it to noteLength() before storing it.
QString NoteDialog::text() const { return edit->toPlainText(); }
void NoteDialog::setText(const QString& t) { edit->setPlainText(t); }

// ---- As-Left column ---------------------------------------------------------

bool WorksheetCommands::removeAsLeftColumn(int c, bool fromButton) {
    // The question is asked only when the column holds data; an empty As-Left column goes without
    // a word. On a cancel the function returns false, so callers leave the cursor and labels as
    // they were.
    Worksheet& w = ws();
    if (w.IveGotData(c)) {
        if (ask(wsTranslate(QStringLiteral("The as-Left data will be deleted.")), wsTranslate(QStringLiteral("Warning")),
                platform::MsgIcon::Information, parentWindow()) != platform::MsgAnswer::OK) {
            // Only the button path puts the focus back on pane 1; the menu path leaves the focus
            // where it is.
            if (fromButton) grid_.pane(1)->setFocus();
            return false;   // cancelled: nothing else happens
        }
        // The data is cleared before the column is hidden.
        w.Clear_Column(c);
    }
    ColumnSpec& left = w.column(c);
    // The column is not deleted. Only its flags change, and the column before it gets its plain
    // caption back.
    left.visible[1] = false;
    left.resizable[1] = false;
    w.column(c - 1).caption = wsTranslate(QStringLiteral("UUT Reading"));
    // This signal tells the views that the columns have changed.
    Q_EMIT w.columnsChanged();
    return true;
}

// Toggles the As-Left column from the current cell. With the cursor on an As-Found column at 5, a
// column is added and the cursor goes to 6. On an As-Left column at 6, the column is removed and
// the cursor goes back to 5.
void WorksheetCommands::cmd_AsLeft_Click() {
    try {
        // No As-Left column comes or goes while the actual values are typed.
        if (actualColumnShown()) return;
        Worksheet& w = ws();
        const int c = grid_.currentColumn();
        // The row is read before any column changes, so the cursor lands on the same row
        // afterwards.
        const int row = grid_.fTrueRow();
        int target = c;
        // The tags are compared without regard to case.
        if (w.column(c).tag.toLower() == AsFoundTag.toLower()) {
            w.Add_AsLeftColumn(c);
            grid_.Position_Asset_Labels();
            target = c + 1;
        } else if (w.isAsLeftColumn(c)) {
            // A cancelled removal leaves the cursor, the split and the focus unchanged.
            if (!removeAsLeftColumn(c, true)) return;
            grid_.Position_Asset_Labels();
            target = c - 1;
        } else {
            return;
        }
        grid_.setCurrentCell(row, target);
        grid_.setCurrentSplit(1);
        grid_.pane(1)->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("chk_As_found_Click"));
    }
}

void WorksheetCommands::mnuAdd_As_Left_Click() {
    try {
        if (actualColumnShown()) return;
        grid_.Add_AsLeftColumn();
        // prepareContextMenu sets this item's visibility again each time the menu opens, unless
        // As-Left readings are turned off.
        mnuAdd_As_Left->setVisible(false);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("mnuAdd_As_Left_Click"));
    }
}

// Unlike the button, this does nothing on any column that is not As-Left. It passes false, so a
// cancel leaves the focus alone, and the labels are repositioned only while the grid is visible.
void WorksheetCommands::mnu_RemoveAs_Left_Click() {
    try {
        if (actualColumnShown()) return;
        const int c = grid_.currentColumn();
        if (!ws().isAsLeftColumn(c)) return;
        const int row = grid_.fTrueRow();
        if (!removeAsLeftColumn(c, false)) return;
        if (grid_.isVisible()) grid_.Position_Asset_Labels();
        grid_.setCurrentCell(row, c - 1);
        grid_.setCurrentSplit(1);
        grid_.pane(1)->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("mnu_RemoveAs_Left_Click"));
    }
}

// ---- Clearing and N/A -------------------------------------------------------

void WorksheetCommands::ClearCell() {
    try {
        Worksheet& w = ws();
        const int col = grid_.currentColumn();
        if (col >= 0) {
            const int row = grid_.fTrueRow();
            // While an editor is open, its text is what the user sees, and it can differ from the
            // stored cell text.
            QLineEdit* editor = grid_.delegate(grid_.currentSplit())->openEditor();
            const QString shown = editor ? editor->text() : w.cellText(row, col);
            // Only reading cells are ever cleared; while the actual values
            // are typed, only the Actual cell (the readings stay as taken).
            const bool clearable = actualColumnShown() ? col == WsCol::Actual : w.isReadingColumn(col);
            // An empty cell is never asked about.
            if (!shown.isEmpty() && clearable &&
                ask(wsTranslate(QStringLiteral("Really Clear Cell?")), wsTranslate(QStringLiteral("Warning")),
                    platform::MsgIcon::Question, parentWindow()) == platform::MsgAnswer::OK) {
                if (editor) editor->clear();
                // The note, the averaging count and the mark are reset with the text. The cell
                // then keeps nothing of an average or of N/A, and Grid_BeforeColEdit no longer
                // asks before an edit, because numMeas is 0.
                w.setNote(row, col, QString());
                w.setNumMeas(row, col, 0);
                w.setMark(row, col, QString());
                w.setCellText(row, col, QString());
            }
        }
        // This runs even when nothing was cleared or the question was cancelled.
        grid_.CheckForAllDataEntered();
        if (grid_.isVisible()) grid_.pane(grid_.currentSplit())->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("ClearCell"));
    }
}

void WorksheetCommands::mnuTestNA_Click() {
    try {
        Worksheet& w = ws();
        const int col = grid_.currentColumn();
        // An actual value never becomes N/A, and no reading does while the
        // actual values are typed.
        if (col < 0 || !w.isReadingColumn(col) || actualColumnShown()) return;
        const int row = grid_.fTrueRow();
        // Any earlier note and average are dropped before the mark is set.
        w.setNote(row, col, QString());
        w.setNumMeas(row, col, 0);
        w.setMark(row, col, Mark::NA);
        w.setCellText(row, col, Mark::NA);
        // "N/A" is an entry like a typed reading: the set-up can no longer
        // be reached.
        readingsUnderWay(col);
        QTableView* v = grid_.pane(1);
        v->setFocus();
        // In an open editor, "N/A" is typed and then committed by the Return sent below. Without
        // an editor, the cell's text is overwritten directly. Backspace and Delete look for this
        // exact text to empty the cell.
        if (QLineEdit* editor = grid_.delegate(1)->openEditor()) editor->setText(QStringLiteral("N/A"));
        else w.setCellText(row, col, QStringLiteral("N/A"));
        // Sends Return to the editor or the pane, so the entry is committed and the cursor moves
        // on just as a typed Enter would.
        moveOnAsAfterEnter();
        v->viewport()->update();
        grid_.CheckForAllDataEntered();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_RunTime.mnuTestNA_Click"));
    }
}

// ---- Notes ------------------------------------------------------------------

void WorksheetCommands::InsertComment() {
    // Undoes the last override cursor before the modal dialog is shown.
    QApplication::restoreOverrideCursor();
    try {
        const int col = grid_.currentColumn();
        QTableView* v = grid_.pane(grid_.currentSplit());
        // No note is written while the actual values are typed.
        if (col < 0 || actualColumnShown()) {
            v->setFocus();
            return;
        }
        Worksheet& w = ws();
        const int row = grid_.fTrueRow();
        // The whole row is highlighted while the dialog is open. Selection by items and the
        // current cell are restored afterwards.
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->selectRow(row);
        // The note is kept as typed; quotes are escaped only by binding when
        // the calibration is written to the database.
        NoteDialog dlg(wsTranslate(QStringLiteral("Enter a note or comment.")), w.note(row, col), parentWindow());
        dlg.setWindowTitle(QString());
        const bool accepted = platform::prompter().exec(dlg) == QDialog::Accepted;
        // A cancel, or an answer that is blank after trimming, leaves the existing note as it was.
        // This dialog never deletes a note; mnuDeleteComment does that.
        const QString answer = accepted ? dlg.text().trimmed() : QString();
        if (!answer.isEmpty()) {
            // The note is cut after trimming, so at most noteLength() characters are stored.
            w.setNote(row, col, answer.left(noteLength()));
            w.UnsavedReadings = true;
            // This signal lets the grid show the cell's changed note.
            Q_EMIT w.cellChanged(row, col);
        }
        v->setSelectionBehavior(QAbstractItemView::SelectItems);
        v->setCurrentIndex(grid_.model().index(row, col));
        v->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("InsertComment"));
    }
}

void WorksheetCommands::mnuDeleteComment_Click() {
    try {
        if (actualColumnShown()) return;
        // The question comes before the column is checked. After OK with no current column,
        // nothing changes.
        if (ask(wsTranslate(QStringLiteral("Really delete Note?")), wsTranslate(QStringLiteral("Warning")),
                platform::MsgIcon::Question, parentWindow()) != platform::MsgAnswer::OK)
            return;
        const int col = grid_.currentColumn();
        if (col < 0) return;
        const int row = grid_.fTrueRow();
        ws().setNote(row, col, QString());
        Q_EMIT ws().cellChanged(row, col);
        grid_.pane(grid_.currentSplit())->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("mnuDeleteComment_Click"));
    }
}

} // namespace tsl::ws
