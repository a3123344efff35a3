#pragma once
// The word-processor control: a rich-text editor over a RichDocument (body,
// default and first-page headers and footers, page set-up), run by command
// codes (richtext/wp_commands.h) from its owner's menus, its own toolbar and
// its keys.
//
// - runCommand(code) runs a command: unavailable commands do nothing; the
//   preprocess signal comes first and a handler can drop the command with
//   ignoreCommand(). isCommandAvailable(code) decides menu enabling from the
//   selection, the clipboard, the undo stack, the table at the cursor, the
//   part being edited and read-only.
// - Views: draft (text at the page's width), fitted to the window, pages
//   (paper, headers and footers, page fields), and an in-place print preview;
//   a zoom for all of them. Headers and footers are edited in panes above and
//   below the text while header/footer editing is on.
// - The toolbar, ruler and status ribbon each start hidden: their Boolean
//   (setToolBar, ...) set false hides the element, and its command (681,
//   680, 682) shows or hides it.
// - Printing, the print preview and PDF all paint through the paginator
//   (richtext/page_layout.h), on the document's own paper.
#include "richtext/page_layout.h"
#include "richtext/rich_document.h"
#include "richtext/rtf_reader.h"
#include "richtext/wp_commands.h"

#include <QColor>
#include <QHash>
#include <QTextDocument>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>

class QAction;
class QKeyEvent;
class QLabel;
class QPrinter;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QTextCursor;
class QTextFrame;
class QTextTable;
class QTextTableCellFormat;
class QTimer;
class QToolBar;

namespace tsl::richtext {

class PagePreview;
class PageTextEdit;
class WpRuler;

class WordProcessor : public QWidget {
    Q_OBJECT
public:
    // Data formats of buffer() and setBuffer().
    enum DataFormat { TextFormat = 1, RtfFormat = 3 };
    // Toolbar icons (their numbers can be hidden with hideToolbarIcon).
    enum ToolbarIcon {
        IconCut = 1, IconCopy = 2, IconPaste = 3, IconUndo = 4, IconRedo = 5, IconBold = 6, IconItalic = 7,
        IconUnderline = 8, IconBullet = 9, IconNumbering = 10, IconSave = 11, IconPrint = 12, IconNew = 13,
        IconFontName = 14, IconFontSize = 15, IconLeft = 16, IconCenter = 17, IconRight = 18, IconOpen = 19,
        IconJustify = 20, IconTable = 21, IconPreview = 22, IconPageMode = 23, IconFind = 24, IconZoom = 25,
    };

    explicit WordProcessor(QWidget* parent = nullptr);
    ~WordProcessor() override;

    // ---- Commands
    bool runCommand(int code);
    bool isCommandAvailable(int code) const;
    // Inside a preprocess handler: the command about to run is dropped.
    // Anywhere else it does nothing.
    void ignoreCommand();

    // ---- Content
    RichDocument& document() { return doc_; }
    const RichDocument& document() const { return doc_; }
    // The document as RTF, and loading RTF text as the whole document.
    QString rtfText() const;
    RtfReadResult setRtfText(const QString& rtf);
    // RTF into the control: an empty control takes the whole document (page
    // set-up, headers and footers); otherwise its text is inserted at the cursor.
    RtfReadResult insertRtf(const QString& rtf);
    // A text or RTF file as the document (the content decides).
    RtfReadResult readFile(const QString& path);
    void setDocumentName(const QString& path) { docName_ = path; }
    QString documentName() const { return docName_; }
    void setDataFormat(int format) { dataFormat_ = format; }
    int dataFormat() const { return dataFormat_; }
    // The document in the data format: RTF, or its plain text.
    QString buffer() const;

