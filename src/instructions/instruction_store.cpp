#include "instructions/instruction_store.h"

#include "core/state.h"
#include "platform/database.h"

namespace tsl::instructions {

using platform::Database;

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

void insertRow(Database& db, const StoredDocument& doc) {
    db.exec(QStringLiteral("Insert into zv.tsl_Documents (Document_ID, Title, DocumentNum, Author, Comments, "
                           "Version, Instructions_RTF) Values (?, ?, ?, ?, ?, ?, ?)"),
            {doc.Document_ID, textValue(doc.Title), textValue(doc.DocumentNum), textValue(doc.Author),
             textValue(doc.Comments), textValue(doc.Version), textValue(doc.Instructions_RTF.toString())});
}

} // namespace

std::optional<DocumentRow> readDocument(Database& db, const QString& documentId) {
    const platform::RowSet r =
        db.select(QStringLiteral("Select Document_ID, Title, DocumentNum, Author, Comments, Version, "
                                 "Instructions_RTF from zv.tsl_Documents where Document_ID = ?"),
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
    return d;
}

void insertDocument(Database& db, const StoredDocument& doc) { insertRow(db, doc); }

void replaceDocument(Database& db, const StoredDocument& doc) {
    auto tx = db.begin();
    db.exec(QStringLiteral("delete from zv.tsl_Documents where Document_ID = ?"), {doc.Document_ID});
    insertRow(db, doc);
    tx.commit();
}

bool updateDocumentText(Database& db, const QString& documentId, const QString& rtf) {
    db.exec(QStringLiteral("Update zv.tsl_Documents Set Instructions_RTF = ? where Document_ID = ?"),
            {textValue(rtf), documentId});
    return db.lastRowsAffected() > 0;
}

} // namespace docstore

bool isUniqueViolation(const platform::DbError& error) {
    if (error.source == QLatin1String("QPSQL")) return error.sqlState == QLatin1String("23505");
    // SQLite: SQLITE_CONSTRAINT (19) with the unique constraint's text, or
    // the extended codes of a unique or primary key (2067, 1555).
    if (error.number == 2067 || error.number == 1555) return true;
    return error.number == 19 && error.description.contains(QLatin1String("UNIQUE constraint failed"),
                                                            Qt::CaseInsensitive);
}

bool isUniqueViolation(const platform::DbException& e) {
    return !e.errors().isEmpty() && isUniqueViolation(e.errors().first());
}

} // namespace tsl::instructions
