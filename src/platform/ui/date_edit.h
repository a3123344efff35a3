#pragma once
// A small date entry box on QLineEdit: the date is typed in a date pattern
// (the user's short date by default) or picked from a calendar that the
// button at the box's right end (or F4, Alt+Down) drops down. Only digits
// and the pattern's separators are taken, typed or pasted or dropped, and
// letters only where the pattern names months or days and only as far as
// they begin such a name ("abc" begins none). The box may be empty; text that is no date when the box loses the focus (to
// anything but its own menu or calendar) goes back to the last date it held.
#include <QDate>
#include <QLineEdit>
#include <optional>

class QCalendarWidget;

namespace tsl::platform {

class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The pattern in Qt's notation ("dd/MM/yyyy"); a two-digit year is
    // shown with four digits.
    void setFormat(const QString& format);
    QString format() const { return format_; }

    // The date the text reads as; nullopt when the box is empty or holds no
    // date.
    std::optional<QDate> date() const;
    // Shows a date (an invalid date empties the box).
    void setDate(const QDate& date);

    // The calendar drop-down (nullptr while it was never opened).
    QCalendarWidget* calendar() const { return calendar_; }
    void showCalendar();

Q_SIGNALS:
    // The box came to hold another date: typed, picked or set.
    void dateChanged(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::optional<QDate> parse(const QString& text) const;
    // Whether the box takes the key `c` typed into `text` over the `length`
    // characters from `start`.
    bool admits(QChar c, const QString& text, int start, int length) const;
    void textWasEdited();

    QString format_;
    QDate last_;               // the last date the box held (invalid: empty)
    QWidget* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
};

// The user's short date pattern with a four-digit year; where it names the
// month, as the program's language writes such a date (displayDateFormat).
QString shortDatePattern();

} // namespace tsl::platform
