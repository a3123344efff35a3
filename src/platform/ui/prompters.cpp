#include "platform/ui/prompters.h"

#include "platform/display_locale.h"
#include "platform/ui_text.h"
#include "platform/ui/error_window.h"
#include "platform/ui/label_room.h"
#include "platform/ui/work_area.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QMimeDatabase>
#include <QHeaderView>
#include <QTreeView>
#include <QGuiApplication>
#include <QLabel>
#include <QInputDialog>
#include <QLayout>
#include <QListView>
#include <QSplitter>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QGridLayout>
#include <QStyle>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace tsl::platform {

namespace {

QWidget* ownerOf(QWidget* parent, const QWidget* self) { return windowOwning(parent, self); }

} // namespace

QWidget* windowOwning(QWidget* parent, const QWidget* self) {
    QWidget* owner = parent ? parent->window() : nullptr;
    if (owner && !owner->isVisible()) owner = nullptr;
    if (!owner) owner = QApplication::activeWindow();
    if (owner == self || (owner && (owner->windowType() == Qt::Popup || !owner->isVisible()))) owner = nullptr;
    if (!owner) {
        // No window is active for a moment after a dialog closed (the one
        // under it is activated later): the modal window the user works in
        // owns it. Owned by the main window instead, the box would be
        // raised with it over that window, which would seem to vanish.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != self && modal->isVisible() && modal->windowType() != Qt::Popup) owner = modal;
    }
    if (!owner) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != self && w->isVisible() && qobject_cast<QMainWindow*>(w)) return w;
    }
    return owner;
}

