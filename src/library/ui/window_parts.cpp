#include "library/ui/window_parts.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/state.h"
#include "core/translation.h"
#include "core/ui/form_translation.h"
#include "core/ui/window_services.h"
#include "library/batch_rows.h"
#include "library/ui/batch_write_progress.h"
#include "platform/prompter.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace tsl::library {

QToolButton* pictureButton(QWidget* parent, const char* name, const char* caption, Picture pic, int width, int height) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QString::fromLatin1(caption));
    setPictureButton(b, pic);
    // At least the designed size; wider where a translated caption needs it.
    b->setMinimumSize(width, height);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

ButtonBar saveCancelBar(QWidget* window) {
    ButtonBar b;
    b.window = window;
    b.column = new QVBoxLayout(window);
    b.column->setContentsMargins(4, 4, 4, 4);
    b.column->setSpacing(4);
    b.row = new QHBoxLayout();
    b.row->setSpacing(0);
    b.save = pictureButton(window, "cmd_Save", "&Save", Picture::Save);
    b.save->setToolTip(QStringLiteral("Save Datasheet"));
    b.cancel = pictureButton(window, "cmd_Cancel", "Cancel", Picture::Cancel);
    b.row->addWidget(b.save);
    b.row->addWidget(b.cancel);
    return b;
}

void endButtonBar(const ButtonBar& bar) {
    bar.row->addStretch(1);
    bar.column->addLayout(bar.row);
    bar.column->addWidget(etchedRule(bar.window));
}

QToolButton* filterButton(QWidget* parent, const char* name, const char* caption, int width, int height) {
    QToolButton* b = pictureButton(parent, name, caption, Picture::Funnel, width, height);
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
    if (core::globals().CurrentLanguage.compare(QLatin1String("english"), Qt::CaseInsensitive) != 0)
        core::TranslateFormToLocal(window);
}

void sizeToScreen(QWidget* window, double widthShare, double heightShare) {
    QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect a = s->availableGeometry();
    window->resize(std::max(window->minimumWidth(), int(a.width() * widthShare)),
                   std::max(window->minimumHeight(), int(a.height() * heightShare)));
}

void centerOnParent(QWidget* window) {
    if (QWidget* p = window->parentWidget()) window->move(p->window()->frameGeometry().center() - window->rect().center());
}

namespace {
void reportConflict(const BatchConflict& conflict, const QString& wayOut, QWidget* parent) {
    platform::MessageRequest r;
    r.text = core::Translate(QStringLiteral("Another user has changed or deleted this row since the list was read:")) +
             QStringLiteral("\r\n\r\n") + conflict.rowLabel() + QStringLiteral("\r\n\r\n") +
             core::Translate(QStringLiteral("Nothing has been saved. Your changes are kept in the list.")) +
             QLatin1Char(' ') + core::Translate(wayOut);
    r.title = core::Translate(QStringLiteral("Warning"));
    r.icon = platform::MsgIcon::Exclamation;
    r.buttons = platform::MsgButtons::OK;
    platform::prompter().message(r, parent);
}
} // namespace

bool writeBatch(const std::function<void(platform::Database&)>& save, QWidget* window, const QString& procedure) {
    try {
        auto db = core::mainConnection();
        save(*db);
        return true;
    } catch (const BatchConflict& c) {
        // Every Save stops at that row until it is as it was read.
        reportConflict(c,
                       QStringLiteral("To save the other rows, put this row back as it was when the list was read, "
                                      "or close the window and open it again to read the list anew; then click "
                                      "Save."),
                       window);
    } catch (...) {
        core::reportCurrentError(procedure);
    }
    return false;
}

namespace {
// About a second's writing on a server near by (a set-based write of a
// few thousand rows takes a few tenths of a second).
constexpr int kRowsWrittenWithProgress = 5000;
int g_rowsWrittenWithProgress = 0;
} // namespace

int rowsWrittenWithProgress() {
    return g_rowsWrittenWithProgress > 0 ? g_rowsWrittenWithProgress : kRowsWrittenWithProgress;
}

void setRowsWrittenWithProgress(int rows) { g_rowsWrittenWithProgress = std::max(rows, 0); }

bool writeRows(BatchRows& rows, const std::function<BatchWrite()>& take, QWidget* window, const QString& procedure) {
    try {
        auto db = core::mainConnection();
        const BatchWrite write = take();
        if (write.rowCount() < rowsWrittenWithProgress()) {
            BusyCursor busy;
            write.run(*db);
        } else {
            BatchWriteProgress progress(write, db->likeness(), window);
            platform::prompter().exec(progress);
            progress.finish();
        }
        rows.markWritten(write);
        return true;
    } catch (const BatchConflict& c) {
        // Every Save stops at that row until it is as it was read.
        reportConflict(c,
                       QStringLiteral("To save the other rows, give this row back the datasheet it had when the list "
                                      "was read (un-assign it if it had none), or close the window and open it again "
                                      "to read the list anew; then click Save."),
                       window);
    } catch (...) {
        core::reportCurrentError(procedure);
    }
    return false;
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
    default: return SaveAnswer::Cancel;
    }
}

} // namespace tsl::library
