/*
 * A QLineEdit for dates that checks each typed, pasted or dropped character through admits and
 * reads its text in the pattern kept in format_, retrying with leading zeros optional. last_ holds
 * the last date reported, so dateChanged fires only on a change: from setDate, from textWasEdited
 * after each user edit, or from a calendar pick. When the box loses the focus, text that reads as
 * no date goes back to last_. Letters are taken only when the pattern names months or days, and
 * only while the run of letters around the caret begins such a name in displayLocale.
 */
#include "platform/ui/date_edit.h"

#include "platform/display_locale.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/entry_box.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

namespace tsl::platform {

namespace {

// A small calendar picture for the drop-down button.
QIcon calendarIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(176, 48, 48));
    p.setPen(QColor(96, 96, 96));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 4; x <= 12; x += 3) p.drawPoint(x, y);
    return QIcon(pm);
}

// A character of the month or day names of the shown dates (the dot of
// the French "déc.").
bool inNames(QChar c) {
    // It checks the twelve months and seven days, each in its short and long form.
    const QLocale loc = displayLocale();
    for (int i = 1; i <= 12; ++i)
        if (loc.monthName(i, QLocale::ShortFormat).contains(c) || loc.monthName(i, QLocale::LongFormat).contains(c))
            return true;
    for (int i = 1; i <= 7; ++i)
        if (loc.dayName(i, QLocale::ShortFormat).contains(c) || loc.dayName(i, QLocale::LongFormat).contains(c)) return true;
    return false;
}

// Whether `run` (letters typed together) begins a month or day name of the
// shown dates.
bool beginsName(const QString& run) {
    const QLocale loc = displayLocale();
    auto begins = [&run](const QString& name) { return name.startsWith(run, Qt::CaseInsensitive); };
    for (int i = 1; i <= 12; ++i)
        if (begins(loc.monthName(i, QLocale::ShortFormat)) || begins(loc.monthName(i, QLocale::LongFormat))) return true;
    for (int i = 1; i <= 7; ++i)
        if (begins(loc.dayName(i, QLocale::ShortFormat)) || begins(loc.dayName(i, QLocale::LongFormat))) return true;
    return false;
}

} // namespace

QString shortDatePattern() {
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // The check keeps an existing "yyyy" from becoming "yyyyyyyy"; "d/M/yy" becomes "d/M/yyyy".
    if (!f.contains(QLatin1String("yyyy"))) f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return displayDateFormat(f);
}

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent), format_(shortDatePattern()) {
    QAction* drop = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("calendarButton"));
    connect(drop, &QAction::triggered, this, &DateEdit::showCalendar);
    connect(this, &QLineEdit::textEdited, this, &DateEdit::textWasEdited);
    // A paste or a drop takes what typing the same keys takes.
    takeOnlyTypedText(this, admitting([this](QChar key, const QString& text, int caret, int selection) {
                          return admits(key, text, caret, selection);
                      }));
}

bool DateEdit::admits(QChar c, const QString& text, int start, int length) const {
    // Digits and the pattern's own separators only, and letters where the
    // pattern names months or days, as far as they begin such a name.
    const bool separator = !c.isLetterOrNumber() && format_.contains(c);
    if (c.isDigit() || separator) return true;
    const bool named = (c.isLetter() || inNames(c)) &&
                       (format_.contains(QLatin1String("MMM")) || format_.contains(QLatin1String("ddd")));
    if (!named) return false;
    // The key is tried in the text it would make. With "12 De", the caret at 5 and 'c' typed, the
    // run widens back over "De" to "Dec", which begins a short month name in an English display
    // locale; 'x' would make "Dex" and is refused.
    QString after = text;
    after.replace(start, length, c);
    // A name's dots count as part of the run, so an abbreviation with its dot is read as one word.
    auto inRun = [](QChar ch) { return ch.isLetter() || (!ch.isDigit() && !ch.isSpace() && inNames(ch)); };
    qsizetype b = start, e = start + 1;
    while (b > 0 && inRun(after.at(b - 1))) --b;
    while (e < after.size() && inRun(after.at(e))) ++e;
    return beginsName(after.mid(b, e - b));
}

