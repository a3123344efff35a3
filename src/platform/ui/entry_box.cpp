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
        if (!typed || typed->text.size() > lengthWithoutHeldSign(edit_)) {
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

constexpr char kGuard[] = "tslDecimalSignGuard";
constexpr char kLengthBeforeSign[] = "tslLengthBeforeHeldSign";

QString otherSignOf(const QString& symbol) {
    return symbol == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
}

bool isDecimalSign(const QString& t) { return t == QLatin1String(".") || t == QLatin1String(","); }

// The event filter of holdOtherDecimalSign. Installed after the box's other
// filters, it sees the keys first.
//
// A decimal sign typed where the box's rule would not take it as the
// separator (the other sign, a second separator, one in a whole number, one
// in an exponent, one beyond the box's length) would otherwise vanish and let
// the digits on both sides of it join into another number: it stays in the
// box, marked, until the user deletes it or types over it. A digit the box's
// owner refuses because the number would end cut (past a reading's places)
// is held the same way (holdRefusedKey). One sign or key is held at a time;
// where it stands is followed through every edit of the text.
class SignGuard : public QObject {
public:
    SignGuard(QLineEdit* edit, std::function<QString()> symbol, TakesKey takesKey, std::function<QString()> rule)
        : QObject(edit), edit_(edit), symbol_(std::move(symbol)), takes_(std::move(takesKey)), rule_(std::move(rule)),
          text_(edit->text()) {
        edit->installEventFilter(this);
        edit->setProperty(kGuard, QVariant::fromValue<QObject*>(this));
        connect(edit, &QLineEdit::textChanged, this, [this] { follow(); });
        // The line edit tells of a new caret and selection after the text
        // an edit changed: until then over_ is what the edit went over.
        connect(edit, &QLineEdit::cursorPositionChanged, this, [this] {
            over_ = typedOver();
            mark();
        });
        connect(edit, &QLineEdit::selectionChanged, this, [this] { over_ = typedOver(); });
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

    // Whether a sign or a refused key is held in the box.
    bool held() const { return at_ >= 0; }

    // Says beside the box why its entry cannot end, and gives it the focus.
    void say() {
        if (!edit_->hasFocus()) edit_->setFocus(Qt::OtherFocusReason);
        sayBeside(edit_, note());
    }

    // Holds `key`, refused by the box's owner for `rule`, typed at the caret
    // or over the selection. With a sign or key held already, the key is
    // not put in (one is held at a time) and `rule` is said.
    bool holdKey(const QString& key, const QString& rule) {
        if (heldOutside(typedOver())) {
            sayBeside(edit_, rule);
            return false;
        }
        hold(key, Kind::Refused, rule);
        return true;
    }

private:
    // A sign held as the other sign where the rule takes the separator (the
    // separator typed right after it takes its place), or one the rule
    // refuses whatever it stands for.
    enum class Kind { Other, Refused };

    QString symbol() const {
        const QString s = symbol_ ? symbol_() : QString();
        return s.isEmpty() ? QStringLiteral(".") : s;
    }
    // What a key typed now goes over: the selection, or none at the caret.
    struct Span {
        int start;
        int length;
    };
    Span typedOver() const {
        if (!edit_->hasSelectedText()) return {edit_->cursorPosition(), 0};
        return {edit_->selectionStart(), int(edit_->selectedText().size())};
    }
    // Whether a sign is held that a key typed over `over` leaves in place.
    bool heldOutside(const Span& over) const {
        return held() && (at_ < over.start || at_ >= over.start + over.length);
    }
    QString note() const {
        if (kind_ == Kind::Other) return otherDecimalSignRule(symbol());
        return refusedSignRule(heldRule_, sign_);
    }

    // `rule`: why the box refuses it, said with the note for as long as it
    // is held (the box's rule as it reads at the key when none is given).
    void hold(const QString& sign, Kind kind, const QString& rule = {}) {
        const auto [start, selected] = typedOver();
        release();
        // The sign is no part of the number: the box holds it beyond its
        // length (a full box too) for as long as it is there.
        const int length = lengthWithoutHeldSign(edit_);
        const int need = std::max(length, int(edit_->text().size()) - selected) + 1;
        if (need > edit_->maxLength()) {
            edit_->setProperty(kLengthBeforeSign, length);
            edit_->setMaxLength(need);
            // (A new length puts the caret at the end.)
            if (selected > 0) edit_->setSelection(start, selected);
            else edit_->setCursorPosition(start);
        }
        edit_->insert(sign);
        text_ = edit_->text();
        at_ = start;
        kind_ = kind;
        sign_ = sign;
        heldRule_ = kind == Kind::Refused ? (rule.isEmpty() && rule_ ? rule_() : rule) : QString();
        mark();
        sayBeside(edit_, note());
    }

    void release() {
        if (!held()) return;
        at_ = -1;
        const QVariant before = edit_->property(kLengthBeforeSign);
        if (before.isValid()) {
            edit_->setProperty(kLengthBeforeSign, QVariant());
            // Never below what the box holds now: setMaxLength would cut it.
            // The caret stays where the edit left it.
            const int caret = edit_->cursorPosition();
            edit_->setMaxLength(std::max(before.toInt(), int(edit_->text().size())));
            edit_->setCursorPosition(caret);
        }
        mark();
    }

    // Where the held sign stands after an edit of the text: the edit is the
    // part between what the old and the new text share at their start and
    // at their end. A sign inside that part went with it.
    void follow() {
        const QString now = edit_->text();
        if (held() && replacedOver(now)) {
            // Typed, pasted or cut over a selection that holds it, the sign
            // went with the selection, whatever the new text shares with the
            // old at its ends ("0" typed over a "10,00" whose last "0" is
            // held is a new "0", not the held one).
            text_ = now;
            release();
            return;
        }
        if (held()) {
            const qsizetype shortest = std::min(now.size(), text_.size());
            qsizetype head = 0;
            while (head < shortest && now.at(head) == text_.at(head)) ++head;
            qsizetype tail = 0;
            while (tail < shortest - head && now.at(now.size() - 1 - tail) == text_.at(text_.size() - 1 - tail)) ++tail;
            int at = at_;
            if (at >= head) at = at >= text_.size() - tail ? int(at + now.size() - text_.size()) : -1;
            text_ = now;
            if (at < 0 || at >= now.size() || now.mid(at, 1) != sign_) {
                release();
                return;
            }
            at_ = at;
        }
        text_ = now;
        mark();
    }

    // Whether `now` is the text with the selection the last edit went over
    // replaced, and that selection held the sign.
    bool replacedOver(const QString& now) const {
        const Span& o = over_;
        if (o.length <= 0 || at_ < o.start || at_ >= o.start + o.length) return false;
        if (o.start + o.length > text_.size() || now.size() < text_.size() - o.length) return false;
        return now.startsWith(QStringView(text_).left(o.start)) &&
               now.endsWith(QStringView(text_).mid(o.start + o.length));
    }

    // The held sign drawn in red on a pale red ground, so that the user sees
    // which character the note speaks of.
    void mark() {
        QList<QInputMethodEvent::Attribute> attributes;
        if (held() && at_ < edit_->text().size()) {
            QTextCharFormat f;
            f.setForeground(QColor(192, 0, 0));
            f.setBackground(QColor(255, 200, 200));
            f.setFontWeight(QFont::Bold);
            attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                                       at_ - edit_->cursorPosition(), 1, f);
        }
        if (attributes.isEmpty() && !marked_) return;
        marked_ = !attributes.isEmpty();
        QInputMethodEvent e(QString(), attributes);
        QCoreApplication::sendEvent(edit_, &e);
    }

    // Whether the box's rule takes `key` typed at the caret or over the
    // selection, the held sign read as the rule reads the number: in the
    // separator's place, or left out when it is none.
    bool takes(QChar key) const {
        if (!takes_) return false;
        QString text = edit_->text();
        const Span over = typedOver();
        int start = over.start;
        if (heldOutside(over)) {
            if (kind_ == Kind::Other) {
                text.replace(at_, 1, symbol());
            } else {
                text.remove(at_, 1);
                if (at_ < start) --start;
            }
        }
        text.remove(start, over.length);
        // Never more than the box holds, the held sign not counted.
        if (key.isDigit() && text.size() + 1 > lengthWithoutHeldSign(edit_)) return false;
        return takes_(key, text, start, 0);
    }

    bool key(QKeyEvent* k) {
        if (edit_->isReadOnly()) return false;
        const QString sep = symbol();
        const QString other = otherSignOf(sep);
        QString typed = k->text();
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // The keypad's decimal key is the separator's, whatever it types.
        const bool keypadDecimal = (k->modifiers() & Qt::KeypadModifier) && isDecimalSign(typed);
        if (keypadDecimal) typed = sep;
        const Span over = typedOver();
        // Typed over a selection that holds it, the held sign goes.
        const bool signStays = heldOutside(over);
        if (signStays) {
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                say();
                return true;
            default: break;
            }
            if (!plain) return false;
            if (isDecimalSign(typed)) {
                // The separator typed right after the other sign takes its
                // place; any other sign would be a second one.
                if (kind_ == Kind::Other && typed == sep && over.length == 0 && over.start == at_ + 1) {
                    edit_->setSelection(at_, 1);
                    edit_->insert(sep);
                    return true;
                }
                say();
                return true;
            }
            // A digit goes in where the rule takes it with the sign read as
            // the rule reads it (a rule that reads the whole text would
            // refuse every digit after the sign).
            if (typed.size() == 1 && typed.at(0).isDigit()) {
                if (takes(typed.at(0))) {
                    edit_->insert(typed);
                    return true;
                }
                if (rule_) {
                    sayBeside(edit_, rule_());
                    return true;
                }
            }
            return false;
        }
        if (!plain || !isDecimalSign(typed)) return false;
        if (typed == sep) {
            if (takes(sep.at(0))) {
                // The box's own rule types it (the keypad's key retyped by
                // the box), unless a held sign goes with it.
                if (!held()) return false;
                edit_->insert(sep);
                return true;
            }
            hold(sep, Kind::Refused);
            return true;
        }
        hold(other, takes(sep.at(0)) ? Kind::Other : Kind::Refused);
        return true;
    }

    QLineEdit* edit_;
    std::function<QString()> symbol_;
    TakesKey takes_;
    std::function<QString()> rule_;
    // The text as it was after the last edit, to follow the held sign.
    QString text_;
    // The selection (or the caret) as it was before the last edit.
    Span over_{0, 0};
    int at_ = -1;
    Kind kind_ = Kind::Other;
    QString sign_;
    QString heldRule_;
    bool marked_ = false;
};

