#include "platform/ui/entry_box.h"

#include "platform/prompter.h"
#include "platform/ui/box_notice.h"
#include "platform/ui_text.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTextCharFormat>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

namespace tsl::platform {

bool takeTextDrop(QLineEdit* edit, QEvent* event, const std::function<void(const QString& text, int at)>& insert) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* de = static_cast<QDropEvent*>(event);
        if (de->mimeData()->hasText()) de->acceptProposedAction();
        else de->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(event);
        if (de->mimeData()->hasText()) {
            de->acceptProposedAction();
            edit->deselect();
            insert(de->mimeData()->text(), edit->cursorPositionAt(de->position().toPoint()));
        }
        return true;
    }
    default:
        return false;
    }
}

bool takeTextInsertion(QLineEdit* edit, QEvent* event, const std::function<void(const QString& text, int at)>& insert,
                       const QString& menuName, const std::function<void(QMenu*, const QPoint&)>& popup) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) return false;
        insert(QGuiApplication::clipboard()->text(), -1);
        return true;
    case QEvent::ContextMenu: {
        QMenu* menu = edit->createStandardContextMenu();
        menu->setParent(edit, menu->windowFlags());
        if (!menuName.isEmpty()) menu->setObjectName(menuName);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
        for (QAction* paste : menu->actions()) {
            if (paste->text().section(QLatin1Char('\t'), 0, 0) != pasteText) continue;
            paste->setObjectName(QStringLiteral("edit-paste"));
            QObject::disconnect(paste, &QAction::triggered, edit, nullptr);
            QObject::connect(paste, &QAction::triggered, edit,
                             [insert] { insert(QGuiApplication::clipboard()->text(), -1); });
        }
        const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
        if (popup) popup(menu, at);
        else menu->popup(at);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return takeTextDrop(edit, event, insert);
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::MiddleButton) return false;
        const QClipboard* c = QGuiApplication::clipboard();
        if (c->supportsSelection()) {
            edit->deselect();
            insert(c->text(QClipboard::Selection), edit->cursorPositionAt(me->position().toPoint()));
        }
        return true;
    }
    default:
        return false;
    }
}

namespace {

// The event filter of takeOnlyTypedText.
class TypedTextGuard : public QObject {
public:
    TypedTextGuard(QLineEdit* edit, KeyRule rule, bool trimBlanks, QString menuName, std::function<void()> refused)
        : QObject(edit), edit_(edit), rule_(std::move(rule)), trimBlanks_(trimBlanks), menuName_(std::move(menuName)),
          refused_(std::move(refused)) {
        edit->installEventFilter(this);
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (object != edit_) return false;
        const bool fromMenu = event->type() == QEvent::ContextMenu;
        return takeTextInsertion(
            edit_, event, [this, fromMenu](const QString& text, int at) { insert(text, at, fromMenu); }, menuName_);
    }

private:
    void insert(const QString& inserted, int at, bool fromMenu) {
        if (edit_->isReadOnly()) return;
        const QString piece = trimBlanks_ ? inserted.trimmed() : withoutLineEnds(inserted);
        if (piece.isEmpty()) return;
        int start = at;
        int length = 0;
        if (at < 0) {
            start = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
            length = edit_->hasSelectedText() ? int(edit_->selectedText().size()) : 0;
        }
        const std::optional<TypedText> typed = typeKeys(edit_->text(), start, length, piece, rule_);
        if (!typed || typed->text.size() > edit_->maxLength()) {
            if (refused_) refused_();
            else prompter().beep();
            return;
        }
        if (!fromMenu) {
            put(*typed);
            return;
        }
        // The box's handlers of an edit may show a message (a date in the
        // future): not under the menu's own action, which goes on with the
        // menu after it.
        QTimer::singleShot(0, this, [this, before = edit_->text(), typed = *typed] {
            if (edit_->text() == before) put(typed);
        });
    }

    void put(const TypedText& typed) {
        if (typed.text != edit_->text()) {
            // One edit, as a paste is: the box's signals of an edit follow.
            edit_->selectAll();
            edit_->insert(typed.text);
        }
        edit_->setCursorPosition(typed.caret);
    }

    static QString withoutLineEnds(const QString& text) {
        qsizetype b = 0, e = text.size();
        auto lineEnd = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
        while (b < e && lineEnd(text.at(b))) ++b;
        while (e > b && lineEnd(text.at(e - 1))) --e;
        return text.mid(b, e - b);
    }

    QLineEdit* edit_;
    KeyRule rule_;
    bool trimBlanks_;
    QString menuName_;
    std::function<void()> refused_;
};

} // namespace

void takeOnlyTypedText(QLineEdit* edit, KeyRule rule, bool trimBlanks, const QString& menuName,
                       std::function<void()> refused) {
    new TypedTextGuard(edit, std::move(rule), trimBlanks, menuName, std::move(refused));
}

