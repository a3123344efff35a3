/*
 * Gathers the building blocks the library windows share: picture buttons sized to fit their
 * captions, a Save/Cancel bar, window setup, sizing and centring, batch writes to the main
 * connection, and a Yes/No/Cancel prompt. A bar is built in two steps. saveCancelBar installs the
 * column layout and makes the row, callers may then add more buttons to that row, and endButtonBar
 * closes it off. Both writeBatch and writeRows send any exception to the error report and return
 * Nothing. Rows skipped because another user changed them are listed in one warning, and the
 * result is then Partly.
 */
#include "library/ui/window_parts.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"
#include "core/ui/window_services.h"
#include "library/batch_rows.h"
#include "library/ui/batch_write_progress.h"
#include "platform/display_locale.h"
#include "platform/prompter.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace tsl::library {

QToolButton* pictureButton(QWidget* parent, const char* name, const char* caption, Picture pic, int width, int height) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QString::fromLatin1(caption));
    setPictureButton(b, pic);
    // At least the designed size; wider where a translated caption needs it,
    // and as high as the picture and the caption under it need: Qt's style
    // draws the caption 4 pixels below the picture, inside the frame, and
    // in a lower button the underline of its Alt letter is cut off.
    const int frame = std::max(2, b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b));
    // The height needed is icon + 4 + text line + both frames; with a 24-pixel icon, a 16-pixel
    // font line and a 2-pixel frame that is 24 + 4 + 16 + 4 = 48.
    const int under = b->iconSize().height() + 4 + b->fontMetrics().height() + 2 * frame;
    b->setMinimumSize(width, std::max(height, under));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

ButtonBar saveCancelBar(QWidget* window) {
    ButtonBar b;
    b.window = window;
    // The column becomes the window's layout. The row is not added to it until endButtonBar, which
    // leaves callers free to append buttons to the row first.
    b.column = new QVBoxLayout(window);
    b.column->setContentsMargins(4, 4, 4, 4);
    b.column->setSpacing(4);
    b.row = new QHBoxLayout();
    b.row->setSpacing(0);
    b.save = pictureButton(window, "cmd_Save", "&Save", Picture::Save);
    b.save->setToolTip(QStringLiteral("Save Datasheet"));
    b.cancel = pictureButton(window, "cmd_Cancel", "&Cancel", Picture::Cancel);
    b.row->addWidget(b.save);
    b.row->addWidget(b.cancel);
    return b;
}

void endButtonBar(const ButtonBar& bar) {
    // The stretch keeps the buttons packed to the left, and the etched rule goes below the row.
    bar.row->addStretch(1);
    bar.column->addLayout(bar.row);
    bar.column->addWidget(etchedRule(bar.window));
}

QToolButton* filterButton(QWidget* parent, const char* name, const char* caption, int width, int height) {
    QToolButton* b = pictureButton(parent, name, caption, Picture::Funnel, width, height);
    // An empty caption gives an icon-only button. Being checkable, the button stays pressed while
    // its filter is on.
    if (!*caption) b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setCheckable(true);
    return b;
}

