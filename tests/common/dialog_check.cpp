#include "dialog_check.h"
#include "platform/ui/label_room.h"
#include "platform/alt_letters.h"

#include "core/main_window_actions.h"
#include "core/state.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"
#include "platform/ui/box_notice.h"
#include "core/translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMap>
#include <QMenuBar>
#include <QMessageBox>
#include <QSet>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QCoreApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QListView>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace tsl::test {

const Language kLanguages[6] = {{"english", 0}, {"español", 1}, {"italiano", 2},
                                {"french", 3},  {"deutsch", 4}, {"portuguese", 5}};

void switchTo(const Language& l) {
    core::globals().CurrentLanguage = QString::fromUtf8(l.name);
    core::globals().LanguageColumn = l.column;
    core::loadQtTranslations();
    if (l.column == 0) return;
    core::newTranslationTable();
    core::LoadTranslatedNames();
}

namespace {

// The text a control shows, mnemonics resolved.
QString shown(QString text) {
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

} // namespace

// Whether a line of a label's plain text is drawn with ink beyond the
// label's top or bottom edge, where the label cuts it off. The text is drawn
// as the label draws it, unclipped, on a taller picture.
bool lettersCutOff(const QLabel* label) {
    const QString text = label->text();
    if (text.isEmpty() || label->wordWrap() || text.contains(QLatin1Char('\n'))) return false;
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return false;
    if (label->width() <= 0 || label->height() <= 0) return false;
    const int m = label->margin();
    const QRect cr = label->contentsRect().adjusted(m, m, -m, -m);
    const int pad = 24;
    QImage image(label->width(), label->height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setFont(label->font());
        p.setPen(Qt::black);
        p.translate(0, pad);
        p.drawText(cr, int(label->alignment()) | Qt::TextShowMnemonic | Qt::TextDontClip, text);
    }
    auto inkIn = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) >= 96) return true;
        return false;
    };
    return inkIn(0, pad) || inkIn(pad + label->height(), image.height());
}

