// Tessaly: calibration datasheets and manual calibrations.
#include "core/command_line.h"
#include "core/state.h"
#include "platform/ui/prompters.h"
#include "shell/app_identity.h"
#include "shell/ui/main_window.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    // The usage asked for needs no window (nor a display to show one).
    {
        QStringList given;
        for (int i = 1; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
        if (tsl::core::asksForUsage(given)) {
            std::fputs(qPrintable(tsl::core::commandUsage()), stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    tsl::shell::setApplicationIdentity();

    // The arguments after the program's name, each whole as the system
    // handed it over: a double quote or a blank inside one is its own.
    QStringList args = QApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    tsl::core::globals().CommandArguments = args;

    // Message boxes, dialogs and the error window answer with real windows.
    tsl::platform::QtPrompter prompter;
    tsl::platform::setPrompter(&prompter);

    tsl::shell::Main w;
    if (!w.Form_Load()) return 0;
    return app.exec();
}
