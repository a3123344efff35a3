#pragma once
// The editing surface of the word-processor control: a QTextEdit that shows
// its text as a draft (wrapped at the page's width), fitted to the window, or
// on pages (paper, gaps, headers and footers painted around the text by the
// page painter), at a zoom. The clipboard carries RTF besides Qt's own
// formats, so that fields, borders and pictures survive a copy.
#include "richtext/page_layout.h"

#include <QImage>
#include <QKeySequence>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace tsl::richtext {

class PageTextEdit : public QTextEdit {
    Q_OBJECT
public:
    enum class Mode { Draft, Fitted, Pages, Part };

    explicit PageTextEdit(QWidget* parent = nullptr);
    ~PageTextEdit() override;

    // Edits d (not owned) from now on, shown as before.
    void attachDocument(QTextDocument* d);

    // How the text is shown. geo: the page set-up's geometry; in Part mode
    // (a header or footer) the text wraps at the page's text width.
    void setView(Mode mode, const PageGeometry& geo, double zoom);
    Mode mode() const { return mode_; }
    double zoom() const { return zoom_; }
    // Headers and footers painted on the pages (page mode); may be null.
    void setHeaderFooter(std::shared_ptr<HeaderFooterSet> hf);
    // Dotted lines around the cells of tables without borders (not printed).
    void setGridlines(bool on);
    bool gridlines() const { return gridlines_; }

    // Pages of the text as shown in page mode (0 in other modes).
    int pagesShown() const;
    // The page (1-based) the cursor is on in page mode; 0 in other modes.
    int cursorPage() const;
    // The height of a page in the view's units, and where the text area of
    // the page view starts (viewport x of the paper's left edge).
    double pageHeight() const;
    int paperLeft() const;

    // Keys that are commands of the control (copy, paste, bold, ...) are
    // handed to this handler instead of being handled here; it returns
    // whether it took the key.
    std::function<bool(int code)> commandHandler;
    // Called after a key or an input method's text was taken (the edit it
    // made, if any, is a finished step of the undo history).
    std::function<void()> afterEdit;

    // Pastes the clipboard as plain text: its text, else the text of its
    // HTML or RTF.
    void pastePlainText();
    // The formatted text the clipboard holds, as a paste takes it.
    enum class FormattedKind { None, Rtf, Html };
    static FormattedKind clipboardFormattedKind();
    // The clipboard's picture at the cursor; whether the clipboard holds one,
    // and whether it holds text (RTF, HTML or plain).
    void pastePicture();
    static bool hasClipboardPicture();
    static bool hasClipboardText();
    // A picture at the cursor, kept in the document as a read one is.
    void insertPicture(const QImage& picture);
    // Inserts RTF at the cursor (its body, pictures included).
    void insertRtfAtCursor(const QByteArray& rtf);

    // The one key of Redo, as the Edit menu names it (the platform's other
    // Redo keys do nothing here).
    static QKeySequence redoKey() { return QKeySequence(Qt::ControlModifier | Qt::Key_Y); }

signals:
    // A paste or a drop of HTML left out pictures that it only names (a
    // file, an address): their number. Emitted when the text is in.
    void picturesLeftOut(int count);
    // Pictures that came in (a paste, a drop) needed more memory than a
    // document's pictures may take: they show as empty boxes.
    void picturesOverLimit();

protected:
    void paintEvent(QPaintEvent* e) override;
    // The text's own menu, its Redo under the same key as the Edit menu's.
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void applyPageSize();
    void updateMargins();
    void extendScrollRange();
    void limitScrollRange();
    void documentSizeChanged();
    void updateRoundText(const QRectF& rect);
    void paintPages(QPainter& p, const QRect& exposed);
    void paintGridlines(QPainter& p, const QRect& exposed);
    void paintBreaks(QPainter& p, const QRectF& clip);
    void keepRowsAtPageEnds(QPainter& p, const QRectF& clip);
    int commandOfKey(const QKeyEvent* e) const;

    Mode mode_ = Mode::Draft;
    PageGeometry geo_;
    double zoom_ = 1.0;
    QImage zoomDevice_;
    std::shared_ptr<HeaderFooterSet> hf_;
    bool gridlines_ = true;
    bool adjusting_ = false;
    bool repaging_ = false;
};

} // namespace tsl::richtext
