#pragma once
// The Preview button of the designer's instruction panel: a stored document
// in the preview window, an external file or a web address through the
// desktop, each checked again before it is opened.
#include "datasheet/editor.h"

#include <QString>
#include <functional>

namespace tsl::designer {

// Shows a stored document's RTF text in the preview window.
using DocumentPreview = std::function<void(const QString& rtf)>;

// Previews the link shown on the panel. A document is read by its title
// (bound); a file must be an existing document of an allowed type ("Cannot
// locate document" and the path when it is gone); a web address must be http
// or https. Returns true when the panel showed a link (its close button then
// takes the focus).
bool cmd_ExtPreview_Click(const ds::DatasheetEditor& ed, const DocumentPreview& showDocument);

} // namespace tsl::designer
