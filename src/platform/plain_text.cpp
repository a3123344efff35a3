#include "platform/plain_text.h"

#include <QTextDocument>

namespace tsl::platform {

QString plainToolTip(const QString& text) {
    // A tip is shown as HTML when its first line looks like it (Qt's guess):
    // only such a text is written out, so that any other tip keeps its
    // lines and its width as Qt lays out plain text.
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

} // namespace tsl::platform
