#pragma once
// A small number entry box on QLineEdit with format masks: "#" stands for an
// optional digit and "0" for a required one, the decimal point and thousands
// separator characters are set by the caller. While the box has the focus it
// shows the text as typed (edit mask: only digits, one decimal point and a
// leading minus are taken, and a paste or a drop takes only what typing its
// characters takes; a key or a text it does not take says what it takes in
// a note beside the box, which keeps its edit, and the keypad's decimal key
// types its decimal point); when it loses the
// focus (to anything but its own context menu) the value is shown with the
// display mask.
#include "platform/number_mask.h"

#include <QLineEdit>
#include <functional>
#include <optional>

namespace tsl::platform {

// Whether a box loses the focus to a popup of its own (its context menu, a
// calendar it opens): the box is still being edited, so it keeps its text and
// its selection as they are, and a Paste chosen from the menu goes where the
// user left the caret.
bool focusToOwnPopup(const QWidget* box, const QFocusEvent* event);

class MaskedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskedEdit(QWidget* parent = nullptr);

    void setDisplayFormat(const QString& mask) { displayFormat_ = mask; }
    void setEditFormat(const QString& mask) { editFormat_ = mask; }
    QString displayFormat() const { return displayFormat_; }
    QString editFormat() const { return editFormat_; }
    void setDecimalPoint(QChar c) { decimalPoint_ = c; }
    void setThousandsSeparator(QChar c) { thousands_ = c; }
    QChar decimalPoint() const { return decimalPoint_; }
    QChar thousandsSeparator() const { return thousands_; }

    // The number the box holds (nullopt when it is empty or not a number).
    std::optional<double> value() const;
    // Shows a value with the display mask.
    void setValue(double v);
    void setValue(const Decimal& v);
    // Re-shows the current value with the display mask.
    void reformat();
    // Selects the whole text, so that typing replaces it.
    void selectValue() { selectAll(); }

    // What the box holds besides its masks, so that the number kept is the
    // number typed: at most `wholeDigits` digits before the decimal point
    // (-1: as many as the edit mask has places there), at most `maxChars`
    // characters in all (0: what the digits, a point and a sign make), and
    // never more digits than a number keeps exactly (ExactDigits). A key or
    // a text put in at once beyond that is refused with a note beside the
    // box that names it (`name`) and says what it takes (`rule` when given,
    // else limitText()).
    void setLimits(const QString& name, int wholeDigits = -1, int maxChars = 0, const QString& rule = {});
    // The box's own rule of a key in place of its masks' and limits', for a
    // box whose number goes where another rule holds (a reading typed as its
    // cell takes it): what it admits typed over the selection of a text (a
    // key, a paste, a drop, a decimal sign it holds), and what its refusal
    // says (setLimits' `rule`).
    using KeyRule = std::function<bool(QChar key, const QString& text, int start, int length)>;
    void setKeyRule(KeyRule admits) { keyRule_ = std::move(admits); }
    // A digit past the decimals the box takes (a value judged or shifted by
    // as typed) is held in the box, marked and said, until it is mended
    // (holdRefusedKey), rather than refused and gone: no value is then taken
    // that the user did not type.
    void setHoldDigitsPastPlaces(bool hold) { holdPastPlaces_ = hold; }
    // The most digits before the point, after the point, and characters.
    int wholeDigits() const;
    int decimals() const;
    int maxChars() const;
    // What the box takes, as its refusal says it.
    QString limitText() const;

    // The digits of a number that a double keeps exactly.
    static constexpr int ExactDigits = 15;

Q_SIGNALS:
    void doubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int maxDecimals() const;
    // The focus went to the box's own popup and comes back from it.
    bool inOwnPopup_ = false;
    // Whether the box takes the key `c` typed into `text` over the `length`
    // characters from `start`.
    bool admits(QChar c, const QString& text, int start, int length) const;
    // Whether a key that the box takes as a character is refused because the
    // number would hold more than the box keeps.
    bool beyondLimits(const QString& after) const;
    // Whether the digit `c` typed over the selection is refused only because
    // it falls past the decimals the box takes.
    bool pastPlaces(QChar c, const QString& text, int start, int length) const;
    // Says limitText() beside the box.
    void sayRefusal();
    KeyRule keyRule_;
    bool holdPastPlaces_ = false;
    QString name_;
    QString rule_;
    int wholeDigits_ = -1;
    int maxChars_ = 0;

    QString displayFormat_ = QStringLiteral("###0.0####");
    QString editFormat_ = QStringLiteral("###0.0####");
    QChar decimalPoint_ = QLatin1Char('.');
    QChar thousands_ = QLatin1Char(',');
};

} // namespace tsl::platform
