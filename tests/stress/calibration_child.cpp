// One process of the killed-save test: saves a calibration of two units
// again and again until it is killed, announcing each save as it starts.
//
//   stress_calibration_child DSN USER PASSWORD SEGREGATION STEPS
//
// Prints "saving N" before and "saved N" after each save (flushed), so
// that the parent can kill it in the middle of one.
#include "calibration/record_writer.h"
#include "core/lookups.h"
#include "core/state.h"
#include "platform/database.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>

using namespace tsl;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 6) {
        std::fprintf(stderr, "usage: DSN USER PASSWORD SEGREGATION STEPS\n");
        return 2;
    }
    const int steps = a[5].toInt();
    try {
        auto& s = core::session();
        s.MainConnection = platform::Database::open(a[1], a[2], a[3]);
        s.SegregateOwner = a[4];
        s.LoginUser = a[2];
        core::LoadCalFormFields();

        cal::SaveUnits units;
        units.unitList = QStringLiteral("'E-100'") + core::ListDelimiter() + QStringLiteral("'E-101'");
        units.standards = {QStringLiteral("MSTD001"), QStringLiteral("MSTD004")};
        for (int u = 0; u < 2; ++u) {
            cal::UnitResult unit;
            unit.asFoundCol = 4 + 2 * u;
            unit.totalPasses = steps;
            unit.resultRows = [steps](const QString& ctag, const QString& mtag) {
                std::vector<cal::ResultRow> rows;
                for (int i = 0; i < steps; ++i) {
                    cal::ResultRow r;
                    r.add(QStringLiteral("row_num"), i);
                    r.add(QStringLiteral("test_step"), QString::number(i + 1));
                    r.add(QStringLiteral("test_desc"), QStringLiteral("Stress step"));
                    r.add(QStringLiteral("mtag"), mtag);
                    r.add(QStringLiteral("ctag"), ctag);
                    rows.push_back(r);
                }
                return rows;
            };
            units.units.push_back(unit);
        }
        for (int n = 1;; ++n) {
            cal::CalibrationState st;
            st.CalInfo.CalDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
            st.CalInfo.DatasheetName = QStringLiteral("Stress datasheet");
            st.CalInfo.DatasheetVersion = QStringLiteral("1");
            st.CalInfo.UUTCount = 2;
            std::printf("saving %d\n", n);
            std::fflush(stdout);
            const cal::SaveOutcome out = cal::Save_CalResults(st, units);
            if (!out.completed) {
                std::fprintf(stderr, "save %d failed: %s\n", n,
                             out.failure ? qPrintable(out.failure->description) : "?");
                return 1;
            }
            std::printf("saved %d\n", n);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
