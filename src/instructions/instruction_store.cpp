/*
 * Keeps instruction documents in zv.tsl_Documents with optimistic concurrency: a row's version is
 * a digest the database computes over its six text columns, read with the row and compared before
 * every overwrite. readDocument and insertDocument give the caller a DocumentVersion;
 * replaceDocument and updateDocumentText go through writeOver, which in one transaction locks the
 * document, checks changedSince, writes and reads the new digest back into the caller's
 * DocumentVersion. isUniqueViolation recognises duplicate-key errors from PostgreSQL and SQLite,
 * and ClearSave_doc resets editor metadata to its defaults.
 */
#include "instructions/instruction_store.h"

#include "core/dates.h"
#include "core/state.h"
#include "platform/database.h"

#include <QHash>

namespace tsl::instructions {

using platform::Database;

// The defaults of a new document: not cancelled, no title, number or comments, the session user as
// author and version "1.0".
void ClearSave_doc(DocInfoType& info) {
    info.Cancelled = 0;
    info.Title.clear();
    info.DocumentNum.clear();
    info.Comments.clear();
    info.Author = core::session().UserFullName;
    info.Version = QStringLiteral("1.0");
}

namespace docstore {

namespace {

// A text as a value to bind: an empty text is stored as one, not as Null.
QVariant textValue(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// A value as read: a Null stays Null, anything else is text.
QVariant readText(const QVariant& v) { return v.isNull() ? QVariant() : QVariant(v.toString()); }

// Every text goes through textValue, so a null QString is bound as an empty text rather than as
// Null.
void insertRow(Database& db, const StoredDocument& doc) {
    db.exec(QStringLiteral("Insert into zv.tsl_Documents (Document_ID, Title, DocumentNum, Author, Comments, "
                           "Version, Instructions_RTF) Values (?, ?, ?, ?, ?, ?, ?)"),
            {doc.Document_ID, textValue(doc.Title), textValue(doc.DocumentNum), textValue(doc.Author),
             textValue(doc.Comments), textValue(doc.Version), textValue(doc.Instructions_RTF.toString())});
}

} // namespace

// Each column gets its own digest, the six are joined with SQL concatenation, and one digest is
// taken over the result, so a change in any column changes the version.
QString documentVersionSql(Database& db) {
    const platform::Dialect& d = db.dialect();
    QStringList parts;
    for (const char* column : {"Title", "DocumentNum", "Author", "Comments", "Version", "Instructions_RTF"})
        parts << d.textDigest(QString::fromLatin1(column));
    return d.textDigest(parts.join(QStringLiteral(" || ")));
}

// The key has the form "<id> <digest>", which versionFromKey splits apart again.
QString documentVersionKeySql(Database& db) {
    return QStringLiteral("Document_ID || ' ' || ") + documentVersionSql(db);
}

// Splits at the last space, so an identifier containing spaces survives; for example, "A B d1"
// gives id "A B" and digest "d1", and a key without a space becomes an id with an empty digest.
DocumentVersion versionFromKey(const QString& key) {
    const qsizetype space = key.lastIndexOf(QLatin1Char(' '));
    if (space < 0) return DocumentVersion{key, QString()};
    return DocumentVersion{key.left(space), key.mid(space + 1)};
}

std::optional<DocumentRow> readDocument(Database& db, const QString& documentId) {
    const platform::RowSet r =
        db.select(QStringLiteral("Select Document_ID, Title, DocumentNum, Author, Comments, Version, "
                                 "Instructions_RTF, ") +
                      documentVersionSql(db) + QStringLiteral(" from zv.tsl_Documents where Document_ID = ?"),
                  {documentId});
    if (r.isEmpty()) return std::nullopt;
    DocumentRow d;
    d.Document_ID = r.value(0, 0).toString();
    d.Title = readText(r.value(0, 1));
    d.DocumentNum = readText(r.value(0, 2));
    d.Author = readText(r.value(0, 3));
    d.Comments = readText(r.value(0, 4));
    d.Version = readText(r.value(0, 5));
    d.Instructions_RTF = readText(r.value(0, 6));
    // Column 7 is the digest computed by documentVersionSql.
    d.version = r.value(0, 7).toString();
    return d;
}

std::optional<DocumentVersion> currentVersion(Database& db, const QString& documentId) {
    const platform::RowSet r = db.select(QStringLiteral("Select Document_ID, ") + documentVersionSql(db) +
                                             QStringLiteral(" from zv.tsl_Documents where Document_ID = ?"),
                                         {documentId});
    if (r.isEmpty()) return std::nullopt;
    return DocumentVersion{r.value(0, 0).toString(), r.value(0, 1).toString()};
}

std::optional<DocumentChanged> changedSince(Database& db, const DocumentVersion& read) {
    // As the datasheets' saves do: a writer of the same document meanwhile
    // commits first, and what it stored is seen here.
    db.lockForWrite(QStringLiteral("tsl_document:") + read.documentId.toUpper());
    const platform::RowSet r = db.select(QStringLiteral("Select ") + documentVersionSql(db) +
                                             QStringLiteral(", Who_Modified, When_Modified, Title from "
                                                            "zv.tsl_Documents where Document_ID = ?"),
                                         {read.documentId});
    // No row means the document was deleted since it was read.
    if (r.isEmpty()) return DocumentChanged{true, {}, {}, {}};
    // An empty digest never matches, so a version without one is always reported as changed and
    // its write refused.
    if (!read.digest.isEmpty() && r.value(0, 0).toString() == read.digest) return std::nullopt;
    // Every write of a row (an insert as an update) sets its modification
    // columns: they name the last save.
    return DocumentChanged{false, r.value(0, 3).toString().trimmed(), r.value(0, 1).toString().trimmed(),
                           core::dateTimeOf(r.value(0, 2))};
}

QList<std::optional<DocumentChanged>> changedSince(Database& db, const QList<DocumentVersion>& read) {
    QList<std::optional<DocumentChanged>> out;
    // With an empty list no lock is taken and no query runs.
    if (read.isEmpty()) return out;
    QStringList locks, marks;
    QVariantList ids;
    for (const DocumentVersion& v : read) {
        locks << QStringLiteral("tsl_document:") + v.documentId.toUpper();
        marks << QStringLiteral("?");
        ids << v.documentId;
    }
    // All the documents are locked in one call before their rows are read.
    db.lockForWrite(locks);
    const platform::RowSet r = db.select(QStringLiteral("Select Document_ID, ") + documentVersionSql(db) +
                                             QStringLiteral(", Who_Modified, When_Modified, Title from "
                                                            "zv.tsl_Documents where Document_ID in (") +
                                             marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                         ids);
    // Keys compare without case, as the database compares them.
    QHash<QString, int> rowOf;
    // Indexed by trimmed, upper-cased identifier, so the lookups below ignore case and blanks; one
    // entry is produced per input, in input order.
    for (int i = 0; i < r.rowCount(); ++i) rowOf.insert(r.value(i, 0).toString().trimmed().toUpper(), i);
    for (const DocumentVersion& v : read) {
        const auto found = rowOf.constFind(v.documentId.trimmed().toUpper());
        if (found == rowOf.constEnd()) {
            out << DocumentChanged{true, {}, {}, {}};
            continue;
        }
        const int i = *found;
        // The same rule as the single-document form: only a non-empty digest equal to the stored
        // one counts as unchanged.
        if (!v.digest.isEmpty() && r.value(i, 1).toString() == v.digest) {
            out << std::nullopt;
            continue;
        }
        out << DocumentChanged{false, r.value(i, 4).toString().trimmed(), r.value(i, 2).toString().trimmed(),
                               core::dateTimeOf(r.value(i, 3))};
    }
    return out;
}

DocumentVersion insertDocument(Database& db, const StoredDocument& doc) {
    auto tx = db.begin();
    insertRow(db, doc);
    // Read inside the transaction, so the digest is the one this insert stored.
    const std::optional<DocumentVersion> written = currentVersion(db, doc.Document_ID);
    tx.commit();
    // Without a row read back, the digest is empty and the next overwrite of this document will be
    // refused.
    return written.value_or(DocumentVersion{doc.Document_ID, {}});
}

namespace {

// Writes inside a transaction over the version read, then takes the version
// written as the one read.
std::optional<DocumentChanged> writeOver(Database& db, DocumentVersion& read, const QString& sql,
                                         const QVariantList& values) {
    auto tx = db.begin();
    if (std::optional<DocumentChanged> changed = changedSince(db, read)) return changed;   // rolled back
    db.exec(sql, values);
    const std::optional<DocumentVersion> written = currentVersion(db, read.documentId);
    tx.commit();
    // The caller's version moves on only after the commit, so a refused or failed write leaves it
    // as it was.
    if (written) read = *written;
    return std::nullopt;
}

} // namespace

std::optional<DocumentChanged> replaceDocument(Database& db, const StoredDocument& doc, DocumentVersion& read) {
    // A version belonging to another document is replaced by one with an empty digest, which
    // changedSince never accepts, so the write is refused.
    if (read.documentId.compare(doc.Document_ID, Qt::CaseInsensitive) != 0) read = DocumentVersion{doc.Document_ID, {}};
    // The row is changed in place: its creation columns stay those of the
    // document's first save, its modification columns name this one.
    return writeOver(db, read,
                     QStringLiteral("Update zv.tsl_Documents set Title = ?, DocumentNum = ?, Author = ?, Comments = ?, "
                                    "Version = ?, Instructions_RTF = ? where Document_ID = ?"),
                     {textValue(doc.Title), textValue(doc.DocumentNum), textValue(doc.Author), textValue(doc.Comments),
                      textValue(doc.Version), textValue(doc.Instructions_RTF.toString()), doc.Document_ID});
}

std::optional<DocumentChanged> updateDocumentText(Database& db, const QString& documentId, const QString& rtf,
                                                  DocumentVersion& read) {
    // As in replaceDocument, a version of another document makes the write be refused.
    if (read.documentId.compare(documentId, Qt::CaseInsensitive) != 0) read = DocumentVersion{documentId, {}};
    return writeOver(db, read, QStringLiteral("Update zv.tsl_Documents Set Instructions_RTF = ? where Document_ID = ?"),
                     {textValue(rtf), documentId});
}

} // namespace docstore

bool isUniqueViolation(const platform::DbError& error) {
    // On PostgreSQL, SQLSTATE 23505 is unique_violation.
    if (error.source == QLatin1String("QPSQL")) return error.sqlState == QLatin1String("23505");
    // SQLite: SQLITE_CONSTRAINT (19) with the unique constraint's text, or
    // the extended codes of a unique or primary key (2067, 1555).
    if (error.number == 2067 || error.number == 1555) return true;
    return error.number == 19 && error.description.contains(QLatin1String("UNIQUE constraint failed"),
                                                            Qt::CaseInsensitive);
}

bool isUniqueViolation(const platform::DbException& e) {
    // Only the first error of the exception is checked.
    return !e.errors().isEmpty() && isUniqueViolation(e.errors().first());
}

} // namespace tsl::instructions
