#include "calibration/ui/frm_Save_Cal.h"

#include "core/errors.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"
#include "core/ui/window_services.h"
#include "platform/prompter.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/label_room.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/entry_box.h"
#include "platform/plain_text.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

namespace tsl::cal {

namespace {

// Sizes of the design in twips; 15 twips make a pixel at 96 dots an inch.
constexpr int tw(int twips) { return (twips + 7) / 15; }
constexpr int kValueWidth = 4465;    // every value control but a date box
constexpr int kDateWidth = 1935;
constexpr int kSmallNumberWidth = 855;
constexpr int kButtonWidth = 975;
constexpr int kButtonHeight = 375;
constexpr int kColumnGap = 4600 - 60 - kValueWidth;
constexpr int kRowGap = 100;

const char* const kCode = "code";

QString tr_(const QString& english) { return core::Translate(english); }

QChar decimalPoint() {
    const QString ds = core::globals().DecimalSymbol;
    return ds.isEmpty() ? QLatin1Char('.') : ds.at(0);
}

void setUpNumberBox(platform::MaskedEdit* box, const QString& mask) {
    box->setDisplayFormat(mask);
    box->setEditFormat(mask);
    box->setDecimalPoint(decimalPoint());
    // No thousands separator: a number is read by the one rule of the
    // decimal symbol, and no sign of it is dropped to join digits (a stored
    // "1,5" shown as it stands in a "." box is no 15).
    box->setThousandsSeparator(QChar());
}

// Shows a number stored with "." in a box (an empty or unreadable text as
// it stands).
void showStoredNumber(platform::MaskedEdit* box, const QString& stored) {
    if (const auto v = core::readNumber(stored.trimmed(), QStringLiteral("."))) box->setValue(*v);
    else box->setText(stored);
}

void paint(QWidget* w, FieldColour colour) {
    const QColor c = sessionFieldColour(colour);
    if (!c.isValid()) return;
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (QLineEdit* e = combo->lineEdit()) e->setPalette(p);
    }
}

} // namespace

QColor sessionFieldColour(FieldColour colour) {
    QString text;
    if (colour == FieldColour::Required) text = core::session().RequiredFieldColor;
    else if (colour == FieldColour::Default) text = core::session().DefaultFieldColor;
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok) return {};
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

frm_Save_Cal::frm_Save_Cal(const SaveCalRequest& request, QWidget* parent, const SaveCalSources& sources)
    : QDialog(parent), request_(request), sources_(sources) {
    setObjectName(QStringLiteral("frm_Save_Cal"));
    setWindowTitle(QStringLiteral("Post cal prompts..."));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint &
                   ~Qt::WindowMinMaxButtonsHint);

    lbl_Save0 = new QLabel(QStringLiteral("Calibration Date"), this);
    lbl_Save0->setObjectName(QStringLiteral("lbl_Save0"));
    Cal_date = new platform::DateEdit(this);
    Cal_date->setObjectName(QStringLiteral("Cal_date"));
    Cal_date->setFixedWidth(tw(kDateWidth));
    lbl_Save4 = new QLabel(QStringLiteral("Temperature"), this);
    lbl_Save4->setObjectName(QStringLiteral("lbl_Save4"));
    num_Temp = new platform::MaskedEdit(this);
    num_Temp->setObjectName(QStringLiteral("num_Temp"));
    lbl_Save5 = new QLabel(QStringLiteral("Humidity"), this);
    lbl_Save5->setObjectName(QStringLiteral("lbl_Save5"));
    num_Humidity = new platform::MaskedEdit(this);
    num_Humidity->setObjectName(QStringLiteral("num_Humidity"));
    for (platform::MaskedEdit* box : {num_Temp, num_Humidity}) {
        setUpNumberBox(box, QStringLiteral("###0.##"));
        box->setMinimumWidth(tw(kSmallNumberWidth));
        box->setAlignment(Qt::AlignRight);
    }
    cmd_Save = new QPushButton(QStringLiteral("&Save"), this);
    cmd_Save->setObjectName(QStringLiteral("cmd_Save"));
    cmd_Save->setToolTip(QStringLiteral("Save calibration results"));
    cmd_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmd_Cancel->setObjectName(QStringLiteral("cmd_Cancel"));
    for (QPushButton* b : {cmd_Save, cmd_Cancel}) {
        // Enter in a field moves on to the next control and never presses a
        // button from there; a button that has the focus is pressed by it
        // (pressesOnEnter).
        b->setAutoDefault(false);
        b->setMinimumSize(tw(kButtonWidth), tw(kButtonHeight));
        b->installEventFilter(this);
    }
    // No button is drawn as the default: Enter in a field moves on, so a
    // button drawn so would promise what Enter does not do. Save is what
    // the keyboard reaches after the last field, and Enter presses it there.
    cmd_Save->setDefault(false);
    cmd_Cancel->setDefault(false);

    auto* fixed = new QGridLayout;
    fixed->setContentsMargins(0, 0, 0, 0);
    fixed->setHorizontalSpacing(tw(1170 - 60 - kSmallNumberWidth));
    fixed->setVerticalSpacing(2);
    fixed->addWidget(lbl_Save0, 0, 0, 1, 3);
    fixed->addWidget(Cal_date, 1, 0, 1, 3, Qt::AlignLeft);
    fixed->setRowMinimumHeight(2, tw(980 - 540 - 315) - 4);
    fixed->addWidget(lbl_Save4, 3, 0);
    fixed->addWidget(lbl_Save5, 3, 1);
    fixed->addWidget(num_Temp, 4, 0);
    fixed->addWidget(num_Humidity, 4, 1);
    fixed->setColumnStretch(2, 1);

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, tw(480 - 300), 0, 0);
    buttons->setSpacing(tw(900 - 480 - kButtonHeight));
    buttons->addWidget(cmd_Save);
    buttons->addWidget(cmd_Cancel);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addLayout(fixed, 1);
    top->addSpacing(tw(120));
    top->addLayout(buttons);

    fieldGrid_ = new QGridLayout;
    fieldGrid_->setContentsMargins(0, tw(1620 - 1230 - 315), 0, 0);
    fieldGrid_->setHorizontalSpacing(tw(kColumnGap));
    fieldGrid_->setVerticalSpacing(tw(kRowGap));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(tw(60), tw(300) - 4, tw(60), tw(300));
    root->setSpacing(0);
    root->addLayout(top);
    root->addLayout(fieldGrid_);
    root->addStretch(1);
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmd_Save, &QPushButton::clicked, this, &frm_Save_Cal::cmd_Save_Click);
    connect(cmd_Cancel, &QPushButton::clicked, this, &frm_Save_Cal::cmd_Cancel_Click);

    Form_Load();
    orderTabs();
}

