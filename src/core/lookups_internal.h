#pragma once
// Helpers shared by the lookups, settings, copy-forward and due-date code
// (not for use outside src/core).
#include "core/dates.h"
#include "core/errors.h"
#include "core/field_set.h"
#include "platform/rowset.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

namespace tsl::core {

// Reports the failure being handled under the procedure's name (call only
// inside a catch block).
inline void reportTrapped(const QString& procedure) { reportCurrentError(procedure); }

// The English text in the current language.
QString tr_(const QString& english);

// A value of a row read as text; throws when it is Null (a lookup that
// returns a key as text treats a Null as a failure).
QString textOf(const platform::RowSet& rows, int row, const QString& column);
// A value of a row read as a 16-bit integer; throws when it is Null or not a
// number.
qint16 int16Of(const platform::RowSet& rows, int row, const QString& column);

// The stored default (idefault) of the first row that passes a field-set's
// filter, as stored; empty when there is no row or it is Null.
QString storedDefault(const FieldSet& fields);


// Shows the busy pointer while alive (when a window system is running).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool active_ = false;
};

} // namespace tsl::core
