/*
 * Builds a form dialog whose fields stand in a QFormLayout above a row of buttons that starts with
 * a stretch, so every button sits at the right. Each add method makes a widget, names it, gives it
 * its range and value and appends it as a form row. addButton inserts its buttons after the
 * stretch and before OK and Cancel. On its first show, captions and check boxes still without an
 * Alt letter take a free one, and Tab is chained through the fields and then the buttons. Length
 * boxes keep their twips in two dynamic properties that setLength writes and twipsOf reads.
 */
#include "richtext/ui/wp_dialogs.h"

#include "platform/alt_letters.h"
#include "platform/ui_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace tsl::richtext {

// The title bar's context-help button is removed. OK is the default button, so Enter in a field
// accepts the dialog. The object names let a script find both buttons.
FormDialog::FormDialog(const QString& title, QWidget* parent, bool withOkCancel) : QDialog(parent) {
    setWindowTitle(platform::uiText(title));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* outer = new QVBoxLayout(this);
    form_ = new QFormLayout;
    outer->addLayout(form_);
    buttons_ = new QHBoxLayout;
    buttons_->addStretch(1);
    outer->addLayout(buttons_);
    if (withOkCancel) {
        auto* ok = new QPushButton(platform::uiText(QStringLiteral("&OK")), this);
        ok->setObjectName(QStringLiteral("ok"));
        ok->setDefault(true);
        auto* cancel = new QPushButton(platform::uiText(QStringLiteral("&Cancel")), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        buttons_->addWidget(ok);
        buttons_->addWidget(cancel);
    }
}

QSpinBox* FormDialog::addInt(const QString& name, const QString& label, int min, int max, int value) {
    auto* w = new QSpinBox(this);
    w->setObjectName(name);
    w->setRange(min, max);
    w->setValue(value);
    form_->addRow(platform::uiText(label), w);
    return w;
}

QDoubleSpinBox* FormDialog::addNumber(const QString& name, const QString& label, double min, double max,
                                      double value, int decimals, const QString& suffix) {
    auto* w = new QDoubleSpinBox(this);
    w->setObjectName(name);
    // Decimals are set before the range and the value, because changing a QDoubleSpinBox's
    // decimals can round its range and value again.
    w->setDecimals(decimals);
    w->setRange(min, max);
    w->setValue(value);
    if (!suffix.isEmpty()) w->setSuffix(suffix);
    form_->addRow(platform::uiText(label), w);
    return w;
}

// The check box carries its own text, so its form row has an empty caption.
QCheckBox* FormDialog::addCheck(const QString& name, const QString& label, bool checked) {
    auto* w = new QCheckBox(platform::uiText(label), this);
    w->setObjectName(name);
    w->setChecked(checked);
    form_->addRow(QString(), w);
    return w;
}

QComboBox* FormDialog::addChoice(const QString& name, const QString& label, const QStringList& items, int current) {
    auto* w = new QComboBox(this);
    w->setObjectName(name);
    for (const QString& i : items) w->addItem(platform::uiText(i));
    // A current index past the end is clamped to the last item: with three items, 5 becomes 2.
    w->setCurrentIndex(std::clamp(current, 0, int(items.size()) - 1));
    form_->addRow(platform::uiText(label), w);
    return w;
}

QLineEdit* FormDialog::addText(const QString& name, const QString& label, const QString& text) {
    auto* w = new QLineEdit(text, this);
    w->setObjectName(name);
    form_->addRow(platform::uiText(label), w);
    return w;
}

QListWidget* FormDialog::addList(const QString& name, const QString& label, const QStringList& items, int current) {
    auto* w = new QListWidget(this);
    w->setObjectName(name);
    w->addItems(items);
    // As wide as its widest item, which a language may write long (a date
    // with its weekday and month written out).
    w->setMinimumWidth(std::max(w->sizeHint().width(), w->sizeHintForColumn(0) + 2 * w->frameWidth() +
                                                           w->verticalScrollBar()->sizeHint().width() + 4));
    if (!items.isEmpty()) w->setCurrentRow(std::clamp(current, 0, int(items.size()) - 1));
    // A double click on an item accepts the dialog. With an empty label the list spans the whole
    // row.
    connect(w, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    if (label.isEmpty()) form_->addRow(w);
    else form_->addRow(platform::uiText(label), w);
    return w;
}

QPushButton* FormDialog::addButton(const QString& name, const QString& text, std::function<void()> action) {
    auto* b = new QPushButton(platform::uiText(text), this);
    b->setObjectName(name);
    // Not auto-default, so taking the focus does not make it the default button; eventFilter gives
    // it Enter instead.
    b->setAutoDefault(false);
    b->installEventFilter(this);
    connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    // Index 1 + the count of earlier extra buttons puts each new button after the stretch and the
    // earlier ones, and before OK and Cancel.
    buttons_->insertWidget(1 + extraButtons_++, b);
    return b;
}

bool FormDialog::eventFilter(QObject* watched, QEvent* event) {
    // A button beside OK and Cancel that has the focus is pressed by Enter,
    // as by Space (it never takes the default's place while it has it).
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        // Return or Enter with no modifier other than the keypad's is consumed even when the
        // button is disabled, so it never reaches the default button.
        if (button && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            !(k->modifiers() & ~Qt::KeypadModifier)) {
            if (button->isEnabled()) button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FormDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent runs on every show; shown_ limits the letters and the tab chain to the first one.
    if (shown_) return;
    shown_ = true;
    // Each field's caption and box takes an Alt letter of its own, in the
    // language it is shown in: the letters the buttons have first, then the
    // fields in the order they stand, so that the first of two fields that
    // start alike takes the letter ("Left" its L before "Line width").
    {
        // taken collects the letters already used by every button and by every label that has a
        // buddy, so new letters avoid them.
        QSet<QChar> taken;
        for (QAbstractButton* b : findChildren<QAbstractButton*>())
            if (const QChar c = platform::altLetter(b->text()); !c.isNull()) taken.insert(c);
        for (QLabel* l : findChildren<QLabel*>())
            if (const QChar c = platform::altLetter(l->text()); l->buddy() && !c.isNull()) taken.insert(c);
        // Rows are walked in order, so an earlier row picks its letter before a later row can take
        // it.
        for (int row = 0; row < form_->rowCount(); ++row)
            for (QFormLayout::ItemRole role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
                QLayoutItem* item = form_->itemAt(row, role);
                QWidget* w = item ? item->widget() : nullptr;
                if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy() && platform::altLetter(l->text()).isNull())
                    l->setText(platform::withFreeLetter(l->text(), taken));
                else if (auto* box = qobject_cast<QCheckBox*>(w); box && platform::altLetter(box->text()).isNull())
                    box->setText(platform::withFreeLetter(box->text(), taken));
            }
    }
    // chain holds, in row order, each field or spanning widget that takes Tab. It then gets the
    // button row's widgets; the stretch has no widget and is skipped.
    QList<QWidget*> chain;
    for (int row = 0; row < form_->rowCount(); ++row)
        for (QFormLayout::ItemRole role : {QFormLayout::FieldRole, QFormLayout::SpanningRole})
            if (QLayoutItem* item = form_->itemAt(row, role); item && item->widget() &&
                                                               item->widget()->focusPolicy() & Qt::TabFocus)
                chain << item->widget();
    // With no field that takes Tab, Qt's own tab order and focus are left as they are.
    if (chain.isEmpty()) return;
    for (int i = 0; i < buttons_->count(); ++i)
        if (QWidget* b = buttons_->itemAt(i)->widget()) chain << b;
    for (qsizetype i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
    QWidget* first = chain.first();
    first->setFocus(Qt::TabFocusReason);
    // The first field's text is selected, so typing replaces its value.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(first)) spin->selectAll();
    else if (auto* line = qobject_cast<QLineEdit*>(first)) line->selectAll();
}

namespace {
// A length box keeps the twips it was given beside the number it shows
// (rounded to its places), so that a length the user leaves alone comes back
// exactly: 1800 twips shown as 3.17 cm is not 1797 twips.
const char* kTwips = "lengthTwips";
const char* kTwipsShown = "lengthTwipsShown";
} // namespace

QDoubleSpinBox* FormDialog::addLength(const QString& name, const QString& label, int twips, bool metric,
                                      double maxInches, double minInches) {
    // perUnit is twips per shown unit: 1440 per inch, or 1440 / 2.54 ≈ 566.93 per centimetre.
    // maxInches 22 becomes a maximum of 55.88 cm.
    const double perUnit = metric ? 1440.0 / 2.54 : 1440.0;
    QDoubleSpinBox* w = addNumber(name, label, minInches * 1440.0 / perUnit, maxInches * 1440.0 / perUnit, 0, 2,
                                  metric ? QStringLiteral(" cm") : QStringLiteral(" in"));
    setLength(w, twips, metric);
    return w;
}

void FormDialog::setLength(QDoubleSpinBox* length, int twips, bool metric) {
    const double perUnit = metric ? 1440.0 / 2.54 : 1440.0;
    length->setValue(twips / perUnit);
    length->setProperty(kTwips, twips);
    // The value read back from the box, already rounded to its decimals, is stored rather than
    // twips / perUnit, so twipsOf's exact comparison matches while the user leaves the box alone.
    length->setProperty(kTwipsShown, length->value());
}

int FormDialog::twipsOf(const QDoubleSpinBox* length, bool metric) {
    const QVariant shown = length->property(kTwipsShown);
    // If the box still shows the stored value, the stored twips come back unchanged. Otherwise, or
    // when setLength never ran, the shown number is converted and rounded: 3.00 cm gives 3 ×
    // 566.93 = 1700.79, so 1701 twips.
    if (shown.isValid() && shown.toDouble() == length->value()) return length->property(kTwips).toInt();
    const double perUnit = metric ? 1440.0 / 2.54 : 1440.0;
    return int(std::lround(length->value() * perUnit));
}

} // namespace tsl::richtext
