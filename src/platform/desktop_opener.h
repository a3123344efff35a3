#pragma once
// Handing an instruction document or a web address to the desktop, which
// opens it in the user's viewer or browser. Only document types on a short
// allow-list and http/https addresses are ever handed over, so a link in a
// datasheet can never start a program. Every opening goes through one seam
// that tests replace to see what would have been opened.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tsl::platform {

// The document types that may be opened, by extension (lower case, no dot):
// rtf, txt, pdf, odt, doc, docx, htm, html.
const QStringList& openableDocumentTypes();

// True when the path names a document type on the allow-list (extension
// after the last dot, compared without letter case). The name alone is
// judged; see openDocument for the checks on the file itself.
bool isOpenableDocument(const QString& path);

// True for an http or https address with a host (scheme compared without
// letter case, blanks around the address ignored).
bool isOpenableWebAddress(const QString& address);

enum class OpenResult {
    Opened,    // handed to the desktop
    Refused,   // not an allowed document type or address
    Missing,   // no such file
    Failed,    // the desktop could not open it
};

// Opens a document file through the desktop after checking it again: its
// name and, for a link, the name of the file it points to must be on the
// allow-list, and it must be an existing file.
OpenResult openDocument(const QString& path);
// Opens an http or https address in the browser.
OpenResult openWebAddress(const QString& address);

// The seam: what actually asks the desktop to open a URL.
class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};

// The opener in force: QDesktopServices unless a test installed another.
DesktopOpener& desktopOpener();
// Installs o (not owned); nullptr restores the real one.
void setDesktopOpener(DesktopOpener* o);

// Opens through QDesktopServices::openUrl.
class QtDesktopOpener : public DesktopOpener {
public:
    bool openUrl(const QUrl& url) override;
};

// Records what would have been opened. Installs itself on construction and
// restores the previous opener on destruction.
class RecordingDesktopOpener : public DesktopOpener {
public:
    RecordingDesktopOpener();
    ~RecordingDesktopOpener() override;
    bool openUrl(const QUrl& url) override;

    QList<QUrl> opened;
    bool succeed = true;   // what openUrl answers

private:
    DesktopOpener* previous_ = nullptr;
};

} // namespace tsl::platform
