/*
 * Checks documents and web addresses against an allow-list, then hands them to the desktop through
 * an opener that can be replaced. openDocument judges the name first, then whether the file
 * exists, whether it is a file and the name of its canonical target; only then does it pass a file
 * URL to desktopOpener(). An opener installed in g_opener takes the place of the Qt one.
 */
#include "platform/desktop_opener.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace tsl::platform {

namespace {
QtDesktopOpener g_qtOpener;
DesktopOpener* g_opener = nullptr;

bool allowedExtension(const QString& fileName) {
    // The extension is the text after the last dot: "notes.tar.PDF" gives "pdf" and is allowed,
    // while "README", which has no dot, is refused.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    return openableDocumentTypes().contains(fileName.mid(dot + 1).toLower());
}
} // namespace

const QStringList& openableDocumentTypes() {
    static const QStringList types = {
        QStringLiteral("rtf"), QStringLiteral("txt"), QStringLiteral("pdf"), QStringLiteral("odt"),
        QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("htm"), QStringLiteral("html")};
    return types;
}

bool isOpenableDocument(const QString& path) {
    const QString p = path.trimmed();
    if (p.isEmpty()) return false;
    return allowedExtension(QFileInfo(p).fileName());
}

bool isOpenableWebAddress(const QString& address) {
    const QString a = address.trimmed();
    if (a.isEmpty()) return false;
    // In strict mode a malformed address is invalid instead of being repaired.
    const QUrl url(a, QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    return !url.host().isEmpty();
}

OpenResult openDocument(const QString& path) {
    const QString p = path.trimmed();
    if (!isOpenableDocument(p)) return OpenResult::Refused;
    const QFileInfo info(p);
    if (!info.exists()) return OpenResult::Missing;
    if (!info.isFile()) return OpenResult::Refused;
    // A link is judged by what it points to as well.
    const QString target = info.canonicalFilePath();
    // An empty canonical path means the link's target does not exist.
    if (target.isEmpty()) return OpenResult::Missing;
    if (!allowedExtension(QFileInfo(target).fileName())) return OpenResult::Refused;
    return desktopOpener().openUrl(QUrl::fromLocalFile(target)) ? OpenResult::Opened : OpenResult::Failed;
}

OpenResult openWebAddress(const QString& address) {
    if (!isOpenableWebAddress(address)) return OpenResult::Refused;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return desktopOpener().openUrl(url) ? OpenResult::Opened : OpenResult::Failed;
}

DesktopOpener& desktopOpener() { return g_opener ? *g_opener : g_qtOpener; }
void setDesktopOpener(DesktopOpener* o) { g_opener = o; }

bool QtDesktopOpener::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

// previous_ may be nullptr, which brings back the Qt opener, so recorders must be destroyed in
// reverse order of construction.
RecordingDesktopOpener::RecordingDesktopOpener() : previous_(g_opener) { g_opener = this; }
RecordingDesktopOpener::~RecordingDesktopOpener() { g_opener = previous_; }

bool RecordingDesktopOpener::openUrl(const QUrl& url) {
    opened << url;
    // Nothing is opened; answering with succeed lets a test reach the Failed result.
    return succeed;
}

} // namespace tsl::platform
