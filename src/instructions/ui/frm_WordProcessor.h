#pragma once
// The instructions editor: a modal window in which instruction documents are
// written and formatted in the word-processor control and stored in
// tsl_Documents. Most menu items send one command code to the control; New,
// Open, Save, Save As, Import, the header and footer items, the view
// switches and closing are the window's own. The document procedures live in
// InstructionDocuments (instruction_documents.h), which reaches the control
// and the dialogs through this window.
#include "core/ui/work_window.h"
#include "instructions/instruction_documents.h"

#include <QDialog>
#include <QHash>

class QAction;
class QMenu;
class QMenuBar;

namespace tsl::richtext { class WordProcessor; }

namespace tsl::instructions {

class frm_WordProcessor : public QDialog, private DocumentView, public core::WorkWindow {
    Q_OBJECT
public:
    explicit frm_WordProcessor(QWidget* parent = nullptr);

    // The closing question about a document not saved, asked by the
    // program's end without closing the window, and the text let go once
    // every window agreed to end.
    bool holdsWork() const override;
    bool mayEnd() override;
    void dropWork() override;
    ~frm_WordProcessor() override;

    // The document state and procedures of this editor.
    InstructionDocuments& documents() { return docs_; }

    // A menu item by its name (mnuFile, mnuNew, mnuBold, mnuRuler, ...).
    QAction* action(const QString& name) const { return actions_.value(name); }
    QMenu* menu(const QString& name) const { return menus_.value(name); }

    // ---- menu handlers
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuSaveAs_Click();
    void mnuImport_Click();
    void mnuFirstPageHeader_Click();
    void mnuEditHeader_Click();
    void mnuDeleteFirstPageHeader_Click();
    void mnuDeleteHeader_Click();
    void mnuInsertTable_Click();
    void mnuViewSwitch_Click(QAction* item, int code);

    // The control's events.
    void rtb_Preprocess(int code);
    void rtb_Modified();

    richtext::WordProcessor* rtb = nullptr;
    QMenuBar* menuBar = nullptr;

    // Per-user settings of the view switches (section WrdProc).
    static QString settingKey(const QString& item);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    void buildMenus();
    void Form_Load();
    // `say`: view switches that cannot be kept are said (not where the
    // window is being destroyed).
    void Form_Unload(bool say = false);
    void enableMenu(QMenu* m, bool byCommands);
    // The check marks of the view items: the control's view.
    void showViewMode();
    // The view switches kept in the user's settings where they differ from
    // what is kept; the text to say when they cannot be (keepUserSettings).
    QString storeViewSwitches();
    void sayUnsaved(const QString& text);
    void uncheckHeaderItems();

    // DocumentView
    bool isModified() const override;
    int wordCount() const override;
    QString rtfText() override;
    void loadDocument(const QString& rtf) override;
    void ignoreCommand() override;
    void afterOpen() override;
    void focusControl() override;
    void setCaption(const QString& caption) override;
    void setBusy(bool busy) override;
    void processEvents() override;
    std::optional<QString> chooseDocument(const ChooserRequest& request) override;
    std::optional<DocInfoType> editMetadata(const DocInfoType& info, bool titleEditable) override;

    InstructionDocuments docs_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    QHash<QAction*, int> codes_;   // the command code of each item that sends one
    bool busy_ = false;
    bool unloaded_ = false;
};

// The main window's "Instruction Editor": the editor shown modally.
void ShowInstructionEditor(QWidget* owner);

} // namespace tsl::instructions