void takeOnlyOneLine(QLineEdit* edit, const QString& menuName) {
    // typeKeys refuses every character that no key types; the length is
    // the box's own.
    takeOnlyTypedText(edit, admitting([](QChar, const QString&, int, int) { return true; }), false, menuName,
                      [edit] { sayOneLineRule(edit); });
}

namespace {
// A typed character that would make the text longer than the box holds.
class LengthWatch : public QObject {
public:
    explicit LengthWatch(QLineEdit* edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object != edit_ || event->type() != QEvent::KeyPress || edit_->isReadOnly()) return false;
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        const QString typed = k->text();
        if (typed.isEmpty() || !typed.at(0).isPrint()) return false;
        const qsizetype after = edit_->text().size() - edit_->selectedText().size() + typed.size();
        if (after <= edit_->maxLength()) return false;
        sayOneLineRule(edit_);
        return true;
    }

private:
    QLineEdit* edit_;
};
} // namespace

void sayKeysPastLength(QLineEdit* edit) { new LengthWatch(edit); }

void sayOneLineRule(QLineEdit* edit, int length) {
    // Beside the box, which keeps what it holds and the keys.
    sayBeside(edit, oneLineRule(boxCaption(edit), length < 0 ? edit->maxLength() : length));
}

namespace {
// QLineEdit's own length when none is set.
constexpr int kLineEditDefaultLength = 32767;
} // namespace

QString oneLineRule(const QString& name, int length) {
    if (length <= 0 || length >= kLineEditDefaultLength)
        return uiText(QStringLiteral("%1 takes one line, without tabs or line breaks.")).arg(name);
    return uiText(QStringLiteral("%1 takes one line of at most %2 characters, without tabs or line breaks."))
        .arg(name)
        .arg(length);
}

bool retypeKeypadDecimal(QObject* target, const QKeyEvent* event, const QString& symbol) {
    if (event->type() != QEvent::KeyPress || !(event->modifiers() & Qt::KeypadModifier)) return false;
    const QString typed = event->text();
    if (typed != QLatin1String(".") && typed != QLatin1String(",")) return false;
    if (symbol.isEmpty() || typed == symbol) return false;
    QKeyEvent again(QEvent::KeyPress, event->key(), event->modifiers(), symbol, event->isAutoRepeat(),
                    ushort(event->count()));
    QCoreApplication::sendEvent(target, &again);
    return true;
}

namespace {

constexpr char kOtherSign[] = "tslOtherDecimalSign";

QString otherSignOf(const QString& symbol) {
    return symbol == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
}

// The event filter of holdOtherDecimalSign. Installed after the box's other
// filters, it sees the keys first.
class OtherSignGuard : public QObject {
public:
    OtherSignGuard(QLineEdit* edit, std::function<QString()> symbol, TakesKey takesKey)
        : QObject(edit), edit_(edit), symbol_(std::move(symbol)), takes_(std::move(takesKey)) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this] { follow(); });
        connect(edit, &QLineEdit::cursorPositionChanged, this, [this] { mark(); });
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (object != edit_) return false;
        switch (event->type()) {
        case QEvent::KeyPress: return key(static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            // A window may put a filter of its own on the box after this one
            // (Return as OK, or as Tab): this one goes first again, before
            // the first key, so that the entry holds while the sign is there.
            QTimer::singleShot(0, this, [this] { edit_->installEventFilter(this); });
            return false;
        case QEvent::FocusOut: {
            if (!held()) return false;
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::PopupFocusReason) return false;
            // The box keeps its edit (a grid's delegate and the box's own
            // checks see no leaving); the focus comes back to it where it
            // went elsewhere in its window.
            if (reason != Qt::ActiveWindowFocusReason) {
                QPointer<QLineEdit> e(edit_);
                QTimer::singleShot(0, edit_, [e] {
                    if (e && e->isVisible() && holdsOtherDecimalSign(e)) sayOtherDecimalSign(e);
                });
            }
            return true;
        }
        default: return false;
        }
    }