namespace {

// The smallest rectangle around the pixels of `image` for which `ink` holds.
QRect inkBox(const QImage& image, const std::function<bool(QRgb)>& ink, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (ink(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

ColourCounts colourCounts(const QImage& image, const QRect& area) {
    ColourCounts c;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++c.counts[image.pixel(x, y)];
    int most = -1;
    for (auto it = c.counts.cbegin(); it != c.counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            c.background = it.key();
        }
    return c;
}

bool textCutOff(QLineEdit* edit) {
    const QString text = edit->displayText();
    if (text.isEmpty()) return false;
    const QFontMetrics fm(edit->font());
    const int pad = 24;
    QImage drawn(fm.horizontalAdvance(text) + 2 * pad, fm.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        p.setFont(edit->font());
        p.setPen(Qt::black);
        p.drawText(pad, pad + fm.ascent(), text);
    }
    const QRect whole = inkBox(drawn, [](QRgb c) { return qAlpha(c) >= 96; }, drawn.rect());
    // The box's picture inside its frame and the line of its focus: its
    // background is the colour most of it has, its text what differs from that.
    const QImage shot = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) + 1;
    const QRect inside = shot.rect().adjusted(frame, frame, -frame, -frame);
    const auto [counts, back] = colourCounts(shot, inside);
    // The faint edges of letters count as the unclipped drawing counts them:
    // above the same share of the text colour's difference from the background.
    auto difference = [back](QRgb c) {
        return std::abs(qRed(c) - qRed(back)) + std::abs(qGreen(c) - qGreen(back)) + std::abs(qBlue(c) - qBlue(back));
    };
    int strongest = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) strongest = std::max(strongest, difference(shot.pixel(x, y)));
    const QRect shown = inkBox(shot, [&](QRgb c) { return difference(c) * 255 >= strongest * 96; }, inside);
    return shown.width() < whole.width() - 1 || shown.height() < whole.height() - 1;
}

QStringList clipped(QWidget* window, bool cells) {
    QStringList out;
    const QRect area = window->rect();
    // A window opens wide enough for the title bar to show its title whole,
    // in the window manager's frame or the main window's (a window inside
    // the main window is framed by a QMdiSubWindow, whose title is its own).
    {
        const QWidget* framed = window->isWindow() ? window : nullptr;
        for (QWidget* w = window; w && !framed; w = w->parentWidget())
            if (qobject_cast<QMdiSubWindow*>(w)) framed = w;
        if (framed && !framed->windowTitle().isEmpty()) {
            const int need = platform::titleBarWidth(*framed);
            if (framed->width() < need)
                out << QStringLiteral("title \"%1\": needs %2, has %3").arg(framed->windowTitle()).arg(need).arg(framed->width());
        }
    }
    // Whether the window is narrower than the room it stands in (the screen,
    // or the main window's frame for a window inside it): a list that cuts
    // its columns could then have been shown in full.
    bool roomToGrow = false;
    QWidget* sub = window;
    while (sub && !qobject_cast<QMdiSubWindow*>(sub)) sub = sub->parentWidget();
    if (auto* frameChild = qobject_cast<QMdiSubWindow*>(sub); frameChild && frameChild->mdiArea()) {
        roomToGrow = frameChild->width() < frameChild->mdiArea()->viewport()->width();
    } else {
        const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        roomToGrow = screen && window->window()->frameGeometry().width() < screen->availableGeometry().width();
    }
    auto report = [&](QWidget* w, const QString& text, QSize need) {
        out << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                   .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
                        text.left(40))
                   .arg(need.width())
                   .arg(need.height())
                   .arg(w->width())
                   .arg(w->height());
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->window() != window->window()) continue;
        QString text;
        QSize need;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            if (text.isEmpty()) continue;
            // A wrapped text needs its height at the label's width, and room
            // for its longest word.
            need = label->wordWrap() ? QSize(std::max(label->width(), label->minimumSizeHint().width()),
                                             label->heightForWidth(label->width()))
                                     : label->sizeHint();
            // Margins of the frame and the layout of the text.
            need -= QSize(2, 2);
            if (w->width() >= need.width() && w->height() >= need.height() && lettersCutOff(label)) {
                out << QStringLiteral("%1 \"%2\": its letters reach beyond its %3 px height")
                           .arg(w->objectName().isEmpty() ? QStringLiteral("a label") : w->objectName(), text.left(40))
                           .arg(w->height());
                continue;
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
            if (text.isEmpty()) continue;
            // A tool button that shows only its picture (the text is its tip).
            if (auto* tool = qobject_cast<QToolButton*>(w);
                tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue;
            const QFontMetrics fm(button->font());
            if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
                need = QSize(button->sizeHint().width(), fm.height());   // the indicator, its spacing and the text
            else   // a push or tool button: the text inside a narrow frame
                need = QSize(fm.horizontalAdvance(shown(text)) + 4, fm.height());
            // A caption under a picture: Qt's style draws it below the picture
            // and 4 pixels, inside the frame; lower, its last line and the
            // underline of its Alt letter are cut off.
            if (auto* tool = qobject_cast<QToolButton*>(w); tool && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon &&
                                                             !tool->icon().isNull()) {
                const int frame = tool->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
                need.setHeight(tool->iconSize().height() + 4 + fm.height() + 2 * frame);
            }
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            text = box->title();
            if (text.isEmpty()) continue;
            const QFontMetrics fm(box->font());
            need = QSize(fm.horizontalAdvance(shown(text)) + 12, fm.height());
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            // Column captions of lists and grids, as the header draws them:
            // inside its margins, and in bold letters while a row is selected
            // (a header that highlights the selection's columns).
            QFont captionFont = header->font();
            if (header->highlightSections()) captionFont.setBold(true);
            const QFontMetrics fm(captionFont);
            const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i) || header->sectionSize(i) == 0) continue;
                const QString caption = header->model()->headerData(i, header->orientation()).toString();
                if (caption.contains(QLatin1Char('\n'))) continue;
                const int needed = fm.horizontalAdvance(caption) + margins;
                if (!caption.isEmpty() && header->sectionSize(i) < needed)
                    out << QStringLiteral("column caption \"%1\": needs %2, has %3")
                               .arg(caption)
                               .arg(needed)
                               .arg(header->sectionSize(i));
                // A column that lies beyond the list's edge while the window
                // could still have grown on the screen.
                const int from = header->sectionViewportPosition(i);
                const int to = from + header->sectionSize(i);
                const int shown = header->orientation() == Qt::Horizontal ? header->viewport()->width()
                                                                          : header->viewport()->height();
                if (header->orientation() == Qt::Horizontal && roomToGrow && (from < 0 || to > shown))
                    out << QStringLiteral("column \"%1\" of %2 not shown in full: it spans %3 to %4 of %5")
                               .arg(caption,
                                    header->parentWidget() && !header->parentWidget()->objectName().isEmpty()
                                        ? header->parentWidget()->objectName()
                                        : QStringLiteral("a list"))
                               .arg(from)
                               .arg(to)
                               .arg(shown);
            }
            continue;
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w);
                   cells && view && (qobject_cast<QTreeView*>(w) || qobject_cast<QTableView*>(w))) {
            // The cells of lists with columns and of grids, each in full in
            // its column (a cell that the view draws cut ends in "…").
            QAbstractItemModel* m = view->model();
            if (!m) continue;
            const QFontMetrics fm(view->font());
            auto* tree = qobject_cast<QTreeView*>(w);
            auto* table = qobject_cast<QTableView*>(w);
            // Every row shown, the children of a tree's open rows too.
            std::function<void(const QModelIndex&)> rowsOf = [&](const QModelIndex& parent) {
                const int columns = m->columnCount(parent);
                for (int r = 0; r < m->rowCount(parent); ++r) {
                    if (tree && tree->isRowHidden(r, parent)) continue;
                    if (table && table->isRowHidden(r)) continue;
                    for (int c = 0; c < columns; ++c) {
                        if (tree && tree->isColumnHidden(c)) continue;
                        if (table && table->isColumnHidden(c)) continue;
                        const QModelIndex index = m->index(r, c, parent);
                        const QString text = index.data(Qt::DisplayRole).toString();
                        if (text.isEmpty() || text.contains(QLatin1Char('\n'))) continue;
                        const QRect cell = view->visualRect(index);
                        if (cell.width() <= 0) continue;
                        // The text and the delegate's margin on each side.
                        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
                        int needed = fm.horizontalAdvance(text) + 2 * margin;
                        if (!index.data(Qt::DecorationRole).isNull()) needed += view->iconSize().isValid() ? view->iconSize().width() + 4 : 20;
                        if (index.data(Qt::CheckStateRole).isValid())
                            needed += view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + 6;
                        if (cell.width() < needed)
                            out << QStringLiteral("cell \"%1\" (row %2, column %3) of %4: needs %5, has %6")
                                       .arg(text.left(40))
                                       .arg(r)
                                       .arg(c)
                                       .arg(view->objectName().isEmpty() ? QStringLiteral("a list") : view->objectName())
                                       .arg(needed)
                                       .arg(cell.width());
                    }
                    const QModelIndex first = m->index(r, 0, parent);
                    if (tree && tree->isExpanded(first)) rowsOf(first);
                }
            };
            rowsOf(view->rootIndex());
            continue;
        } else if (auto* list = qobject_cast<QListView*>(w); list && list->viewMode() == QListView::ListMode) {
            // The items of a plain list, each in full across the list.
            const QFontMetrics fm(list->font());
            QAbstractItemModel* m = list->model();
            for (int r = 0; m && r < m->rowCount(list->rootIndex()); ++r) {
                const QModelIndex index = m->index(r, list->modelColumn(), list->rootIndex());
                if (list->isRowHidden(r)) continue;
                const QString text = index.data().toString();
                if (text.isEmpty()) continue;
                int needed = fm.horizontalAdvance(text) + 8;
                if (!index.data(Qt::DecorationRole).isNull()) needed += list->iconSize().width() + 4;
                if (needed > list->viewport()->width())
                    out << QStringLiteral("item \"%1\" of %2: needs %3, has %4")
                               .arg(text, list->objectName().isEmpty() ? QStringLiteral("a list") : list->objectName())
                               .arg(needed)
                               .arg(list->viewport()->width());
            }
            continue;
        } else {
            continue;
        }
        if (w->width() < need.width() || w->height() < need.height()) {
            report(w, text, need);
            continue;
        }
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!area.contains(inWindow)) report(w, text + QStringLiteral(" (beyond the window's edge)"), need);
    }
    return out;
}


