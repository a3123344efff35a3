#pragma once
// Instruction documents as the program keeps them: one row of
// zv.tsl_Documents per document (its title, document number, author,
// version, comments and the whole text as RTF), the metadata of the document
// being edited (DocInfo), and the statements that read and write the rows.
//
// The store's functions run on a given connection, bind every value and
// throw platform::DbException when the engine refuses a statement; the
// editor's procedures (instruction_documents.h) trap and report.
#include <QDateTime>
#include <QList>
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
    // The version read (DocumentVersion), for a later write over it.
    QString version;
};

// The version of a stored document as a reader saw it: its identifier and a
// digest of its title, number, author, comments, version and text, made by
// the database (documentVersionSql). Documents keep no save count, and their
// times of change are whole seconds: what was read is still what is stored
// exactly when the digest is the same.
struct DocumentVersion {
    QString documentId;
    QString digest;
    bool operator==(const DocumentVersion&) const = default;
};

// A write refused because the stored document is no longer the version its
// writer read: saved by another user since (who and when, as its row's
// modification columns name them), or deleted.
struct DocumentChanged {
    bool deleted = false;
    QString title;   // as stored now (not deleted)
    QString savedBy;
    QDateTime savedAt;
};

namespace docstore {

// The SQL expression of a row's version digest (DocumentVersion::digest).
QString documentVersionSql(platform::Database& db);

// The row of a document, nullopt when there is none.
std::optional<DocumentRow> readDocument(platform::Database& db, const QString& documentId);
// Adds a new document, in one transaction with the read of the version
// written, which it answers.
DocumentVersion insertDocument(platform::Database& db, const StoredDocument& doc);
// Writes the stored row of doc.Document_ID anew (its metadata and text; the
// creation columns stay those of its first save) in one transaction, only
// while the row is still the version `read`: a document saved or deleted by
// another user since is not written, and the answer says who and when. On
// success `read` becomes the version just written.
std::optional<DocumentChanged> replaceDocument(platform::Database& db, const StoredDocument& doc,
                                               DocumentVersion& read);
// Writes only the text of a stored document, on the same terms.
std::optional<DocumentChanged> updateDocumentText(platform::Database& db, const QString& documentId,
                                                  const QString& rtf, DocumentVersion& read);
// The version of a stored document now, nullopt when there is none.
std::optional<DocumentVersion> currentVersion(platform::Database& db, const QString& documentId);

// The identifiers of a row chosen from a list that shows its version
// (documentVersionKeySql: "identifier digest"), and that key's SQL
// expression.
DocumentVersion versionFromKey(const QString& key);
QString documentVersionKeySql(platform::Database& db);

// Within the caller's transaction: takes the document's write lock (the
// saves of one document take turns) and answers whether it is still the
// version `read`.
std::optional<DocumentChanged> changedSince(platform::Database& db, const DocumentVersion& read);
// The same for several documents, answered in the order given: every write
// lock in one statement (taken in one order whatever the order given, so
// that two writers of sets that overlap never wait for each other in a
// circle), then every version in one read.
QList<std::optional<DocumentChanged>> changedSince(platform::Database& db, const QList<DocumentVersion>& read);

} // namespace docstore

// Whether the engine refused a row because a unique column (the title) holds
// that value already: SQLite's unique constraint, PostgreSQL's state 23505.
bool isUniqueViolation(const platform::DbError& error);
bool isUniqueViolation(const platform::DbException& e);

} // namespace tsl::instructions
