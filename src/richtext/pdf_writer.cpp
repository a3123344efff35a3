#include "richtext/page_layout.h"

#include "platform/file_writer.h"

#include <QPdfWriter>

namespace tsl::richtext {

// ---- PDF ------------------------------------------------------------------------------

bool writePdf(const RichDocument& doc, QIODevice* out, QString* error) {
    QPdfWriter writer(out);
    writer.setCreator(QStringLiteral("Tessaly"));
    Paginator pages(doc);
    if (!pages.print(writer)) {
        if (error) *error = QStringLiteral("The PDF cannot be written.");
        return false;
    }
    return true;
}

bool writePdf(const RichDocument& doc, const QString& path, QString* error) {
    // The file that was there stays until the whole PDF is written and on the disk.
    platform::FileWriter file(path);
    QIODevice* out = file.device();
    const bool painted = out && writePdf(doc, out, error);
    // A write refused says why, whatever the painter made of it.
    if (!file.cause().isEmpty() || (painted && !file.commit(platform::FileWriter::Check::WholePdf))) {
        if (error) *error = file.error();
        return false;
    }
    return painted;
}

} // namespace tsl::richtext