// ---------------------------------------------------------------------------
// Alt letters

namespace {

QString nameOf(const QObject* o) {
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// A holder of an Alt letter: the letter Qt takes, what holds it and its
// caption. An outer holder (the menu bar of the main window around a window
// inside it) is judged in its own window: here it only takes its letter.
struct Holder {
    QChar letter;
    QString what;
    QString caption;
    bool outer = false;
};

// The letter after the first single "&" as the caption writes it (its case
// kept): what the control underlines.
QChar underlinedOf(const QString& text) {
    const qsizetype i = platform::altLetterIndex(text);
    return i < 0 ? QChar() : text.at(i);
}

// With TESSALY_MNEMONIC_DUMP naming a file, every set of holders is
// appended to it (a line "SCOPE<TAB>language<TAB>where", then one caption a
// line), for looking over the letters of all windows at once.
// The name expectTextsInFull looks at the window under (empty elsewhere).
QString g_windowName;

void dumpScope(const QString& where, const QList<Holder>& holders) {
    const QString path = qEnvironmentVariable("TESSALY_MNEMONIC_DUMP");
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    QString text = QStringLiteral("SCOPE\t%1\t%2 %3\n").arg(core::globals().CurrentLanguage, g_windowName, where);
    for (const Holder& h : holders) text += h.what + QLatin1Char('\n');
    f.write(text.toUtf8());
}

// Letters shared within one set of holders ("letter: holder, holder"), and
// letters whose underline is lost in their tail where the caption has a
// letter no other holder takes.
QStringList shared(const QString& where, const QList<Holder>& holders) {
    dumpScope(where, holders);
    QStringList out;
    QMap<QChar, QStringList> byLetter;
    for (const Holder& h : holders)
        if (!h.letter.isNull()) byLetter[h.letter] << h.what;
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it)
        if (it.value().size() > 1)
            out << QStringLiteral("%1: Alt+%2 is shared by %3").arg(where, QString(it.key()), it.value().join(QStringLiteral(", ")));
    for (const Holder& h : holders) {
        if (h.outer || !platform::tailedLetter(underlinedOf(h.caption))) continue;
        QString free;
        for (const QChar c : core::TranslationTable::shownText(h.caption))
            if (c.isLetter() && !platform::tailedLetter(c) && !byLetter.contains(c.toUpper()) && !free.contains(c.toUpper()))
                free += c.toUpper();
        if (!free.isEmpty())
            out << QStringLiteral("%1: the underline of Alt+%2 of %3 is lost in the letter's tail; free: %4")
                       .arg(where, QString(h.letter), h.what, free);
    }
    return out;
}

QStringList menuClashes(const QMenu* menu, const QString& where, QSet<const QMenu*>& seen) {
    QStringList out;
    if (!menu || seen.contains(menu)) return out;
    seen.insert(menu);
    QList<Holder> items;
    for (QAction* a : menu->actions()) {
        if (!a->isVisible() || a->isSeparator()) continue;
        items.append({platform::altLetter(a->text()), QStringLiteral("\"%1\"").arg(a->text()), a->text()});
        if (a->menu()) out << menuClashes(a->menu(), where + QStringLiteral(" > ") + a->text(), seen);
    }
    out << shared(QStringLiteral("menu ") + where, items);
    return out;
}

} // namespace

