// New, Open and the loader of a stored datasheet.
#include "core/errors.h"
#include "core/lookups.h"
#include "core/numbers.h"
#include "core/state.h"
#include "datasheet/editor.h"
#include "datasheet/messages.h"
#include "platform/database.h"
#include "platform/prompter.h"

#include <QFileInfo>
#include <stdexcept>

namespace tsl::ds {

namespace {

platform::Database& mainConnection() {
    auto& db = core::session().MainConnection;
    if (!db) throw std::runtime_error("There is no connection to the database.");
    return *db;
}

// Dates come back as dates on PostgreSQL and as ISO texts on SQLite.
QDateTime dateTimeOf(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.metaType().id() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
    const QString t = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

// A flag column: non-zero is true.
bool flagOf(const QVariant& v) {
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n != 0 : v.toBool();
}

} // namespace

void DatasheetEditor::setPanel(const InstructionPanel& p) {
    panel_ = p;
    view_->setRadioButtons(p.indicator);
    view_->instructionPanelChanged(p);
}

void DatasheetEditor::ds_New() {
    if (IsDirty) {
        platform::MessageRequest q;
        q.text = QStringLiteral("Really clear datasheet?");
        q.title = QStringLiteral("Warning");
        q.icon = platform::MsgIcon::Exclamation;
        q.buttons = platform::MsgButtons::OKCancel;
        q.defaultButton = 1;
        if (platform::prompter().message(q) != platform::MsgAnswer::OK) return;
    }
    MakeClean();
    view_->initGridColumns();
    ClearAll();
    view_->setBusy(false);
}

void DatasheetEditor::Make_NewDS() {
    try {
        ds_New();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.NewDS"));
    }
    // Emptied whether or not the question was cancelled.
    view_->clearWizardFields();
}

QString DatasheetEditor::openChooserSql(bool enableApproval) {
    QString sql = QStringLiteral("select DatasheetName,  ") +
                  QStringLiteral("( case datasheet_type ") + QStringLiteral("when 0 then 'Std' ") +
                  QStringLiteral("when 1 then 'Transducer' ") + QStringLiteral("end) as \"Type\", ") +
                  QStringLiteral("Manufacturer, Model, Description, Author, Version, SaveCount,Comments,  datasheet_ID ");
    if (enableApproval)
        sql += QStringLiteral(", ( case Approved ") + QStringLiteral("when '0' then 'No' ") +
               QStringLiteral("else 'Yes' ") + QStringLiteral("end) as \"Approved\" ");
    sql += QStringLiteral(" from zv.tsl_DatasheetMgr order by when_modified DESC, Manufacturer");
    return sql;
}

void DatasheetEditor::ds_Open() {
    try {
        if (IsDirty) {
            platform::MessageRequest q;
            q.text = tr(QStringLiteral("Overwrite the existing datasheet?"));
            q.title = tr(QStringLiteral("Warning"));
            q.icon = platform::MsgIcon::Exclamation;
            q.buttons = platform::MsgButtons::OKCancel;
            q.defaultButton = 0;
            if (platform::prompter().message(q) != platform::MsgAnswer::OK) return;
        }
        if (core::Get_Row_Count(QStringLiteral("zv.tsl_DatasheetMgr")) == 0) {
            msgBox(QStringLiteral("No Datasheets are currently available."), IconExclamation,
                   QStringLiteral("Notice:"));
            return;
        }
        // From here the datasheet in the designer counts as unchanged, also
        // when the chooser is cancelled.
        IsDirty = false;

        ChooserRequest req;
        req.sql = openChooserSql(core::appOptions().EnableApproval);
        req.keyColumn = QStringLiteral("Datasheet_ID");
        req.hiddenColumns = QStringList{QStringLiteral("Datasheet_ID")};
        req.setColumnCaptions = true;
        req.translateCaptions = true;
        req.caption = tr(QStringLiteral("Datasheet Selector..."));
        req.widthOfScreen = 0.7;
        req.heightOfScreen = 0.5;
        req.firstColumnTwips = 4000;
        req.readOnly = true;
        req.hideFilter = true;
        core::globals().CurrentSQL = req.sql;
        const ChooserResult chosen = chooser_ ? chooser_(req) : ChooserResult{};
        if (chosen.SelectedKeys.isEmpty()) return;

        Reset_Instructions();
        Current_Datasheet_ID = chosen.SelectedKeys;
        stepArray().clear();
        Clear_DS_InfoType();
        stepArray().redim(1, StepColumnCount);
        view_->initGridColumns();

        LoadDatasheet();

        commands_.mnuSaveAs = true;
        commands_.mnuSave = true;
        commands_.mnuExportDatasheet = true;
        notifyCommands();
        view_->focusGrid();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.ds_Open"));
    }
}

bool DatasheetEditor::LoadDatasheet() {
    FormActivated = false;
    bool result = false;
    try {
        if (Current_Datasheet_ID.trimmed().isEmpty()) {
            result = true;
        } else {
            platform::Database& db = mainConnection();
            const platform::Dialect& d = db.dialect();
            const QString key = Current_Datasheet_ID;
            view_->resetGrid();

            QString sql = QStringLiteral("Select * from ZV.TSL_DatasheetDetails where Datasheet_ID = ? order by ") +
                          d.quoteIdent(QStringLiteral("Row"));
            core::globals().CurrentSQL = sql;
            const platform::RowSet steps = db.select(sql, {key});
            if (steps.isEmpty()) {
                FormActivated = true;
                return false;
            }

            StepArray& a = stepArray();
            if (a.rows() < 1 || a.cols() < StepColumnCount) a.redim(1, StepColumnCount);
            const int cStep = steps.indexOf(QStringLiteral("Test_Step"));
            const int cDesc = steps.indexOf(QStringLiteral("Test_Desc"));
            const int cType = steps.indexOf(QStringLiteral("Test_Type"));
            const int cSrcNom = steps.indexOf(QStringLiteral("SourceNominal"));
            const int cSrcUnits = steps.indexOf(QStringLiteral("SourceUnits"));
            const int cNominal = steps.indexOf(QStringLiteral("Nominal"));
            const int cUnits = steps.indexOf(QStringLiteral("Units"));
            const int cLow = steps.indexOf(QStringLiteral("Low_Limit"));
            const int cHigh = steps.indexOf(QStringLiteral("High_Limit"));
            const int cRes = steps.indexOf(QStringLiteral("Resolution"));
            const int cTur = steps.indexOf(QStringLiteral("TUR"));
            const int cUnc = steps.indexOf(QStringLiteral("MeasUnc"));
            for (int i = 0; i < steps.rowCount(); ++i) {
                const int r = i == 0 ? 0 : a.appendRow();
                // A null of a typed column reads as the engine's zero of that
                // type; the grid keeps a plain Null.
                auto v = [&](int c) {
                    const QVariant x = steps.value(i, c);
                    return x.isNull() ? QVariant() : x;
                };
                a.set(r, Col::TestStep, v(cStep));
                a.set(r, Col::TestDesc, v(cDesc));
                a.set(r, Col::TestType, v(cType));
                const int type = testTypeCode(v(cType));
                a.set(r, Col::InputValue, core::ConvertToLocalNumeric(v(cSrcNom)));
                a.set(r, Col::InputUnits, v(cSrcUnits));
                a.set(r, Col::TestValue, isNumericType(type) ? core::ConvertToLocalNumeric(v(cNominal)) : v(cNominal));
                a.set(r, Col::Units, v(cUnits));
                if (type == BetweenPasses || type == GreaterThanPasses)
                    a.set(r, Col::LowLimit, core::ConvertToLocalNumeric(v(cLow)));
                if (type == BetweenPasses || type == LessThanPasses)
                    a.set(r, Col::HighLimit, core::ConvertToLocalNumeric(v(cHigh)));
                a.set(r, Col::Resolution, core::ConvertToLocalNumeric(v(cRes)));
                a.set(r, Col::TUR, core::ConvertToLocalNumeric(v(cTur)));
                a.set(r, Col::Uncertainty, core::ConvertToLocalNumeric(v(cUnc)));
            }
            SetDecimalSymbol();

            sql = QStringLiteral("Select * from zv.tsl_DatasheetMgr where Datasheet_ID = ?");
            core::globals().CurrentSQL = sql;
            const platform::RowSet head = db.select(sql, {key});
            if (head.isEmpty()) throw std::runtime_error("The datasheet's header row is missing.");

            DS_InfoType& info = dsInfo();
            auto h = [&](const char* col) { return head.value(0, QString::fromLatin1(col)); };
            auto text = [&](const char* col, QString& field) {
                const QVariant x = h(col);
                if (!x.isNull()) field = x.toString();
            };
            text("DatasheetName", info.DatasheetName);
            text("Manufacturer", info.Manufacturer);
            text("Model", info.Model);
            text("Description", info.Description);
            text("Interval", info.Interval);
            text("Interval Type", info.IntervalType);
            text("Status", info.Status);
            text("Author", info.Author);
            text("Version", info.Version);
            if (!h("Version Date").isNull()) info.VersionDate = dateTimeOf(h("Version Date"));
            if (!h("DataSheet_Type").isNull()) info.DataSheetType = h("DataSheet_Type").toInt();
            text("Comments", info.Comments);
            if (!h("AllowHibernation").isNull()) info.AllowHibernation = flagOf(h("AllowHibernation"));
            if (!h("SaveCount").isNull()) info.SaveCount = h("SaveCount").toInt();
            if (!h("UUTMeasures").isNull()) info.UUTMeasures = flagOf(h("UUTMeasures"));

            setCaptionFor(info.DatasheetName);
            view_->processEvents();

            if (!h("Approved").isNull()) {
                if (flagOf(h("Approved"))) {
                    info.Approved = true;
                    if (!h("Approver").isNull()) info.Approver = h("Approver").toString();
                    info.ApprovedDate = dateTimeOf(h("Approved Date"));
                } else {
                    info.Approved = false;
                }
            }

            // The instruction link.
            view_->clearInstructionLabel();
            Current_Datasheet_ID = h("Datasheet_ID").isNull() ? key : h("Datasheet_ID").toString();
            const int instType = h("Inst_Type").isNull() ? 0 : h("Inst_Type").toInt();
            Inst_Type_Shown = instType;
            instLink().InstType = instType;
            const QString source = h("Inst_Source").toString();
            InstructionPanel p;
            switch (instType) {
            case InstDocument: {
                const QString title = source.trimmed().isEmpty()
                                          ? QString()
                                          : core::Get_Column(QStringLiteral("zv.TSL_Documents"),
                                                             QStringLiteral("title"),
                                                             QStringLiteral("Document_ID = ?"), false, {source});
                p.specTitle = tr(QStringLiteral("Instruction Title"));
                if (title.isEmpty()) {
                    msgBox(QStringLiteral("The specified instructions are missing."), IconInformation,
                           QStringLiteral("Notice..."));
                    Inst_Type_Shown = 0;
                    p.indicator = 0;
                } else {
                    p.indicator = 1;
                    p.filespec = title;
                    p.filespecWhite = true;
                    p.previewEnabled = true;
                    Inst_Type_Shown = 1;
                }
                break;
            }
            case InstFile: {
                p.indicator = 2;
                p.filespec = source;
                p.filespecWhite = true;
                p.specTitle = tr(QStringLiteral("Instruction Filespec"));
                if (!source.isEmpty() && QFileInfo(source).isFile()) {
                    Inst_Type_Shown = 2;
                    p.previewEnabled = true;
                } else {
                    msgBoxPlain(tr(QStringLiteral("The instruction file")) + QLatin1Char(' ') + source +
                                    QLatin1Char(' ') + tr(QStringLiteral("is missing")),
                                IconInformation, tr(QStringLiteral("Notice")));
                    p.specTitle = tr(QStringLiteral("Instruction Title"));
                    Inst_Type_Shown = 0;
                    p.previewEnabled = false;
                    p.indicator = 0;
                    p.filespec.clear();
                }
                break;
            }
            case InstWeb:
                p.indicator = 3;
                p.filespec = source;
                p.filespecWhite = true;
                p.specTitle = tr(QStringLiteral("Instruction URL"));
                Inst_Type_Shown = 3;
                p.previewEnabled = true;
                break;
            default:
                instLink().InstType = InstNone;
                p.indicator = 0;
                p.specTitle = tr(QStringLiteral("Instruction"));
                Inst_Type_Shown = 0;
                break;
            }
            setPanel(p);
            instLink().InstSource = p.filespec;

            if (a.rows() - 1 > 1) view_->enableInsertButton();
            MakeClean();
            commands_.mnuSaveAs = true;
            notifyCommands();
            FormActivated = true;
            view_->refreshGrid();
            view_->setCurrentCell(-1, Col::TestDesc);
            result = true;
        }
        const bool transducer = dsInfo().DataSheetType != 0;
        StandardMode = !transducer;
        view_->setTransducerSwitch(transducer);
        return result;
    } catch (...) {
        core::reportCurrentError(QStringLiteral("frm_Editor.LoadDatasheet"));
        FormActivated = true;
        return false;
    }
}

} // namespace tsl::ds
