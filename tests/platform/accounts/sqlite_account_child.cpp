// One account's program on a shared SQLite database, for the test of the
// set-up for several Unix accounts (run as that account).
//
//   sqlite_account_child FILE hold|save|save-hold|read
//
// Opens the file as the program does (WAL, its -wal and -shm beside it) and
// prints "cause: TEXT" (empty when it can be written). "hold" then reads,
// prints "ready" and keeps the connection open until its input ends; "save"
// writes in one transaction and prints "saved", or "refused: MESSAGE";
// "save-hold" saves and then holds as "hold" does (a program that is ended
// there leaves its -wal and -shm behind); "read" prints "read: DBNAME". An
// open that fails prints "failed: MESSAGE".
#include "platform/database.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

using namespace tsl::platform;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3) {
        std::fprintf(stderr, "usage: FILE hold|save\n");
        return 2;
    }
    try {
        auto db = Database::openSqliteFile(a[1], false, QStringLiteral("tech"));
        std::printf("cause: %s\n", qPrintable(readOnlyCauseText(db->readOnlyCause())));
        std::fflush(stdout);
        if (a[2] == QLatin1String("read")) {
            std::printf("read: %s\n", qPrintable(db->scalar(QStringLiteral("SELECT dbname FROM zv.dbconfig")).toString()));
            return 0;
        }
        if (a[2] == QLatin1String("hold")) {
            db->scalar(QStringLiteral("SELECT count(*) FROM zv.userlist"));
            std::printf("ready\n");
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
            return 0;
        }
        try {
            auto tx = db->begin();
            db->exec(QStringLiteral("UPDATE zv.dbconfig SET dbname = ?"), {QStringLiteral("Saved by ") + a[1]});
            tx.commit();
            std::printf("saved\n");
        } catch (const DbException& e) {
            std::printf("refused: %s\n", e.what());
        }
        std::fflush(stdout);
        if (a[2] == QLatin1String("save-hold")) {
            std::string line;
            std::getline(std::cin, line);
        }
        return 0;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
}
