#include "designer/ui/wizard_panels.h"

#include "core/errors.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/translation.h"
#include "designer/ui/frm_editor.h"
#include "platform/ui/box_notice.h"
#include "platform/ui/entry_box.h"
#include "worksheet/ws_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace tsl::designer {

using core::Translate;
using ws::twipsToPixels;

namespace {

QString sep() { return core::globals().DecimalSymbol; }

QLineEdit* box(QWidget* parent, const QString& name, int left, int top, int width, QObject* filter) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(315) + 2);
    e->installEventFilter(filter);
    return e;
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption, int left, int top) {
    auto* c = new QCheckBox(Translate(QString::fromLatin1(caption)), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->move(twipsToPixels(left), twipsToPixels(top));
    c->adjustSize();
    return c;
}

QToolButton* okButton(QFrame* frame, const char* name) {
    auto* b = new QToolButton(frame);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(panelPicture(QStringLiteral("ok")));
    b->setIconSize(QSize(24, 24));
    b->setToolTip(Translate(QStringLiteral("OK")));
    b->resize(twipsToPixels(540), twipsToPixels(540));
    return b;
}

// The panel's OK is its default button, as a dialog's is: Return or Enter
// presses it where it has the focus (the boxes' Return moves on to it), and
// on the panel's check boxes, which take no Return of their own. A tool
// button by itself takes only the space bar.
class ReturnPressesOk : public QObject {
public:
    ReturnPressesOk(QToolButton* ok, std::initializer_list<QWidget*> also) : QObject(ok), ok_(ok) {
        ok->installEventFilter(this);
        for (QWidget* w : also) w->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
        if (k->modifiers() & (Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier)) return false;
        if (ok_->isEnabled() && ok_->isVisible()) ok_->click();
        return true;
    }

private:
    QToolButton* ok_;
};

// Keeps the OK button at the panel's top right when the panel is resized.
class CornerKeeper : public QObject {
public:
    CornerKeeper(QFrame* frame, QWidget* button) : QObject(frame), frame_(frame), button_(button) {
        frame->installEventFilter(this);
        place();
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) place();
        return false;
    }
    void place() { button_->move(std::max(frame_->width() - button_->width() - 12, twipsToPixels(9000)), 8); }

private:
    QFrame* frame_;
    QWidget* button_;
};

// The character of a key press as the old key filters saw it: Backspace is
// 8, Enter 13; keys without a character (arrows, Tab, Delete) give none.
std::optional<QChar> typedChar(const QKeyEvent* k) {
    switch (k->key()) {
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Escape: return std::nullopt;
    default: break;
    }
    if (k->text().isEmpty()) return std::nullopt;
    return k->text().at(0);
}

// A right click in a units box opens the symbols menu under the box; true
// when it did (the click is then taken).
bool symbolsOnRightClick(frm_Editor& owner, QLineEdit* edit, QEvent* e) {
    if (static_cast<QMouseEvent*>(e)->button() != Qt::RightButton) return false;
    const QPoint at = edit->mapTo(&owner, QPoint(0, edit->height()));
    owner.showSymbols(owner.mapToGlobal(QPoint(qint16(at.x()), qint16(at.y()))));
    return true;
}

void sendTab(QWidget* w) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &tab);
}

// Whether the Test Wizard's Resolution box takes a digit typed over the
// `selection` characters of `text`: it holds one digit, which a new one
// replaces only where the old one is selected (as entering the box selects
// it). A second digit typed after the first is refused and said, never put
// in its place: `1 0 2` does not leave 2 places.
bool placesTakes(QChar key, const QString& text, int selection) {
    return key >= QLatin1Char('1') && key <= QLatin1Char('9') && text.size() - selection <= 0;
}

// What typing a key into a Test Wizard box does (the panel's key filter),
// for a text pasted or dropped there: the Resolution box holds one digit.
platform::KeyRule specRule(SpecField field) {
    return [field](QChar key, const QString& text, int caret, int selection) -> std::optional<platform::TypedText> {
        if (!specCharAdmitted(field, key, text, selection, sep())) return std::nullopt;
        if (field == SpecField::Places) {
            if (!placesTakes(key, text, selection)) return std::nullopt;
            return platform::TypedText{QString(key), 1};
        }
        QString after = text;
        after.replace(caret, selection, key);
        return platform::TypedText{after, caret + 1};
    };
}

// The same for a box of the Transducer Wizard.
platform::KeyRule transRule(int index) {
    return [index](QChar key, const QString& text, int caret, int selection) -> std::optional<platform::TypedText> {
        // The Resolution holds one character.
        if (index == 4 && !text.isEmpty() && selection == 0) return std::nullopt;
        switch (transCharVerdict(index, key, text, sep())) {
        case TransKey::Refuse: return std::nullopt;
        case TransKey::Admit: {
            QString after = text;
            after.replace(caret, selection, key);
            return platform::TypedText{after, caret + 1};
        }
        case TransKey::AppendExponent:
            return platform::TypedText{text + QStringLiteral("E-"), int(text.size()) + 2};
        }
        return std::nullopt;
    };
}

