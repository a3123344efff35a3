#include "library/ui/frm_Save_DS.h"

#include "core/errors.h"
#include "core/dates.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/row_chooser.h"
#include "core/ui/window_services.h"
#include "library/notes.h"
#include "library/save_fields.h"
#include "library/ui/window_parts.h"
#include "platform/database.h"
#include "platform/display_locale.h"
#include "platform/prompter.h"
#include "platform/ui/box_notice.h"
#include "platform/ui/entry_box.h"
#include "schema/own_tables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace tsl::library {

namespace {

enum Box { NameBox = 0, MfrBox, ModelBox, DescBox, IntervalBox, StatusBox, AuthorBox, VersionBox };

// The stored column of each text box: its size limits what is typed.
const char* const kBoxColumns[8] = {"DatasheetName", "Manufacturer", "Model",  "Description",
                                    "Interval",      "Status",       "Author", "Version"};
int boxSize(int box) {
    return schema::ownColumnSize(schema::OwnTable::DatasheetMgr, QString::fromLatin1(kBoxColumns[box]));
}

// Puts a text into a box whole: the size limits typing only, so a longer
// value (imported, or an asset's) is shown and handed back as it stands,
// never cut; the save then names it.
void setWhole(QLineEdit* (&boxes)[8], Box box, const QString& text) {
    boxes[box]->setMaxLength(std::max(boxSize(box), int(text.size())));
    boxes[box]->setText(text);
}

// What the interval box takes of a typed key: digits. Its column keeps a
// whole number, so a decimal symbol would store another number than the
// one typed.
bool intervalKey(QChar key) { return key >= QLatin1Char('0') && key <= QLatin1Char('9'); }

// A Windows colour number (0x00BBGGRR) as a colour; invalid for a text that
// is no number.
QColor windowsColour(const QString& text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < 0) return {};
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QWidget* labelled(QWidget* parent, const char* caption, QWidget* field) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    auto* l = new QLabel(QString::fromLatin1(caption), w);
    l->setBuddy(field);
    v->addWidget(l);
    v->addWidget(field);
    return w;
}

} // namespace

