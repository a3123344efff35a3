#pragma once
// A read-only view of rich text: RTF text, an RTF or text file, or a
// RichDocument. Used by the worksheet's instructions pane and the previews.
// Links are shown but never followed.
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"

#include <QTextEdit>

namespace tsl::richtext {

class RichTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextView(QWidget* parent = nullptr);

    // RTF text as stored in the database; anything that does not start with
    // "{\rtf" is shown as plain text.
    RtfReadResult setRtf(const QString& text);
    // An .rtf or .txt file (the content decides, not the name).
    RtfReadResult loadFile(const QString& path);
    // The document shown, with its headers, footers and page set-up.
    RichDocument& richDocument() { return doc_; }
    // Shows the body of richDocument() again after it was changed.
    void refresh();

    // Page view: the text laid out on pages of the document's page set-up.
    void setPageMode(bool on);
    bool pageMode() const { return pageMode_; }
    int pageCount();

protected:
    // Paragraph borders and the numbers and bullets of lists are drawn over
    // the text (the text layout leaves them to the paginator's painter), as
    // the editor draws them.
    void paintEvent(QPaintEvent* e) override;

private:
    RichDocument doc_;
    bool pageMode_ = false;
};

} // namespace tsl::richtext
