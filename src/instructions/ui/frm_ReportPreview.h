#pragma once
// The instruction preview window: instructions shown read-only on pages in a
// word-processor control, with a single Close button. Its callers size it,
// fill its control and show it; each time it becomes the active window it
// turns back to the first page.
#include <QDialog>
#include <QSizeF>

class QPushButton;

namespace tsl::richtext { class WordProcessor; }

namespace tsl::instructions {

class frm_ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit frm_ReportPreview(QWidget* parent = nullptr);

    // Each activation: Page Up once per page and once more, then the focus
    // to the control.
    void Form_Activate();
    void cmd_Close_Click();

    richtext::WordProcessor* rtb = nullptr;
    QPushButton* cmd_Close = nullptr;

    // The datasheet designer's preview of a stored document: the window in
    // the proportions of the default printer's page (printerInches, or the
    // default printer's page rounded to whole inches), landscape when the
    // text holds a landscape section, in the print preview; shown modally.
    static void ShowDocument(const QString& rtf, QWidget* owner = nullptr, QSizeF printerInches = QSizeF());
    // Datasheet printing's preview: 0.8 of the screen, centred on the main
    // window, a stored document's RTF text or an external file (path set,
    // rtf empty) on pages; shown modally.
    static void ShowInstructions(const QString& rtf, const QString& path, QWidget* owner = nullptr);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    void Form_Resize();
    bool activating_ = false;
};

} // namespace tsl::instructions