static QMessageBox::StandardButton toStd(MsgAnswer a) {
    switch (a) {
    case MsgAnswer::OK: return QMessageBox::Ok;
    case MsgAnswer::Cancel: return QMessageBox::Cancel;
    case MsgAnswer::Yes: return QMessageBox::Yes;
    case MsgAnswer::No: return QMessageBox::No;
    case MsgAnswer::Retry: return QMessageBox::Retry;
    case MsgAnswer::Abort: return QMessageBox::Abort;
    case MsgAnswer::Ignore: return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

namespace {

// A text taller than the work area leaves room for goes into a part of the
// box that scrolls, so that the box and its buttons stay on the screen (a
// long list of files on a small laptop's screen). Qt's box wraps its text
// at half the screen's width, 500 pixels at most.
void scrollLongText(QMessageBox& box, QLabel* label) {
    QWidget* owner = box.parentWidget() ? box.parentWidget()->window() : &box;
    const QRect area = workArea(owner);
    const QSize room = clientRoom(owner);
    QGridLayout* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!area.isValid() || !grid) return;
    const int width = std::min(area.width() / 2, 500);
    // The text's own width: the box's less its icon and the room around.
    int textWidth = width - 2 * label->fontMetrics().height();
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        textWidth -= icon->sizeHint().width();
    const bool wrapped = label->wordWrap();
    label->setWordWrap(true);
    const int textHeight = label->heightForWidth(std::max(textWidth, 100));
    label->setWordWrap(wrapped);
    // The buttons, the margins and the title's room beside the text.
    const int rest = 8 * label->fontMetrics().height();
    const int most = std::max(room.height() - rest, 4 * label->fontMetrics().height());
    if (textHeight <= most) return;
    auto* scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("messageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->replaceWidget(label, scroll);
    label->setWordWrap(true);
    scroll->setWidget(label);
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    scroll->setMinimumSize(std::max(textWidth, 100) + bar + 4, most);
}

} // namespace

void fillMessageBox(QMessageBox& box, const MessageRequest& r) {
    box.setWindowTitle(r.title.isEmpty() ? QStringLiteral("Tessaly") : r.title);
    // Lines of a label and a value parted by tabs (an information box): the
    // tabs were counted for the labels' English widths in one font; a table
    // puts every value in one column whatever the language and the font.
    QStringList lines = QString(r.text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const bool labelled = r.text.contains(QLatin1Char('\t')) &&
                          std::all_of(lines.begin(), lines.end(), [](const QString& l) {
                              return l.isEmpty() || l.contains(QLatin1Char('\t'));
                          });
    if (!labelled) {
        // Plain text: a message carries the user's data (an asset number, a
        // datasheet's or a file's name), and Qt would take a first line that
        // looks like HTML ("<b>x</b>", "<img src=...>") for HTML, show
        // something other than what was typed and open any file or device an
        // <img> names. No message of the program is written in HTML.
        box.setTextFormat(Qt::PlainText);
        box.setText(r.text);
    } else {
        QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
        for (const QString& l : lines) {
            const qsizetype tab = l.indexOf(QLatin1Char('\t'));
            const QString label = tab < 0 ? QString() : l.left(tab);
            QString value = tab < 0 ? QString() : l.mid(tab);
            while (value.startsWith(QLatin1Char('\t'))) value.remove(0, 1);
            while (value.endsWith(QLatin1Char('\t'))) value.chop(1);
            html += QStringLiteral("<tr><td style=\"padding-right:16px; white-space:pre\">%1</td>"
                                   "<td style=\"white-space:pre\">%2</td></tr>")
                        .arg(label.isEmpty() ? QStringLiteral("&nbsp;") : label.toHtmlEscaped(), value.toHtmlEscaped());
        }
        html += QStringLiteral("</table>");
        box.setTextFormat(Qt::RichText);
        box.setText(html);
    }
    switch (r.icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    const auto answers = buttonsOf(r.buttons);
    QMessageBox::StandardButtons all;
    for (auto a : answers) all |= toStd(a);
    box.setStandardButtons(all);
    // Every button in the user's language with a letter of its own within
    // the box, so that each answer is given by its letter, alone or with
    // Alt. Qt's own captions leave some without one in one language or
    // another (Cancel in every language, "Aceptar", "OK", "Sim").
    static const struct {
        QMessageBox::StandardButton button;
        const char* caption;
    } captions[] = {{QMessageBox::Ok, "&OK"},       {QMessageBox::Cancel, "&Cancel"}, {QMessageBox::Yes, "&Yes"},
                    {QMessageBox::No, "&No"},       {QMessageBox::Retry, "&Retry"},   {QMessageBox::Abort, "&Abort"},
                    {QMessageBox::Ignore, "&Ignore"}};
    for (const auto& c : captions)
        if (QAbstractButton* b = box.button(c.button)) b->setText(uiText(QString::fromLatin1(c.caption)));
    const int def = (r.defaultButton >= 0 && r.defaultButton < int(answers.size())) ? r.defaultButton : 0;
    box.setDefaultButton(toStd(answers[def]));
    // Escape and the close button give the answer that keeps what the user
    // had. Qt would take No of a Yes/No question, which for "Resume the
    // calibration?" drops the readings.
    box.setEscapeButton(box.button(toStd(escapeAnswer(r))));
    // The text can be selected and copied (a command it names, a file): with
    // the mouse, and with the keys once Tab has brought the focus to it
    // (Ctrl+A, Shift and the arrows, Ctrl+C).
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setFocusPolicy(Qt::StrongFocus);
        scrollLongText(box, label);
    }
}

MsgAnswer QtPrompter::message(const MessageRequest& r, QWidget* parent) {
    // Qt centres a message box over its parent.
    QMessageBox box(ownerOf(parent, nullptr));
    fillMessageBox(box, r);
    const auto answers = buttonsOf(r.buttons);
    const int res = box.exec();
    for (auto a : answers)
        if (res == toStd(a)) return a;
    // Closed without a button: the escape answer.
    return escapeAnswer(r);
}

void placeOverOwner(QDialog& dialog) {
    // The size the dialog opens at: its layout decides it first. A dialog
    // opens at least as large as what it shows needs (its size hint), also
    // when it set a smaller size of its own, and never larger than the
    // screen. (A dialog with a parent that was never sized would otherwise
    // open at its smallest, its lists shrunk to a few pixels.)
    dialog.ensurePolished();
    if (QLayout* layout = dialog.layout()) layout->activate();
    QSize size = dialog.testAttribute(Qt::WA_Resized) ? dialog.size() : QSize();
    size = size.expandedTo(dialog.sizeHint()).expandedTo(dialog.minimumSize());
    // Wide enough for its title in the window manager's title bar, where the
    // user may widen it (a dialog of a fixed size makes room itself).
    size.setWidth(std::max(size.width(), titleBarWidth(dialog)));
    size = size.boundedTo(dialog.maximumSize());
    QWidget* owner = ownerOf(dialog.parentWidget(), &dialog);
    const QRect area = workArea(owner ? owner : &dialog);
    // Never larger than the work area with its frame: contents that need
    // more room scroll (a small laptop's screen).
    const QSize room = clientRoom(owner ? owner : &dialog);
    if (area.isValid()) {
        if (scrollWhenLarger(dialog, room)) size = dialog.size();
        size = size.boundedTo(room).expandedTo(dialog.minimumSize());
    }
    const QRect clear = dialog.property(kKeepClearOf).toRect();
    if (!owner && (!clear.isValid() || !area.isValid())) {
        // Qt places it when it is shown.
        dialog.resize(size);
        return;
    }
    const QMargins frame = frameMargins(owner ? owner : &dialog);
    QRect r(QPoint(0, 0), size);
    r.moveCenter(owner ? owner->geometry().center() : area.center());
    // The frame around it on the work area.
    auto clampToArea = [&](QRect& g) {
        if (!area.isValid()) return;
        QRect f = g.marginsAdded(frame);
        f.moveLeft(std::clamp(f.left(), area.left(), std::max(area.left(), area.right() + 1 - f.width())));
        f.moveTop(std::clamp(f.top(), area.top(), std::max(area.top(), area.bottom() + 1 - f.height())));
        g = f.marginsRemoved(frame);
    };
    clampToArea(r);
    // A panel the dialog must not hide (the splash panel under the log-on):
    // the dialog goes below it, else above it, else beside it, wherever the
    // screen has room; centred on the owner the other way.
    if (clear.isValid() && r.intersects(clear)) {
        const int gap = 8;
        QRect below = r, above = r, right = r, left = r;
        below.moveTop(clear.bottom() + 1 + gap);
        above.moveBottom(clear.top() - 1 - gap);
        right.moveLeft(clear.right() + 1 + gap);
        left.moveRight(clear.left() - 1 - gap);
        bool placed = false;
        for (QRect* c : {&below, &above, &right, &left}) {
            if (area.isValid() && !area.contains(c->marginsAdded(frame))) continue;
            r = *c;
            placed = true;
            break;
        }
        if (!placed) {
            below.moveTop(clear.bottom() + 1 + gap);
            clampToArea(below);
            r = below;
        }
    }
    // The client area; the window manager's frame goes around it.
    dialog.setGeometry(r);
}

int QtPrompter::exec(QDialog& dialog) {
    placeOverOwner(dialog);
    return dialog.exec();
}

namespace {
std::optional<QString> runInputBox(Prompter& p, const InputRequest& r, QWidget* parent) {
    QInputDialog box(parent);
    box.setWindowTitle(r.title.isEmpty() ? QStringLiteral("Tessaly") : r.title);
    box.setLabelText(r.label);
    // The prompt may name the user's data ("Enter Cal Cert Number for asset
    // '...'"): shown as typed, never taken for HTML (see fillMessageBox).
    if (auto* label = box.findChild<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextValue(r.text);
    // Qt's buttons have no Alt letter; these have, in the user's language.
    box.setOkButtonText(uiText(QStringLiteral("&OK")));
    box.setCancelButtonText(uiText(QStringLiteral("&Cancel")));
    if (p.exec(box) != QDialog::Accepted) return std::nullopt;
    return box.textValue();
}
} // namespace

std::optional<QString> QtPrompter::input(const InputRequest& r, QWidget* parent) {
    return runInputBox(*this, r, parent);
}

namespace {

// Icons and types of the files a file chooser lists, by their names only.
// Qt's own provider asks the MIME database, which opens a file whose name
// does not settle its type (an embedded database, its -wal and -shm files)
// to read its first bytes; closing that handle drops every lock the process
// holds on the file (POSIX locks belong to the process and the file, not
// the handle), so the database engine's locks on an open database would go,
// and the next program to close it would take itself for the last one and
// remove the write-ahead log this program still writes to.
class IconsByName : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        if (info.isDir()) return icon(QAbstractFileIconProvider::Folder);
        const QIcon themed = QIcon::fromTheme(typeOf(info).iconName());
        return themed.isNull() ? icon(QAbstractFileIconProvider::File) : themed;
    }
    // A file's type in the program's language ("Ficheiro PDF", "PDF-Datei"):
    // the MIME database's descriptions follow the system's locale, whatever
    // the language the program speaks.
    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::type(info);   // folders and drives: no file is read
        const QString suffix = info.suffix();
        if (suffix.isEmpty()) return QCoreApplication::translate("QAbstractFileIconProvider", "File");
        return QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg(suffix.toUpper());
    }

private:
    QMimeType typeOf(const QFileInfo& info) const {
        return mimeTypes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
    QMimeDatabase mimeTypes_;
};

// The file list's sizes and dates in the program's language: Qt's model
// writes them in the system's locale ("1.5 KB", "15 Dec 2026"), whatever the
// language the program speaks. Dates take the user's form with the month
// names of the language, as every window writes them.
class SizesAndDatesInTheLanguage : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && (index.column() == 1 || index.column() == 3)) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QModelIndex source = mapToSource(index);
                const QLocale language = displayLocale();
                if (index.column() == 1)
                    return files->isDir(source) ? QString() : language.formattedDataSize(files->size(source));
                const QDateTime when = files->lastModified(source);
                return when.isValid() ? language.toString(when, displayDateFormat(QLocale().dateTimeFormat(QLocale::ShortFormat)))
                                      : QString();
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

QString startOf(const FileRequest& r) {
    QString start = r.directory;
    if (!r.defaultName.isEmpty()) start = r.directory.isEmpty() ? r.defaultName : r.directory + "/" + r.defaultName;
    return start;
}

} // namespace

namespace {
// The provider, kept by a window (its list, made before it, goes first).
struct OwnedIconsByName : QObject {
    IconsByName provider;
};
} // namespace

void typeFilesByName(QFileSystemModel& files, QObject& owner) {
    auto* icons = new OwnedIconsByName;
    icons->setParent(&owner);
    files.setIconProvider(&icons->provider);
}

std::unique_ptr<QFileDialog> fileDialog(const FileRequest& r, QWidget* parent, bool forSaving) {
    // Qt's own dialog, never the platform's: a native one (GTK's, a desktop
    // portal's) reads the files it lists to find their types, inside this
    // process or beside it, where the program cannot stop it.
    auto dialog = std::make_unique<QFileDialog>(parent, r.title, QString(), r.filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The provider is in place before the folder is listed: the list's
    // icons and types are worked out as its entries arrive. The dialog owns
    // it (its model, made before it, goes first).
    auto* icons = new OwnedIconsByName;
    icons->setParent(dialog.get());
    dialog->setIconProvider(&icons->provider);
    dialog->setProxyModel(new SizesAndDatesInTheLanguage(dialog.get()));
    dialog->setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !r.confirmReplace);
    const QString start = startOf(r);
    const QFileInfo startInfo(start);
    if (!start.isEmpty() && (startInfo.isDir() || start.endsWith(QLatin1Char('/')))) {
        dialog->setDirectory(start);
    } else if (!start.isEmpty()) {
        if (!startInfo.path().isEmpty() && startInfo.path() != QLatin1String(".")) dialog->setDirectory(startInfo.path());
        dialog->selectFile(startInfo.fileName());
    }
    return dialog;
}

namespace {

// The dialog as wide as its list's columns and its side bar's places need,
// as far as the screen allows: Qt opens it at a width made for English, and
// the last column (the dates, "15 déc. 2026 12:11:58", under "Dernière
// modification") lay beyond the list's edge, as the side bar's "Ordinateur"
// beyond its own.
void widenForColumns(QFileDialog& dialog) {
    if (!dialog.isVisible()) return;
    int more = 0;
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (list && list->isVisibleTo(&dialog))
        more += std::max(0, list->header()->length() - list->viewport()->width());
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    int placesMore = 0;
    if (splitter && places && places->isVisibleTo(&dialog) && splitter->count() == 2 && places->model())
        placesMore = std::max(0, places->sizeHintForColumn(0) - places->viewport()->width());
    if (more + placesMore == 0) return;
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    const int frame = dialog.frameGeometry().width() - dialog.width();
    const int room = screen ? screen->availableGeometry().width() - frame : dialog.width() + more + placesMore;
    const int width = std::min(dialog.width() + more + placesMore, std::max(room, dialog.width()));
    if (width <= dialog.width()) return;
    const QList<int> before = splitter ? splitter->sizes() : QList<int>();
    dialog.resize(width, dialog.height());
    keepOnWorkArea(dialog);
    if (placesMore > 0 && before.size() == 2) {
        const int grown = width - dialog.width() + (before[0] + before[1]);
        const int side = std::min(before[0] + placesMore, grown / 2);
        splitter->setSizes({side, splitter->width() - splitter->handleWidth() - side});
    }
}

} // namespace

void fitFileDialog(QFileDialog& dialog) {
    // Qt sizes the columns of its file list for English captions ("Date
    // Modified"); a language's longer caption ("Dernière modification")
    // would be cut. So would a language's longer type names ("Document
    // PDF") and dates: once a folder is listed, the columns after the name
    // take the room their entries need, and the dialog the room its columns
    // need (widenForColumns), when it shows and whenever a folder is listed.
    const auto fit = [&dialog](bool entries) {
        for (QTreeView* list : dialog.findChildren<QTreeView*>()) {
            QHeaderView* header = list->header();
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i)) continue;
                int width = std::max(header->sectionSize(i), header->sectionSizeHint(i));
                if (entries && i > 0) {
                    list->resizeColumnToContents(i);
                    width = std::max(width, header->sectionSize(i));
                }
                header->resizeSection(i, width);
            }
        }
        widenForColumns(dialog);
    };
    fit(false);
    if (auto* files = dialog.findChild<QFileSystemModel*>())
        QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog, [fit] { fit(true); });
    // A folder listed before the dialog showed: its room is taken once the
    // dialog is laid out.
    struct OnShow : QObject {
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show)
                QTimer::singleShot(0, this, [this] { widenForColumns(*static_cast<QFileDialog*>(parent())); });
            return QObject::eventFilter(watched, event);
        }
    };
    dialog.installEventFilter(new OnShow(&dialog));
}