std::optional<Qt::Key> altKey(const QString& caption) {
    const QChar letter = platform::altLetter(caption);
    if (letter.isNull()) return std::nullopt;
    return Qt::Key(letter.unicode());
}

QStringList mainMenuTitles() {
    // The main window's visible titles, as its menu bar is built.
    QStringList out;
    for (const char* title : {"&File", "&Calibrate", "&Reports", "&Designers", "&Tools", "&Help"})
        out << core::Translate(QString::fromLatin1(title));
    return out;
}

QStringList mnemonicClashes(QWidget* window, const QStringList& outerTitles) {
    QStringList out;
    QList<Holder> holders;
    for (const QString& t : outerTitles) holders.append({platform::altLetter(t), QStringLiteral("main menu \"%1\"").arg(t), t, true});
    QSet<const QMenu*> seen;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window->window() || !w->isVisibleTo(window)) continue;
        if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->actions()) {
                if (!a->isVisible()) continue;
                holders.append({platform::altLetter(a->text()), QStringLiteral("menu \"%1\"").arg(a->text()), a->text()});
                out << menuClashes(a->menu(), a->text(), seen);
            }
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    holders.append({platform::altLetter(tabs->tabText(i)), QStringLiteral("tab \"%1\"").arg(tabs->tabText(i)),
                                    tabs->tabText(i)});
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (qobject_cast<QTabBar*>(button->parentWidget())) continue;
            if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->defaultAction()) continue;
            holders.append({platform::altLetter(button->text()), QStringLiteral("%1 \"%2\"").arg(nameOf(button), button->text()),
                            button->text()});
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->buddy())
                holders.append({platform::altLetter(label->text()), QStringLiteral("%1 \"%2\"").arg(nameOf(label), label->text()),
                                label->text()});
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            holders.append({platform::altLetter(box->title()), QStringLiteral("%1 \"%2\"").arg(nameOf(box), box->title()), box->title()});
        }
    }
    out.prepend(shared(QStringLiteral("window"), holders).join(QStringLiteral("\n  ")));
    out.removeAll(QString());
    // The menus of the window that no menu bar holds (its context menus).
    for (QMenu* m : window->findChildren<QMenu*>()) out << menuClashes(m, nameOf(m), seen);
    return out;
}

