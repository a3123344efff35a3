#pragma once
// Small pieces that every report run shares (internal to reports/ui).
#include "reports/report_layout.h"

#include <QString>

class QWidget;

namespace tsl::reports {

class Report;

namespace runs {

// The busy mouse pointer while alive, or until off().
class Hourglass {
public:
    Hourglass() = default;
    ~Hourglass() { off(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
    void on();
    void off();

private:
    bool on_ = false;
};

// Lets pending window events run (never inside a rendering).
void yield();

// The message of a run: the text as given (already translated), the
// translated title "Notice", the exclamation icon and OK.
void notice(const QString& text, QWidget* owner);

// Renders the report on the session's connection for the user's
// segregation, within the configured bounds and with the Cancel of
// report_progress.h. Throws ReportStopped when the run was stopped.
LaidOutReport renderForSession(const Report& report, QWidget* owner = nullptr);

// Inside a catch block: the run was stopped by the user's Cancel.
bool currentIsCancel();

// True when a report file of that path exists.
bool reportFileExists(const QString& path);

} // namespace runs
} // namespace tsl::reports
