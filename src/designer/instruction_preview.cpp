/*
 * Opens the link on the instruction panel according to the editor's link type. A stored document's
 * RTF text is looked up by its title and handed to the caller's preview callback. A file must
 * exist and be of an allowed type before the desktop opens it. A web address must pass the
 * web-address check first. Any exception is reported under the handler's name and counts as no
 * link shown.
 */
#include "designer/instruction_preview.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/translation.h"
#include "datasheet/instructions_link.h"
#include "datasheet/messages.h"
#include "platform/desktop_opener.h"

#include <QFileInfo>

namespace tsl::designer {

using namespace ds;

bool cmd_ExtPreview_Click(const DatasheetEditor& ed, const DocumentPreview& showDocument) {
    try {
        const QString shown = core::trimBlanks(ed.instructionPanel().filespec);
        // A path that is blank after trimming gives false, so no link counts as shown.
        if (shown.isEmpty()) return false;
        switch (ed.instLink().InstType) {
        case InstDocument: {
            const QString rtf = core::Get_Column(QStringLiteral("zv.tsl_documents"), QStringLiteral("instructions_RTF"),
                                                 QStringLiteral("Title = ?"), false, {shown});
            if (showDocument) showDocument(rtf);
            break;
        }
        case InstFile: {
            if (!QFileInfo::exists(shown)) {
                msgBoxPlain(tr(QStringLiteral("Cannot locate document")) + QLatin1Char('"') + shown +
                                QLatin1Char('"'),
                            IconExclamation, tr(QStringLiteral("Notice")));
                break;
            }
            // A disallowed type and a desktop refusal get the same message; any OpenResult other
            // than Refused says nothing.
            if (!instructionFileAllowed(shown) ||
                platform::openDocument(shown) == platform::OpenResult::Refused)
                msgBox(QStringLiteral("This type of file cannot used."), IconStop, QString());
            break;
        }
        case InstWeb: {
            if (!platform::isOpenableWebAddress(shown)) {
                msgBox(QStringLiteral("Only web addresses beginning with http:// or https:// can be used."),
                       IconStop, QString());
                break;
            }
            if (platform::openWebAddress(shown) == platform::OpenResult::Failed)
                msgBox(QStringLiteral("Invalid web address."), IconExclamation, QStringLiteral("Notice:"));
            break;
        }
        default:
            break;
        }
        // Every case returns true, including unknown link types and cases that only showed a
        // message.
        return true;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.cmd_ExtPreview_Click"));
        return false;
    }
}

} // namespace tsl::designer
