#pragma once
// The buttons and panes of a window around a worksheet, as the worksheet
// reaches them (WorksheetView). The window points these at its own controls;
// any may stay unset.
#include "worksheet/worksheet.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tsl::ws {

class WorksheetButtons : public WorksheetView {
public:
    QPointer<QWidget> cmd_PopSave;       // "&Save"
    QPointer<QWidget> cmd_SavePartial;   // "H&ibernate"
    QPointer<QWidget> cmd_reports;
    QPointer<QWidget> cmd_UpdateDB;
    QPointer<QWidget> cmd_New;
    QPointer<QWidget> cmd_AsLeft;
    QPointer<QWidget> cmdSetActual;
    QPointer<QWidget> cmd_Average;
    QPointer<QWidget> cmd_Comments;
    QPointer<QWidget> TabStrip1;
    QPointer<QAbstractButton> chk_Instructions;
    QPointer<QLabel> lbl_DS_ID;
    QPointer<QWidget> tb_AssetNumber;
    // The instructions pane under the grid shown or hidden.
    std::function<void(bool)> ShowInstructions;
    // RTF text, or an .rtf or .txt file, into the pane read-only.
    std::function<bool(const QString&)> InstructionsRtf;
    std::function<bool(const QString&)> InstructionsFile;
    // Empties the pane.
    std::function<void()> ClearInstructions;
    // Closes the window (a datasheet without steps).
    std::function<void()> CloseWindow;
    // The As-Left items of the context menus shown or hidden.
    std::function<void(bool)> AsLeftMenuVisible;
    // Enables or disables the whole window.
    std::function<void(bool)> EnableControls;

    // The control of a command (nullptr when unset).
    QWidget* button(WsCommand command) const {
        switch (command) {
        case WsCommand::Save: return cmd_PopSave;
        case WsCommand::Hibernate: return cmd_SavePartial;
        case WsCommand::Reports: return cmd_reports;
        case WsCommand::UpdateDB: return cmd_UpdateDB;
        case WsCommand::New: return cmd_New;
        case WsCommand::AsLeft: return cmd_AsLeft;
        case WsCommand::SetActual: return cmdSetActual;
        case WsCommand::Average: return cmd_Average;
        case WsCommand::Comments: return cmd_Comments;
        case WsCommand::Tabs: return TabStrip1;
        }
        return nullptr;
    }

    void setCommandEnabled(WsCommand command, bool enabled) override {
        if (QWidget* w = button(command)) w->setEnabled(enabled);
    }
    void setInstructionsButton(bool enabled, bool checked) override {
        if (!chk_Instructions) return;
        chk_Instructions->setChecked(checked);
        chk_Instructions->setEnabled(enabled);
    }
    void showInstructions(bool show) override {
        if (ShowInstructions) ShowInstructions(show);
    }
    bool setInstructionsRtf(const QString& rtf) override { return InstructionsRtf && InstructionsRtf(rtf); }
    bool loadInstructionsFile(const QString& path) override { return InstructionsFile && InstructionsFile(path); }
    void clearInstructions() override {
        if (ClearInstructions) ClearInstructions();
    }
    void closeWindow() override {
        if (CloseWindow) CloseWindow();
    }
    void setAsLeftMenuVisible(bool visible) override {
        if (AsLeftMenuVisible) AsLeftMenuVisible(visible);
    }
    void enableControls(bool enabled) override {
        if (EnableControls) EnableControls(enabled);
    }
    void setDatasheetLabel(const QString& text) override {
        if (lbl_DS_ID) lbl_DS_ID->setText(text);
    }
    void focusAssetNumber() override {
        if (tb_AssetNumber && tb_AssetNumber->isVisible()) tb_AssetNumber->setFocus();
    }
};

} // namespace tsl::ws