frm_Save_DS::frm_Save_DS(const ds::SaveDialogRequest& request, QWidget* parent)
    : QDialog(parent), header_(request.header), hasId_(request.HasID) {
    setObjectName(QStringLiteral("frm_Save_DS"));
    setWindowTitle(QStringLiteral("Save..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(699, 384);   // 10485 by 5760 twips

    for (int i = 0; i < 8; ++i) {
        tbPic_1[i] = new QLineEdit(this);
        tbPic_1[i]->setObjectName(QStringLiteral("tbPic_1_%1").arg(i));
        tbPic_1[i]->setMaxLength(boxSize(i));
        tbPic_1[i]->installEventFilter(this);
    }
    tbPic_1[NameBox]->setToolTip(QStringLiteral("Required name"));
    // The text boxes take by paste or drop what typing takes: one line, no
    // tab, no more than their columns hold.
    for (int i = 0; i < 8; ++i)
        if (i != IntervalBox) platform::takeOnlyOneLine(tbPic_1[i]);
    // The interval takes digits, typed or pasted or dropped, no more than
    // its column keeps; beyond that it says what it takes.
    platform::takeOnlyTypedText(
        tbPic_1[IntervalBox], platform::admitting([](QChar key, const QString&, int, int) { return intervalKey(key); }),
        true, {}, [this] { sayIntervalLimit(); });
    // A "." or "," typed into it stays, marked, until it is deleted: the
    // digits after it never join the ones before into another length
    // (`1 0 . 5` is no 105 months), and OK takes no length meanwhile.
    platform::holdOtherDecimalSign(
        tbPic_1[IntervalBox], [] { return core::globals().DecimalSymbol; },
        [](QChar key, const QString& text, int, int) {
            return intervalKey(key) && text.size() < boxSize(IntervalBox);
        },
        [this] { return intervalRule(); });
    LB_Int_Type = new QComboBox(this);
    LB_Int_Type->setObjectName(QStringLiteral("LB_Int_Type"));
    LB_Int_Type->installEventFilter(this);
    d_Info = new QDateEdit(this);
    d_Info->setObjectName(QStringLiteral("d_Info"));
    d_Info->setCalendarPopup(true);
    d_Info->installEventFilter(this);
    RTB = new QPlainTextEdit(this);
    RTB->setObjectName(QStringLiteral("RTB"));
    RTB->setTabChangesFocus(true);
    opt_SourceMeasure[0] = new QRadioButton(QStringLiteral("UUT is a Measurement instrument (e.g. dmm)"), this);
    opt_SourceMeasure[1] = new QRadioButton(QStringLiteral("UUT is a Source (e.g. power supply)"), this);
    opt_SourceMeasure[0]->setObjectName(QStringLiteral("opt_SourceMeasure_0"));
    opt_SourceMeasure[1]->setObjectName(QStringLiteral("opt_SourceMeasure_1"));
    chk_AllowHibernate = new QCheckBox(QStringLiteral("Allow hibernation while calibrating"), this);
    chk_AllowHibernate->setObjectName(QStringLiteral("chk_AllowHibernate"));
    cmd_DB_Select = pictureButton(this, "cmd_DB_Select", "", Picture::SelectFromList, 37, 37);
    cmd_DB_Select->setToolButtonStyle(Qt::ToolButtonIconOnly);
    cmd_DB_Select->setToolTip(QStringLiteral("Select from list"));
    cmd_Save = new QPushButton(QStringLiteral("&OK"), this);
    cmd_Save->setObjectName(QStringLiteral("cmd_Save"));
    cmd_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmd_Cancel->setObjectName(QStringLiteral("cmd_Cancel"));
    // Enter in a field never presses a button: it moves to the next field.
    // A button that has the focus is pressed by it.
    for (QPushButton* b : {cmd_Save, cmd_Cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumSize(80, 28);
        b->installEventFilter(this);
    }
    cmd_Save->setEnabled(false);

    // Left column: the kind of unit, name, maker and model, description,
    // hibernation, interval and status, author, version and date.
    auto* left = new QVBoxLayout();
    left->setSpacing(6);
    left->addWidget(opt_SourceMeasure[0]);
    left->addWidget(opt_SourceMeasure[1]);
    left->addWidget(labelled(this, "Datasheet Name", tbPic_1[NameBox]));
    auto* mm = new QHBoxLayout();
    mm->addWidget(labelled(this, "Manufacturer", tbPic_1[MfrBox]), 1);
    mm->addWidget(labelled(this, "Model", tbPic_1[ModelBox]), 1);
    mm->addWidget(cmd_DB_Select, 0, Qt::AlignBottom);
    left->addLayout(mm);
    left->addWidget(labelled(this, "Description", tbPic_1[DescBox]));
    left->addWidget(chk_AllowHibernate);
    auto* interval = new QHBoxLayout();
    interval->addWidget(labelled(this, "Interval Length", tbPic_1[IntervalBox]));
    interval->addWidget(labelled(this, "Interval Type", LB_Int_Type));
    interval->addWidget(labelled(this, "Status", tbPic_1[StatusBox]), 1);
    left->addLayout(interval);
    auto* author = new QHBoxLayout();
    author->addWidget(labelled(this, "Author", tbPic_1[AuthorBox]), 2);
    author->addWidget(labelled(this, "Version", tbPic_1[VersionBox]), 1);
    author->addWidget(labelled(this, "Date", d_Info), 1);
    left->addLayout(author);
    left->addStretch(1);

    auto* right = new QVBoxLayout();
    right->addWidget(labelled(this, "Comments", RTB), 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(cmd_Save);
    buttons->addWidget(cmd_Cancel);
    right->addLayout(buttons);

    auto* grid = new QHBoxLayout(this);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setSpacing(14);
    grid->addLayout(left, 1);
    grid->addLayout(right, 1);

    for (QLineEdit* e : tbPic_1) connect(e, &QLineEdit::textChanged, this, [this] { tbPic_1_Change(); });
    connect(cmd_Save, &QPushButton::clicked, this, &frm_Save_DS::cmd_Save_Click);
    connect(cmd_Cancel, &QPushButton::clicked, this, &frm_Save_DS::cmd_Cancel_Click);
    connect(cmd_DB_Select, &QToolButton::clicked, this, &frm_Save_DS::cmd_DB_Select_Click);

    // The keyboard goes through the dialog as it reads: down the left
    // column, each row from left to right, then the comments and the
    // buttons.
    QWidget* const order[] = {opt_SourceMeasure[0], opt_SourceMeasure[1], tbPic_1[NameBox], tbPic_1[MfrBox],
                                    tbPic_1[ModelBox],    cmd_DB_Select,        tbPic_1[DescBox], chk_AllowHibernate,
                                    tbPic_1[IntervalBox], LB_Int_Type,          tbPic_1[StatusBox], tbPic_1[AuthorBox],
                                    tbPic_1[VersionBox],  d_Info,               RTB,              cmd_Save,
                                    cmd_Cancel};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Return moves on from every control but the comments (a new line) and
    // the buttons (which it presses).
    for (QWidget* w : {static_cast<QWidget*>(opt_SourceMeasure[0]), static_cast<QWidget*>(opt_SourceMeasure[1]),
                       static_cast<QWidget*>(cmd_DB_Select), static_cast<QWidget*>(chk_AllowHibernate)})
        w->installEventFilter(this);
    Form_Load();
}

frm_Save_DS::~frm_Save_DS() = default;

void frm_Save_DS::Form_Load() {
    try {
        setUpWindow(this);
        LB_Int_Type->addItems(intervalTypeEntries());
        LB_Int_Type->setCurrentText(QStringLiteral("M"));
        // The permission stored with the datasheet stays unless the switch
        // asks for it always: a new save never drops it unasked.
        chk_AllowHibernate->setChecked(header_.AllowHibernation ||
                                       hibernateAlways(core::globals().CommandArguments));
        const QColor required = windowsColour(core::session().RequiredFieldColor);
        auto paint = [&](QLineEdit* e) {
            if (required.isValid()) e->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }").arg(required.name()));
        };
        paint(tbPic_1[NameBox]);
        if (core::appOptions().ForceMfgModel) {
            paint(tbPic_1[MfrBox]);
            paint(tbPic_1[ModelBox]);
        }
        const QString type = intervalTypeEntry(header_.IntervalType);
        if (!type.isEmpty()) LB_Int_Type->setCurrentText(type);
        // A type the list does not offer (stored by another program) is
        // not taken for "M": no type is chosen, and Save names it until
        // one is.
        else if (!header_.IntervalType.trimmed().isEmpty()) LB_Int_Type->setCurrentIndex(-1);
        setWhole(tbPic_1, NameBox, ds::shownName(header_.DatasheetName));
        setWhole(tbPic_1, MfrBox, header_.Manufacturer);
        setWhole(tbPic_1, ModelBox, header_.Model);
        setWhole(tbPic_1, DescBox, header_.Description);
        setWhole(tbPic_1, IntervalBox, header_.Interval);
        setWhole(tbPic_1, StatusBox, header_.Status);
        setWhole(tbPic_1, AuthorBox, header_.Author);
        RTB->setPlainText(toEditorLines(header_.Comments));
        setWhole(tbPic_1, VersionBox, header_.Version);
        // The month names of the user's language, as every window shows dates.
        d_Info->setLocale(platform::displayLocale());
        d_Info->setDisplayFormat(platform::displayDateFormat(core::shortDateFormat()));
        d_Info->setDate(header_.VersionDate.isValid() ? header_.VersionDate.date() : QDate::currentDate());
        opt_SourceMeasure[header_.UUTMeasures ? 0 : 1]->setChecked(true);
        if (tbPic_1[StatusBox]->text().isEmpty()) setWhole(tbPic_1, StatusBox, QStringLiteral("OK"));
        if (tbPic_1[AuthorBox]->text().isEmpty()) setWhole(tbPic_1, AuthorBox, core::session().UserFullName);
        if (tbPic_1[VersionBox]->text().isEmpty()) setWhole(tbPic_1, VersionBox, QStringLiteral("1.00"));
        // The keys start in the name box (its text selected as it takes the
        // focus), not on the first control of the keyboard's order.
        tbPic_1[NameBox]->setFocus();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Save_DS.Form_Load"));
    }
}

std::optional<ds::DS_InfoType> frm_Save_DS::edit(const ds::SaveDialogRequest& request, QWidget* parent,
                                                 const ds::RowChooser& chooser) {
    frm_Save_DS dlg(request, parent);
    dlg.chooser = chooser;
    platform::prompter().exec(dlg);
    return dlg.answer();
}

ds::SaveDialog saveDialog(QWidget* parent) {
    QPointer<QWidget> owner(parent);
    return [owner](const ds::SaveDialogRequest& request) { return frm_Save_DS::edit(request, owner.data()); };
}

void frm_Save_DS::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    centerOnParent(this);
    // The dialog is one of keys (Return walks it): the control that has
    // the focus shows it from the start.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void frm_Save_DS::tbPic_1_Change() {
    cmd_Save->setEnabled(!tbPic_1[NameBox]->text().trimmed().isEmpty() &&
                         !tbPic_1[IntervalBox]->text().trimmed().isEmpty());
}

bool frm_Save_DS::eventFilter(QObject* o, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(o);
    if (e->type() == QEvent::KeyPress && w) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (auto* button = qobject_cast<QPushButton*>(o)) {
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && button->isEnabled() &&
                !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                button->click();
                return true;
            }
            return QDialog::eventFilter(o, e);
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && o != RTB) {
            // On to the next control as Tab goes, the focus drawn there as
            // after Tab (Qt draws it only after a key that moves it).
            setAttribute(Qt::WA_KeyboardFocusChange);
            focusNextChild();
            return true;
        }
        if (o == tbPic_1[IntervalBox] && !k->text().isEmpty() && k->text().at(0).isPrint() &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // A key the box refuses (a letter, a sign, a digit beyond its
            // length) is neither dropped nor taken: dropped, the digits on
            // both sides of it would join into a length the user did not
            // type (`1e3` became 13, `-5` 5, `9999` 999). It stays, marked,
            // with the box's rule beside it, and OK takes no length until it
            // is deleted or typed over (the decimal signs are held so by the
            // box's guard before they reach here).
            QLineEdit* box = tbPic_1[IntervalBox];
            const QString t = k->text();
            const int selected = box->hasSelectedText() ? int(box->selectedText().size()) : 0;
            if (t.size() != 1 || !intervalKey(t.at(0)) ||
                box->text().size() - selected >= boxSize(IntervalBox)) {
                // One key at a time: a window system may join keys typed
                // fast into one event.
                if (t.size() > 1) {
                    for (const QChar c : t) {
                        QKeyEvent one(QEvent::KeyPress, 0, k->modifiers(), QString(c));
                        QCoreApplication::sendEvent(box, &one);
                    }
                    return true;
                }
                platform::holdRefusedKey(box, t, intervalRule());
                return true;
            }
        }
    }
    // A box that holds a marked sign gets the focus back to be mended, its
    // caret where it was: typing must not replace what it holds.
    if (e->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<QLineEdit*>(o); edit && !platform::holdsOtherDecimalSign(edit))
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    return QDialog::eventFilter(o, e);
}