void DateEdit::setFormat(const QString& format) {
    // The date is read in the old pattern before the switch, so the text is written again in the
    // new one; text that reads as no date is left as it is.
    const std::optional<QDate> d = date();
    format_ = format;
    if (!format_.contains(QLatin1String("yyyy"))) format_.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    if (d) setText(displayLocale().toString(*d, format_));
}

std::optional<QDate> DateEdit::parse(const QString& text) const {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const QLocale loc = displayLocale();
    QDate d = loc.toDate(t, format_);
    if (!d.isValid()) {
        // Days and months may be typed without their leading zeros.
        static const QRegularExpression day(QStringLiteral("(?<!d)dd(?!d)"));
        static const QRegularExpression month(QStringLiteral("(?<!M)MM(?!M)"));
        QString lenient = format_;
        lenient.replace(day, QStringLiteral("d")).replace(month, QStringLiteral("M"));
        d = loc.toDate(t, lenient);
    }
    if (!d.isValid()) return std::nullopt;
    return d;
}

std::optional<QDate> DateEdit::date() const { return parse(text()); }

void DateEdit::setDate(const QDate& d) {
    setText(d.isValid() ? displayLocale().toString(d, format_) : QString());
    // An invalid date empties the box and reports QDate() only when a date was held before.
    if (d != last_) {
        last_ = d;
        Q_EMIT dateChanged(d);
    }
}

void DateEdit::textWasEdited() {
    const std::optional<QDate> d = date();
    // Half-typed text that reads as no date changes nothing: last_ stays, for focusOutEvent to
    // restore.
    if (d && *d != last_) {
        last_ = *d;
        Q_EMIT dateChanged(*d);
    } else if (text().trimmed().isEmpty() && last_.isValid()) {
        last_ = QDate();
        Q_EMIT dateChanged(QDate());
    }
}

void DateEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    const QString t = event->text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? int(selectedText().size()) : 0;
    // Keys with Control or Alt pass on to QLineEdit, so its shortcuts still work.
    if (!t.isEmpty() && t.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        !admits(t.at(0), text(), start, length)) {
        // The key is accepted so that it goes no further than the box.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Still being edited while its own menu or calendar is up.
    if (focusToOwnPopup(this, event)) return;
    // Empty text stays empty; anything unreadable goes back to last_, or empties the box when
    // there was none.
    if (!text().trimmed().isEmpty() && !date()) setText(last_.isValid() ? displayLocale().toString(last_, format_) : QString());
}

void DateEdit::showCalendar() {
    // The popup and calendar are built once, at the first opening; calendar() stays nullptr until
    // then.
    if (!popup_) {
        popup_ = new QWidget(this, Qt::Popup);
        popup_->setObjectName(QStringLiteral("calendarPopup"));
        auto* lay = new QVBoxLayout(popup_);
        lay->setContentsMargins(0, 0, 0, 0);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setGridVisible(true);
        calendar_->setLocale(displayLocale());
        lay->addWidget(calendar_);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& d) {
            popup_->hide();
            setDate(d);
            setFocus();
        });
        // activated covers a date chosen from the keyboard, which clicked does not.
        connect(calendar_, &QCalendarWidget::activated, this, [this](const QDate& d) {
            popup_->hide();
            setDate(d);
            setFocus();
        });
    }
    calendar_->setSelectedDate(date().value_or(QDate::currentDate()));
    popup_->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // The popup keeps its right edge on screen, and opens above the box when there is no room
        // below.
        if (at.x() + popup_->width() > area.right()) at.setX(area.right() - popup_->width());
        if (at.y() + popup_->height() > area.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
    }
    popup_->move(at);
    popup_->show();
    // The focus goes to the calendar so that arrow keys move its date at once.
    calendar_->setFocus();
}

} // namespace tsl::platform