// The digits of a wizard number that a number keeps exactly, and of its
// exponent: the steps made from the boxes are calculated with the number
// typed, never with a rounded or an infinite one.
constexpr int kWizardDigits = 15;
constexpr int kWizardExponentDigits = 2;

bool beyondExactNumber(const QString& text) {
    const qsizetype e = text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    const QString mantissa = e < 0 ? text : text.left(e);
    const QString exponent = e < 0 ? QString() : text.mid(e + 1);
    auto digits = [](const QString& t) { return std::count_if(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }); };
    return digits(mantissa) > kWizardDigits || digits(exponent) > kWizardExponentDigits;
}

// The text of a box with `key` typed over its selection.
QString typedInto(const QLineEdit* edit, QChar key) {
    QString after = edit->text();
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    after.replace(start, edit->hasSelectedText() ? int(edit->selectedText().size()) : 0, key);
    return after;
}

// What a wizard's number box takes, as its refusal says it, `name` naming
// the box and `sep` the user's decimal symbol.
QString boxRule(const QLineEdit* edit, const QString& name) {
    const QString n = edit->objectName();
    auto number = [&](const char* english) {
        const QString t = Translate(QString::fromLatin1(english)).arg(name).arg(kWizardDigits).arg(sep());
        return t.contains(QLatin1String("%4")) ? t.arg(kWizardExponentDigits) : t;
    };
    // Reading, Full Scale: a sign and an exponent.
    if (n == QLatin1String("Spec_0") || n == QLatin1String("Spec_1"))
        return number("%1 takes a number of at most %2 digits: digits, one decimal separator (%3), one minus sign "
                      "and an exponent (E) of at most %4 digits.");
    // Floor Values: an exponent, negative or not, and no sign of their own.
    if (n == QLatin1String("Spec_4") || n == QLatin1String("tb_Trans_10"))
        return number("%1 takes a number of at most %2 digits: digits, one decimal separator (%3) and an exponent "
                      "(E or E-) of at most %4 digits.");
    // Start and End: a sign.
    if (n == QLatin1String("tb_Trans_0") || n == QLatin1String("tb_Trans_5") || n == QLatin1String("tb_Trans_2") ||
        n == QLatin1String("tb_Trans_7"))
        return number("%1 takes a number of at most %2 digits: digits, one decimal separator (%3) and one minus sign.");
    if (n == QLatin1String("tb_Places")) return Translate(QStringLiteral("%1 takes one digit from 1 to 9.")).arg(name);
    if (n == QLatin1String("tb_Trans_4")) return Translate(QStringLiteral("%1 takes one digit.")).arg(name);
    // Percentages and step sizes.
    return number("%1 takes a number of at most %2 digits: digits and one decimal separator (%3).");
}

// What a wizard's number box takes, named by the caption over it.
QString ruleOf(const QLineEdit* edit) {
    QString name;
    if (auto* l = qobject_cast<QLabel*>(edit->property("nameLabel").value<QObject*>())) name = l->text();
    return boxRule(edit, name);
}

// Says beside a wizard's number box what it takes; the box keeps what was
// typed.
void sayRule(QLineEdit* edit) { platform::sayBeside(edit, ruleOf(edit)); }

// A number box of a wizard named by `caption`: a paste or a drop takes what
// typing its keys through `rule` takes, no more digits than a number keeps;
// a text refused says what the box takes.
void takeExactNumber(QLineEdit* edit, QLabel* caption, platform::KeyRule rule) {
    edit->setProperty("nameLabel", QVariant::fromValue<QObject*>(caption));
    platform::takeOnlyTypedText(
        edit,
        [rule](QChar key, const QString& text, int caret,
                                 int selection) -> std::optional<platform::TypedText> {
            std::optional<platform::TypedText> next = rule(key, text, caret, selection);
            if (next && beyondExactNumber(next->text)) return std::nullopt;
            return next;
        },
        true, {}, [edit] { sayRule(edit); });
    // A "." typed where the numbers take "," (or the other way round) stays
    // in the box, marked, until it is mended: no value joins its digits
    // (0.01 % of full scale never becomes 001).
    platform::holdOtherDecimalSign(
        edit, [] { return sep(); },
        [rule](QChar key, const QString& text, int start, int length) {
            return rule(key, text, start, length).has_value();
        },
        [edit] { return ruleOf(edit); });
}

// The first of the boxes that holds the other decimal sign, said beside it
// and given the focus: the wizard takes no value from it before it is mended.
template <typename Boxes>
bool heldOtherSign(const Boxes& boxes) {
    for (QLineEdit* e : boxes) {
        if (e && platform::holdsOtherDecimalSign(e)) {
            platform::sayOtherDecimalSign(e);
            return true;
        }
    }
    return false;
}

bool validatingReason(const QFocusEvent* f) {
    return f->reason() != Qt::PopupFocusReason && f->reason() != Qt::ActiveWindowFocusReason;
}

} // namespace

QLabel* panelLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(twipsToPixels(left), twipsToPixels(top));
    l->adjustSize();
    return l;
}

