#pragma once
// Test support for the settings, lookups, copy-forward and due-date tests: a
// scripted prompter that also records every error report by procedure name,
// without taking a dialog driver from the script.
#include "platform/ui/error_window.h"
#include "platform/prompter.h"
#include "platform/ui/prompters.h"

#include <QDialog>
#include <QLabel>
#include <QStringList>

namespace tsl::test {

class RecordingPrompter : public platform::ScriptedPrompter {
public:
    int exec(QDialog& dialog) override {
        if (auto* err = dynamic_cast<platform::frm_ErrMessage*>(&dialog)) {
            // "An error has occured in module:\n<procedure>"
            const QString msg = err->lblMsg->text();
            reports << msg.section(QLatin1Char('\n'), 1);
            details << err->lblDetailedMsg->text();
            return QDialog::Rejected;
        }
        return ScriptedPrompter::exec(dialog);
    }

    QStringList reports;   // the procedures reported, in order
    QStringList details;
};

} // namespace tsl::test
