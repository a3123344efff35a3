// The compact rows of a report's dataset give back every value as it was
// given (its type, null as null), across many rows and long texts, and read
// from either engine they hold what the program's ordinary read holds, a
// date column's values as dates on both.
#include "reports/report_rows.h"

#include "db_fixture.h"
#include "platform/database.h"
#include "platform/rowset.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace tsl::reports;
using tsl::platform::RowSet;

namespace {

// The same type and the same value (null as null of the same type).
void expectSame(const QVariant& got, const QVariant& want, const std::string& where) {
    EXPECT_EQ(got.typeId(), want.typeId()) << where;
    EXPECT_EQ(got.isNull(), want.isNull()) << where;
    EXPECT_EQ(got, want) << where << ": " << got.toString().toStdString() << " / " << want.toString().toStdString();
}

} // namespace

TEST(ReportRows, GiveBackEveryValueAsGiven) {
    const QString longText(40000, QLatin1Char('x'));   // longer than a block of characters
    const QList<QVariant> values = {
        QVariant(QStringLiteral("text")), QVariant(QString(QLatin1String(""))), QVariant(QString()), QVariant(),
        QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<int>()),
        QVariant(QMetaType::fromType<QDate>()), QVariant(42), QVariant(-7), QVariant(uint(4000000000u)),
        QVariant(qlonglong(-1234567890123LL)), QVariant(qulonglong(18446744073709551615ULL)), QVariant(2.5),
        QVariant(-0.125e-30), QVariant(true), QVariant(false), QVariant(QDate(2025, 9, 30)), QVariant(QDate()),
        QVariant(QDateTime(QDate(2025, 9, 30), QTime(23, 59, 58))), QVariant(QByteArray("\x01\x02", 2)),
        QVariant(longText), QVariant(QStringLiteral("Łódź, Ätzbad, 日本語"))};
    ReportRows rows({QStringLiteral("v")});
    for (const QVariant& v : values) rows.appendRow({v});
    // Many rows of several columns, their texts over many blocks.
    ReportRows many({QStringLiteral("n"), QStringLiteral("s"), QStringLiteral("d")});
    for (int i = 0; i < 30000; ++i)
        many.appendRow({i, QStringLiteral("row number %1").arg(i), i % 3 ? QVariant(i * 0.5) : QVariant()});

    // An empty text before any other.
    ReportRows empties({QStringLiteral("a"), QStringLiteral("b")});
    empties.appendRow({QString(QLatin1String("")), QStringLiteral("x")});
    empties.appendRow({QString(QLatin1String("")), QString(QLatin1String(""))});
    expectSame(empties.value(0, 0), QVariant(QString(QLatin1String(""))), "empty first");
    expectSame(empties.value(0, 1), QVariant(QStringLiteral("x")), "after an empty one");
    expectSame(empties.value(1, 1), QVariant(QString(QLatin1String(""))), "empty last");

    ASSERT_EQ(rows.rowCount(), values.size());
    for (int r = 0; r < values.size(); ++r) expectSame(rows.value(r, 0), values[r], "value " + std::to_string(r));
    EXPECT_FALSE(rows.value(0, 1).isValid());   // outside the columns
    EXPECT_FALSE(rows.value(-1, 0).isValid());
    EXPECT_FALSE(rows.value(rows.rowCount(), 0).isValid());

    ASSERT_EQ(many.rowCount(), 30000);
    for (int i : {0, 1, 2, 1999, 2000, 17777, 29999}) {
        expectSame(many.value(i, 0), QVariant(i), "n");
        expectSame(many.value(i, 1), QVariant(QStringLiteral("row number %1").arg(i)), "s");
        expectSame(many.value(i, 2), i % 3 ? QVariant(i * 0.5) : QVariant(), "d");
    }
    // Copies and row sets hold the same.
    const ReportRows copy = many;
    const RowSet set = many.toRowSet();
    ASSERT_EQ(set.rowCount(), 30000);
    for (int i : {0, 12345, 29999})
        for (int c = 0; c < 3; ++c) {
            expectSame(copy.value(i, c), many.value(i, c), "copy");
            expectSame(set.value(i, c), many.value(i, c), "row set");
        }
    const ReportRows back(set);
    expectSame(back.value(29999, 1), many.value(29999, 1), "from a row set");
    // Far smaller than the same rows as variants.
    EXPECT_LT(many.memoryBytes(), size_t(30000) * 3 * sizeof(QVariant));
}

