#pragma once
// Datasheets for worksheet tests: steps built as the datasheet holds them
// (texts as stored, Null where a column holds no value).
#include "datasheet/model.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace tsl::ws::testing {

// A step from its cells (a null QVariant is Null).
inline ds::Step stepOf(int type, const QVariant& label, const QVariant& desc, const QVariant& nominal,
                       const QVariant& units, const QVariant& low, const QVariant& high, const QVariant& res = {}) {
    ds::Step s;
    s.setCell(ds::Col::TestType, type);
    s.setCell(ds::Col::TestStep, label);
    s.setCell(ds::Col::TestDesc, desc);
    s.setCell(ds::Col::TestValue, nominal);
    s.setCell(ds::Col::Units, units);
    s.setCell(ds::Col::LowLimit, low);
    s.setCell(ds::Col::HighLimit, high);
    s.setCell(ds::Col::Resolution, res);
    return s;
}

// A datasheet of the steps.
inline ds::Datasheet sheetOf(const std::vector<ds::Step>& steps, bool allowHibernation = false,
                             const QString& name = QStringLiteral("DS")) {
    ds::Datasheet d;
    d.header.DatasheetName = name;
    d.header.Version = QStringLiteral("1.0");
    d.header.AllowHibernation = allowHibernation;
    d.steps.steps() = steps;
    return d;
}

} // namespace tsl::ws::testing