QFrame* etchedRule(QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

QLabel* heading(QWidget* parent, const char* name, const char* caption) {
    auto* l = new QLabel(QString::fromLatin1(caption), parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #000080;"));
    return l;
}

void setUpWindow(QWidget* window) {
    core::SetMyIcon(window);
    // Forms are translated only when the current language is not "english", compared without
    // regard to case.
    if (core::globals().CurrentLanguage.compare(QLatin1String("english"), Qt::CaseInsensitive) != 0)
        core::TranslateFormToLocal(window);
}

void sizeToScreen(QWidget* window, double widthShare, double heightShare) {
    // Falls back to the primary screen; with no screen at all the size is left unchanged.
    QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect a = s->availableGeometry();
    // Each side is a share of the available area but never less than the window's minimum; for
    // example, 0.5 of a 1920-pixel width gives 960.
    window->resize(std::max(window->minimumWidth(), int(a.width() * widthShare)),
                   std::max(window->minimumHeight(), int(a.height() * heightShare)));
}

void centerOnParent(QWidget* window) {
    // The window is centred over its parent's top-level window. A window with no parent is not
    // moved.
    if (QWidget* p = window->parentWidget()) window->move(p->window()->frameGeometry().center() - window->rect().center());
}

QString skippedRowsText(const SkippedRows& skipped, const QString& heading, const QString& closing) {
    using core::Translate;
    QString text = Translate(heading) + QStringLiteral("\r\n");
    for (const SkippedRow& s : skipped) {
        text += QStringLiteral("\r\n") + s.label;
        // A deleted row gets "deleted" and nothing about who saved it.
        if (s.deleted) {
            text += QStringLiteral(": ") + Translate(QStringLiteral("deleted"));
            continue;
        }
        // A table that keeps no account or time of a change: the row alone.
        if (s.savedBy.isEmpty() && !s.savedAt.isValid()) continue;
        // When only one of the two is known, the other is filled with a translated placeholder;
        // for example, a valid time with no user reads "saved by another user on …".
        const QString by = s.savedBy.isEmpty() ? Translate(QStringLiteral("another user")) : s.savedBy;
        const QString at = s.savedAt.isValid() ? platform::displayLocale().toString(s.savedAt, QLocale::ShortFormat)
                                               : Translate(QStringLiteral("an unknown time"));
        text += QStringLiteral(": ") + Translate(QStringLiteral("saved by %1 on %2")).arg(by, at);
    }
    // The closing text follows after a blank line, and only when it is non-empty.
    return closing.isEmpty() ? text : text + QStringLiteral("\r\n\r\n") + Translate(closing);
}

namespace {
Written reportSkipped(const SkippedRows& skipped, QWidget* parent) {
    // With nothing skipped no message is shown. Otherwise the user is warned and the result is
    // Partly.
    if (skipped.isEmpty()) return Written::All;
    platform::MessageRequest r;
    r.text = skippedRowsText(
        skipped, QStringLiteral("These rows were changed by another user since the list was read and have not been saved:"),
        QStringLiteral("Your other changes have been saved. The rows named now show what is stored."));
    r.title = core::Translate(QStringLiteral("Warning"));
    r.icon = platform::MsgIcon::Exclamation;
    r.buttons = platform::MsgButtons::OK;
    platform::prompter().message(r, parent);
    return Written::Partly;
}
} // namespace

Written writeBatch(const std::function<SkippedRows(platform::Database&)>& save, QWidget* window,
                   const QString& procedure) {
    SkippedRows skipped;
    // An exception from opening the connection or from save is reported under procedure; no
    // skipped rows are reported in that case.
    try {
        auto db = core::mainConnection();
        skipped = save(*db);
    } catch (...) {
        core::reportCurrentError(procedure);
        return Written::Nothing;
    }
    return reportSkipped(skipped, window);
}

namespace {
// About a second's writing on a server near by (a set-based write of a
// few thousand rows takes a few tenths of a second).
constexpr int kRowsWrittenWithProgress = 5000;
int g_rowsWrittenWithProgress = 0;
} // namespace

int rowsWrittenWithProgress() {
    // A value of 0, which is the start value and also what any negative setting is clamped to,
    // means the built-in 5000.
    return g_rowsWrittenWithProgress > 0 ? g_rowsWrittenWithProgress : kRowsWrittenWithProgress;
}

void setRowsWrittenWithProgress(int rows) { g_rowsWrittenWithProgress = std::max(rows, 0); }

Written writeRows(BatchRows& rows, const std::function<BatchWrite()>& take, QWidget* window,
                  const QString& procedure) {
    SkippedRows skipped;
    try {
        auto db = core::mainConnection();
        const BatchWrite write = take();
        // Below the threshold the write runs under a busy cursor, and at or above it inside a
        // modal progress dialog; 4999 rows take the cursor, 5000 rows take the dialog.
        if (write.rowCount() < rowsWrittenWithProgress()) {
            BusyCursor busy;
            skipped = write.run(*db);
        } else {
            BatchWriteProgress progress(write, db->likeness(), window);
            platform::prompter().exec(progress);
            progress.finish();
            skipped = progress.skipped();
        }
        // The written and skipped rows are marked only after the write has finished without
        // throwing.
        rows.markWritten(write, skipped);
    } catch (...) {
        core::reportCurrentError(procedure);
        return Written::Nothing;
    }
    return reportSkipped(skipped, window);
}

SaveAnswer askYesNoCancel(const QString& text, const QString& title, bool warningIcon, QWidget* parent) {
    platform::MessageRequest r;
    r.text = text;
    r.title = title;
    r.icon = warningIcon ? platform::MsgIcon::Exclamation : platform::MsgIcon::Question;
    r.buttons = platform::MsgButtons::YesNoCancel;
    switch (platform::prompter().message(r, parent)) {
    case platform::MsgAnswer::Yes: return SaveAnswer::Yes;
    case platform::MsgAnswer::No: return SaveAnswer::No;
    // Any other answer, such as the close box, counts as Cancel.
    default: return SaveAnswer::Cancel;
    }
}

} // namespace tsl::library