// The keyboard goes through the dialog as it reads: the date, temperature
// and humidity, every field of the list in its order (row by row), and only
// then the buttons. The buttons are made before the fields, so without this
// Tab would reach Save before the first field.
void frm_Save_Cal::orderTabs() {
    std::vector<QWidget*> chain{Cal_date, num_Temp, num_Humidity};
    for (const Field& f : fields_)
        if (f.control) chain.push_back(f.control);
    chain.push_back(cmd_Save);
    chain.push_back(cmd_Cancel);
    for (size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
}

void frm_Save_Cal::Form_Load() {
    try {
        core::SetMyIcon(this);
        core::translateWindow(*this);
        // The dialog takes the size of its fields and cannot be widened: it
        // is at least as wide as its title needs in the title bar.
        if (auto* root = qobject_cast<QBoxLayout*>(layout()))
            root->addStrut(platform::titleBarWidth(*this) - root->contentsMargins().left() -
                           root->contentsMargins().right());
        core::calFormFields().setFilter(QString());
        Cal_date->setProperty(kCode, QStringLiteral("2301"));
        num_Temp->setProperty(kCode, QStringLiteral("2311"));
        num_Humidity->setProperty(kCode, QStringLiteral("2312"));
        enterMovesOn(num_Temp);
        enterMovesOn(num_Humidity);

        QString temperature, humidity;
        core::Get_Cal_Environment(temperature, humidity);

        buildFields();

        Cal_date->setFormat(platform::shortDatePattern());
        paint(Cal_date, FieldColour::Required);
        Cal_date->setDate(QDate::currentDate());
        enterMovesOn(Cal_date);
        connect(Cal_date, &platform::DateEdit::dateChanged, this, &frm_Save_Cal::Cal_date_Change);

        lbl_Save0->setText(tr_(QStringLiteral("Calibration Date")));
        lbl_Save4->setText(tr_(QStringLiteral("Temperature")));
        lbl_Save5->setText(tr_(QStringLiteral("Humidity")));
        // The environment is kept as the number typed: no more digits than
        // its mask has places.
        num_Temp->setLimits(lbl_Save4->text());
        num_Humidity->setLimits(lbl_Save5->text());

        showStoredNumber(num_Temp, temperature);
        showStoredNumber(num_Humidity, humidity);
        paint(num_Temp, FieldColour::Required);
        paint(num_Humidity, FieldColour::Required);
        answer_.reset();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Save_Cal.Form_Load"));
    }
}

void frm_Save_Cal::buildFields() {
    form_ = Add_Customized_Fields(request_, core::calFormFields(), sources_);
    for (size_t i = 0; i < form_.fields.size(); ++i) {
        const SaveCalField& f = form_.fields[i];
        const int k = int(i) + 1;
        Field out;
        out.code = f.code;
        out.kind = f.kind;

        auto* cell = new QWidget(this);
        cell->setObjectName(QStringLiteral("fieldCell_%1").arg(k));
        auto* v = new QVBoxLayout(cell);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        // The field's caption and tip as the laboratory defined them, never
        // taken for HTML.
        out.title = new QLabel(cell);
        out.title->setObjectName(QStringLiteral("lbl_Title_%1").arg(k));
        out.title->setTextFormat(Qt::PlainText);
        out.title->setText(f.title);
        out.title->setProperty(kCode, f.code);
        v->addWidget(out.title);

        QWidget* control = nullptr;
        switch (f.kind) {
        case FieldKind::Date: {
            auto* box = new platform::DateEdit(cell);
            box->setObjectName(QStringLiteral("DateField_%1").arg(k));
            box->setFixedWidth(tw(kDateWidth));
            box->setDate(f.date.value_or(QDate()));
            selectsOnFocus(box);
            control = box;
            break;
        }
        case FieldKind::Number: {
            auto* box = new platform::MaskedEdit(cell);
            box->setObjectName(QStringLiteral("NumberField_%1").arg(k));
            setUpNumberBox(box, f.mask);
            box->setLimits(f.title);
            box->setAlignment(Qt::AlignRight);
            if (f.number) box->setValue(*f.number);
            if (!f.numberText.isEmpty()) box->setText(f.numberText);
            control = box;
            break;
        }
        case FieldKind::Pick:
        case FieldKind::List: {
            auto* box = new QComboBox(cell);
            const bool pick = f.kind == FieldKind::Pick;
            box->setObjectName((pick ? QStringLiteral("CB_Combo_%1") : QStringLiteral("lb_Listbox_%1")).arg(k));
            box->setEditable(pick);
            box->setInsertPolicy(QComboBox::NoInsert);
            box->addItems(f.entries);
            box->setCurrentIndex(f.selected);
            if (pick) {
                platform::takeOnlyOneLine(box->lineEdit());
                platform::setBoxCaption(box->lineEdit(), out.title);
                if (f.selected < 0) box->setEditText(QString());
                enterMovesOn(box->lineEdit());
            }
            control = box;
            break;
        }
        case FieldKind::Text: {
            auto* box = new QLineEdit(cell);
            box->setObjectName(QStringLiteral("tb_TextBox_%1").arg(k));
            if (f.maxLength > 0) box->setMaxLength(f.maxLength);
            // A paste or a drop takes what typing takes: one line, no tab.
            platform::takeOnlyOneLine(box);
            platform::setBoxCaption(box, out.title);
            box->setText(f.text);
            box->setCursorPosition(0);
            selectsOnFocus(box);
            control = box;
            break;
        }
        }
        control->setProperty(kCode, f.code);
        control->setToolTip(platform::plainToolTip(f.toolTip));
        if (f.kind != FieldKind::Date) control->setFixedWidth(tw(kValueWidth));
        paint(control, f.colour);
        enterMovesOn(control);
        out.control = control;

        auto* h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(1);
        h->addWidget(control);
        if (f.kind == FieldKind::Pick) {
            // The mark beside a pick list.
            out.line = new QFrame(cell);
            out.line->setObjectName(QStringLiteral("ln_Pick_%1").arg(k));
            out.line->setFixedWidth(2);
            out.line->setStyleSheet(QStringLiteral("background-color: #000080;"));
            h->addWidget(out.line);
            h->setAlignment(out.line, Qt::AlignTop);
        }
        h->addStretch(1);
        v->addLayout(h);
        fieldGrid_->addWidget(cell, f.row, f.column, Qt::AlignLeft | Qt::AlignTop);
        fields_.push_back(out);
    }
    // Each column is as wide as its widest field.
    if (form_.twoColumns) {
        fieldGrid_->setColumnMinimumWidth(0, tw(kValueWidth));
        fieldGrid_->setColumnMinimumWidth(1, tw(kValueWidth));
    }
    for (Field& f : fields_) {
        if (f.line) f.line->setFixedHeight(std::max(4, f.control->sizeHint().height() - tw(40)));
    }
}

const frm_Save_Cal::Field* frm_Save_Cal::field(const QString& code) const {
    for (const Field& f : fields_)
        if (f.code == code) return &f;
    return nullptr;
}

QString frm_Save_Cal::controlText(const QWidget* control) {
    if (const auto* e = qobject_cast<const QLineEdit*>(control)) return e->text();
    if (const auto* c = qobject_cast<const QComboBox*>(control)) return c->currentText();
    return {};
}

void frm_Save_Cal::enterMovesOn(QWidget* w) {
    if (w) w->installEventFilter(this);
}

void frm_Save_Cal::selectsOnFocus(QWidget* w) {
    w->setProperty("selectOnFocus", true);
    w->installEventFilter(this);
}

bool frm_Save_Cal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* ke = static_cast<QKeyEvent*>(event);
        const int key = ke->key();
        if (auto* button = qobject_cast<QPushButton*>(watched)) {
            // A button that has the focus is pressed by Enter, as by Space.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && button->isEnabled() &&
                !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                button->click();
                return true;
            }
            return QDialog::eventFilter(watched, event);
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on to the next control, as Tab does: in every
            // field, the temperature and the humidity too, so that from the
            // last one it reaches Save.
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && watched->property("selectOnFocus").toBool()) {
        if (auto* e = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, e, [e] { e->selectAll(); });
    }
    return QDialog::eventFilter(watched, event);
}

