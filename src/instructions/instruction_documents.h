#pragma once
// The instruction editor's document procedures without its window: opening
// a stored document into the editor, storing the editor's text with its
// metadata, writing back the text of a stored document, and the saves that
// the editor's menus, its control's own Save and its New and closing
// questions run. The editor window owns one InstructionDocuments and reaches
// its control, its caption and its modal windows through a DocumentView.
//
// Everything runs on the window thread; no event is processed while a
// statement runs.
#include "core/chooser.h"
#include "instructions/instruction_store.h"

#include <QString>
#include <optional>

namespace tsl::instructions {

using core::ChooserRequest;

// Results of Save_Instructions.
enum SaveResult : qint32 {
    SaveNothing = 0,            // the document holds no words; nothing written
    SaveWrittenOrCancelled = -1,  // written, or the metadata dialog was cancelled (DocInfo.Cancelled -1)
    SaveDuplicateTitle = -196,  // another document has this title; nothing written
    SaveNotCurrent = -2         // the stored document was saved or deleted by another user since it was
                                // read; nothing written (said)
    // any other value: the write failed (the database's error code)
};

// What the procedures ask of the editor window and its word-processor control.
// Every call has a harmless default: without a window there is no text to
// store and no dialog answers.
class DocumentView {
public:
    virtual ~DocumentView() = default;

    // ---- the control
    // The control's own changed flag.
    virtual bool isModified() const { return false; }
    // The words of the text (0 for none).
    virtual int wordCount() const { return 0; }
    // The whole document as RTF text.
    virtual QString rtfText() { return {}; }
    // A stored document's RTF text becomes the document: a fresh, unchanged,
    // editable document on pages, the header and footer items unchecked.
    virtual void loadDocument(const QString& rtf) {}
    // Drops the control's command being preprocessed (nothing elsewhere).
    virtual void ignoreCommand() {}
    // After a document was opened: header and footer editing switched twice
    // and the focus to the control.
    virtual void afterOpen() {}
    virtual void focusControl() {}

    // ---- the window
    virtual void setCaption(const QString& caption) {}
    // The hourglass (true) or the normal pointer (false).
    virtual void setBusy(bool busy) {}
    // Lets pending window events run.
    virtual void processEvents() {}

    // ---- modal windows
    // The row chooser; the chosen row's key, nullopt when cancelled.
    virtual std::optional<QString> chooseDocument(const ChooserRequest& request) { return std::nullopt; }
    // The metadata dialog "Save..." on `info`; the five fields as typed after
    // its Save, nullopt after Cancel or its close box.
    virtual std::optional<DocInfoType> editMetadata(const DocInfoType& info, bool titleEditable) {
        return std::nullopt;
    }
};

class InstructionDocuments {
public:
    explicit InstructionDocuments(DocumentView& view);

    // ---- the editor's document state
    // The stored document in the editor; empty for one never stored. Set only
    // once its row was read or written.
    QString Current_Document_ID;
    // The identifier kept while Save As or the control's own Save runs.
    QString Previous_Document_ID;
    // Changed since the last store (the control's Modified event, a header
    // or footer deletion).
    bool DocIsDirty = false;
    // The metadata of the document being edited.
    DocInfoType DocInfo;
    // The version of the stored document that the editor read or wrote last:
    // a save writes over it only while it is what is stored.
    DocumentVersion StoredVersion;

    // The whole document of the control as RTF text; "" after an error.
    QString Get_RTF();

    // Lets the user pick a stored document and loads it into the editor.
    void Open_Instructions();

    // Writes back the text of the stored document when the control reports
    // changes. False when the write failed (reported) and the text is not
    // stored; true when it was written or there was nothing to write.
    bool ReSave_Doc();

    // Stores the document with its metadata: a new document (no identifier)
    // after the metadata dialog, a stored one in place of its row. See
    // SaveResult.
    qint32 Save_Instructions();

    // ---- what the editor's commands run around them
    // The menu "Save".
    void mnuSave_Click();
    // The menu "Save As...".
    void mnuSaveAs_Click();
    // The control's own Save command.
    void controlSave();
    // New and closing: when the document changed, asks `question` (Yes, No,
    // Cancel) and on Yes stores it (a stored document's text, a new document
    // through the metadata dialog, again while its title exists already).
    // True when the caller may go on and drop the text: nothing to ask, No,
    // or stored; false after Cancel or when the store failed or was cancelled.
    bool saveBeforeLeaving(const QString& question);
    // The editor starts on a new, empty document.
    void startNewDocument();

    // "Instructions Editor [title]", the title as written (after a save).
    static QString documentCaption(const QString& title);
    // "Instructions Editor [title]" after Open: the title in lower case.
    static QString openedCaption(const QString& title);
    // "Instructions Editor...".
    static QString newCaption();
    // The row chooser's request of Open.
    static ChooserRequest openRequest();

private:
    void askMetadata(bool titleEditable);
    // Save_Instructions, asking again for another title while the title is
    // another document's.
    qint32 saveAskingForAFreeTitle();
    // Says that the document was saved or deleted by another user since it
    // was read, and that the editor keeps the text.
    void sayChanged(const DocumentChanged& changed);
    // Saves a new document, asking again while its title exists already;
    // true when it was stored.
    bool saveNewDocument();

    DocumentView& view_;
};

} // namespace tsl::instructions
