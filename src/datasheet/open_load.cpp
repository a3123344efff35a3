// New, Open and the loader of a stored datasheet.
#include "core/errors.h"
#include "core/lookups.h"
#include "core/numbers.h"
#include "core/state.h"
#include "datasheet/editor.h"
#include "datasheet/messages.h"
#include "datasheet/store.h"
#include "platform/database.h"
#include "platform/prompter.h"

#include <QFileInfo>
#include <stdexcept>

namespace tsl::ds {

// Loading and saving (save.cpp) share it.
platform::Database& DatasheetEditor::mainConnection() {
    auto& db = core::session().MainConnection;
    if (!db) throw std::runtime_error("There is no connection to the database.");
    return *db;
}

void DatasheetEditor::setPanel(const InstructionPanel& p) {
    panel_ = p;
    view_->setRadioButtons(p.indicator);
    view_->instructionPanelChanged(p);
}

void DatasheetEditor::ds_New() {
    if (IsDirty) {
        platform::MessageRequest q;
        q.text = tr(QStringLiteral("Really clear datasheet?"));
        q.title = tr(QStringLiteral("Warning"));
        q.icon = platform::MsgIcon::Exclamation;
        q.buttons = platform::MsgButtons::OKCancel;
        q.defaultButton = 1;
        if (platform::prompter().message(q) != platform::MsgAnswer::OK) return;
    }
    MakeClean();
    view_->initGridColumns();
    ClearAll();
    // The Transducer button stays as it was: the new datasheet is of the
    // type the window shows, as one the user then designs is.
    ds_.header.DataSheetType = StandardMode ? 0 : 1;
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
    // The type and approval words are bound values, in the user's language
    // (openChooserParams).
    QString sql = QStringLiteral("select DatasheetName as \"DatasheetName\",  ") +
                  QStringLiteral("( case datasheet_type ") + QStringLiteral("when 0 then CAST(? AS varchar(64)) ") +
                  QStringLiteral("when 1 then CAST(? AS varchar(64)) ") + QStringLiteral("end) as \"Type\", ") +
                  QStringLiteral("Manufacturer as \"Manufacturer\", Model as \"Model\", Description as \"Description\", ") +
                  QStringLiteral("Author as \"Author\", Version as \"Version\", SaveCount as \"SaveCount\", ") +
                  QStringLiteral("Comments as \"Comments\", datasheet_ID as \"datasheet_ID\" ");
    if (enableApproval)
        sql += QStringLiteral(", ( case Approved ") + QStringLiteral("when '0' then CAST(? AS varchar(64)) ") +
               QStringLiteral("else CAST(? AS varchar(64)) ") + QStringLiteral("end) as \"Approved\" ");
    sql += QStringLiteral(" from zv.tsl_DatasheetMgr order by when_modified DESC, Manufacturer");
    return sql;
}

QVariantList DatasheetEditor::openChooserParams(bool enableApproval) {
    QVariantList params{tr(QStringLiteral("Std")), tr(QStringLiteral("Transducer"))};
    if (enableApproval) params << tr(QStringLiteral("No")) << tr(QStringLiteral("Yes"));
    return params;
}

void DatasheetEditor::openFailed() {
    // The chosen key goes first: whatever else fails, no save stores what
    // was not read over the chosen datasheet.
    Current_Datasheet_ID.clear();
    ClearAll();
    ds_.header.DataSheetType = StandardMode ? 0 : 1;
    // The columns follow the button again (the fresh grid was laid out for
    // the emptied header).
    view_->setTransducerSwitch(!StandardMode);
}

void DatasheetEditor::ds_Open() {
    // Set while the designer holds the chosen key but not yet its datasheet.
    bool opening = false;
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
        req.params = openChooserParams(core::appOptions().EnableApproval);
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
        const std::optional<ChooserResult> chosen = chooser_ ? chooser_(req) : std::nullopt;
        if (!chosen || chosen->SelectedKeys.isEmpty()) return;

        Reset_Instructions();
        Current_Datasheet_ID = chosen->SelectedKeys;
        opening = true;
        ds_.steps.clear();
        Clear_DS_InfoType(ds_.header);
        ds_.steps.redim(1);
        view_->initGridColumns();

        // A load that failed (reported) or found no steps leaves no part of
        // the chosen datasheet under its key: the designer goes on with a new
        // one, never stored, of the type the Transducer button shows.
        if (!LoadDatasheet()) {
            openFailed();
            view_->focusGrid();
            return;
        }
        opening = false;

        commands_.mnuSaveAs = true;
        commands_.mnuSave = true;
        commands_.mnuExportDatasheet = true;
        notifyCommands();
        view_->focusGrid();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.ds_Open"));
        if (opening) openFailed();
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
            const QString key = Current_Datasheet_ID;
            view_->resetGrid();

            // Header and steps of one version, whatever another user saves
            // meanwhile. Header fields without a value keep the defaults.
            DatasheetStore store(db);
            LoadResult loaded = store.loadByKey(key, ds_.header);
            // Nothing read: the emptied datasheet keeps the type the window
            // shows.
            if (loaded.failure) {
                const StoreFailure& f = *loaded.failure;
                core::ReportError(QStringLiteral("frm_Editor.LoadDatasheet"), f.info.number, f.info.description,
                                  core::kOperationalError);
                ds_.header.DataSheetType = StandardMode ? 0 : 1;
                FormActivated = true;
                return false;
            }
            if (!loaded.datasheet || loaded.datasheet->steps.isEmpty()) {
                ds_.header.DataSheetType = StandardMode ? 0 : 1;
                FormActivated = true;
                return false;
            }
            Datasheet& ds = *loaded.datasheet;
            // The designer reads only the limits its test type uses: the low
            // limit for types 1 and 3, the high limit for types 1 and 2.
            for (Step& s : ds.steps.steps()) {
                if (s.type != BetweenPasses && s.type != GreaterThanPasses) s.setCell(Col::LowLimit, QString(""));
                if (s.type != BetweenPasses && s.type != LessThanPasses) s.setCell(Col::HighLimit, QString(""));
            }
            ds_.steps = std::move(ds.steps);
            ds_.header = ds.header;
            const DS_InfoType& info = ds_.header;

            setCaptionFor(info.DatasheetName);
            view_->processEvents();

            // The instruction link: a document is shown by its title.
            view_->clearInstructionLabel();
            Current_Datasheet_ID = ds.key.isEmpty() ? key : ds.key;
            // A Null count was read as the emptied header's 0.
            storedVersion_ = StoredVersion{Current_Datasheet_ID, ds_.header.SaveCount, true, loaded.approval};
            const int instType = ds.link.InstType;
            Inst_Type_Shown = instType;
            ds_.link.InstType = instType;
            const QString source = ds.link.InstSource;
            InstructionPanel p;
            switch (instType) {
            case InstDocument: {
                // A refused read is a failed load, not a missing document:
                // the link would be lost by the next save.
                const QString title = source.trimmed().isEmpty() ? QString() : store.documentTitle(source);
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
                ds_.link.InstType = InstNone;
                p.indicator = 0;
                p.specTitle = tr(QStringLiteral("Instruction"));
                Inst_Type_Shown = 0;
                break;
            }
            setPanel(p);
            ds_.link.InstSource = p.filespec;

            if (ds_.steps.rows() - 1 > 1) view_->enableInsertButton();
            MakeClean();
            commands_.mnuSaveAs = true;
            notifyCommands();
            FormActivated = true;
            view_->refreshGrid();
            view_->setCurrentCell(-1, Col::TestDesc);
            result = true;
        }
        const bool transducer = ds_.header.DataSheetType != 0;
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