QString frm_Save_DS::intervalRule() const {
    return core::Translate(QStringLiteral("%1 takes a whole number of at most %2 digits."))
        .arg(core::Translate(QStringLiteral("Interval Length")))
        .arg(boxSize(IntervalBox));
}

void frm_Save_DS::sayIntervalLimit() {
    // Beside the box, which keeps what was typed.
    platform::sayBeside(tbPic_1[IntervalBox], intervalRule());
}

void frm_Save_DS::keyPressEvent(QKeyEvent* e) {
    // The dialog has no cancel button: Esc does not close it.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frm_Save_DS::cmd_DB_Select_Click() {
    try {
        if (!core::session().MainConnection) return;
        ds::ChooserRequest req;
        req.sql = assetListSql(core::session().SegregateOwner, core::session().MainConnection->dialect());
        req.keyColumn = QStringLiteral("Asset Number");
        req.setColumnCaptions = true;
        req.translateCaptions = true;
        req.caption = QStringLiteral("Select Asset");
        req.widthTwips = 8600;
        req.heightOfScreen = 0.8;
        req.readOnly = true;
        const std::optional<ds::ChooserResult> chosen = chooser ? chooser(req) : core::chooseRow(req, this);
        if (!chosen || chosen->SelectedRows.isEmpty()) return;
        const QStringList parts = chosen->SelectedRows.split(core::ListDelimiter());
        setWhole(tbPic_1, MfrBox, parts.value(1));
        setWhole(tbPic_1, ModelBox, parts.value(2));
        setWhole(tbPic_1, DescBox, parts.value(3));
        setWhole(tbPic_1, IntervalBox, parts.value(4));
        const QString type = intervalTypeEntry(parts.value(5));
        if (!type.isEmpty()) LB_Int_Type->setCurrentText(type);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Save_DS.cmd_DB_Select_Click"));
    }
}