    // ---- State
    bool isModified() const { return modified_; }
    void setModified(bool on) { modified_ = on; }
    // Words of the text (0 for nothing but blanks).
    int wordCount() const;
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    // Pages of the document on its paper, and the page of the cursor (1-based).
    int pageCount() const;
    int currentPage() const;
    // Turns the (first) section's pages.
    void setSectionOrientation(bool landscape);
    bool isLandscape() const { return doc_.page.landscape; }
    // The print preview in place of the text.
    void setPreview(bool on);
    bool isPreview() const;
    void setDefaultFont(const QString& family, double pointSize);
    // Lengths in the ruler and dialogs: centimetres or inches.
    void setMetricUnits(bool on);
    bool metricUnits() const { return metric_; }
    void setStatusColor(const QColor& colour);
    void setDefaultDirectory(const QString& folder) { defaultDir_ = folder; }
    QString defaultDirectory() const { return defaultDir_; }
    // Wrapping of lines at the page's text width (draft and page views).
    void setWordWrap(bool on);
    bool wordWrap() const { return wordWrap_; }

    void setToolBar(bool on);
    void setRuler(bool on);
    void setStatusRibbon(bool on);
    bool toolBarShown() const { return toolbarShown_; }
    bool rulerShown() const { return rulerShown_; }
    bool statusRibbonShown() const { return statusShown_; }
    // Hides a toolbar icon of every control made afterwards.
    static void hideToolbarIcon(int icon, bool hide);

    bool pageMode() const { return view_ == View::Pages; }
    bool fittedView() const { return view_ == View::Fitted; }
    int zoomPercent() const { return zoomPercent_; }
    void setZoomPercent(int percent);
    bool headerFooterEditing() const { return hfEditing_; }
    bool gridlines() const;

    // ---- Headers and footers
    bool hasHeaderFooter() const { return doc_.hasHeaderFooter(); }
    // Deletes one kind (wp::HeaderFooterKind), or several in one step of the
    // body's undo history; true when there was one.
    bool deleteHeaderFooter(int kind);
    bool deleteHeaderFooters(std::initializer_list<int> kinds);
    // A different first page: its header and footer are made and edited.
    void createFirstHeaderFooter();
    // The cursor into a header (or footer) of the default or first page;
    // header and footer editing is switched on.
    void moveCursorToHeaderFooter(bool header, bool firstPage = false);
    // The cursor to a paragraph (0-based) and column; -1 keeps that part.
    void setCursorPosition(int paragraph, int column);

    // ---- Finding
    bool findNext(const QString& text, QTextDocument::FindFlags flags);
    // Replaces the selection when it is the text looked for, then finds the next.
    bool replaceNext(const QString& text, const QString& with, QTextDocument::FindFlags flags);
    int replaceAll(const QString& text, const QString& with, QTextDocument::FindFlags flags);

    // ---- Output
    // The document on a printer (its own paper, the printer's page range).
    void print(QPrinter& printer);
    bool exportPdf(const QString& path, QString* error = nullptr) const;
    // The printer that Print, Printer Setup and the preview use (not owned;
    // nullptr: one of the control's own).
    void setPrinter(QPrinter* printer);

    // The editors: the text, and the part the commands work on.
    QTextEdit* bodyEditor() const;
    QTextEdit* activeEditor() const;
    PageTextEdit* pageView() const { return body_; }

signals:
    // The text changed.
    void modified();
    // A command is about to run; ignoreCommand() drops it.
    void preprocess(int code);
    // The view changed (draft, fitted or pages).
    void viewChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Says (queued) that pictures past the memory pictures may take show as boxes.
    void sayPicturesOverLimit();
    // The page fields the header and footer panes show, for the pages as they are now.
    void refreshPaneFields();
    enum class View { Draft, Fitted, Pages };
    enum class Part { Body, Header, Footer, FirstHeader, FirstFooter };

    void buildToolbar();
    void execute(int code);
    void loaded();
    void contentChanged();
    // Rows of a height of their own made as high again after the text
    // changed (page_layout.h, fitRowHeights): at once, or once the change is done.
    void fitRows();
    void fitRowsLater();
    void applyView();
    void applyPageFormat(bool layOutAgain = true, bool undoable = false);
    class PageSetupChange;
    class HeaderFooterDeletion;
    static void emptyPart(QTextDocument* d);
    const Paginator& pages() const;
    void refreshHeaderFooter();
    void updateStatus();
    void updateToolbar();
    void setHeaderFooterEditing(bool on);
    void showPartTabs();
    void setView(View v);
    // The preview shows the document's pages as they are now.
    void refreshPreview();
    QPrinter& printer();
    // Prints the pages; true when the document was too large to lay out
    // whole, which sayIfTooLarge() tells the user.
    bool printPages(QPrinter& p);
    void sayIfTooLarge(bool truncated) const;
    PageTextEdit* editorOf(Part p) const;
    QTextDocument* partDocument(Part p) const;
    Part activePart() const;