SignGuard* guardOf(const QWidget* edit) {
    return edit ? dynamic_cast<SignGuard*>(edit->property(kGuard).value<QObject*>()) : nullptr;
}

constexpr char kCaption[] = "tslBoxCaption";
} // namespace

void holdOtherDecimalSign(QLineEdit* edit, std::function<QString()> symbol, TakesKey takesKey,
                          std::function<QString()> ruleText) {
    new SignGuard(edit, std::move(symbol), std::move(takesKey), std::move(ruleText));
}

void signGuardFirst(QLineEdit* edit) {
    if (SignGuard* g = guardOf(edit)) edit->installEventFilter(g);
}

bool holdRefusedKey(QLineEdit* edit, const QString& key, const QString& rule) {
    if (SignGuard* g = guardOf(edit)) return g->holdKey(key, rule);
    sayBeside(edit, rule);
    return false;
}

bool holdsOtherDecimalSign(const QWidget* edit) {
    const SignGuard* g = guardOf(edit);
    return g && g->held();
}

int lengthWithoutHeldSign(const QLineEdit* edit) {
    const QVariant before = edit->property(kLengthBeforeSign);
    return before.isValid() ? before.toInt() : edit->maxLength();
}

void sayOtherDecimalSign(QLineEdit* edit) {
    // Only a guarded box holds a sign to speak of.
    if (SignGuard* g = guardOf(edit)) g->say();
}

QString otherDecimalSignRule(const QString& symbol) {
    return uiText(QStringLiteral("Numbers here take \"%1\" as the decimal separator: the marked \"%2\" is no part of "
                                 "a number. Mend it before the entry ends."))
        .arg(symbol, otherSignOf(symbol));
}

QString refusedSignRule(const QString& rule, const QString& sign) {
    const QString mend =
        uiText(QStringLiteral("The marked \"%1\" is no part of the number: mend it before the entry ends.")).arg(sign);
    return rule.isEmpty() ? mend : rule + QLatin1Char(' ') + mend;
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
