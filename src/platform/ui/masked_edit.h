#pragma once
// A small number entry box on QLineEdit with format masks: "#" stands for an
// optional digit and "0" for a required one, the decimal point and thousands
// separator characters are set by the caller. While the box has the focus it
// shows the text as typed (edit mask: only digits, one decimal point and a
// leading minus are taken, and a paste or a drop takes only what typing its
// characters takes); when it loses the focus (to anything but its own
// context menu) the value is shown with the display mask.
#include "platform/number_mask.h"

#include <QLineEdit>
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
    // Re-shows the current value with the display mask.
    void reformat();
    // Selects the whole text, so that typing replaces it.
    void selectValue() { selectAll(); }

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

    QString displayFormat_ = QStringLiteral("###0.0####");
    QString editFormat_ = QStringLiteral("###0.0####");
    QChar decimalPoint_ = QLatin1Char('.');
    QChar thousands_ = QLatin1Char(',');
};

} // namespace tsl::platform
