/*
 * Runs the instruction editor's document commands against a DocumentView and the docstore
 * functions: opening a chosen row into the editor, writing back only the text of the open
 * document, and storing text with metadata through Save_Instructions. The menu Save, Save As, the
 * control's own Save and the leave question wrap Save_Instructions and interpret its SaveResult
 * codes. The state they share is Current_Document_ID, DocInfo (its Cancelled of -1 marks a
 * cancelled metadata dialog), DocIsDirty and StoredVersion, the version a write must still match.
 * Each command catches its own failures, reports them and turns them into return values so that
 * callers keep the text.
 */
#include "instructions/instruction_documents.h"

#include "core/errors.h"
#include "core/lookups.h"
#include "core/numbers.h"
#include "core/translation.h"
#include "platform/database.h"
#include "platform/display_locale.h"
#include "platform/prompter.h"

namespace tsl::instructions {

using platform::DbException;
using platform::MsgAnswer;

namespace {

// Shown by both retry loops before the metadata dialog is asked again for a title that no other
// document uses.
const QString kConflict = QStringLiteral("The document name conflicts with another. Please enter a new name.");

// A result of Save_Instructions for a write that failed: the engine's code,
// never one of the values that mean something else to the callers.
qint32 failureResult(qint32 number) {
    // A database error numbered 0, -1, -196 or -2 would read as "nothing", "written", "duplicate"
    // or "not current", so those numbers become kDatabaseFailure; for example, an engine error of
    // -1 is returned as kDatabaseFailure, and any other number passes through unchanged.
    if (number == SaveNothing || number == SaveWrittenOrCancelled || number == SaveDuplicateTitle ||
        number == SaveNotCurrent)
        return core::kDatabaseFailure;
    return number;
}

// A unique-key violation becomes SaveDuplicateTitle so that the callers ask for another title; any
// other error's number goes through failureResult.
qint32 saveErrorCode(const DbException& e) {
    if (isUniqueViolation(e)) return SaveDuplicateTitle;
    return failureResult(core::errorInfo(e).number);
}

// Keeps the hourglass for as long as it lives, unless put back earlier.
class Busy {
public:
    // Sets the hourglass on construction; the destructor restores the pointer on every exit path,
    // including exceptions.
    explicit Busy(DocumentView& v) : view_(v) { view_.setBusy(true); }
    ~Busy() { release(); }
    // Called before a message is shown so the pointer is normal while it is up; on_ makes a second
    // call, and the destructor after it, do nothing.
    void release() {
        if (on_) view_.setBusy(false);
        on_ = false;
    }

private:
    DocumentView& view_;
    bool on_ = true;
};

} // namespace

// The editor starts with default metadata: Cancelled 0, the session user as author and version
// "1.0".
InstructionDocuments::InstructionDocuments(DocumentView& view) : view_(view) { ClearSave_doc(DocInfo); }

QString InstructionDocuments::documentCaption(const QString& title) {
    // The title as its author wrote it.
    return core::Translate(QStringLiteral("Instructions Editor")) + QStringLiteral(" [") + title + QLatin1Char(']');
}

// For example, "Pump Test" gives "Instructions Editor [pump test]".
QString InstructionDocuments::openedCaption(const QString& title) { return documentCaption(title.toLower()); }

QString InstructionDocuments::newCaption() { return core::Translate(QStringLiteral("Instructions Editor...")); }

ChooserRequest InstructionDocuments::openRequest() {
    ChooserRequest req;
    // The aliases keep the column names as written on both engines (the
    // captions are their translations); the number goes by its caption.
    req.sql = QStringLiteral(
        "Select Title as \"Title\", DocumentNum as \"Document Number\", Author as \"Author\", "
        "Version as \"Version\", "
        "Comments as \"Comments\", Document_ID as \"Document_ID\" from zv.tsl_Documents order by Title");
    // The chooser returns this column's value as the chosen key; it is hidden so the user sees
    // only the descriptive columns.
    req.keyColumn = QStringLiteral("Document_ID");
    req.hiddenColumns = QStringList{QStringLiteral("Document_ID")};
    req.setColumnCaptions = true;
    req.translateCaptions = true;
    // The chooser's size is given in twips.
    req.widthTwips = 9485;
    req.heightTwips = 7000;
    req.caption = core::Translate(QStringLiteral("Select Instructions"));
    req.multiSelect = false;
    return req;
}

// Any exception from the control is reported here and turns into an empty string, which every
// caller takes as a failure.
QString InstructionDocuments::Get_RTF() {
    try {
        return view_.rtfText();
    } catch (...) {
        core::reportCurrentError(QStringLiteral(" Module Get_RTF"));
        return {};
    }
}

void InstructionDocuments::Open_Instructions() {
    try {
        // Asks only when a stored document is open and the control reports changes; a document
        // never stored is replaced without a question.
        if (!Current_Document_ID.trimmed().isEmpty() && view_.isModified()) {
            platform::MessageRequest q;
            q.text = core::Translate(QStringLiteral("Save changes first?"));
            q.title = core::Translate(QStringLiteral("Notice"));
            q.icon = platform::MsgIcon::Question;
            q.buttons = platform::MsgButtons::YesNoCancel;
            switch (platform::prompter().message(q)) {
            case MsgAnswer::Yes:
                // Changes that could not be stored are not dropped for another document.
                if (!ReSave_Doc()) return;
                // Lets the events queued during the save run before the chooser opens.
                view_.processEvents();
                break;
            case MsgAnswer::No: break;
            default: return;
            }
        }

        // With an empty table the chooser is not shown; the focus goes back to the control.
        if (core::Get_Row_Count(QStringLiteral("zv.tsl_Documents")) == 0) {
            core::sMsgBox(QStringLiteral("No documents are available."), 48, QStringLiteral("Notice..."));
            view_.focusControl();
            return;
        }

        const std::optional<QString> chosen = view_.chooseDocument(openRequest());
        // A cancelled chooser or an empty key leaves the editor and its state as they were.
        if (!chosen || chosen->isEmpty()) return;

        auto db = core::mainConnection();
        const std::optional<DocumentRow> doc = docstore::readDocument(*db, *chosen);
        // The row vanished between choosing and reading; raised so the catch below reports it,
        // before any state has changed.
        if (!doc)
            throw platform::Failure(3021, QStringLiteral("The chosen document is no longer stored in the database."));
        Current_Document_ID = doc->Document_ID;
        // The digest read with the row; later writes are refused when the stored digest no longer
        // matches it.
        StoredVersion = DocumentVersion{doc->Document_ID, doc->version};

        // The stored texts without their blanks; a Null leaves the field.
        const auto take = [](const QVariant& v, QString& field) {
            // A Null column keeps the field's previous value rather than clearing it.
            if (!v.isNull()) field = core::trimBlanks(v.toString());
        };
        take(doc->Title, DocInfo.Title);
        take(doc->DocumentNum, DocInfo.DocumentNum);
        take(doc->Version, DocInfo.Version);
        take(doc->Author, DocInfo.Author);
        take(doc->Comments, DocInfo.Comments);

        // A row without text leaves the control as it was.
        if (!doc->Instructions_RTF.isNull()) view_.loadDocument(doc->Instructions_RTF.toString());

        view_.setCaption(openedCaption(DocInfo.Title));
        view_.ignoreCommand();
        view_.afterOpen();
    } catch (...) {
        // Puts back the normal pointer in case an earlier step left the hourglass on, then
        // reports.
        view_.setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.Open_Instructions"));
    }
}

bool InstructionDocuments::ReSave_Doc() {
    try {
        // Nothing changed counts as stored.
        if (!view_.isModified()) return true;
        // An empty document is not written, yet true is returned, so callers go on as after a
        // store.
        if (view_.wordCount() <= 0) {
            core::sMsgBox(QStringLiteral("There are no words to save."), 64, QStringLiteral("Notice"));
            return true;
        }
        const QString rtf = Get_RTF();
        // No text means nothing is written and the caller must not drop the document.
        if (rtf.isEmpty()) return false;   // reported by Get_RTF

        Busy busy(view_);
        try {
            auto db = core::mainConnection();
            // A DocumentChanged result means another user saved or deleted the row since
            // StoredVersion was read; nothing is written and the text stays in the editor.
            if (const std::optional<DocumentChanged> changed =
                    docstore::updateDocumentText(*db, Current_Document_ID, rtf, StoredVersion)) {
                busy.release();
                sayChanged(*changed);
                return false;
            }
        } catch (const DbException& e) {
            busy.release();
            core::ShowDbErrors(QString(), e.errors());
            const core::ErrorInfo info = core::errorInfo(e);
            core::ReportError(QStringLiteral("ReSave documents Error"), info.number, info.description,
                              QStringLiteral("An saving error occured"), 0);
            return false;
        }
        // Cleared only after a successful write; the control's own modified flag is left as it is.
        DocIsDirty = false;
        return true;
    } catch (...) {
        view_.setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.ReSave_Doc"));
        return false;
    }
}

// Cancelled is set to -1 before the dialog, so an exception or a closed dialog leaves it marked
// cancelled; only a Save answer copies the five fields and resets it to 0.
void InstructionDocuments::askMetadata(bool titleEditable) {
    // The dialog counts as cancelled from the moment it loads.
    DocInfo.Cancelled = -1;
    if (const std::optional<DocInfoType> answer = view_.editMetadata(DocInfo, titleEditable)) {
        DocInfo.Title = answer->Title;
        DocInfo.DocumentNum = answer->DocumentNum;
        DocInfo.Author = answer->Author;
        DocInfo.Version = answer->Version;
        DocInfo.Comments = answer->Comments;
        DocInfo.Cancelled = 0;
    }
}

qint32 InstructionDocuments::Save_Instructions() {
    try {
        if (view_.wordCount() <= 0) {
            core::sMsgBox(QStringLiteral("There is nothing to save."), 64, QStringLiteral("Notice..."));
            return SaveNothing;
        }
        qint32 result = SaveWrittenOrCancelled;

        // An empty identifier decides between inserting a new row and replacing the stored one.
        const bool isNew = Current_Document_ID.isEmpty();
        // A new document always gets the dialog with an editable title; a stored one gets it with
        // a fixed title only when Resave is set (menu Save), otherwise no dialog is shown and the
        // caller's Cancelled decides.
        if (isNew)
            askMetadata(true);
        else if (DocInfo.Resave)
            askMetadata(false);
        // (Otherwise the caller's DocInfo.Cancelled decides.)
        if (DocInfo.Cancelled == -1) {
            view_.ignoreCommand();
            return SaveWrittenOrCancelled;
        }

        const QString rtf = Get_RTF();
        // A failure code rather than SaveWrittenOrCancelled, so callers do not take the text as
        // stored.
        if (rtf.isEmpty()) {   // reported by Get_RTF; nothing is written in place of the text
            view_.ignoreCommand();
            return failureResult(core::kDatabaseFailure);
        }

        StoredDocument doc;
        // A new document gets a fresh key; a stored one keeps its own, so the replace writes over
        // its row.
        doc.Document_ID = isNew ? core::CreateGUID() : Current_Document_ID;
        // An empty key is thrown so the outer catch reports it and returns a failure code.
        if (doc.Document_ID.isEmpty()) throw platform::Failure(platform::ErrInvalidArgument,
                                                               QStringLiteral("No document key could be made."));
        // Blanks are trimmed before storing; DocInfo receives the trimmed values only after the
        // write succeeds.
        doc.Title = core::trimBlanks(DocInfo.Title);
        doc.DocumentNum = core::trimBlanks(DocInfo.DocumentNum);
        doc.Author = core::trimBlanks(DocInfo.Author);
        doc.Comments = core::trimBlanks(DocInfo.Comments);
        doc.Version = core::trimBlanks(DocInfo.Version);
        doc.Instructions_RTF = rtf;

        Busy busy(view_);
        try {
            auto db = core::mainConnection();
            if (isNew) {
                // The version just written becomes the one later saves must match.
                StoredVersion = docstore::insertDocument(*db, doc);
            } else if (const std::optional<DocumentChanged> changed = docstore::replaceDocument(*db, doc, StoredVersion)) {
                // Refused because the row changed since it was read; the user is told and the text
                // stays in the editor.
                busy.release();
                sayChanged(*changed);
                view_.ignoreCommand();
                return SaveNotCurrent;
            }
            // Set only after a successful write, so an empty identifier after a call means a new
            // document was not stored.
            Current_Document_ID = doc.Document_ID;
            DocInfo.Title = doc.Title;
            DocInfo.DocumentNum = doc.DocumentNum;
            DocInfo.Author = doc.Author;
            DocInfo.Comments = doc.Comments;
            DocInfo.Version = doc.Version;
            DocIsDirty = false;
        } catch (const DbException& e) {
            busy.release();
            // The duplicate case is left for the callers to say; every other database error is
            // shown here.
            result = saveErrorCode(e);
            // A title that is another document's is said by the callers,
            // which ask for another one.
            if (result != SaveDuplicateTitle) core::ShowDbErrors(QString(), e.errors());
        }
        view_.ignoreCommand();
        return result;
    } catch (...) {
        view_.ignoreCommand();
        view_.setBusy(false);
        // Taken before reporting, so the returned code is the error's own number.
        const qint32 number = core::currentErrorInfo().number;
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.Save_Instructions"));
        // Not "written": the callers must not drop the text.
        return failureResult(number);
    }
}

void InstructionDocuments::mnuSave_Click() {
    try {
        if (view_.wordCount() <= 0) {
            core::sMsgBox(QStringLiteral("There nothing to save."), 64, QStringLiteral("Notice..."));
            return;
        }
        // A stored document gets the dialog with its title fixed; a new one gets it with an
        // editable title regardless.
        DocInfo.Resave = !Current_Document_ID.isEmpty();
        DocInfo.Cancelled = 0;
        saveAskingForAFreeTitle();
        // Reset on both paths so that later saves from other commands do not ask the dialog.
        DocInfo.Resave = false;
    } catch (...) {
        DocInfo.Resave = false;
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.mnuSave_Click"));
    }
}

void InstructionDocuments::mnuSaveAs_Click() {
    try {
        Previous_Document_ID = Current_Document_ID;
        const DocInfoType before = DocInfo;
        // With no identifier and default metadata, Save_Instructions treats the text as new: a
        // fresh key, an insert, and the dialog starting from defaults.
        Current_Document_ID.clear();
        ClearSave_doc(DocInfo);
        DocInfo.Cancelled = 0;
        saveAskingForAFreeTitle();
        // An empty identifier means nothing was stored.
        if (!Current_Document_ID.isEmpty()) {
            view_.setCaption(documentCaption(DocInfo.Title));
        } else {
            // Nothing stored (cancelled, no words or refused): the editor stays
            // on the document it had, with its metadata.
            const qint16 cancelled = DocInfo.Cancelled;
            Current_Document_ID = Previous_Document_ID;
            DocInfo = before;
            // The outcome of this attempt is kept in Cancelled while the rest of the metadata goes
            // back to what it was.
            DocInfo.Cancelled = cancelled;
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.mnuSaveAs_Click"));
    }
}

void InstructionDocuments::controlSave() {
    try {
        // Kept so that the editor returns to its stored document when no save ends with a row.
        const QString before = Current_Document_ID;
        qint32 result;
        if (!Current_Document_ID.isEmpty()) {
            Previous_Document_ID = Current_Document_ID;
            result = Save_Instructions();
            // Resave is not set here, so for a stored document the dialog is not shown and
            // Cancelled is whatever an earlier command left.
            if (DocInfo.Cancelled == -1)
                Current_Document_ID = Previous_Document_ID;
            else if (result == SaveWrittenOrCancelled)
                view_.setCaption(documentCaption(DocInfo.Title));
        } else {
            result = Save_Instructions();
            if (!Current_Document_ID.isEmpty()) view_.setCaption(documentCaption(DocInfo.Title));
        }
        // With the identifier cleared, the retry treats the text as new, showing the dialog with
        // an editable title and inserting a row with a fresh key.
        while (result == SaveDuplicateTitle) {
            Current_Document_ID.clear();
            core::sMsgBox(kConflict, 64, QStringLiteral("Wanring:"));
            result = Save_Instructions();
            if (!Current_Document_ID.isEmpty()) view_.setCaption(documentCaption(DocInfo.Title));
        }
        // When no attempt stored anything, the document the editor had is restored.
        if (Current_Document_ID.isEmpty()) Current_Document_ID = before;
        view_.ignoreCommand();
    } catch (...) {
        view_.ignoreCommand();
        core::reportCurrentError(QStringLiteral("frm_WordProcessor.rtb_Preprocess"));
    }
}

qint32 InstructionDocuments::saveAskingForAFreeTitle() {
    // The dialog comes again on what was typed, until another title is
    // stored or the dialog is cancelled.
    qint32 result = Save_Instructions();
    // The loop ends on any other result, including a cancelled dialog, which returns
    // SaveWrittenOrCancelled.
    while (result == SaveDuplicateTitle) {
        core::sMsgBox(kConflict, 64, QStringLiteral("Wanring:"));
        result = Save_Instructions();
    }
    return result;
}

void InstructionDocuments::sayChanged(const DocumentChanged& changed) {
    const auto tr = [](const char* text) { return core::Translate(QString::fromUtf8(text)); };
    platform::MessageRequest m;
    m.text = tr("Unable to save the document.") + QStringLiteral("\r\n\r\n");
    // A deleted row can only be saved again as a new document.
    if (changed.deleted) {
        m.text += tr("The document was deleted by another user after you opened it.") + QStringLiteral("\r\n") +
                  tr("Your changes are still here: save them as a new document with Save As.");
    } else {
        // Falls back to generic words when the row names no modifier or its time is not valid.
        const QString by = changed.savedBy.isEmpty() ? tr("another user") : changed.savedBy;
        const QString at = changed.savedAt.isValid()
                               ? platform::displayLocale().toString(changed.savedAt, QLocale::ShortFormat)
                               : tr("an unknown time");
        m.text += tr("The document was saved by %1 on %2, after you opened it.").arg(by, at) + QStringLiteral("\r\n") +
                  tr("Your changes are still here: save them as a new document with Save As, or open the document "
                     "again to see the stored version.");
    }
    m.title = tr("Warning");
    m.icon = platform::MsgIcon::Exclamation;
    m.buttons = platform::MsgButtons::OK;
    platform::prompter().message(m);
}

bool InstructionDocuments::saveNewDocument() {
    // Clearing the identifier and metadata makes the dialog start from defaults and the save
    // insert a new row.
    Current_Document_ID.clear();
    ClearSave_doc(DocInfo);
    const qint32 result = saveAskingForAFreeTitle();
    // An empty document is treated as having nothing to lose.
    if (result == SaveNothing) return true;   // no words: nothing to lose
    // -1 alone means written or cancelled; Cancelled not being -1 and a non-empty identifier
    // together show that a row was written.
    return result == SaveWrittenOrCancelled && DocInfo.Cancelled != -1 && !Current_Document_ID.isEmpty();
}

bool InstructionDocuments::saveBeforeLeaving(const QString& question) {
    // Uses DocIsDirty, not the control's own modified flag.
    if (!DocIsDirty) return true;
    platform::MessageRequest q;
    q.text = core::Translate(question);
    q.title = core::Translate(QStringLiteral("Warning"));
    q.icon = platform::MsgIcon::Question;
    q.buttons = platform::MsgButtons::YesNoCancel;
    switch (platform::prompter().message(q)) {
    case MsgAnswer::Yes: {
        // A document never stored goes through the metadata dialog; a stored one writes back only
        // its text.
        const bool stored = Current_Document_ID.isEmpty() ? saveNewDocument() : ReSave_Doc();
        view_.ignoreCommand();
        return stored;
    }
    case MsgAnswer::No: return true;
    // Cancel or closing the question box stops the caller.
    default: return false;
    }
}

// Clears both identifiers, so no later save writes over the previous document's row.
void InstructionDocuments::startNewDocument() {
    DocIsDirty = false;
    Current_Document_ID.clear();
    Previous_Document_ID.clear();
    ClearSave_doc(DocInfo);
    view_.setCaption(newCaption());
}

} // namespace tsl::instructions
