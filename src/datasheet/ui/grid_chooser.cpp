/*
 * Builds a RowChooser closure that loads the request into the shared chooser and global SQL state,
 * shows frmGrid_Selection modally, and then returns the keys and rows the dialog left in that
 * state.
 */
#include "datasheet/ui/grid_chooser.h"

#include "core/state.h"
#include "platform/prompter.h"
#include "core/ui/row_chooser.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QCheckBox>
#include <QTableView>

namespace tsl::ds {

RowChooser gridRowChooser(QWidget* parent) {
    // A QPointer goes null when the parent is deleted, so a chooser called later opens the dialog
    // without an owner instead of with a dangling one.
    QPointer<QWidget> owner(parent);
    return [owner](const ChooserRequest& req) {
        auto& c = core::chooser();
        // Clearing first leaves no keys or rows of an earlier choice in the result.
        c.SelectedKeys.clear();
        c.SelectedRows.clear();
        core::globals().CurrentSQL = req.sql;
        c.CurrentParams = req.params;
        c.KeyColumn = req.keyColumn;
        c.HiddenColumns = req.hiddenColumns.join(core::ListDelimiter());
        c.SetColumnCaptions = req.setColumnCaptions;
        c.TranslateCaptions = req.translateCaptions;
        core::frmGrid_Selection w(owner.data());
        if (!req.caption.isEmpty()) w.setWindowTitle(req.caption);
        if (req.widthTwips > 0 && req.heightTwips > 0) {
            // Sizes in twips become pixels at 15 twips each: 9000 by 6000 twips gives 600 by 400.
            w.resize(req.widthTwips / 15, req.heightTwips / 15);
        } else if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QSize sz = s->availableGeometry().size();
            // Without both twip sizes, the dialog takes fractions of the primary screen's free
            // area: 0.5 of 1920 gives 960.
            w.resize(int(sz.width() * req.widthOfScreen), int(sz.height() * req.heightOfScreen));
        }
        if (req.firstColumnTwips > 0) w.setFirstColumnWidth(req.firstColumnTwips / 15);
        w.setMultiSelect(req.multiSelect);
        if (req.hideFilter) w.filterButton()->hide();
        platform::prompter().exec(w);
        return ChooserResult{c.SelectedKeys, c.SelectedRows};
    };
}

} // namespace tsl::ds
