#pragma once
// The units of the stress children's calibrations: each unit with the same
// result rows (a step number and a description), ready for the record
// writer.
#include "calibration/record_writer.h"
#include "core/lookups.h"

#include <QStringList>

namespace tsl::test {

inline cal::SaveUnits stressUnits(const QStringList& assets, const QStringList& standards, int steps,
                                  const QString& description) {
    cal::SaveUnits units;
    QStringList quoted;
    for (const QString& asset : assets) quoted << QLatin1Char('\'') + asset + QLatin1Char('\'');
    units.unitList = quoted.join(core::ListDelimiter());
    units.standards = standards;
    for (int u = 0; u < int(assets.size()); ++u) {
        cal::UnitResult unit;
        unit.asFoundCol = 4 + 2 * u;
        unit.totalPasses = steps;
        unit.resultRows = [steps, description](const QString& ctag, const QString& mtag) {
            std::vector<cal::ResultRow> rows;
            for (int i = 0; i < steps; ++i) {
                cal::ResultRow r;
                r.add(QStringLiteral("row_num"), i);
                r.add(QStringLiteral("test_step"), QString::number(i + 1));
                r.add(QStringLiteral("test_desc"), description);
                r.add(QStringLiteral("mtag"), mtag);
                r.add(QStringLiteral("ctag"), ctag);
                rows.push_back(r);
            }
            return rows;
        };
        units.units.push_back(unit);
    }
    return units;
}

} // namespace tsl::test
