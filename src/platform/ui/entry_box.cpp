#include "platform/ui/entry_box.h"

#include "platform/prompter.h"
#include "platform/ui/box_notice.h"
#include "platform/ui_text.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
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
constexpr char kCaption[] = "tslBoxCaption";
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