QStringList buttonsWithoutLetter(QWidget* window) {
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window->window() || !w->isVisibleTo(window)) continue;
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i) && !tabs->tabText(i).isEmpty() && platform::altLetter(tabs->tabText(i)).isNull())
                    out << QStringLiteral("tab \"%1\"").arg(tabs->tabText(i));
            continue;
        }
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button || button->text().isEmpty()) continue;
        if (qobject_cast<QTabBar*>(button->parentWidget())) continue;   // a tab bar's scroll arrows
        const bool push = qobject_cast<QPushButton*>(w) != nullptr;
        auto* tool = qobject_cast<QToolButton*>(w);
        if (!push && !(tool && tool->toolButtonStyle() != Qt::ToolButtonIconOnly)) continue;
        if (tool && tool->toolButtonStyle() == Qt::ToolButtonFollowStyle) continue;
        if (tool && tool->defaultAction()) continue;   // a menu's or tool bar's action: its menu gives the letter
        if (platform::altLetter(button->text()).isNull())
            out << QStringLiteral("%1 \"%2\"").arg(nameOf(button), button->text());
    }
    return out;
}

QStringList itemsWithoutLetter(QWidget* window) {
    QStringList out;
    QSet<const QMenu*> seen;
    std::function<void(const QMenu*, const QString&)> items = [&](const QMenu* m, const QString& where) {
        if (!m || seen.contains(m)) return;
        seen.insert(m);
        for (QAction* a : m->actions()) {
            if (!a->isVisible() || a->isSeparator() || a->text().isEmpty()) continue;
            // A sign to insert ("±", "X²") is no word to find a letter in.
            static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
            if (platform::altLetter(a->text()).isNull() && word.match(a->text()).hasMatch())
                out << QStringLiteral("menu item \"%1\" of %2").arg(a->text(), where);
            items(a->menu(), where + QStringLiteral(" > ") + a->text());
        }
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window->window() || !w->isVisibleTo(window)) continue;
        if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->actions()) {
                if (!a->isVisible() || a->text().isEmpty()) continue;
                // A greyed title needs none: it cannot be opened.
                if (a->isEnabled() && platform::altLetter(a->text()).isNull())
                    out << QStringLiteral("menu \"%1\"").arg(a->text());
                items(a->menu(), a->text());
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Texts left in English

namespace {

// Texts that stay as they are in every language: names of the program, of
// its family and of the asset product, each language's own name in the
// Languages menu, units, and the signs and examples that are no words.
const QStringList kKeptTexts = {
    QStringLiteral("Tessaly"), QStringLiteral("Quorvin"), QStringLiteral("Zorvath"), QStringLiteral("English"),
    QStringLiteral("Deutsch"), QStringLiteral("Italiano"), QStringLiteral("Español"), QStringLiteral("OK"),
};

// Texts that show what was reported as it was reported: the error window's
// procedure name and the engine's description after the window's own words
// in the current language, and the release number of About's version line.
QList<QRegularExpression> keptPatterns() {
    const auto words = [](const char* english) {
        return QRegularExpression::escape(core::Translate(QString::fromLatin1(english)));
    };
    return {
        QRegularExpression(QStringLiteral("^") + words("An error has occured in module:") + QStringLiteral("\\n"),
                           QRegularExpression::DotMatchesEverythingOption),
        QRegularExpression(QStringLiteral("^") + words("Err number:") + QStringLiteral(" -?\\d+\\n") + words("Description") +
                               QStringLiteral(": "),
                           QRegularExpression::DotMatchesEverythingOption),
        // The version line of About and of the splash panel: the words in the
        // language, the release as it is.
        QRegularExpression(QStringLiteral("^") + words("Version") + QStringLiteral(":? \\S+ ") + words("Build") +
                           QStringLiteral(":? \\S+$")),
    };
}

// A text that holds no word: numbers, signs, units of one or two letters,
// dates and times.
bool noWords(const QString& text) {
    static const QRegularExpression word(QStringLiteral("\\p{L}{4,}"));
    return !word.match(text).hasMatch();
}

QString plain(QString text) {
    if (Qt::mightBeRichText(text)) text = QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

struct LanguageTexts {
    QSet<QString> texts;                 // every translation, without its ampersands
    QList<QRegularExpression> patterns;  // translations with "xxx" standing for a value
};

LanguageTexts languageTexts() {
    LanguageTexts out;
    const core::TranslationTable* table = core::translationTable();
    if (!table) return out;
    for (qsizetype i = 0; i < table->size(); ++i) {
        const QString local = core::TranslationTable::shownText(table->row(i).local).trimmed();
        if (local.isEmpty()) continue;
        out.texts.insert(local);
        if (local.contains(QLatin1String("xxx"))) {
            QString rx = QRegularExpression::escape(local);
            rx.replace(QLatin1String("xxx"), QLatin1String(".+"));
            out.patterns << QRegularExpression(QRegularExpression::anchoredPattern(rx),
                                               QRegularExpression::DotMatchesEverythingOption);
        }
    }
    return out;
}

bool known(const LanguageTexts& l, QString text) {
    text = text.trimmed();
    if (text.isEmpty() || noWords(text) || kKeptTexts.contains(text) || l.texts.contains(text)) return true;
    for (const QRegularExpression& rx : keptPatterns())
        if (rx.match(text).hasMatch()) return true;
    for (const QRegularExpression& rx : l.patterns)
        if (rx.match(text).hasMatch()) return true;
    // A caption followed by what it shows, in brackets (a title's datasheet
    // name, a printer's name).
    static const QRegularExpression bracketed(QStringLiteral("^(.*\\S)\\s*[\\[(][^\\])]*[\\])]$"));
    if (const auto m = bracketed.match(text); m.hasMatch()) return known(l, m.captured(1));
    // A text of several lines, each of the language file.
    if (text.contains(QLatin1Char('\n'))) {
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        if (lines.size() > 1)
            return std::all_of(lines.cbegin(), lines.cend(), [&](const QString& line) { return known(l, line); });
    }
    return false;
}

} // namespace

QStringList untranslatedTexts(QWidget* window) {
    QStringList out;
    if (core::globals().CurrentLanguage == QLatin1String("english") || !core::translationTable()) return out;
    const LanguageTexts language = languageTexts();
    auto check = [&](const QObject* holder, const QString& kind, const QString& raw) {
        const QString text = core::TranslationTable::shownText(plain(raw));
        if (!known(language, text))
            out << QStringLiteral("%1 of %2: \"%3\"").arg(kind, nameOf(holder), text.left(80));
    };
    check(window, QStringLiteral("title"), window->windowTitle());
    QSet<const QMenu*> menus;
    std::function<void(const QMenu*)> menuTexts = [&](const QMenu* m) {
        if (!m || menus.contains(m)) return;
        menus.insert(m);
        for (QAction* a : m->actions()) {
            if (!a->isVisible() || a->isSeparator()) continue;
            check(m, QStringLiteral("menu item"), a->text());
            menuTexts(a->menu());
        }
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window->window() || !w->isVisibleTo(window)) continue;
        // The title, box and tip of a field the laboratory defines (each
        // carries its field's code) show the laboratory's own texts.
        if (w->property("code").isValid()) continue;
        if (!w->toolTip().isEmpty()) check(w, QStringLiteral("tip"), w->toolTip());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            check(w, QStringLiteral("label"), label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (auto* tool = qobject_cast<QToolButton*>(w);
                tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue;
            check(w, QStringLiteral("button"), button->text());
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            check(w, QStringLiteral("frame"), box->title());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i)) continue;
                check(w, QStringLiteral("tab"), tabs->tabText(i));
                if (!tabs->tabToolTip(i).isEmpty()) check(w, QStringLiteral("tab tip"), tabs->tabToolTip(i));
            }
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->actions()) {
                if (!a->isVisible()) continue;
                check(w, QStringLiteral("menu"), a->text());
                menuTexts(a->menu());
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            for (int i = 0; header->model() && i < header->count(); ++i) {
                if (header->isSectionHidden(i) || header->sectionSize(i) == 0) continue;
                check(w, QStringLiteral("column caption"), header->model()->headerData(i, header->orientation()).toString());
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (!edit->placeholderText().isEmpty()) check(w, QStringLiteral("placeholder"), edit->placeholderText());
        } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable()) {
            for (int i = 0; i < combo->count(); ++i) check(w, QStringLiteral("item"), combo->itemText(i));
        }
    }
    for (QMenu* m : window->findChildren<QMenu*>()) menuTexts(m);
    out.removeDuplicates();
    return out;
}

