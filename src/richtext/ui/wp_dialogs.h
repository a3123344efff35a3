#pragma once
// The small dialogs of the word-processor control (insert table, find,
// paragraph spacing, cell borders, zoom, page layout, ...): one form dialog
// that each command fills with its fields. Every field has an object name,
// so that a script can fill it in a test; every text passes through uiText.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace tsl::richtext {

class FormDialog : public QDialog {
    Q_OBJECT
public:
    // A dialog with its fields in a form and OK and Cancel (or only the
    // buttons added with addButton when withOkCancel is false).
    FormDialog(const QString& title, QWidget* parent = nullptr, bool withOkCancel = true);

    QSpinBox* addInt(const QString& name, const QString& label, int min, int max, int value);
    QDoubleSpinBox* addNumber(const QString& name, const QString& label, double min, double max, double value,
                              int decimals, const QString& suffix = QString());
    QCheckBox* addCheck(const QString& name, const QString& label, bool checked);
    QComboBox* addChoice(const QString& name, const QString& label, const QStringList& items, int current);
    QLineEdit* addText(const QString& name, const QString& label, const QString& text);
    QListWidget* addList(const QString& name, const QString& label, const QStringList& items, int current);
    // A button beside OK and Cancel; its action runs without closing.
    QPushButton* addButton(const QString& name, const QString& text, std::function<void()> action);
    // A length in twips shown in inches or centimetres, from minInches
    // (0, or less for an edge that may lie left of the margin) to maxInches.
    QDoubleSpinBox* addLength(const QString& name, const QString& label, int twips, bool metric,
                              double maxInches = 22, double minInches = 0);
    // The length a length box holds, in twips: the twips it was given (or
    // set to) while it shows their number unchanged, else what it shows.
    static int twipsOf(const QDoubleSpinBox* length, bool metric);
    // Puts a length into a length box, kept as given.
    static void setLength(QDoubleSpinBox* length, int twips, bool metric);

    QFormLayout* form() const { return form_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Each field's caption and check box without an Alt letter takes a free
    // one (in the language shown). The keys go to the first field, its value
    // selected, and Tab goes through the fields in their order before it
    // reaches the buttons: the buttons are made first.
    void showEvent(QShowEvent* event) override;

private:
    QFormLayout* form_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    int extraButtons_ = 0;
    bool shown_ = false;
};

} // namespace tsl::richtext
