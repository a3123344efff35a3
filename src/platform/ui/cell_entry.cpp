#include "platform/ui/cell_entry.h"

#include <QApplication>
#include <QChildEvent>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>

namespace tsl::platform {

namespace {

void caretToEnd(QLineEdit* e) {
    if (!e) return;
    e->deselect();
    e->setCursorPosition(int(e->text().size()));
}

bool isF2(const QEvent* e) {
    const auto* k = static_cast<const QKeyEvent*>(e);
    return k->key() == Qt::Key_F2 && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool withinDoubleClick(const QElapsedTimer& since) {
    return since.isValid() && since.elapsed() <= QApplication::doubleClickInterval();
}

class CellEntryRule : public QObject {
public:
    explicit CellEntryRule(QAbstractItemView* view)
        : QObject(view), view_(view), viewport_(view->viewport()), editorWatch_(*this) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        // The editor's events are seen before any filter of its own (the
        // grid's key rules, the delegate's commit) sees them.
        qApp->installEventFilter(&editorWatch_);
    }
    ~CellEntryRule() override {
        if (qApp) qApp->removeEventFilter(&editorWatch_);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (resending_ && e->type() != QEvent::ChildAdded) return false;
        // Compared as objects only: the view may be on its way out (its
        // viewport's last events come from the view's destructor).
        switch (e->type()) {
        case QEvent::KeyPress:
            if (o == view_ && isF2(e)) return openToChange(o, e);
            break;
        case QEvent::MouseButtonDblClick:
            if (o == viewport_) {
                // The view opens the editor of a double-click as the second
                // click comes, or as it is let go.
                releaseOpens_ = true;
                return openToChange(o, e);
            }
            break;
        case QEvent::MouseButtonRelease:
            if (o == viewport_ && std::exchange(releaseOpens_, false)) return openToChange(o, e);
            break;
        case QEvent::MouseButtonPress:
            if (o == viewport_) releaseOpens_ = false;
            break;
        case QEvent::ChildAdded:
            // An editor is made in the viewport: to be typed over, unless
            // F2 or a double-click made it.
            if (o == viewport_) {
                opened_ = static_cast<QChildEvent*>(e)->child();
                typeOver_ = true;
                touched_ = false;
                sinceOpened_.start();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Sees the events of the editor made last, before anything else does.
    class EditorWatch : public QObject {
    public:
        explicit EditorWatch(CellEntryRule& rule) : rule_(rule) {}
        bool eventFilter(QObject* o, QEvent* e) override {
            if (!rule_.opened_ || o != rule_.opened_) return false;
            return rule_.editorEvent(e);
        }

    private:
        CellEntryRule& rule_;
    };

    bool editorEvent(QEvent* e) {
        // Only for the user's input: the editor is whole then (other events
        // come while it is being destroyed).
        const auto line = [this] { return lineEditorOf(qobject_cast<QWidget*>(opened_.data())); };
        switch (e->type()) {
        case QEvent::MouseButtonDblClick:
            // The second click of a double-click whose first click opened
            // the editor lands in the editor: it edits the text as a
            // double-click on the cell does, rather than selecting a word.
            if (withinDoubleClick(sinceOpened_)) {
                sinceOpened_.invalidate();
                typeOver_ = false;
                touched_ = true;
                caretToEnd(line());
                return true;
            }
            touched_ = true;
            break;
        case QEvent::MouseButtonPress:
            touched_ = true;
            break;
        case QEvent::KeyPress: {
            // The first key typed into an editor that opened to be typed
            // over replaces its text, whatever put the caret after it
            // meanwhile (the cell's text written into it again).
            const QString t = static_cast<QKeyEvent*>(e)->text();
            const bool types = !t.isEmpty() && t.at(0).isPrint();
            if (typeOver_ && !std::exchange(touched_, true) && types)
                if (QLineEdit* l = line(); l && !l->hasSelectedText()) l->selectAll();
            break;
        }
        default:
            break;
        }
        return false;
    }

    // Lets the view (and its other filters) open the editor as it does,
    // then puts the caret after the text of an editor that opened.
    bool openToChange(QObject* o, QEvent* e) {
        opened_ = nullptr;
        {
            const QScopedValueRollback again(resending_, true);
            QCoreApplication::sendEvent(o, e);
        }
        // The editor made meanwhile (a refused edit makes none). The
        // double-click opened it: no second click is on its way.
        sinceOpened_.invalidate();
        if (opened_) {
            typeOver_ = false;
            caretToEnd(lineEditorOf(qobject_cast<QWidget*>(opened_.data())));
        }
        return true;
    }

    const QObject* view_;
    const QObject* viewport_;
    EditorWatch editorWatch_;
    QPointer<QObject> opened_;
    QElapsedTimer sinceOpened_;
    bool typeOver_ = false;
    bool touched_ = false;
    bool resending_ = false;
    bool releaseOpens_ = false;
};

class BoxEntryRule : public QObject {
public:
    explicit BoxEntryRule(QLineEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (resending_) return false;
        switch (e->type()) {
        case QEvent::FocusIn:
            // Qt gives the box the focus before the click reaches it.
            clickEnters_ = static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason;
            break;
        case QEvent::FocusOut:
            clickEnters_ = false;
            break;
        case QEvent::MouseButtonPress: {
            if (!std::exchange(clickEnters_, false)) break;
            if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) break;
            {
                const QScopedValueRollback again(resending_, true);
                QCoreApplication::sendEvent(box_, e);
            }
            if (box_) {
                box_->selectAll();
                entered_.start();
            }
            return true;
        }
        case QEvent::MouseButtonDblClick:
            if (withinDoubleClick(entered_)) {
                entered_.invalidate();
                caretToEnd(box_);
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (isF2(e)) {
                caretToEnd(box_);
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QLineEdit> box_;
    QElapsedTimer entered_;
    bool clickEnters_ = false;
    bool resending_ = false;
};

} // namespace

QLineEdit* lineEditorOf(QWidget* editor) {
    if (!editor) return nullptr;
    if (auto* e = qobject_cast<QLineEdit*>(editor)) return e;
    return qobject_cast<QLineEdit*>(editor->focusProxy());
}

void editCellsByTheRule(QAbstractItemView* view) {
    if (view) new CellEntryRule(view);
}

void enterBoxByTheRule(QLineEdit* box) {
    if (box) new BoxEntryRule(box);
}

} // namespace tsl::platform
