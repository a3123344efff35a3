#pragma once
// The list of errors a database engine reported for one failed statement:
// what the error window and the error log show of a database failure.
#include <QList>
#include <QString>

namespace tsl::platform {

struct DbError {
    qint64 number = 0;      // the engine's native error code (0 when it has none)
    QString sqlState;       // five-character state where the engine gives one
    QString description;    // the engine's text
    QString source;         // the driver that reported it ("QSQLITE", "QPSQL")
};

using DbErrorList = QList<DbError>;

} // namespace tsl::platform
