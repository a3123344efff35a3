#include "platform/postgres_text_cells.h"

#include "platform/database_internal.h"
#include "platform/fixed_text.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringDecoder>

#include <libpq-fe.h>

namespace tsl::platform {

PostgresTextCells::PostgresTextCells(const QSqlQuery& query) {
    const QSqlResult* result = query.result();
    if (!result || query.isForwardOnly() || !query.isSelect() || !query.isActive()) return;
    // The driver decodes a text as UTF-8 only when the connection speaks it;
    // else as Latin-1, which is left to it.
    const PGconn* pg = detail::libpqConnection(query.driver());
    if (!pg || qstrcmp(pg_encoding_to_char(PQclientEncoding(pg)), "UTF8") != 0) return;
    PGresult* r = detail::libpqResult(query);
    // The driver's whole result, its rows numbered as the query's (a result
    // of one row at a time, or of part of the rows, is left to the driver).
    if (!r || PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != query.size()) return;
    const QSqlRecord rec = query.record();
    const int n = PQnfields(r);
    if (n != rec.count()) return;
    columns_.assign(size_t(n), Column::Other);
    bool anyText = false;
    for (int i = 0; i < n; ++i) {
        // What the driver reads as a QString (text, varchar, an extension's
        // type such as citext) it reads as the UTF-8 of the cell's text form.
        if (rec.field(i).metaType().id() != QMetaType::QString || PQfformat(r, i) != 0) continue;
        columns_[size_t(i)] = PQftype(r, i) == Oid(FixedTextColumns::kCharacterType) ? Column::Fixed : Column::Text;
        anyText = true;
    }
    if (anyText) result_ = r;
}

bool PostgresTextCells::isNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }

void PostgresTextCells::append(int row, int column, std::vector<char16_t>& out) const {
    const char* v = PQgetvalue(result_, row, column);
    qsizetype len = PQgetlength(result_, row, column);
    if (columns_[size_t(column)] == Column::Fixed)
        while (len > 0 && v[len - 1] == ' ') --len;
    if (len == 0) return;
    const size_t from = out.size();
    out.resize(from + size_t(len));   // UTF-16 never takes more units than UTF-8 bytes
    char16_t* end = out.data() + from;
    const char* p = v;
    const char* stop = v + len;
    // Most texts of a laboratory's lists are ASCII: copied a byte a unit,
    // the rest decoded as QString::fromUtf8 does (a byte-order mark kept,
    // each cell on its own).
    while (p != stop && static_cast<unsigned char>(*p) < 0x80) *end++ = char16_t(static_cast<unsigned char>(*p++));
    if (p != stop) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        end = reinterpret_cast<char16_t*>(
            utf8.appendToBuffer(reinterpret_cast<QChar*>(end), QByteArrayView(p, stop - p)));
    }
    out.resize(size_t(end - out.data()));
}

} // namespace tsl::platform
