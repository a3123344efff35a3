#include "core/ui/form_translation.h"

#include "core/errors.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/ui/label_room.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <type_traits>

namespace tsl::core {

namespace {

bool isEnglish() { return globals().CurrentLanguage == QLatin1String("english"); }

} // namespace

// --- TranslateFormToLocal ----------------------------------------------------

namespace {

bool isMenuItem(const QAction* a) {
    for (const QObject* o : a->associatedObjects())
        if (qobject_cast<const QMenu*>(o) || qobject_cast<const QMenuBar*>(o)) return true;
    return false;
}

template <class W>
void translateCaption(W* w, const TranslationTable& table) {
    const QString caption = trimBlanks(w->text());
    const TranslationTable::Row* found = table.findRow(caption);
    QString text = found ? found->local : caption;
    // A label without a buddy shows its text as it stands; a line found
    // through its ampersands is written with them as a designer writes a
    // caption, so the label shows it as such a caption shows.
    if constexpr (std::is_same_v<W, QLabel>) {
        if (found && found->english != caption && !w->buddy()) text = TranslationTable::shownText(text);
    }
    if (text != w->text()) w->setText(text);
    if constexpr (std::is_same_v<W, QLabel>) platform::roomForAccents(w);
    const QString tip = w->toolTip();
    if (!tip.isEmpty()) {
        if (const QString* t = table.find(tip)) w->setToolTip(*t);
    }
}

} // namespace

void TranslateFormToLocal(QWidget* window) {
    // The language fonts: Qt picks glyphs per character, so a language needs
    // no character set of its own, and controls keep their designed face,
    // size and weight.
    if (!window || isEnglish()) return;
    const TranslationTable* table = translationTable();
    if (!table) return;
    try {
        window->setWindowTitle(Translate(window->windowTitle()));
        const QList<QObject*> controls = window->findChildren<QObject*>();
        for (QObject* o : controls) {
            if (auto* label = qobject_cast<QLabel*>(o)) {
                translateCaption(label, *table);
            } else if (auto* frame = qobject_cast<QGroupBox*>(o)) {
                const QString caption = trimBlanks(frame->title());
                const QString* found = table->find(caption);
                frame->setTitle(found ? *found : caption);
                if (!frame->toolTip().isEmpty()) {
                    if (const QString* t = table->find(frame->toolTip())) frame->setToolTip(*t);
                }
            } else if (auto* button = qobject_cast<QAbstractButton*>(o)) {
                if (qobject_cast<QTabBar*>(button->parentWidget())) continue;   // scroll arrows
                // Tool bar buttons show their action's text; tool bars are not translated.
                if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->defaultAction())
                    continue;
                translateCaption(button, *table);
            } else if (auto* action = qobject_cast<QAction*>(o)) {
                if (!isMenuItem(action)) continue;
                if (const QString* found = table->find(action->text())) action->setText(*found);
            } else if (auto* tabs = qobject_cast<QTabBar*>(o)) {
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setTabText(i, Translate(tabs->tabText(i)));
                    tabs->setTabToolTip(i, Translate(tabs->tabToolTip(i)));
                }
            } else if (auto* other = qobject_cast<QWidget*>(o); other && !other->toolTip().isEmpty()) {
                // The tips of entry boxes and lists.
                if (const QString* t = table->find(other->toolTip())) other->setToolTip(*t);
            }
        }
        QCoreApplication::processEvents();
    } catch (...) {
        reportCurrentError(QStringLiteral("General.TranslateFormToLocal."),
                           QStringLiteral("Unable to translate"));
    }
}

void translateWindow(QWidget& window) {
    if (globals().CurrentLanguage.compare(QLatin1String("english"), Qt::CaseInsensitive) != 0)
        TranslateFormToLocal(&window);
}

} // namespace tsl::core
