// Qt's own file dialog in the user's language: the type of a folder in its
// list (Qt's French translation lacks "Folder", which stayed in English) and
// the captions of its columns in full ("Dernière modifica…" was cut).
#include "core/state.h"
#include "core/translation.h"
#include "dialog_check.h"
#include "platform/ui/prompters.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QStyle>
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

// The sizes and dates of the list in the user's language (Qt writes them in
// the system's: "700 bytes", "15 Dec 2026"), and the type of a file whole.
TEST(FileDialogLanguage, SizesAndDatesInTheUsersLanguageAndTypesWhole) {
    struct Case {
        int language;
        const char* size;
        const char* month;
        const char* type;
    };
    const Case cases[] = {{3, "700 octets", "d\u00e9c.", "Fichier PDF"}, {4, "700 Bytes", "Dez.", "PDF-Datei"},
                          {1, "700 bytes", "dic", "Archivo PDF"},         {2, "700 byte", "dic", "File PDF"},
                          {5, "700 bytes", "dez.", "Ficheiro PDF"},       {0, "700 bytes", "Dec", "PDF File"}};
    test::ShortDatesNameTheMonth monthNames;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = QStringLiteral("Certificate of calibration.pdf");
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(700, 'x'));
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 15), QTime(9, 20)), QFileDevice::FileModificationTime));
    }
    for (const Case& c : cases) {
        const test::Language& l = test::kLanguages[c.language];
        SCOPED_TRACE(l.name);
        core::resetState();
        test::switchTo(l);
        platform::FileRequest request;
        request.title = QStringLiteral("Save as PDF");
        request.directory = dir.path();
        request.filter = QStringLiteral("PDF (*.pdf)");
        const std::unique_ptr<QFileDialog> chooser = platform::fileDialog(request, nullptr, true);
        QFileDialog& dialog = *chooser;
        platform::fitFileDialog(dialog);
        dialog.resize(700, 420);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(list);
        EXPECT_EQ(columnOf(list, name, 1), QString::fromUtf8(c.size));
        const QString date = columnOf(list, name, 3);
        EXPECT_TRUE(date.contains(QString::fromUtf8(c.month)) && date.contains(QLatin1String("2026"))) << date.toStdString();
        // The type in the language too, not the system's description of it.
        EXPECT_EQ(columnOf(list, name, 2), QString::fromUtf8(c.type));
        // The type and the date whole in their columns.
        QCoreApplication::processEvents();
        // The text and the item's margin on each side, as the list draws it.
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        for (int column : {2, 3}) {
            const QString text = columnOf(list, name, column);
            EXPECT_GE(list->header()->sectionSize(column), list->fontMetrics().horizontalAdvance(text) + 2 * margin)
                << text.toStdString();
        }
        dialog.close();
    }
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}

// At the size it opens at, once its folder is listed, the dialog shows every
// column of its list in full within the list's edge (the dates and the
// caption of the last column were cut there, "15 déc. 2026 12:11:5") and the
// places of its side bar whole, in each language.
TEST(FileDialogLanguage, OpensWideEnoughForItsColumnsAndPlaces) {
    test::ShortDatesNameTheMonth monthNames;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Sous-dossier")));
    const QString name = QStringLiteral("Certificate of calibration.pdf");
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(700, 'x'));
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 12, 15), QTime(12, 11, 58)), QFileDevice::FileModificationTime));
    }
    for (const test::Language& l : test::kLanguages) {
        SCOPED_TRACE(l.name);
        core::resetState();
        test::switchTo(l);
        platform::FileRequest request;
        request.title = QStringLiteral("Save as PDF");
        request.directory = dir.path();
        request.filter = QStringLiteral("PDF (*.pdf)");
        const std::unique_ptr<QFileDialog> chooser = platform::fileDialog(request, nullptr, true);
        QFileDialog& dialog = *chooser;
        platform::fitFileDialog(dialog);
        dialog.show();
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(list);
        ASSERT_FALSE(columnOf(list, name, 3).isEmpty());
        QCoreApplication::processEvents();
        const QStringList cut = test::clipped(&dialog, true);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n  ")).toStdString();
        auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_TRUE(places);
        for (int r = 0; r < places->model()->rowCount(places->rootIndex()); ++r) {
            const QModelIndex place = places->model()->index(r, 0, places->rootIndex());
            EXPECT_LE(places->sizeHintForIndex(place).width(), places->viewport()->width())
                << place.data().toString().toStdString();
        }
        test::grab(&dialog, QStringLiteral("file-dialog"), l);
        dialog.close();
    }
    test::switchTo(test::kLanguages[0]);
    core::resetState();
}
