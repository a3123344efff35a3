#pragma once
// The report viewer (ReportViewer1 of the report window and the report
// browser): the pages of a laid-out report painted by the report's own paint,
// paging, two zooms (1: the page's width fills the view; 2: the whole page),
// printing and saving as PDF (Ctrl+P prints from anywhere in the view's
// window; a long print or PDF shows its progress and can be cancelled, and
// the view then says where it went). The report's first pass (its rows read, its
// pages broken) is done before it reaches the view, so the view is ready as
// soon as it is given a report; the page shown is laid out when it is
// painted, and only that page.
#include "reports/report_layout.h"

#include <QImage>
#include <QWidget>
#include <memory>

class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace tsl::reports {

class ReportPageCanvas;

class ReportView : public QWidget {
    Q_OBJECT
public:
    explicit ReportView(QWidget* parent = nullptr);
    ~ReportView() override;

    // Shows a report from its first page; clear() leaves the view empty.
    void setReport(LaidOutReport doc);
    void clear();
    bool hasReport() const { return doc_ != nullptr; }
    const LaidOutReport* report() const { return doc_.get(); }

    // 1: fit the page's width; 2: the whole page.
    void setZoom(int zoom);
    int zoom() const { return zoom_; }

    // The page shown, counted from 0 (-1 when empty).
    int currentPage() const { return doc_ ? page_ : -1; }
    int pageCount() const { return doc_ ? doc_->pageCount() : 0; }
    void showPage(int page);

    // What a run waits for after viewing: the report is shown (rendering
    // is synchronous, so this holds as soon as the call returns).
    bool isReady() const { return true; }

    // The page as it is painted on the screen now (for tests).
    QImage shownPageImage() const;

    QToolButton* cmd_First = nullptr;
    QToolButton* cmd_Previous = nullptr;
    QSpinBox* sp_Page = nullptr;
    QLabel* lbl_PageCount = nullptr;
    QToolButton* cmd_Next = nullptr;
    QToolButton* cmd_Last = nullptr;
    QToolButton* cmd_FitWidth = nullptr;
    QToolButton* cmd_WholePage = nullptr;
    QToolButton* cmd_Print = nullptr;
    QToolButton* cmd_SavePdf = nullptr;
    // Under the page: where the last print or PDF went (hidden until then).
    QLabel* lbl_Status = nullptr;

public Q_SLOTS:
    void firstPage() { showPage(0); }
    void previousPage() { showPage(page_ - 1); }
    void nextPage() { showPage(page_ + 1); }
    void lastPage() { showPage(pageCount() - 1); }
    // The print dialog, then the printer (its copies and collation).
    void printReport();
    // A file chooser, then the PDF file.
    void saveAsPdf();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void updateControls();
    // The status line's text; empty hides it.
    void say(const QString& text);
    void relayout();

    std::unique_ptr<LaidOutReport> doc_;
    int page_ = 0;
    int zoom_ = 2;
    QScrollArea* scroll_ = nullptr;
    ReportPageCanvas* canvas_ = nullptr;
};

} // namespace tsl::reports