QStringList untranslatedMessages(const QStringList& texts) {
    QStringList out;
    if (core::globals().CurrentLanguage == QLatin1String("english") || !core::translationTable()) return out;
    const LanguageTexts language = languageTexts();
    // A message is one text of the language file with its values ("xxx",
    // "yyy", "zzz", "%1") put in and its sentences broken into lines, or is
    // put together from several such texts around values in quotes.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    auto collapsed = [](QString t) { return t.replace(blanks, QStringLiteral(" ")).trimmed(); };
    QList<QRegularExpression> patterns;
    QStringList pieces;
    const core::TranslationTable* table = core::translationTable();
    for (qsizetype i = 0; i < table->size(); ++i) {
        const QString local = collapsed(core::TranslationTable::shownText(table->row(i).local));
        if (local.isEmpty()) continue;
        // Its words between the values put in ("xxx", "%1"), each a piece:
        // a text that quotes another ("line 6: %3") holds them apart.
        static const QRegularExpression values(QStringLiteral("xxx|yyy|zzz|%[1-9]"));
        // The quotes around a value go with it (the message's quoted values
        // are taken out before the pieces are looked for).
        static const QRegularExpression edges(QStringLiteral("^[\\s\"']+|[\\s\"']+$"));
        for (QString fixed : local.split(values, Qt::SkipEmptyParts))
            if (!fixed.remove(edges).isEmpty()) pieces << fixed;
        QString rx = QRegularExpression::escape(local);
        rx.replace(QLatin1String("\\ "), QLatin1String(" "));
        rx.replace(QLatin1String(" "), QLatin1String("\\s*"));
        for (const char* value : {"xxx", "yyy", "zzz"}) rx.replace(QLatin1String(value), QLatin1String(".+"));
        // A value put in by number ("%1").
        static const QRegularExpression numbered(QStringLiteral("%[1-9]"));
        rx.replace(numbered, QStringLiteral(".+"));
        patterns << QRegularExpression(QRegularExpression::anchoredPattern(rx), QRegularExpression::DotMatchesEverythingOption);
    }
    std::sort(pieces.begin(), pieces.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|'[^']*'"));
    for (const QString& raw : texts) {
        const QString text = collapsed(plain(raw));
        if (known(language, text)) continue;
        if (std::any_of(patterns.cbegin(), patterns.cend(), [&](const QRegularExpression& rx) { return rx.match(text).hasMatch(); }))
            continue;
        QString rest = text;
        rest.remove(quoted);
        for (const QString& piece : pieces)
            if (piece.contains(QRegularExpression(QStringLiteral("\\p{L}{4,}")))) rest.replace(piece, QStringLiteral(" "));
        if (noWords(rest)) continue;
        out << QStringLiteral("\"%1\"").arg(raw.left(160));
    }
    out.removeDuplicates();
    return out;
}