namespace {
QString runFileDialog(const FileRequest& r, QWidget* parent, bool forSaving) {
    auto dialog = fileDialog(r, parent, forSaving);
    fitFileDialog(*dialog);
    if (dialog->exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog->selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}
} // namespace

QString QtPrompter::openFileName(const FileRequest& r, QWidget* parent) { return runFileDialog(r, parent, false); }

QString QtPrompter::saveFileName(const FileRequest& r, QWidget* parent) { return runFileDialog(r, parent, true); }

void QtPrompter::beep() { QApplication::beep(); }

void QtPrompter::errorWindow(const QString& message, const QString& details) {
    // Each report loads the window afresh; closing it unloads it.
    frm_ErrMessage window;
    window.lblMsg->setText(message);
    window.lblDetailedMsg->setText(details);
    window.fitTexts();
    window.exec();
}

// ---------------------------------------------------------------------------

ScriptedPrompter::ScriptedPrompter() : previous_(installedPrompter()) { setPrompter(this); }
ScriptedPrompter::~ScriptedPrompter() { setPrompter(previous_); }

ScriptedPrompter& ScriptedPrompter::answer(MsgAnswer a) { answers_.push_back(a); return *this; }
ScriptedPrompter& ScriptedPrompter::escape() { answers_.push_back(std::nullopt); return *this; }
ScriptedPrompter& ScriptedPrompter::onDialog(DialogDriver d) { drivers_.push_back(std::move(d)); return *this; }
ScriptedPrompter& ScriptedPrompter::file(const QString& path) { files_.push_back(path); return *this; }

namespace {

// A message box up as a real modal one, until it has had the activation and
// the events that follows have been delivered (or half a second at most).
void showModalMoment(const MessageRequest& r, QWidget* parent) {
    QMessageBox box(ownerOf(parent, nullptr));
    box.setWindowTitle(r.title);
    box.setTextFormat(Qt::PlainText);
    box.setText(r.text);
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    int afterActive = 0;
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        if (box.isActiveWindow()) ++afterActive;
        if (afterActive >= 3 || clock.elapsed() > 500) box.done(0);
    });
    poll.start(5);
    box.exec();
}

} // namespace