private:
    QString symbol() const {
        const QString s = symbol_ ? symbol_() : QString();
        return s.isEmpty() ? QStringLiteral(".") : s;
    }
    bool held() const { return edit_->property(kOtherSign).toBool(); }
    void setHeld(bool on) {
        if (held() == on) return;
        edit_->setProperty(kOtherSign, on);
        mark();
    }
    // The sign went with an edit: nothing is held any more.
    void follow() {
        if (held() && !edit_->text().contains(otherSignOf(symbol()))) setHeld(false);
        else mark();
    }
    // The held sign drawn in red on a pale red ground, so that the user sees
    // which character the note speaks of.
    void mark() {
        QList<QInputMethodEvent::Attribute> attributes;
        if (held()) {
            const int at = int(edit_->text().indexOf(otherSignOf(symbol())));
            if (at >= 0) {
                QTextCharFormat f;
                f.setForeground(QColor(192, 0, 0));
                f.setBackground(QColor(255, 200, 200));
                f.setFontWeight(QFont::Bold);
                attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                                           at - edit_->cursorPosition(), 1, f);
            }
        }
        if (attributes.isEmpty() && !marked_) return;
        marked_ = !attributes.isEmpty();
        QInputMethodEvent e(QString(), attributes);
        QCoreApplication::sendEvent(edit_, &e);
    }

    bool key(QKeyEvent* k) {
        if (edit_->isReadOnly()) return false;
        const QString sep = symbol();
        const QString other = otherSignOf(sep);
        QString typed = k->text();
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // The keypad's decimal key is the separator's, whatever it types.
        const bool keypadDecimal = (k->modifiers() & Qt::KeypadModifier) &&
                                   (typed == QLatin1String(".") || typed == QLatin1String(","));
        if (keypadDecimal) typed = sep;
        if (held()) {
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                sayOtherDecimalSign(edit_);
                return true;
            default: break;
            }
            if (plain && typed == sep) {
                // The separator typed right after the sign takes its place;
                // anywhere else it would be a second one.
                const int caret = edit_->cursorPosition();
                if (!edit_->hasSelectedText() && caret > 0 && edit_->text().mid(caret - 1, 1) == other) {
                    edit_->setSelection(caret - 1, 1);
                    edit_->insert(sep);
                    return true;
                }
                sayOtherDecimalSign(edit_);
                return true;
            }
            if (plain && typed == other) {
                sayOtherDecimalSign(edit_);
                return true;
            }
            // A digit goes in as the box's rule takes it with the separator
            // in the sign's place (a rule that reads the whole number would
            // refuse every digit after the sign).
            if (plain && typed.size() == 1 && typed.at(0).isDigit() && takes_) {
                const int start = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
                const int length = edit_->hasSelectedText() ? int(edit_->selectedText().size()) : 0;
                if (takes_(typed.at(0), QString(edit_->text()).replace(other, sep), start, length)) {
                    edit_->insert(typed);
                    return true;
                }
            }
            return false;
        }
        // The keypad's decimal key is retyped by the box itself.
        if (!plain || keypadDecimal || typed != other) return false;
        const QString text = edit_->text();
        if (text.contains(sep)) return false;   // a second separator: the box's own rule says it
        const int start = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
        const int length = edit_->hasSelectedText() ? int(edit_->selectedText().size()) : 0;
        if (takes_ && !takes_(sep.at(0), text, start, length)) return false;
        edit_->setProperty(kOtherSign, true);
        edit_->insert(other);
        mark();
        sayBeside(edit_, otherDecimalSignRule(sep));
        return true;
    }

    QLineEdit* edit_;
    std::function<QString()> symbol_;
    TakesKey takes_;
    bool marked_ = false;
};

constexpr char kCaption[] = "tslBoxCaption";
} // namespace

void holdOtherDecimalSign(QLineEdit* edit, std::function<QString()> symbol, TakesKey takesKey) {
    new OtherSignGuard(edit, std::move(symbol), std::move(takesKey));
}

bool holdsOtherDecimalSign(const QWidget* edit) { return edit && edit->property(kOtherSign).toBool(); }

void sayOtherDecimalSign(QLineEdit* edit) {
    QString sep = QStringLiteral(".");
    const QString text = edit->text();
    // The box's separator is the sign it does not hold.
    if (text.contains(QLatin1Char('.'))) sep = QStringLiteral(",");
    if (!edit->hasFocus()) edit->setFocus(Qt::OtherFocusReason);
    sayBeside(edit, otherDecimalSignRule(sep));
}

QString otherDecimalSignRule(const QString& symbol) {
    return uiText(QStringLiteral("Numbers here take \"%1\" as the decimal separator: the marked \"%2\" is no part of "
                                 "a number. Mend it before the entry ends."))
        .arg(symbol, otherSignOf(symbol));
}

void setBoxCaption(QWidget* box, const QWidget* caption) {
    // The caption is a label of the same window, which outlives neither.
    box->setProperty(kCaption, QVariant::fromValue<QObject*>(const_cast<QWidget*>(caption)));
}

QString boxCaption(const QWidget* box) {
    const QLabel* label = nullptr;
    const QVariant set = box->property(kCaption);
    if (set.isValid()) label = qobject_cast<const QLabel*>(set.value<QObject*>());
    if (!label)
        for (const QLabel* l : box->window()->findChildren<QLabel*>())
            if (l->buddy() == box) {
                label = l;
                break;
            }
    QString name = label ? label->text() : QString();
    // "&&" shows one "&"; a single one marks the shortcut letter.
    name.replace(QLatin1String("&&"), QString(QChar(1))).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    name = name.trimmed();
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    name = name.trimmed();
    return name.isEmpty() ? uiText(QStringLiteral("This box")) : name;
}

} // namespace tsl::platform
