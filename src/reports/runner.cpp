/*
 * Keeps the report to run in one shared record, fills a report's parameters by the kind of run,
 * sizes the report window, turns report file names into paths and builds the texts of a run's
 * messages. A run is expected to call startRun before applyParameterRules, because startRun
 * empties DlgResult, which the datasheet rule then reads. locateReport uses reportFileInFolder on
 * each folder it tries.
 */
#include "reports/runner.h"

#include "reports/report.h"

#include "core/settings.h"
#include "core/translation.h"

#include <QDir>
#include <QFileInfo>

namespace tsl::reports {

ReportInfoType& reportInfo() {
    // Built on the first call and shared by every caller; resetReportInfo puts its defaults back.
    static ReportInfoType info;
    return info;
}

void resetReportInfo() { reportInfo() = ReportInfoType(); }

void startRun(RunKind kind, QString& dlgResult) {
    if (kind == RunKind::BatchPrint || kind == RunKind::BrowserRun) dlgResult.clear();
}

bool applyParameterRules(Report& report, RunKind kind, const ParameterInputs& in) {
    QString scratch;
    // Without a DlgResult, clearing touches only this local string, and the datasheet rule reads
    // it as empty.
    QString& dlg = in.dlgResult ? *in.dlgResult : scratch;
    for (int i = 0; i < report.parameterCount(); ++i) {
        const QString name = report.parameterName(i);
        // The calibration rule: the exact name only ("{?ASSET_CTAG}" is not it).
        if (name == kAssetCtagParameter) {
            switch (kind) {
            case RunKind::WorksheetPrint: break;
            case RunKind::BatchPrint:
                if (!in.ctag.isEmpty()) report.setParameterValue(i, in.ctag);
                break;
            case RunKind::BrowserRun: {
                dlg.clear();
                const QString ctag = in.promptCtag ? in.promptCtag() : QString();
                // An empty answer stops the run quietly, and parameters set earlier in the loop
                // keep their values.
                if (ctag.isEmpty()) return false;
                report.setParameterValue(i, ctag);
                break;
            }
            case RunKind::ReportWindowRun:
                // This clearing follows the parameter order: a datasheet parameter after the
                // calibration one gets an empty value, and one before it gets DlgResult's value.
                dlg.clear();
                if (in.ctag.isEmpty()) return false;
                report.setParameterValue(i, in.ctag);
                break;
            }
        }
        // The datasheet rule: any letter case.
        if (name.toLower() == kDatasheetIdParameter) {
            switch (kind) {
            case RunKind::WorksheetPrint:
            case RunKind::ReportWindowRun: report.setParameterValue(i, dlg); break;
            case RunKind::BatchPrint: break;
            case RunKind::BrowserRun: report.setParameterValue(i, QString()); break;
            }
        }
    }
    return true;
}

QSizeF reportWindowSizeTwips(int orientation, double screenHeightTwips) {
    const double h = screenHeightTwips * 0.8;
    // With a screen of 15000 twips, the height is 12000, the width is 13500 × 8.5 / 11 ≈ 10432,
    // and with orientation 2 it is 13500 × 11 / 8.5 ≈ 17471.
    const double w = orientation == 2 ? screenHeightTwips * 0.9 * 11.0 / 8.5 : screenHeightTwips * 0.9 * 8.5 / 11.0;
    return QSizeF(w, h);
}

std::optional<QString> reportFileInFolder(const QString& folder, const QString& fileName) {
    const QString name = fileName.trimmed();
    // Names that would leave the folder, or name nothing in it, are refused.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return std::nullopt;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            return std::nullopt;
    return QDir(folder).filePath(name);
}

std::optional<QString> locateReport(const QString& folder, const QString& fileName) {
    for (const QString& f : {folder, core::shippedReportFolder()}) {
        if (f.trimmed().isEmpty()) continue;
        const std::optional<QString> path = reportFileInFolder(f, fileName);
        // The check depends only on the name, so a name refused in one folder is refused in every
        // folder, and the search ends.
        if (!path) return std::nullopt;
        if (QFileInfo(*path).isFile()) return path;
    }
    return std::nullopt;
}

QString cannotFindFileText(const QString& path) {
    // The placeholder is replaced after translation, so a translated text must keep "xxx".
    return core::Translate(QStringLiteral("Cannot find file xxx.")).replace(QLatin1String("xxx"), path);
}

QString runFailedText(const QString& path, const QString& reason) {
    return core::Translate(QStringLiteral("The report xxx could not be run.")).replace(QLatin1String("xxx"), path) +
           QStringLiteral("\r\n\r\n") + reason;
}

QString printFailedText(const QString& path, const QString& reason) {
    return core::Translate(QStringLiteral("The report xxx could not be printed.")).replace(QLatin1String("xxx"), path) +
           QStringLiteral("\r\n\r\n") + reason;
}

QString browserRunErrorText(qint32 number, const QString& path, const QString& reason) {
    QString text = core::Translate(QStringLiteral("The report xxx could not be run.")).replace(QLatin1String("xxx"), path);
    // What is wrong, and where: a report file's mistake names the file and
    // its line ("rt_Mine.rpt, line 14: ..."). The stage of the run the
    // window once gave beside it read as a second, other line number.
    if (!reason.trimmed().isEmpty()) text += QStringLiteral("\r\n\r\n") + reason.trimmed();
    // A blank reason is left out, so only one blank line comes before the error number.
    return text + QStringLiteral("\r\n\r\n") +
           core::Translate(QStringLiteral("Error #: xxx")).replace(QLatin1String("xxx"), QString::number(number));
}

} // namespace tsl::reports
