// Tessaly: calibration datasheets and manual calibrations.
#include "core/state.h"
#include "platform/ui/prompters.h"
#include "shell/app_identity.h"
#include "shell/ui/main_window.h"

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

    // Message boxes, dialogs and the error window answer with real windows.
    tsl::platform::QtPrompter prompter;
    tsl::platform::setPrompter(&prompter);

    tsl::shell::Main w;
    if (!w.Form_Load()) return 0;
    return app.exec();
}