MsgAnswer ScriptedPrompter::message(const MessageRequest& r, QWidget* parent) {
    messages.push_back(r);
    if (modalMessages) showModalMoment(r, parent);
    if (answers_.empty()) {
        if (strict && onUnscripted) onUnscripted(QStringLiteral("unscripted message: ") + r.text);
        const auto b = buttonsOf(r.buttons);
        const int def = (r.defaultButton >= 0 && r.defaultButton < int(b.size())) ? r.defaultButton : 0;
        return b[def];
    }
    const std::optional<MsgAnswer> a = answers_.front();
    answers_.pop_front();
    return a ? *a : escapeAnswer(r);
}

int ScriptedPrompter::exec(QDialog& dialog) {
    dialogTitles << dialog.windowTitle();
    if (drivers_.empty()) {
        if (strict && onUnscripted) onUnscripted(QStringLiteral("unscripted dialog: ") + dialog.windowTitle());
        dialog.reject();
        return QDialog::Rejected;
    }
    DialogDriver d = std::move(drivers_.front());
    drivers_.pop_front();
    // The dialog is set up as exec() would: shown (offscreen in tests), so
    // that the driver can send it real key and mouse events.
    dialog.setModal(true);
    placeOverOwner(dialog);
    dialog.show();
    const int r = d(dialog);
    if (dialog.isVisible()) dialog.hide();
    return r;
}