QLabel* panelHeading(QWidget* parent, const char* name, const char* text, int top) {
    QLabel* l = panelLabel(parent, name, Translate(QString::fromLatin1(text)), 120, top);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 192));
    l->setPalette(p);
    l->adjustSize();
    return l;
}

QIcon panelPicture(const QString& name) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("ok")) {
        p.setPen(QPen(QColor(0, 140, 0), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygon({QPoint(6, 17), QPoint(13, 25), QPoint(26, 7)}));
    } else if (name == QLatin1String("select")) {
        p.setPen(QPen(QColor(120, 90, 0), 1.5));
        p.setBrush(QColor(250, 210, 90));
        QPainterPath folder;
        folder.moveTo(3, 8);
        folder.lineTo(12, 8);
        folder.lineTo(14, 11);
        folder.lineTo(29, 11);
        folder.lineTo(29, 27);
        folder.lineTo(3, 27);
        folder.closeSubpath();
        p.drawPath(folder);
    } else if (name == QLatin1String("clear")) {
        p.setPen(QPen(QColor(200, 0, 0), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(8, 8, 24, 24);
        p.drawLine(24, 8, 8, 24);
    } else if (name == QLatin1String("preview")) {
        p.setPen(QPen(QColor(40, 40, 40), 3));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QPointF(13, 13), 8, 8);
        p.setPen(QPen(QColor(40, 40, 40), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(19, 19, 28, 28);
    }
    return QIcon(pm);
}

// ---------------------------------------------------------------------------
// The Test Wizard

TestWizard::TestWizard(frm_Editor& owner, QFrame* frame) : QObject(frame), owner_(owner), frame_(frame) {
    panelHeading(frame, "lbl_Heading", "Test Wizard...", 60);
    // Captions over the boxes, left to right.
    struct Place { int left, width; };
    const Place at[] = {{120, 1300}, {1500, 1300}, {2880, 1100}, {4060, 900}, {5040, 1300},
                        {6420, 1100}, {7600, 1100}, {8780, 1100}};
    constexpr int captionTop = 420, boxTop = 660;
    Label9 = panelLabel(frame, "Label9", Translate(QStringLiteral("Reading")), at[0].left, captionTop);
    Label10 = panelLabel(frame, "Label10", Translate(QStringLiteral("Full scale")), at[1].left, captionTop);
    lbl_StepSize = panelLabel(frame, "lbl_StepSize", Translate(QStringLiteral("Step Size")), at[2].left, captionTop);
    panelLabel(frame, "lbl_Places", Translate(QStringLiteral("Resolution")), at[3].left, captionTop);
    panelLabel(frame, "lbl_Units", Translate(QStringLiteral("Units")), at[4].left, captionTop);
    Label1 = panelLabel(frame, "Label1", Translate(QStringLiteral("% Reading")), at[5].left, captionTop);
    Label4 = panelLabel(frame, "Label4", Translate(QStringLiteral("% FS")), at[6].left, captionTop);
    panelLabel(frame, "lbl_Floor", Translate(QStringLiteral("Floor Value")), at[7].left, captionTop);
    for (QLabel* l : {Label9, Label10, Label1, Label4}) l->setMinimumWidth(twipsToPixels(1100));

    Spec[0] = box(frame, QStringLiteral("Spec_0"), at[0].left, boxTop, at[0].width, this);
    Spec[1] = box(frame, QStringLiteral("Spec_1"), at[1].left, boxTop, at[1].width, this);
    num_Step_Size = box(frame, QStringLiteral("num_Step_Size"), at[2].left, boxTop, at[2].width, this);
    tb_Places = box(frame, QStringLiteral("tb_Places"), at[3].left, boxTop, at[3].width, this);
    tb_Units = box(frame, QStringLiteral("tb_Units"), at[4].left, boxTop, at[4].width, this);
    tb_Units->setContextMenuPolicy(Qt::NoContextMenu);
    for (int i = 2; i < 5; ++i)
        Spec[size_t(i)] = box(frame, QStringLiteral("Spec_%1").arg(i), at[i + 3].left, boxTop, at[i + 3].width, this);
    OKButton = okButton(frame, "OKButton");
    new CornerKeeper(frame, OKButton);
    chk_MultiLine = check(frame, "chk_MultiLine", "Multi-line", at[0].left, 1080);
    chK_PPM_Reading = check(frame, "chK_PPM_Reading", "PPM", at[5].left, 1080);
    chk_PPM_Range = check(frame, "chk_PPM_Range", "PPM", at[6].left, 1080);
    num_Step_Size->setEnabled(false);
    lbl_StepSize->setEnabled(false);
    for (size_t i = 0; i < designedLeft_.size(); ++i) designedLeft_[i] = twipsToPixels(at[i].left);
    layOutColumns();
    // A paste or a drop takes what typing its keys takes.
    const SpecField specFields[5] = {SpecField::Spec0, SpecField::Spec1, SpecField::Spec2, SpecField::Spec3,
                                     SpecField::Spec4};
    QLabel* const captions[5] = {Label9, Label10, Label1, Label4, frame->findChild<QLabel*>(QStringLiteral("lbl_Floor"))};
    for (size_t i = 0; i < 5; ++i) takeExactNumber(Spec[i], captions[i], specRule(specFields[i]));
    takeExactNumber(num_Step_Size, lbl_StepSize, specRule(SpecField::StepSize));
    // The units go into the step's Units column: one line, no longer than it.
    tb_Units->setMaxLength(columnMaxLength(ds::Col::Units));
    platform::takeOnlyOneLine(tb_Units);
    platform::setBoxCaption(tb_Units, frame->findChild<QLabel*>(QStringLiteral("lbl_Units")));
    tb_Places->setProperty("nameLabel", QVariant::fromValue<QObject*>(frame->findChild<QLabel*>(QStringLiteral("lbl_Places"))));
    platform::takeOnlyTypedText(tb_Places, specRule(SpecField::Places), true, {}, [this] { sayRule(tb_Places); });
    // A "." or "," typed into it stays, marked, until it is deleted: no
    // digit after it replaces the one before (`1 0 0 . 0 2` is not 2).
    platform::holdOtherDecimalSign(
        tb_Places, [] { return sep(); },
        [](QChar key, const QString& text, int, int length) { return placesTakes(key, text, length); },
        [this] { return ruleOf(tb_Places); });
    // The units go into the steps' Units column: a key past its size is
    // said, not dropped.
    platform::sayKeysPastLength(tb_Units);

    new ReturnPressesOk(OKButton, {chk_MultiLine, chK_PPM_Reading, chk_PPM_Range});
    connect(OKButton, &QToolButton::clicked, this, [this] { OKButton_Click(owner_.ctrlHeld()); });
    connect(chk_MultiLine, &QCheckBox::toggled, this, [this] { chk_MultiLine_Click(); });
    connect(chK_PPM_Reading, &QCheckBox::toggled, this, [this] { chK_PPM_Reading_Click(); });
    connect(chk_PPM_Range, &QCheckBox::toggled, this, [this] { chk_PPM_Range_Click(); });
}

ds::TestWizardPanel TestWizard::fields() const {
    ds::TestWizardPanel p;
    for (size_t i = 0; i < 5; ++i) p.Spec[i] = Spec[i]->text();
    p.tb_Places = tb_Places->text();
    p.tb_Units = tb_Units->text();
    p.num_Step_Size = num_Step_Size->text();
    p.chK_PPM_Reading = chK_PPM_Reading->isChecked();
    p.chk_PPM_Range = chk_PPM_Range->isChecked();
    p.chk_MultiLine = chk_MultiLine->isChecked();
    return p;
}

void TestWizard::setFields(const ds::TestWizardPanel& p) {
    for (size_t i = 0; i < 5; ++i)
        if (Spec[i]->text() != p.Spec[i]) Spec[i]->setText(p.Spec[i]);
    if (tb_Places->text() != p.tb_Places) tb_Places->setText(p.tb_Places);
    if (num_Step_Size->text() != p.num_Step_Size) num_Step_Size->setText(p.num_Step_Size);
}

void TestWizard::OKButton_Click(bool ctrl) {
    const frm_Editor::CommandScope scope(owner_);
    try {
        if (heldOtherSign(
                std::initializer_list<QLineEdit*>{Spec[0], Spec[1], Spec[2], Spec[3], Spec[4], num_Step_Size, tb_Places}))
            return;
        Designer& d = owner_.designer();
        d.WizardCtrlHeld = ctrl;
        ds::TestWizardPanel p = fields();
        if (p.chk_MultiLine) ds::DoMultiStep(d.editor(), p, d.wizardView(), d.WizardCtrlHeld);
        else ds::DoSingleStep(d.editor(), p, d.wizardView());
        setFields(p);
        QCoreApplication::processEvents();
        owner_.autoSizeColumns({ds::Col::TestValue, ds::Col::LowLimit, ds::Col::HighLimit});
        owner_.refreshGrid();
        // Also after a refusal: the OK counts as a change.
        d.editor().MakeDirty();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.OKButton_Click"));
    }
}

void TestWizard::layOutColumns() {
    // Left to right: the caption over each box, the box, and the check box
    // under the two percentage columns.
    QLabel* const places = frame_->findChild<QLabel*>(QStringLiteral("lbl_Places"));
    QLabel* const units = frame_->findChild<QLabel*>(QStringLiteral("lbl_Units"));
    QLabel* const floor = frame_->findChild<QLabel*>(QStringLiteral("lbl_Floor"));
    struct Column {
        QLabel* caption;
        QLineEdit* box;
        QCheckBox* below;
    };
    const Column columns[8] = {{Label9, Spec[0], chk_MultiLine}, {Label10, Spec[1], nullptr},
                               {lbl_StepSize, num_Step_Size, nullptr}, {places, tb_Places, nullptr},
                               {units, tb_Units, nullptr}, {Label1, Spec[2], chK_PPM_Reading},
                               {Label4, Spec[3], chk_PPM_Range}, {floor, Spec[4], nullptr}};
    const int gap = twipsToPixels(80);
    int next = 0;
    for (size_t i = 0; i < 8; ++i) {
        const Column& c = columns[i];
        if (!c.caption || !c.box) continue;
        c.caption->adjustSize();
        const int left = std::max(designedLeft_[i], next);
        c.caption->move(left, c.caption->y());
        c.box->move(left, c.box->y());
        int right = left + std::max(c.caption->width(), c.box->width());
        // The Multi-line box lies under the first two columns; the PPM boxes
        // each under its own.
        if (c.below && c.below != chk_MultiLine) {
            c.below->move(left, c.below->y());
            right = std::max(right, left + c.below->sizeHint().width());
        } else if (c.below) {
            c.below->move(left, c.below->y());
        }
        next = right + gap;
    }
}

void TestWizard::chk_MultiLine_Click() {
    const bool multi = chk_MultiLine->isChecked();
    Label9->setText(multi ? Translate(QStringLiteral("Start Value")) : Translate(QStringLiteral("Reading")));
    Label10->setText(multi ? Translate(QStringLiteral("End Value")) : Translate(QStringLiteral("Full Scale")));
    if (!multi) num_Step_Size->clear();
    num_Step_Size->setEnabled(multi);
    lbl_StepSize->setEnabled(multi);
    layOutColumns();
    if (frame_->isVisible()) Spec[0]->setFocus();
}

void TestWizard::chK_PPM_Reading_Click() {
    Label1->setText(chK_PPM_Reading->isChecked() ? Translate(QStringLiteral("PPM Reading")) : Translate(QStringLiteral("% Reading")));
    layOutColumns();
    if (frame_->isVisible()) Spec[2]->setFocus();
}

void TestWizard::chk_PPM_Range_Click() {
    Label4->setText(chk_PPM_Range->isChecked() ? Translate(QStringLiteral("PPM FS")) : Translate(QStringLiteral("% FS")));
    layOutColumns();
    if (frame_->isVisible()) Spec[3]->setFocus();
}

void TestWizard::clear() {
    for (QLineEdit* e : Spec) e->clear();
    num_Step_Size->clear();
    tb_Units->clear();
    tb_Places->setText(QStringLiteral("2"));
    chk_MultiLine->setChecked(false);
    chK_PPM_Reading->setChecked(false);
    chk_PPM_Range->setChecked(false);
}

void TestWizard::focusBox(ds::WizardBox b) {
    QLineEdit* target = nullptr;
    switch (b) {
    case ds::WizardBox::Spec0: target = Spec[0]; break;
    case ds::WizardBox::Spec1: target = Spec[1]; break;
    case ds::WizardBox::Spec2: target = Spec[2]; break;
    case ds::WizardBox::Spec3: target = Spec[3]; break;
    case ds::WizardBox::Spec4: target = Spec[4]; break;
    case ds::WizardBox::Places: target = tb_Places; break;
    case ds::WizardBox::StepSize: target = num_Step_Size; break;
    default: return;
    }
    if (target->isVisible() && target->isEnabled()) target->setFocus();
}

int TestWizard::specIndex(QObject* o) const {
    for (int i = 0; i < 5; ++i)
        if (Spec[size_t(i)] == o) return i;
    return -1;
}

bool TestWizard::eventFilter(QObject* o, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(o);
    if (!edit) return false;
    const int spec = specIndex(o);
    try {
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            const std::optional<QChar> ch = typedChar(k);
            if (!ch) return false;
            if (*ch == QChar(13)) {
                // Ctrl+Enter in a Test Wizard box runs the OK (Ctrl held: backwards).
                if (spec >= 0 && (k->modifiers().testFlag(Qt::ControlModifier) || owner_.ctrlHeld())) {
                    OKButton_Click(true);
                    edit->setFocus();
                    edit->setSelection(0, 100);
                    return true;
                }
                sendTab(edit);
                return true;
            }
            if (edit == tb_Units) return false;
            // The keypad's decimal key types the user's decimal symbol.
            if (platform::retypeKeypadDecimal(edit, k, sep())) return true;
            SpecField field = SpecField::Places;
            if (spec >= 0) field = SpecField(spec);
            else if (edit == num_Step_Size) field = SpecField::StepSize;
            const int selected = int(edit->selectedText().size());
            if (!specCharAdmitted(field, *ch, edit->text(), selected, sep())) {
                // No key vanishes without a word (a shortcut's control
                // character is no key typed).
                if (ch->isPrint()) sayRule(edit);
                return true;
            }
            if (edit == tb_Places) {
                // One digit: a new one replaces it only where it is selected.
                if (*ch != QChar(8) && !placesTakes(*ch, edit->text(), selected)) {
                    sayRule(edit);
                    return true;
                }
                return false;
            }
            if (*ch != QChar(8) && beyondExactNumber(typedInto(edit, *ch))) {
                sayRule(edit);
                return true;
            }
            return false;
        }
        case QEvent::FocusIn:
            // A box that holds a marked sign gets the focus back to be
            // mended (a click elsewhere does not end its entry), its caret
            // where it was: selected, the next keys would replace it.
            if (platform::holdsOtherDecimalSign(edit)) return false;
            if (edit == tb_Units) edit->selectAll();
            else edit->setSelection(0, 100);
            return false;
        case QEvent::FocusOut: {
            if (!validatingReason(static_cast<QFocusEvent*>(e))) return false;
            if (spec >= 0) {
                QString floorText = Spec[4]->text();
                const QString shown = specValidate(spec, edit->text(), floorText, sep());
                if (spec != 4 && Spec[4]->text() != floorText) Spec[4]->setText(floorText);
                if (edit->text() != shown) edit->setText(shown);
            } else if (edit == num_Step_Size) {
                const QString shown = stepSizeValidate(edit->text(), sep());
                if (edit->text() != shown) edit->setText(shown);
            }
            return false;
        }
        case QEvent::MouseButtonPress:
            return edit == tb_Units && symbolsOnRightClick(owner_, edit, e);
        default:
            return false;
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.Spec_KeyPress"));
        return true;
    }
}

// ---------------------------------------------------------------------------
// The Transducer Wizard

TransducerWizard::TransducerWizard(frm_Editor& owner, QFrame* frame) : QObject(frame), owner_(owner), frame_(frame) {
    panelHeading(frame, "lbl_Heading", "Transducer Wizard...", 60);
    auto blockHeading = [&](const char* name, const char* text, int left) {
        QLabel* l = panelLabel(frame, name, Translate(QString::fromLatin1(text)), left, 360);
        QFont f = l->font();
        f.setUnderline(true);
        l->setFont(f);
        l->adjustSize();
    };
    blockHeading("lbl_Input", "Input", 120);
    blockHeading("lbl_Output", "Output", 2640);
    constexpr int cap1 = 600, row1 = 840, cap2 = 1260, row2 = 1500, w = 1100;
    // In the focus order: input Start, End, Units, Step; output Start, End,
    // Units, Resolution; % Reading, % FS, Floor Value; OK.
    lbl_StartInput = panelLabel(frame, "lbl_StartInput", Translate(QStringLiteral("Start")), 120, cap1);
    lbl_EndInput = panelLabel(frame, "lbl_EndInput", Translate(QStringLiteral("End")), 1320, cap1);
    panelLabel(frame, "lbl_InputUnits", Translate(QStringLiteral("Units")), 120, cap2);
    panelLabel(frame, "lbl_InputStep", Translate(QStringLiteral("Step Size")), 1320, cap2);
    lbl_StartOutput = panelLabel(frame, "lbl_StartOutput", Translate(QStringLiteral("Start")), 2640, cap1);
    panelLabel(frame, "lbl_EndOutput", Translate(QStringLiteral("End")), 3840, cap1);
    panelLabel(frame, "lbl_OutputUnits", Translate(QStringLiteral("Units")), 2640, cap2);
    panelLabel(frame, "lbl_Resolution", Translate(QStringLiteral("Resolution")), 3840, cap2);
    Label7 = panelLabel(frame, "Label7", Translate(QStringLiteral("% Reading")), 5280, cap1);
    Label3 = panelLabel(frame, "Label3", Translate(QStringLiteral("% FS")), 6480, cap1);
    panelLabel(frame, "lbl_TFloor", Translate(QStringLiteral("Floor Value")), 7680, cap1);
    for (QLabel* l : {Label7, Label3}) l->setMinimumWidth(twipsToPixels(1100));

    tb_Trans[0] = box(frame, QStringLiteral("tb_Trans_0"), 120, row1, w, this);
    tb_Trans[5] = box(frame, QStringLiteral("tb_Trans_5"), 1320, row1, w, this);
    rtb_Trans_I_units = box(frame, QStringLiteral("rtb_Trans_I_units"), 120, row2, w, this);
    tb_Trans[6] = box(frame, QStringLiteral("tb_Trans_6"), 1320, row2, w, this);
    tb_Trans[2] = box(frame, QStringLiteral("tb_Trans_2"), 2640, row1, w, this);
    tb_Trans[7] = box(frame, QStringLiteral("tb_Trans_7"), 3840, row1, w, this);
    rtb_Trans_O_units = box(frame, QStringLiteral("rtb_Trans_O_units"), 2640, row2, w, this);
    tb_Trans[4] = box(frame, QStringLiteral("tb_Trans_4"), 3840, row2, w, this);
    tb_Trans[8] = box(frame, QStringLiteral("tb_Trans_8"), 5280, row1, w, this);
    tb_Trans[9] = box(frame, QStringLiteral("tb_Trans_9"), 6480, row1, w, this);
    tb_Trans[10] = box(frame, QStringLiteral("tb_Trans_10"), 7680, row1, w, this);
    for (QLineEdit* u : {rtb_Trans_I_units, rtb_Trans_O_units}) u->setContextMenuPolicy(Qt::NoContextMenu);
    // A paste or a drop takes what typing its keys takes.
    const std::pair<int, const char*> transCaptions[] = {{0, "lbl_StartInput"}, {5, "lbl_EndInput"},
                                                         {6, "lbl_InputStep"},  {2, "lbl_StartOutput"},
                                                         {7, "lbl_EndOutput"},  {4, "lbl_Resolution"},
                                                         {8, "Label7"},         {9, "Label3"},
                                                         {10, "lbl_TFloor"}};
    for (const auto& [i, caption] : transCaptions)
        takeExactNumber(tb_Trans[size_t(i)], frame->findChild<QLabel*>(QString::fromLatin1(caption)), transRule(i));
    // The units go into the steps' Units columns: one line, no longer than them.
    rtb_Trans_I_units->setMaxLength(columnMaxLength(ds::Col::InputUnits));
    rtb_Trans_O_units->setMaxLength(columnMaxLength(ds::Col::Units));
    for (QLineEdit* u : {rtb_Trans_I_units, rtb_Trans_O_units}) {
        platform::takeOnlyOneLine(u);
        platform::sayKeysPastLength(u);
    }
    platform::setBoxCaption(rtb_Trans_I_units, frame->findChild<QLabel*>(QStringLiteral("lbl_InputUnits")));
    platform::setBoxCaption(rtb_Trans_O_units, frame->findChild<QLabel*>(QStringLiteral("lbl_OutputUnits")));
    cmd_T_OK = okButton(frame, "cmd_T_OK");
    new CornerKeeper(frame, cmd_T_OK);
    chk_Span = check(frame, "chk_Span", "Span", 6480, 1560);
    chK_T_PPM_Reading = check(frame, "chK_T_PPM_Reading", "PPM", 5280, 1260);
    chk_T_PPM_Range = check(frame, "chk_T_PPM_Range", "PPM", 6480, 1260);

    layOutTolerance();

    new ReturnPressesOk(cmd_T_OK, {chK_T_PPM_Reading, chk_T_PPM_Range, chk_Span});
    connect(cmd_T_OK, &QToolButton::clicked, this, [this] { cmd_T_OK_Click(); });
    connect(chK_T_PPM_Reading, &QCheckBox::toggled, this, [this] { chK_T_PPM_Reading_Click(); });
    connect(chk_T_PPM_Range, &QCheckBox::toggled, this, [this] { rangeCaption(); });
    connect(chk_Span, &QCheckBox::toggled, this, [this] { rangeCaption(); });
}

ds::TransducerPanel TransducerWizard::fields() const {
    ds::TransducerPanel p;
    for (size_t i = 0; i < tb_Trans.size(); ++i)
        if (tb_Trans[i]) p.tb_Trans[i] = tb_Trans[i]->text();
    p.rtb_Trans_I_units = rtb_Trans_I_units->text();
    p.rtb_Trans_O_units = rtb_Trans_O_units->text();
    p.chK_T_PPM_Reading = chK_T_PPM_Reading->isChecked();
    p.chk_T_PPM_Range = chk_T_PPM_Range->isChecked();
    p.chk_Span = chk_Span->isChecked();
    return p;
}

void TransducerWizard::setFields(const ds::TransducerPanel& p) {
    for (size_t i = 0; i < tb_Trans.size(); ++i)
        if (tb_Trans[i]) tb_Trans[i]->setText(p.tb_Trans[i]);
    rtb_Trans_I_units->setText(p.rtb_Trans_I_units);
    rtb_Trans_O_units->setText(p.rtb_Trans_O_units);
    chK_T_PPM_Reading->setChecked(p.chK_T_PPM_Reading);
    chk_T_PPM_Range->setChecked(p.chk_T_PPM_Range);
    chk_Span->setChecked(p.chk_Span);
}

void TransducerWizard::cmd_T_OK_Click() {
    const frm_Editor::CommandScope scope(owner_);
    try {
        if (heldOtherSign(tb_Trans)) return;
        Designer& d = owner_.designer();
        const ds::TransducerPanel p = fields();
        if (const auto refused =
                checkTransducerFields(p, lbl_StartInput->text(), lbl_StartOutput->text(), lbl_EndInput->text(), sep())) {
            core::sMsgBox(refused->message, 16, QStringLiteral("Warning"));
            focusBox(refused->box);
            return;
        }
        ds::CreateT_DataSheet(d.editor(), p, d.wizardView());
        QCoreApplication::processEvents();
        if (core::readNumber(core::trimBlanks(p.tb_Trans[4]), sep()).value_or(0) > 4) d.AutoSizeGrid();
        owner_.refreshGrid();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.cmd_T_OK_Click"));
    }
}

void TransducerWizard::layOutTolerance() {
    QLabel* const floor = frame_->findChild<QLabel*>(QStringLiteral("lbl_TFloor"));
    struct Column {
        QLabel* caption;
        QLineEdit* box;
        std::initializer_list<QCheckBox*> below;
        int designedLeft;   // twips
    };
    const Column columns[] = {{Label7, tb_Trans[8], {chK_T_PPM_Reading}, 5280},
                              {Label3, tb_Trans[9], {chk_T_PPM_Range, chk_Span}, 6480},
                              {floor, tb_Trans[10], {}, 7680}};
    const int gap = twipsToPixels(100);
    int next = 0;
    for (const Column& c : columns) {
        if (!c.caption || !c.box) continue;
        c.caption->adjustSize();
        const int left = std::max(twipsToPixels(c.designedLeft), next);
        c.caption->move(left, c.caption->y());
        c.box->move(left, c.box->y());
        int right = left + std::max(c.caption->width(), c.box->width());
        for (QCheckBox* b : c.below) {
            if (!b) continue;
            b->move(left, b->y());
            right = std::max(right, left + b->sizeHint().width());
        }
        next = right + gap;
    }
}

void TransducerWizard::chK_T_PPM_Reading_Click() {
    Label7->setText(chK_T_PPM_Reading->isChecked() ? Translate(QStringLiteral("PPM Reading")) : Translate(QStringLiteral("% Reading")));
    layOutTolerance();
    if (frame_->isVisible()) tb_Trans[8]->setFocus();
}

void TransducerWizard::rangeCaption() {
    Label3->setText(Translate(transRangeCaption(chk_T_PPM_Range->isChecked(), chk_Span->isChecked())));
    layOutTolerance();
    if (frame_->isVisible()) tb_Trans[9]->setFocus();
}

void TransducerWizard::clear() {
    for (QLineEdit* e : tb_Trans)
        if (e) e->clear();
    rtb_Trans_I_units->clear();
    rtb_Trans_O_units->clear();
    chK_T_PPM_Reading->setChecked(false);
    chk_T_PPM_Range->setChecked(false);
    chk_Span->setChecked(false);
}

void TransducerWizard::focusBox(ds::WizardBox b) {
    if (b == ds::WizardBox::TransInputStart) focusBox(TransBox::InputStart);
    else if (b == ds::WizardBox::TransInputEnd) focusBox(TransBox::InputEnd);
    else if (b == ds::WizardBox::TransStep) focusBox(TransBox::StepSize);
}

void TransducerWizard::focusBox(TransBox b) {
    QLineEdit* target = nullptr;
    switch (b) {
    case TransBox::InputStart: target = tb_Trans[0]; break;
    case TransBox::InputUnits: target = rtb_Trans_I_units; break;
    case TransBox::OutputStart: target = tb_Trans[2]; break;
    case TransBox::OutputUnits: target = rtb_Trans_O_units; break;
    case TransBox::StepSize: target = tb_Trans[6]; break;
    case TransBox::InputEnd: target = tb_Trans[5]; break;
    case TransBox::OutputEnd: target = tb_Trans[7]; break;
    case TransBox::Resolution: target = tb_Trans[4]; break;
    }
    if (target && target->isVisible()) target->setFocus();
}

int TransducerWizard::transIndex(QObject* o) const {
    for (int i = 0; i < int(tb_Trans.size()); ++i)
        if (tb_Trans[size_t(i)] && tb_Trans[size_t(i)] == o) return i;
    return -1;
}

bool TransducerWizard::eventFilter(QObject* o, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(o);
    if (!edit) return false;
    const int index = transIndex(o);
    const bool unitBox = edit == rtb_Trans_I_units || edit == rtb_Trans_O_units;
    try {
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            const std::optional<QChar> ch = typedChar(k);
            if (!ch) return false;
            if (*ch == QChar(13)) {
                sendTab(edit);
                return true;
            }
            if (unitBox || index < 0) return false;
            // The keypad's decimal key types the user's decimal symbol.
            if (platform::retypeKeypadDecimal(edit, k, sep())) return true;
            // The Resolution holds one character.
            if (index == 4 && *ch != QChar(8) && !edit->text().isEmpty() && !edit->hasSelectedText()) {
                if (ch->isPrint()) sayRule(edit);
                return true;
            }
            switch (transCharVerdict(index, *ch, edit->text(), sep())) {
            case TransKey::Refuse:
                // No key vanishes without a word (a shortcut's control
                // character is no key typed).
                if (ch->isPrint()) sayRule(edit);
                return true;
            case TransKey::Admit:
                if (*ch != QChar(8) && beyondExactNumber(typedInto(edit, *ch))) {
                    sayRule(edit);
                    return true;
                }
                return false;
            case TransKey::AppendExponent:
                edit->setText(edit->text() + QStringLiteral("E-"));
                edit->setCursorPosition(int(edit->text().size()));
                return true;
            }
            return false;
        }
        case QEvent::FocusIn:
            // As in the Test Wizard: a box that holds a marked sign keeps
            // its caret.
            if (platform::holdsOtherDecimalSign(edit)) return false;
            if (unitBox) edit->selectAll();
            else edit->setSelection(0, 100);
            return false;
        case QEvent::FocusOut: {
            if (unitBox || index < 0 || !validatingReason(static_cast<QFocusEvent*>(e))) return false;
            const QString shown = transValidate(index, edit->text(), sep());
            if (edit->text() != shown) edit->setText(shown);
            QLineEdit* floorBox = tb_Trans[10];
            if (floorBox->text().contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
                const QString plain = exponentToPlain(floorBox->text(), sep());
                if (plain != floorBox->text()) floorBox->setText(plain);
            }
            return false;
        }
        case QEvent::MouseButtonPress:
            return unitBox && symbolsOnRightClick(owner_, edit, e);
        default:
            return false;
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.tb_Trans_KeyPress"));
        return true;
    }
}

} // namespace tsl::designer
