// One process of the contention test: saves calibrations of four units, each
// unit taking its certificate number from the counter, then takes
// certificate numbers one call at a time, while other processes do the same.
//
//   stress_contention_child DSN USER PASSWORD SEGREGATION SAVES NUMBERS STEPS ERRLOG_DIR
//
// Prints "number N" for each number a call returned, and at the end one line
// "saves=S failedSaves=F calls=C failedCalls=G slowestSaveMs=M".
#include "calibration/record_writer.h"
#include "core/lookups.h"
#include "core/state.h"
#include "platform/database.h"
#include "stress_units.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <cstdio>

using namespace tsl;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 9) {
        std::fprintf(stderr, "usage: DSN USER PASSWORD SEGREGATION SAVES NUMBERS STEPS ERRLOG_DIR\n");
        return 2;
    }
    const int saves = a[5].toInt();
    const int numbers = a[6].toInt();
    const int steps = a[7].toInt();
    try {
        auto& s = core::session();
        s.MainConnection = platform::Database::open(a[1], a[2], a[3]);
        s.SegregateOwner = a[4];
        s.LoginUser = a[2];
        core::globals().IniDirectory = a[8];
        core::appOptions().CertMethod = 2;
        core::LoadCalFormFields();

        const QStringList assets = {QStringLiteral("E-100"), QStringLiteral("E-101"), QStringLiteral("E-102"),
                                    QStringLiteral("E-104")};
        const cal::SaveUnits units = test::stressUnits(assets, {QStringLiteral("MSTD001"), QStringLiteral("MSTD004")},
                                                       steps, QStringLiteral("Contention step"));

        int failedSaves = 0;
        qint64 slowest = 0;
        for (int n = 0; n < saves; ++n) {
            cal::CalibrationState st;
            st.CalInfo.CalDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
            st.CalInfo.DatasheetName = QStringLiteral("Contention datasheet");
            st.CalInfo.DatasheetVersion = QStringLiteral("1");
            st.CalInfo.UUTCount = qint16(assets.size());
            QElapsedTimer t;
            t.start();
            const cal::SaveOutcome out = cal::Save_CalResults(st, units);
            slowest = std::max(slowest, t.elapsed());
            if (!out.completed) {
                ++failedSaves;
                std::fprintf(stderr, "save %d failed: %s\n", n + 1,
                             out.failure ? qPrintable(out.failure->description) : "?");
            }
        }

        int failedCalls = 0;
        for (int n = 0; n < numbers; ++n) {
            const QString number = core::GetCertNumber();
            if (number.isEmpty()) ++failedCalls;
            else std::printf("number %s\n", qPrintable(number));
        }
        std::printf("saves=%d failedSaves=%d calls=%d failedCalls=%d slowestSaveMs=%lld\n", saves, failedSaves, numbers,
                    failedCalls, static_cast<long long>(slowest));
        std::fflush(stdout);
        core::resetState();   // the connection goes before the application
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