void frm_Save_DS::cmd_Save_Click() {
    try {
        // A length that holds a marked sign is no length yet.
        if (platform::holdsOtherDecimalSign(tbPic_1[IntervalBox])) {
            platform::sayOtherDecimalSign(tbPic_1[IntervalBox]);
            return;
        }
        const SaveFieldsCheck check = checkSaveFields(
            {tbPic_1[NameBox]->text(), tbPic_1[MfrBox]->text(), tbPic_1[ModelBox]->text()}, hasId_,
            core::appOptions().ForceMfgModel);
        if (check.failed()) {
            platform::MessageRequest r;
            r.text = check.text;
            r.title = check.title;
            r.icon = platform::MsgIcon::Exclamation;
            r.buttons = platform::MsgButtons::OK;
            platform::prompter().message(r, this);
            const int box = check.focus == SaveFieldsCheck::Box::Manufacturer ? MfrBox
                            : check.focus == SaveFieldsCheck::Box::Model      ? ModelBox
                                                                              : NameBox;
            tbPic_1[box]->setFocus();
            return;
        }
        if (LB_Int_Type->currentIndex() < 0) {
            platform::MessageRequest r;
            r.text = core::Translate(QStringLiteral("The datasheet's interval type %1 is none of D, W, M and U: "
                                                    "choose one."))
                         .arg(QLatin1Char('"') + header_.IntervalType + QLatin1Char('"'));
            r.title = core::Translate(QStringLiteral("Notice"));
            r.icon = platform::MsgIcon::Exclamation;
            r.buttons = platform::MsgButtons::OK;
            platform::prompter().message(r, this);
            LB_Int_Type->setFocus();
            return;
        }
        ds::DS_InfoType h = header_;
        h.DatasheetName = tbPic_1[NameBox]->text();
        h.Manufacturer = tbPic_1[MfrBox]->text();
        h.Model = tbPic_1[ModelBox]->text();
        h.Description = tbPic_1[DescBox]->text();
        h.Interval = tbPic_1[IntervalBox]->text();
        h.IntervalType = LB_Int_Type->currentText();
        h.Status = tbPic_1[StatusBox]->text();
        h.Author = tbPic_1[AuthorBox]->text();
        h.Version = tbPic_1[VersionBox]->text();
        h.VersionDate = d_Info->date().startOfDay();
        h.Comments = toStoredLines(RTB->toPlainText());
        h.UUTMeasures = opt_SourceMeasure[0]->isChecked();
        h.AllowHibernation = chk_AllowHibernate->isChecked();
        answer_ = h;
        accept();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Save_DS.cmd_Save_Click"));
    }
}

void frm_Save_DS::cmd_Cancel_Click() {
    answer_.reset();
    reject();
}

} // namespace tsl::library