std::optional<QString> ScriptedPrompter::input(const InputRequest& r, QWidget* parent) {
    return runInputBox(*this, r, parent);
}

ScriptedPrompter& ScriptedPrompter::onFileDialog(FileDriver d) { fileDrivers_.push_back(std::move(d)); return *this; }

QString ScriptedPrompter::fileName(const FileRequest& r, QWidget* parent, bool forSaving) {
    fileRequests.push_back(r);
    if (!fileDrivers_.empty()) {
        FileDriver d = std::move(fileDrivers_.front());
        fileDrivers_.pop_front();
        auto dialog = fileDialog(r, parent, forSaving);
        fitFileDialog(*dialog);
        dialog->setModal(true);
        dialog->show();
        const QString chosen = d(*dialog);
        if (dialog->isVisible()) dialog->hide();
        return chosen;
    }
    if (files_.empty()) return {};
    QString f = files_.front();
    files_.pop_front();
    return f;
}

QString ScriptedPrompter::openFileName(const FileRequest& r, QWidget* p) { return fileName(r, p, false); }

QString ScriptedPrompter::saveFileName(const FileRequest& r, QWidget* p) { return fileName(r, p, true); }

void ScriptedPrompter::errorWindow(const QString& message, const QString& details) {
    errorWindows << message + QLatin1Char('\n') + details;
    frm_ErrMessage window;
    window.lblMsg->setText(message);
    window.lblDetailedMsg->setText(details);
    window.fitTexts();
    exec(window);
}

} // namespace tsl::platform
