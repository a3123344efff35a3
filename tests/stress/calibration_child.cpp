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
#include "stress_units.h"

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

        const cal::SaveUnits units = test::stressUnits({QStringLiteral("E-100"), QStringLiteral("E-101")},
                                                       {QStringLiteral("MSTD001"), QStringLiteral("MSTD004")}, steps,
                                                       QStringLiteral("Stress step"));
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
