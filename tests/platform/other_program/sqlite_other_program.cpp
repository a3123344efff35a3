// Another program on an SQLite database, as any program built on the engine
// alone (the sqlite3 shell, an older program): the engine's own POSIX
// locks, nothing of Tessaly's.
//
//   sqlite_other_program [-wait MS] [-hold] FILE SQL...
//
// Runs each statement SQL on FILE in turn (waiting up to MS milliseconds
// for a lock, ten seconds without -wait) and prints the first column of
// each row they give, one a line. With -hold it then prints "held" and
// keeps the database open, with what the statements took (a transaction
// begun stays open), until a line comes on its input. Then it closes the
// database: exit 0; a failure is said on stderr, exit 1.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    int wait = 10000;
    bool hold = false;
    int at = 1;
    for (; at < argc && argv[at][0] == '-'; ++at) {
        if (std::strcmp(argv[at], "-hold") == 0) hold = true;
        else if (std::strcmp(argv[at], "-wait") == 0 && at + 1 < argc) wait = std::atoi(argv[++at]);
        else break;
    }
    if (argc - at < 2) {
        std::fprintf(stderr, "usage: sqlite_other_program [-wait MS] [-hold] FILE SQL...\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[at], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "open: %s\n", db ? sqlite3_errmsg(db) : "no memory");
        return 1;
    }
    sqlite3_busy_timeout(db, wait);
    bool ok = true;
    for (int i = at + 1; ok && i < argc; ++i) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, argv[i], -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(st, 0);
                std::printf("%s\n", text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        ok = rc == SQLITE_DONE;
        if (!ok) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_finalize(st);
    }
    if (ok && hold) {
        std::printf("held\n");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin)) {}
    }
    std::fflush(stdout);
    if (sqlite3_close(db) != SQLITE_OK) {
        std::fprintf(stderr, "close: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    return ok ? 0 : 1;
}