    // Commands that need more than one line.
    void newDocument();
    void openDocument();
    void saveDocument();
    void printDocument();
    void pageLayout();
    void printerSetup();
    void pasteSpecial();
    void findDialog(bool replace);
    void zoomDialog();
    void insertBreak(bool section);
    void insertField(const QString& instruction);
    void dateTimeDialog();
    void charNormal();
    void toggleCharFormat(int code);
    void fontDialog();
    void styleDialog();
    void colourDialog(int code);
    void paraNormal();
    void align(Qt::Alignment a);
    void doubleSpace();
    void paragraphBorder();
    void paragraphSpacing();
    void toggleList(int style);
    void insertTable();
    void tableCommand(int code);
    // The table commands that need more than a line (word_processor_tables.cpp).
    void insertRowOrColumn(QTextCursor& c, QTextTable* t, bool column);
    // The room (twips) of a table in `parent` at `position`: the section's
    // text width, or the cell's for a table in a cell of another.
    int tableRoom(QTextFrame* parent, int position) const;
    void keepColumnsWithinRoom(QTextTable* t, int added);
    void deleteCells(QTextCursor& c, QTextTable* t);
    void rowPosition(QTextTable* t);
    void rowHeight(QTextCursor& c, QTextTable* t);
    void keepRowTogether(QTextCursor& c, QTextTable* t);
    void editCells(QTextCursor& c, QTextTable* t, const std::function<void(QTextTableCellFormat&)>& fn);
    void cellBorder(QTextCursor& c, QTextTable* t);
    void cellShading(QTextCursor& c, QTextTable* t);
    void cellVertAlign(QTextCursor& c, QTextTable* t);
    // Tab and Shift+Tab in a table: the next or the previous cell; true when
    // the key was taken.
    bool tabInTable(PageTextEdit* editor, const QKeyEvent* key);

    RichDocument doc_;
    PageTextEdit* body_ = nullptr;
    PageTextEdit* header_ = nullptr;
    PageTextEdit* footer_ = nullptr;
    PageTextEdit* firstHeader_ = nullptr;
    PageTextEdit* firstFooter_ = nullptr;
    QTabWidget* headerPane_ = nullptr;
    QTabWidget* footerPane_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    PagePreview* preview_ = nullptr;
    QWidget* previewPage_ = nullptr;   // the preview under its bar with the Close button
    std::unique_ptr<QPrinter> printer_;
    QPrinter* sharedPrinter_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    WpRuler* ruler_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* statusBar_ = nullptr;
    QHash<int, QAction*> toolActions_;
    std::shared_ptr<HeaderFooterSet> hf_;
    PageTextEdit* active_ = nullptr;

    View view_ = View::Draft;
    int zoomPercent_ = 100;
    bool hfEditing_ = false;
    bool readOnly_ = false;
    bool modified_ = false;
    bool metric_ = false;
    bool wordWrap_ = true;
    bool toolbarShown_ = false, rulerShown_ = false, statusShown_ = false;
    bool pageModeOnNext_ = false;
    int dataFormat_ = RtfFormat;
    QString docName_;
    QString defaultDir_;
    int quiet_ = 0;          // > 0 while the control itself changes the text
    int preprocessDepth_ = 0;
    bool ignored_ = false;
    mutable std::unique_ptr<Paginator> pages_;  // the pages of a copy, until the text changes
    mutable bool tooLargeTold_ = false;         // the user was told the pages are cut short
    QTimer* statusTimer_ = nullptr;
    QTimer* paneFieldsTimer_ = nullptr;
    bool hfRefreshPending_ = false;
    bool rowFitPending_ = false;
    int undoing_ = 0;   // > 0 while Undo or Redo runs
};

} // namespace tsl::richtext
