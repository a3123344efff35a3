#pragma once
// Deleting stored datasheets (with their steps) and instruction documents
// that no datasheet links. The main window's Tools commands
// (library/ui/deletion_commands.h) let the user choose and confirm; these
// procedures do the database work.
#include "instructions/instruction_store.h"
#include "library/batch_rows.h"

#include <QString>
#include <QStringList>

namespace tsl::platform { class Database; }

namespace tsl::library {

// Whether the logged-on user may delete datasheets and documents: level 5,
// or levels 2 to 4 with the delete task right.
bool mayDelete();

// The chooser lists: every datasheet (key Datasheet_ID, and the hidden
// Datasheet_Version: the key and the SaveCount of the version listed) and
// every document (key Document_ID, and the hidden Document_Version: the key
// and the digest of the version listed, instructions::DocumentVersion).
QString datasheetDeleteListSql();
QString documentDeleteListSql(platform::Database& db);
// The chosen rows of the documents' list by their Document_Version keys
// (joined by core::ListDelimiter()).
QList<instructions::DocumentVersion> chosenDocuments(const QString& versionKeys);

// The label that names one chosen datasheet in the question: its name, then
// ", " and each of manufacturer, model and description that is not blank.
// `fields` is the chosen row (name, manufacturer, model, description, ...).
QString datasheetLabel(const QStringList& fields);

// What deleting datasheets leaves behind, as the user's views show it: the
// hibernated calibrations made with one of them, which can no longer be
// resumed, and the assets whose default datasheet is one of them. Each
// names the asset and the datasheet ("E-101 (DMM 4-wire)"), by asset number;
// the hidden counts are those the user's segregation does not show.
struct LeftBehind {
    QStringList hibernated;
    int hibernatedHidden = 0;
    QStringList defaults;
    int defaultsHidden = 0;
    bool isEmpty() const {
        return hibernated.isEmpty() && defaults.isEmpty() && hibernatedHidden == 0 && defaultsHidden == 0;
    }
};
// Reads it for the datasheets of the keys. Throws platform::DbException.
LeftBehind leftBehindBy(platform::Database& db, const QStringList& keys);
// The lines the deletion's question adds for it (translated; empty when
// nothing is left behind): at most `listed` names a kind, then how many more.
QString leftBehindText(const LeftBehind& left, int listed = 20);

// A datasheet chosen for deletion: its key and the SaveCount of the version
// the list showed.
struct ChosenDatasheet {
    QString key;
    int saveCount = 0;
};
// The chosen rows of the list by their Datasheet_Version keys (joined by
// core::ListDelimiter()).
QList<ChosenDatasheet> chosenDatasheets(const QString& versionKeys);
QStringList keysOf(const QList<ChosenDatasheet>& chosen);

struct DatasheetDeletion {
    int deleted = 0;     // header rows deleted
    // Datasheets a designer saved since the list was read: not deleted,
    // named with the last save's account and time.
    SkippedRows left;
};
// Deletes the chosen datasheets that are still the version chosen, the
// steps before the header rows, in one transaction; each datasheet takes
// its turn with the designers' saves of it (its write lock). One saved since
// is left; one deleted since is neither counted nor named. On any failure
// nothing is deleted and the failure is thrown (platform::DbException).
// Refuses a user without the right (mayDelete) before touching anything:
// platform::Failure (ErrPermissionDenied).
DatasheetDeletion deleteDatasheets(platform::Database& db, const QList<ChosenDatasheet>& chosen);

// The number of stored datasheets that link any of the documents.
int datasheetsLinking(platform::Database& db, const QStringList& documentKeys);

struct DocumentDeletion {
    int linking = 0;   // datasheets that link one of the documents: nothing deleted
    int deleted = 0;   // documents deleted
    // Documents saved by another user since the list was read: not deleted,
    // named with the last save's account and time.
    SkippedRows left;
};
// Deletes the chosen documents that are still the version listed, in one
// transaction, unless a datasheet links any of them (counted in the same
// transaction); each takes its turn with the editors' saves of it. One
// saved since is left; one deleted since is neither counted nor named.
// Throws on failure, deleting nothing; refuses a user without the right as
// deleteDatasheets does.
DocumentDeletion deleteDocuments(platform::Database& db, const QList<instructions::DocumentVersion>& chosen);

} // namespace tsl::library
