// Run from the bin folder of an installed Tessaly (copied there by the
// install test), started from another folder: finds the program's files as
// the installed program does (the site's quorvin.ini, the language file and
// the shipped reports under share/tessaly), then prints the certificate of
// the demo's current calibration of E-100 to a PDF.
//
//   installed_certificate_child DSN PDF
//
// Prints "language FILE", "report FILE" and "language deutsch: TEXT" (a
// text of the language file in the site's language); exits non-zero when a
// file is not found or the print fails.
#include "core/settings.h"
#include "core/state.h"
#include "core/translation.h"
#include "platform/database.h"
#include "reports/report.h"
#include "reports/report_paint.h"
#include "reports/runner.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

using namespace tsl;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3) {
        std::fprintf(stderr, "usage: DSN PDF\n");
        return 2;
    }
    try {
        core::ReadIniSettings();
        auto& g = core::globals();
        const QString language = core::programFile(QStringLiteral("tsl_Language.dat"));
        std::printf("language %s\n", qPrintable(language));
        if (!QFileInfo(language).isFile()) return 1;
        // The site's language, from the site's quorvin.ini beside the program.
        g.CurrentLanguage = core::iniValue(QStringLiteral("TSL"), QStringLiteral("Language")).toLower();
        if (g.CurrentLanguage == QLatin1String("deutsch")) {
            g.LanguageColumn = 4;
            core::newTranslationTable();
            core::LoadTranslatedNames();
        }
        std::printf("language %s: %s\n", qPrintable(g.CurrentLanguage),
                    qPrintable(core::Translate(QStringLiteral("Notice"))));

        const auto report = reports::locateReport(g.ReportDirectory, QStringLiteral("rt_Certificate.rpt"));
        std::printf("report %s\n", report ? qPrintable(*report) : "(not found)");
        if (!report) return 1;
        auto db = platform::Database::open(a[1], QStringLiteral("tech"), QStringLiteral("tech"));
        const QString ctag =
            db->scalar(QStringLiteral("SELECT ctag FROM zv.calibration WHERE mtag = 'ME100' AND C2339 = 1")).toString();
        reports::Report r = reports::Report::open(*report);
        r.setParameterValue(0, ctag);
        reports::writePdf(r.render(*db, QStringLiteral("EAST")), a[2]);
        return QFileInfo(a[2]).size() > 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
