#include "datasheet/model.h"

#include "core/state.h"

namespace tsl::ds {

const std::array<const char*, StepColumnCount> StepColumnCaptions = {
    "Test Step", "Test Description", "Test Type", "Input Value", "Units", "Test Value",
    "Units", "Low Limit", "High Limit", "Resolution", "TUR", "Uncertainty", ""};

const std::array<const char*, StepColumnCount> StepStoredColumns = {
    "Test_Step", "Test_Desc", "Test_Type", "SourceNominal", "SourceUnits", "Nominal",
    "Units", "Low_Limit", "High_Limit", "Resolution", "TUR", "MeasUnc", ""};

const std::array<const char*, TestTypeCount> TestTypeListTexts = {
    "Blank Line", "Inside limits Pass", "Less than limit Passes", "Greater than limit Passes",
    "Y = Pass", "Y = Fail", "Check", "Report Label", "Bold Report Label", "Enter Text"};

namespace {
DS_InfoType g_dsInfo;
InstLinkType g_instLink;
StepArray g_stepArray;
} // namespace

DS_InfoType& dsInfo() { return g_dsInfo; }
InstLinkType& instLink() { return g_instLink; }
StepArray& stepArray() { return g_stepArray; }

void resetModelState() {
    g_dsInfo = DS_InfoType();
    g_instLink = InstLinkType();
    g_stepArray = StepArray();
}

void Clear_DS_InfoType() {
    DS_InfoType& d = g_dsInfo;
    const bool hasId = d.HasID;
    d = DS_InfoType();
    d.HasID = hasId;
    d.Author = core::session().UserFullName;
    d.Approver = core::session().LoginUser;
    d.VersionDate = QDateTime::currentDateTime();
    d.ApprovedDate = QDateTime(QDate::currentDate(), QTime(0, 0));
}

int testTypeCode(const QVariant& cell) {
    if (cell.isNull()) return -1;
    bool ok = false;
    const double v = cell.toString().trimmed().toDouble(&ok);
    if (!ok) return -1;
    const int code = int(v);
    return double(code) == v ? code : -1;
}

bool typeUsesColumn(int code, int col, bool transducer) {
    if (col >= 0 && col <= 2) return true;
    switch (code) {
    case BetweenPasses:
    case LessThanPasses:
    case GreaterThanPasses:
        if (col == Col::InputValue || col == Col::InputUnits) return transducer;
        if (col == Col::LowLimit) return code != LessThanPasses;
        if (col == Col::HighLimit) return code != GreaterThanPasses;
        return col >= Col::TestValue && col <= Col::Uncertainty;
    case Ypasses:
    case Yfails:
    case Check:
        return col == Col::TestValue;
    default:
        return false;
    }
}

void StepArray::redim(int rows, int cols) {
    XArray::redim(rows, cols);
    for (int r = 0; r < this->rows(); ++r)
        for (int c = 0; c < this->cols(); ++c) set(r, c, QString(QLatin1String("")));
}

void StepArray::resize(int rows, int cols) {
    StepArray n(rows, cols);
    for (int r = 0; r < std::min(rows, this->rows()); ++r)
        for (int c = 0; c < std::min(cols, this->cols()); ++c) n.set(r, c, at(r, c));
    *this = std::move(n);
}

void StepArray::insertRow(int r) {
    if (r < 0 || r > rows()) return;
    XArray::insertRow(r);
    for (int c = 0; c < cols(); ++c) set(r, c, QString(QLatin1String("")));
}

void StepArray::makeNew() {
    redim(1, StepColumnCount);
    set(0, Col::TestType, 1);
}

bool holdsValue(const QVariant& cell) {
    return !cell.isNull() && !cell.toString().isEmpty();
}

bool BlankDataSheet() {
    const StepArray& a = g_stepArray;
    if (a.rows() < 1) return false;
    QString joined;
    for (int c = 1; c < StepColumnCount; ++c) joined += a.text(0, c);
    return joined.trimmed() == QLatin1String("1");
}

namespace {
void replaceIn(StepArray& a, int r, int c, const QString& from, const QString& to) {
    QString t = a.text(r, c);
    a.set(r, c, t.replace(from, to));
}
} // namespace

void SetDecimalSymbol() {
    StepArray& a = g_stepArray;
    const QString sym = core::globals().DecimalSymbol;
    const QString dot = QStringLiteral(".");
    if (sym == dot) return;
    for (int r = 0; r < a.rows(); ++r) {
        if (isNumericType(a.testType(r))) {
            // A Null test value stays Null: only a value is converted.
            if (!a.isNull(r, Col::TestValue)) replaceIn(a, r, Col::TestValue, dot, sym);
            if (holdsValue(a.at(r, Col::InputValue))) replaceIn(a, r, Col::InputValue, dot, sym);
        }
        for (int c : {Col::LowLimit, Col::HighLimit, Col::TUR, Col::Uncertainty})
            if (holdsValue(a.at(r, c))) replaceIn(a, r, c, dot, sym);
    }
}

void ResetDecimalSymbol() {
    StepArray& a = g_stepArray;
    const QString sym = core::globals().DecimalSymbol;
    const QString dot = QStringLiteral(".");
    if (sym == dot) return;
    for (int r = 0; r < a.rows(); ++r) {
        if (!isNumericType(a.testType(r))) continue;
        if (!a.isNull(r, Col::TestValue)) replaceIn(a, r, Col::TestValue, sym, dot);
        for (int c : {Col::InputValue, Col::LowLimit, Col::HighLimit, Col::TUR, Col::Uncertainty})
            if (holdsValue(a.at(r, c))) replaceIn(a, r, c, sym, dot);
    }
}

} // namespace tsl::ds
