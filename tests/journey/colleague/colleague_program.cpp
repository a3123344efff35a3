// A colleague's program on the laboratory's database, for the journeys of
// two programs on one database:
//
//   journey_colleague DSN USER PASSWORD open|list|save [TITLE]
//
// Logs on through the data source as the program does ($ODBCINI names the
// data-source file). "open" reads the number of instruction documents and
// ends; "list" prints the titles of the documents, one a line, in order;
// "save" stores the instruction document TITLE through the instruction
// store, as the editor's Save does, and prints "saved". Ends with the
// database closed: exit 0; a failure is printed ("failed: ..."), exit 1.
#include "instructions/instruction_store.h"
#include "platform/database.h"

#include <QCoreApplication>
#include <QUuid>
#include <cstdio>

using namespace tsl;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 5) {
        std::fprintf(stderr, "usage: journey_colleague DSN USER PASSWORD open|list|save [TITLE]\n");
        return 2;
    }
    try {
        auto db = platform::Database::open(a[1], a[2], a[3]);
        if (a[4] == QLatin1String("open")) {
            db->scalar(QStringLiteral("SELECT count(*) FROM zv.tsl_Documents"));
        } else if (a[4] == QLatin1String("list")) {
            const platform::RowSet r = db->select(QStringLiteral("SELECT Title FROM zv.tsl_Documents ORDER BY Title"));
            for (int i = 0; i < r.rowCount(); ++i) std::printf("%s\n", qPrintable(r.value(i, 0).toString()));
        } else if (a[4] == QLatin1String("save") && a.size() > 5) {
            instructions::StoredDocument doc;
            doc.Document_ID = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
            doc.Title = a[5];
            doc.Author = a[2];
            doc.Version = QStringLiteral("1.0");
            doc.Instructions_RTF = QStringLiteral("{\\rtf1\\ansi Saved by the colleague.\\par}");
            instructions::docstore::insertDocument(*db, doc);
            std::printf("saved\n");
        } else {
            std::fprintf(stderr, "unknown action\n");
            return 2;
        }
        return 0;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
}
