// Qt's own file dialog in the user's language: the type of a folder in its
// list (Qt's French translation lacks "Folder", which stayed in English) and
// the captions of its columns in full ("Dernière modifica…" was cut).
#include "core/state.h"
#include "core/translation.h"
#include "dialog_check.h"
#include "platform/ui/prompters.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace tsl;

namespace {

// The text of a column of the row named `name` in the dialog's list, once
// the list has read the folder (empty if it never shows).
QString columnOf(QTreeView* list, const QString& name, int column) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QAbstractItemModel* m = list->model();
        const QModelIndex root = list->rootIndex();
        for (int r = 0; m && r < m->rowCount(root); ++r)
            if (m->index(r, 0, root).data().toString() == name) return m->index(r, column, root).data().toString();
    }
    return {};
}

} // namespace

TEST(FileDialogLanguage, FolderTypeAndColumnCaptionsInTheUsersLanguage) {
    struct Case {
        int language;
        const char* folder;
    };
    const Case cases[] = {{3, "Dossier"}, {4, "Ordner"}, {0, "Folder"}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Sous-dossier")));
    for (const Case& c : cases) {
        const test::Language& l = test::kLanguages[c.language];
        SCOPED_TRACE(l.name);
        core::resetState();
        test::switchTo(l);
        // The file chooser as the program builds it.
        platform::FileRequest request;
        request.title = QStringLiteral("Import");
        request.directory = dir.path();
        request.filter = QStringLiteral("Datasheet (*.tds)");
        const std::unique_ptr<QFileDialog> chooser = platform::fileDialog(request, nullptr, false);
        QFileDialog& dialog = *chooser;
        platform::fitFileDialog(dialog);
        dialog.resize(700, 420);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(list);
        EXPECT_EQ(columnOf(list, QStringLiteral("Sous-dossier"), 2), QString::fromUtf8(c.folder));
        QHeaderView* header = list->header();
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i)) continue;
            const QString caption = header->model()->headerData(i, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(i), header->fontMetrics().horizontalAdvance(caption) + 8)
                << caption.toStdString();
        }
        dialog.close();
    }
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}
