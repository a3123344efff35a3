// Tessaly: calibration datasheets and manual calibrations.
#include "core/state.h"
#include "shell/app_identity.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"
#include "viewer/ui/frm_view_results.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tsl::shell::setApplicationIdentity();

    // The command line after the program's name, as one text.
    QStringList args = QApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    for (QString& a : args)
        if (a.contains(QLatin1Char(' '))) a = QLatin1Char('"') + a + QLatin1Char('"');
    tsl::core::globals().CommandLine = args.join(QLatin1Char(' '));

    tsl::shell::Main w;
    // Results viewers open in the main frame and arrange it through it.
    tsl::shell::workingWindows().resultsViewer = [&w](QMdiArea* frame) {
        tsl::viewer::openResultsViewer(frame, [&w](int mode) { w.Arrange(mode); });
    };
    if (!w.Form_Load()) return 0;
    return app.exec();
}