void frm_Save_Cal::Cal_date_Change() {
    try {
        const std::optional<QDate> d = Cal_date->date();
        if (d && *d > QDate::currentDate()) {
            core::sMsgBox(QStringLiteral("Cal date cannot be in the future"), 0, QString());
            Cal_date->setDate(QDate::currentDate());
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Save_Cal.Cal_date_Change"));
    }
}

void frm_Save_Cal::cmd_Save_Click() {
    try {
        // No number is taken while a box holds the other decimal sign.
        for (QLineEdit* box : {static_cast<QLineEdit*>(num_Temp), static_cast<QLineEdit*>(num_Humidity)}) {
            if (box && platform::holdsOtherDecimalSign(box)) {
                platform::sayOtherDecimalSign(box);
                return;
            }
        }
        // The controls in the order they are visited: the calibration date,
        // humidity, temperature, then the fields as they were made.
        std::vector<SaveCalValue> values;
        std::vector<QWidget*> controls;
        std::vector<QString> captions;
        {
            SaveCalValue v;
            v.code = QStringLiteral("2301");
            v.kind = FieldKind::Date;
            v.date = Cal_date->date();
            // A calibration date must be a date.
            v.text = v.date ? Cal_date->text() : QString();
            values.push_back(v);
            controls.push_back(Cal_date);
            captions.push_back(lbl_Save0->text());
        }
        for (auto [box, code, label] : {std::tuple{num_Humidity, "2312", lbl_Save5}, std::tuple{num_Temp, "2311", lbl_Save4}}) {
            SaveCalValue v;
            v.code = QString::fromLatin1(code);
            v.kind = FieldKind::Number;
            v.text = box->text();
            values.push_back(v);
            controls.push_back(box);
            captions.push_back(label->text());
        }
        for (const Field& f : fields_) {
            SaveCalValue v;
            v.code = f.code;
            v.kind = f.kind;
            v.visible = !f.control->isHidden();
            v.text = controlText(f.control);
            if (f.kind == FieldKind::Date) v.date = static_cast<platform::DateEdit*>(f.control)->date();
            values.push_back(v);
            controls.push_back(f.control);
            captions.push_back(f.title->text());
        }

        // A date box that holds a text that is no date says so, before a
        // required field is asked for.
        for (size_t i = 0; i < controls.size(); ++i) {
            const auto* box = qobject_cast<const platform::DateEdit*>(controls[i]);
            if (!box || box->isHidden() || box->text().trimmed().isEmpty() || box->date()) continue;
            platform::MessageRequest m;
            m.text = tr_(QStringLiteral("\"%1\" in the field \"%2\" is not a date."))
                         .arg(box->text().trimmed(), captions[i]);
            m.title = tr_(QStringLiteral("Warning..."));
            m.icon = platform::MsgIcon::Exclamation;
            platform::prompter().message(m, this);
            controls[i]->setFocus();
            return;
        }
        if (const auto missing = firstMissingRequired(values, core::calFormFields())) {
            platform::MessageRequest m;
            m.text = tr_(QStringLiteral("Field \"xxx\" must contain text"));
            m.text.replace(QStringLiteral("xxx"), captions[*missing]);
            m.title = tr_(QStringLiteral("Warning..."));
            m.icon = platform::MsgIcon::Exclamation;
            platform::prompter().message(m, this);
            controls[*missing]->setFocus();
            return;
        }

        SaveCalAnswer a;
        fillExtraLists(values, a);
        a.CalDate = Cal_date->date()->toString(QStringLiteral("yyyy-MM-dd"));
        a.Temperature = core::doubleText(num_Temp->value().value_or(0.0), QStringLiteral("."));
        a.Humidity = core::doubleText(num_Humidity->value().value_or(0.0), QStringLiteral("."));
        answer_ = a;
        accept();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Save_Cal.cmd_Save_Click"));
    }
}

void frm_Save_Cal::cmd_Cancel_Click() {
    try {
        answer_.reset();
        reject();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Save_Cal.cmd_Cancel_Click"));
    }
}

} // namespace tsl::cal