void grab(QWidget* w, const QString& name, const Language& l) {
    const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + "-" + QString::fromLatin1(l.name).left(3) + ".png"));
}

void grabScreen(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("TESSALY_GRAB_DIR");
    QScreen* screen = QGuiApplication::primaryScreen();
    if (dir.isEmpty() || !screen || QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    QCoreApplication::processEvents();
    QRect area = w->window()->frameGeometry();
    if (QWidget* note = platform::shownNote()) area = area.united(note->frameGeometry().adjusted(-8, -8, 8, 8));
    QDir().mkpath(dir);
    screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(QDir(dir).filePath(name + ".png"));
}

void grabMessage(const platform::MessageRequest& message, const QString& name, const Language& l) {
    if (qEnvironmentVariable("TESSALY_GRAB_DIR").isEmpty()) return;
    QMessageBox box;
    platform::fillMessageBox(box, message);
    box.show();
    QCoreApplication::processEvents();
    grab(&box, name, l);
}

QStringList windowFaults(QWidget* window, const QString& name, bool cells, const QStringList& outerTitles) {
    QStringList out;
    for (const QString& c : clipped(window, cells)) out << QStringLiteral("cut: ") + c;
    g_windowName = name;
    for (const QString& c : mnemonicClashes(window, outerTitles)) out << QStringLiteral("Alt letter: ") + c;
    g_windowName.clear();
    for (const QString& b : buttonsWithoutLetter(window)) out << QStringLiteral("no Alt letter: ") + b;
    for (const QString& b : itemsWithoutLetter(window)) out << QStringLiteral("no Alt letter: ") + b;
    for (const QString& e : untranslatedTexts(window)) out << QStringLiteral("not in the language file: ") + e;
    return out;
}

QStringList messageFaults(const platform::MessageRequest& message) {
    QMessageBox box;
    platform::fillMessageBox(box, message);
    box.show();
    QCoreApplication::processEvents();
    QStringList out;
    for (const QString& c : mnemonicClashes(&box)) out << QStringLiteral("Alt letter: ") + c;
    for (const QString& b : buttonsWithoutLetter(&box)) out << QStringLiteral("no Alt letter: ") + b;
    for (const QString& e : untranslatedTexts(&box)) out << QStringLiteral("not in the language file: ") + e;
    return out;
}

void expectTextsInFull(const QString& name, const std::function<std::unique_ptr<QWidget>()>& make, bool cells) {
    for (const Language& l : kLanguages) {
        core::resetState();
        switchTo(l);
        platform::ScriptedPrompter p;   // a window that reports a missing connection
        std::unique_ptr<QWidget> w = make();
        // A dialog opens at the size the program opens it at.
        if (auto* d = qobject_cast<QDialog*>(w.get())) platform::placeOverOwner(*d);
        w->show();
        QCoreApplication::processEvents();
        // A window that is no dialog opens inside the main window.
        // A window that stands in for the main window's menus greys them,
        // and a greyed title keeps no letter.
        QStringList outer = qobject_cast<QDialog*>(w.get()) ? QStringList() : mainMenuTitles();
        if (w->property(core::kGreysMainMenus).toBool())
            for (QString& t : outer) t = core::TranslationTable::shownText(t);
        const QStringList faults = windowFaults(w.get(), name, cells, outer);
        EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << " in " << l.name << ":\n  "
                                      << faults.join(QStringLiteral("\n  ")).toStdString();
        grab(w.get(), name, l);
    }
    // Back to English, Qt's own texts too, for the tests that follow.
    switchTo(kLanguages[0]);
    core::resetState();
}

} // namespace tsl::test
