#pragma once
// Instruction documents as the program keeps them: one row of
// zv.tsl_Documents per document (its title, document number, author,
// version, comments and the whole text as RTF), the metadata of the document
// being edited (DocInfo), and the statements that read and write the rows.
//
// The store's functions run on a given connection, bind every value and
// throw platform::DbException when the engine refuses a statement; the
// editor's procedures (instruction_documents.h) trap and report.
#include <QString>
#include <QVariant>
#include <optional>

namespace tsl::platform {
class Database;
class DbException;
struct DbError;
} // namespace tsl::platform

namespace tsl::instructions {

// The metadata of the document being edited and the answer of the metadata
// dialog.
struct DocInfoType {
    // -1 after the metadata dialog was cancelled or closed, 0 after its Save.
    qint16 Cancelled = 0;
    QString Title;
    QString DocumentNum;
    QString Author;
    QString Version;
    QString Comments;
    // Set while the editor's Save menu saves a stored document: the dialog
    // then shows the title read-only.
    bool Resave = false;
    bool operator==(const DocInfoType&) const = default;
};

// Resets the metadata for a new document: no title, number or comments, the
// user's full name as author, version "1.0", Cancelled 0. Resave is kept.
void ClearSave_doc(DocInfoType& info);

// The widths of the metadata columns (the dialog's boxes take no more).
inline constexpr int kTitleLength = 64;
inline constexpr int kDocumentNumLength = 64;
inline constexpr int kAuthorLength = 32;
inline constexpr int kVersionLength = 12;
inline constexpr int kCommentsLength = 64;

// One row of zv.tsl_Documents as the program writes it (an empty field is
// written as an empty text, never as Null).
struct StoredDocument {
    QString Document_ID;        // braced GUID text, 38 characters
    QString Title;
    QString DocumentNum;
    QString Author;
    QString Comments;
    QString Version;
    QVariant Instructions_RTF;  // Null when the row holds no text
};

// A row of zv.tsl_Documents as read: a Null stays Null.
struct DocumentRow {
    QString Document_ID;
    QVariant Title;
    QVariant DocumentNum;
    QVariant Author;
    QVariant Comments;
    QVariant Version;
    QVariant Instructions_RTF;
};

namespace docstore {

// The row of a document, nullopt when there is none.
std::optional<DocumentRow> readDocument(platform::Database& db, const QString& documentId);
// Adds a new document.
void insertDocument(platform::Database& db, const StoredDocument& doc);
// Replaces the stored row of doc.Document_ID (removed and written again, so
// that the row is that of this save) in one transaction: when the new row
// cannot be written, the stored one stays as it was.
void replaceDocument(platform::Database& db, const StoredDocument& doc);
// Writes only the text of a stored document. False when no row has that
// identifier (nothing was written).
bool updateDocumentText(platform::Database& db, const QString& documentId, const QString& rtf);

} // namespace docstore

// Whether the engine refused a row because a unique column (the title) holds
// that value already: SQLite's unique constraint, PostgreSQL's state 23505.
bool isUniqueViolation(const platform::DbError& error);
bool isUniqueViolation(const platform::DbException& e);

} // namespace tsl::instructions