namespace {
class ReportRowsReadTest : public tsl::test::DbTest {};
} // namespace

TEST_P(ReportRowsReadTest, HoldWhatTheOrdinaryReadHolds) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const QString sql = QStringLiteral(
        "SELECT i.mtag, i.I4201, i.I4204, i.I4229, i.I4240, c.C2301, c.C2303, c.C2339, c.ctag "
        "FROM zv.inventory i LEFT JOIN zv.calibration c ON c.mtag = i.mtag ORDER BY i.mtag, c.ctag");
    const RowSet want = db->select(sql);
    const ReportRows got = ReportRows::read(*db, sql);
    ASSERT_GT(want.rowCount(), 5);
    ASSERT_EQ(got.rowCount(), want.rowCount());
    ASSERT_EQ(got.columns(), want.columns());
    // The same values; a date column's value as a date on both engines
    // (SQLite's ordinary read gives the text it keeps).
    const QStringList dates = {QStringLiteral("C2301"), QStringLiteral("C2303")};
    int datesSeen = 0;
    for (int r = 0; r < want.rowCount(); ++r)
        for (int c = 0; c < want.columnCount(); ++c) {
            const std::string where = "row " + std::to_string(r) + ", " + want.columns().at(c).toStdString();
            const QVariant w = want.value(r, c);
            if (dates.contains(want.columns().at(c), Qt::CaseInsensitive) && !w.isNull()) {
                ++datesSeen;
                EXPECT_EQ(got.value(r, c).typeId(), QMetaType::QDate) << where;
                EXPECT_EQ(got.value(r, c).toDate(), w.typeId() == QMetaType::QDate ? w.toDate()
                                                                                    : QDate::fromString(w.toString(), Qt::ISODate))
                    << where;
                continue;
            }
            expectSame(got.value(r, c), w, where);
        }
    EXPECT_GT(datesSeen, 5);
    // Bound values, and no rows.
    EXPECT_EQ(ReportRows::read(*db, QStringLiteral("SELECT mtag FROM zv.inventory WHERE mtag = ?"), {QStringLiteral("ME100")})
                  .rowCount(),
              1);
    const ReportRows none = ReportRows::read(*db, QStringLiteral("SELECT mtag, I4201 FROM zv.inventory WHERE 1 = 0"));
    EXPECT_EQ(none.rowCount(), 0);
    EXPECT_EQ(none.columnCount(), 2);
    // A statement the engine refuses fails the read.
    EXPECT_THROW(ReportRows::read(*db, QStringLiteral("SELECT no_such_column FROM zv.inventory")),
                 tsl::platform::DbException);
}

// Every kind of value, in every row, as the ordinary read holds it: whole
// numbers beyond a double's exactness, fractions, texts beyond the basic
// plane, empty texts, bytes with a zero among them, nulls (of the type the
// ordinary read gives them), and on SQLite one column holding each kind in
// turn. A row after the first that the engine cannot work out fails the read.
TEST_P(ReportRowsReadTest, HoldEveryKindOfValueOfEveryRow) {
    auto db = makeDatabase(Content::Demo);
    ASSERT_TRUE(db);
    const bool pg = db->engine() == tsl::platform::Engine::PostgreSQL;
    tsl::test::createValueKinds(*db);
    const QString sql = QStringLiteral("SELECT n, i, r, t, b, x FROM zv.value_kinds ORDER BY n");
    const RowSet want = db->select(sql);
    const ReportRows got = ReportRows::read(*db, sql);
    ASSERT_EQ(got.rowCount(), 12);
    for (int r = 0; r < want.rowCount(); ++r)
        for (int c = 0; c < want.columnCount(); ++c)
            expectSame(got.value(r, c), want.value(r, c), "row " + std::to_string(r) + ", column " + std::to_string(c));
    const QString bad = pg ? QStringLiteral("CAST(CASE WHEN n = 7 THEN 'x' ELSE '1' END AS integer)")
                           : QStringLiteral("json_extract(CASE WHEN n = 7 THEN '{bad' ELSE '1' END, '$')");
    EXPECT_THROW(ReportRows::read(*db, QStringLiteral("SELECT n, ") + bad + QStringLiteral(" FROM zv.value_kinds ORDER BY n")),
                 tsl::platform::DbException);
}

TSL_DB_TEST_SUITE(ReportRowsReadTest);
