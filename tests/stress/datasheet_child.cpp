// One process of the datasheet stress test: a saver saves one datasheet
// again and again, each time as a version of its own, as the designer does:
// it reads the stored version, then saves over that version only; a save
// refused because the other saver stored a version in between is counted,
// and the saver reads again and saves once more. A loader loads it until
// told to stop and counts the loads that mix two versions.
//
//   stress_datasheet_child save DSN USER PASSWORD KEY COUNT MARK
//   stress_datasheet_child load DSN USER PASSWORD KEY STOPFILE
//
// It prints one line "saves=N refused=R failed=F" or "loads=N mixed=M
// failed=F" and exits 0 when it could run at all.
#include "datasheet/store.h"
#include "platform/database.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

using namespace tsl;

namespace {

// The version `mark` of the datasheet: its header and every step carry the
// mark, and the number of steps changes with it.
ds::Datasheet version(const QString& key, const QString& mark, int steps) {
    ds::Datasheet d;
    d.key = key;
    d.header.DatasheetName = QStringLiteral("Stress datasheet");
    d.header.Version = mark.left(10);
    d.header.Comments = mark;
    d.steps.redim(steps);
    for (int r = 0; r < steps; ++r) {
        d.steps.set(r, ds::Col::TestStep, QString::number(r + 1));
        d.steps.set(r, ds::Col::TestType, int(ds::BetweenPasses));
        d.steps.set(r, ds::Col::TestDesc, mark);
        d.steps.set(r, ds::Col::TestValue, QStringLiteral("10.0"));
        d.steps.set(r, ds::Col::Units, QStringLiteral("V"));
        d.steps.set(r, ds::Col::LowLimit, QStringLiteral("9.9"));
        d.steps.set(r, ds::Col::HighLimit, QStringLiteral("10.1"));
    }
    return d;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 7) {
        std::fprintf(stderr, "usage: save|load DSN USER PASSWORD KEY ...\n");
        return 2;
    }
    const QString mode = a[1], dsn = a[2], user = a[3], password = a[4], key = a[5];
    try {
        auto db = platform::Database::open(dsn, user, password);
        ds::DatasheetStore store(*db);
        if (mode == QLatin1String("save")) {
            const int count = a[6].toInt();
            const QString mark = a.value(7);
            int saved = 0, refused = 0, failed = 0;
            for (int i = 0; i < count; ++i) {
                const QString m = QStringLiteral("%1-%2").arg(mark).arg(i);
                for (;;) {
                    const ds::LoadResult read = store.loadByKey(key);
                    if (!read.datasheet) {
                        ++failed;
                        std::fprintf(stderr, "read %d failed\n", i);
                        break;
                    }
                    ds::Datasheet d = version(key, m, 10 + i % 7);
                    d.header.SaveCount = read.datasheet->header.SaveCount + 1;
                    ds::SaveOptions options;
                    options.replacesSaveCount = read.datasheet->header.SaveCount;
                    const ds::SaveResult r = store.save(d, options);
                    if (r.ok()) {
                        ++saved;
                        break;
                    }
                    if (r.failure->stage == ds::StoreFailure::Stage::Conflict) {
                        ++refused;
                        continue;
                    }
                    ++failed;
                    std::fprintf(stderr, "save %d failed: %s\n", i, qPrintable(r.failure->info.description));
                    break;
                }
            }
            std::printf("saves=%d refused=%d failed=%d\n", saved, refused, failed);
            return 0;
        }
        const QString stop = a[6];
        int loads = 0, mixed = 0, failed = 0;
        while (!QFileInfo::exists(stop)) {
            const ds::LoadResult r = store.loadByKey(key);
            ++loads;
            if (r.failure || !r.datasheet) {
                ++failed;
                std::fprintf(stderr, "load failed: %s\n", r.failure ? qPrintable(r.failure->info.description) : "none");
                continue;
            }
            const ds::Datasheet& d = *r.datasheet;
            bool same = d.steps.rows() == 10 + d.header.Comments.section(QLatin1Char('-'), -1).toInt() % 7;
            for (int s = 0; s < d.steps.rows() && same; ++s)
                same = d.steps.text(s, ds::Col::TestDesc) == d.header.Comments;
            if (!same) ++mixed;
        }
        std::printf("loads=%d mixed=%d failed=%d\n", loads, mixed, failed);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
