#include "datasheet/exchange.h"

#include "core/errors.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/translation.h"
#include "datasheet/cell_limits.h"
#include "datasheet/messages.h"
#include "datasheet/model.h"
#include "datasheet/store.h"
#include "platform/codepage.h"
#include "platform/database.h"
#include "platform/display_locale.h"
#include "platform/failure.h"
#include "platform/number_mask.h"
#include "platform/file_choice.h"
#include "platform/file_writer.h"
#include "platform/open_database_files.h"
#include "platform/prompter.h"
#include "schema/own_tables.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <algorithm>
#include <array>
#include <utility>

namespace tsl::ds {

using core::trimBlanks;

using platform::Failure;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QChar kCommentBreak = QChar(255);

// A tab, a carriage return or a line feed inside a cell or a header value
// (typing puts none there, but an older database may hold one) would end a
// field or a line of the text: each is written as a control character that
// no key types and no text holds, and read back as itself.
constexpr std::array<std::pair<char16_t, char16_t>, 3> kLayoutMarks = {
    {{u'\t', u'\x1F'}, {u'\r', u'\x1E'}, {u'\n', u'\x1D'}}};

QString markedLayout(QString s) {
    for (const auto& [layout, mark] : kLayoutMarks) s.replace(QChar(layout), QChar(mark));
    return s;
}

QString unmarkedLayout(QString s) {
    for (const auto& [layout, mark] : kLayoutMarks) s.replace(QChar(mark), QChar(layout));
    return s;
}
const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// The columns that hold numbers on a step of a numeric type.
bool isNumberColumn(int col) {
    return col == Col::InputValue || col == Col::TestValue || col == Col::LowLimit || col == Col::HighLimit ||
           col == Col::TUR || col == Col::Uncertainty;
}

// The date format of the user's locale with a four-digit year, so that the
// text reads back to the same date.
QString localeDateFormat() {
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy"))) f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}
QString localeTimeFormat() { return platform::longTimeFormat(); }   // no time zone

QString versionDateText(const QDateTime& dt) {
    if (!dt.isValid()) return QString();
    QString text = QLocale().toString(dt.date(), localeDateFormat());
    if (dt.time().isValid() && dt.time() != QTime(0, 0))
        text += QLatin1Char(' ') + QLocale().toString(dt.time(), localeTimeFormat());
    return text;
}

// The version date of a file: the user's locale first, then the ISO form.
QDateTime parseVersionDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    const QLocale loc;
    const QString df = localeDateFormat();
    QDateTime dt = loc.toDateTime(t, df + QLatin1Char(' ') + localeTimeFormat());
    if (dt.isValid()) return dt;
    const QDate d = loc.toDate(t, df);
    if (d.isValid()) return QDateTime(d, QTime(0, 0));
    dt = loc.toDateTime(t, QLocale::ShortFormat);
    if (dt.isValid()) return dt;
    dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid()) return dt;
    const QDate iso = QDate::fromString(t, Qt::ISODate);
    if (iso.isValid()) return QDateTime(iso, QTime(0, 0));
    return {};
}

// The text of one cell as a step line carries it: the cell as stored, so
// that every number, the uncertainty's among them, is written with "."
// whatever the user's decimal symbol.
QString cellText(const StepArray& a, int r, int c) {
    QString s = a.text(r, c);
    if (c == Col::TestDesc) {
        s.replace(kCrLf, QStringLiteral(" "));
        s.replace(QStringLiteral("  "), QStringLiteral(" "));
    }
    // Nothing inside a cell may end the line or start another field.
    return markedLayout(s);
}

QString stepLine(const StepArray& a, int r) {
    QString line;
    if (holdsValue(a.at(r, Col::TestStep))) line += QLatin1Char(' ') + cellText(a, r, Col::TestStep);
    for (int c = Col::TestDesc; c <= Col::Uncertainty; ++c) line += QStringLiteral(" \t") + cellText(a, r, c);
    return line;
}

// A number read with "." or ",", kept with ".": a text written by this
// program holds ".", one written under another locale by an older one may
// hold ",".
QString pointNumber(const QString& text) {
    if (core::isNumber(text, QStringLiteral(".")) || !core::isNumber(text, QStringLiteral(","))) return text;
    return QString(text).replace(QLatin1Char(','), QLatin1Char('.'));
}

// A marker line: the marker alone on its line, in any case, blanks aside
// (around it and between its words).
bool isMarker(const QString& line, QLatin1String marker) {
    return line.simplified().compare(marker, Qt::CaseInsensitive) == 0;
}

// A test-type field as a file may hold it: blank, or a type code written as
// a whole number.
bool typeFieldReadable(const QString& field) {
    const QString t = field.trimmed();
    if (t.isEmpty()) return true;
    bool ok = false;
    const int code = t.toInt(&ok);
    return ok && code >= 0 && code < TestTypeCount;
}

// One step line into a new row at the end of the array. False when its test
// type is not readable.
bool addStepRow(StepArray& a, const QString& line) {
    if (a.cols() < StepColumnCount) a.resize(a.rows(), StepColumnCount);
    const QStringList fields = line.split(QLatin1Char('\t'));
    const bool readable = fields.size() <= Col::TestType || typeFieldReadable(fields.at(Col::TestType));
    const int row = a.appendRow();
    const int n = std::min<int>(int(fields.size()), StepColumnCount);   // further fields have no column
    for (int k = 0; k < n; ++k) {
        QString f = fields.at(k);
        // The blanks the writer puts around the label and before each TAB
        // are layout, not data.
        if (k == 0 && f.startsWith(QLatin1Char(' '))) f.remove(0, 1);
        if (k + 1 < fields.size() && f.endsWith(QLatin1Char(' '))) f.chop(1);
        a.set(row, k, unmarkedLayout(f));
    }
    if (!isNumericType(a.testType(row))) return readable;
    // Numbers are read with "." or "," and kept with ".".
    for (int c = 0; c < n; ++c) {
        if (!isNumberColumn(c)) continue;
        const QString f = a.text(row, c);
        // The uncertainty's number is read as the others are, its words kept.
        const QString point = c == Col::Uncertainty ? platform::pointedLeadingNumber(f) : pointNumber(f);
        if (point != f) a.set(row, c, point);
    }
    return readable;
}

// A character the exchange text may not hold: a control character other
// than the layout's own.
bool refusedControl(QChar c) {
    if (!isUnstorableCharacter(c)) return false;
    for (const auto& [layout, mark] : kLayoutMarks)
        if (c.unicode() == mark) return false;
    return true;
}

// The refusal of a text holding such a character, naming its line and field.
void refuseControlCharacter(const ControlCharacter& found, ExchangeRead how) {
    QString text;
    if (how == ExchangeRead::Import) {
        text = found.field.isEmpty()
                   ? tr(QStringLiteral("The datasheet file holds a control character (code %1) on line %2. No "
                                       "datasheet may hold one: the file was not imported."))
                   : tr(QStringLiteral("The datasheet file holds a control character (code %1) on line %2, in the "
                                       "field %3. No datasheet may hold one: the file was not imported."));
    } else {
        text = found.field.isEmpty()
                   ? tr(QStringLiteral("The datasheet on the clipboard holds a control character (code %1) on line "
                                       "%2. No datasheet may hold one: nothing was pasted."))
                   : tr(QStringLiteral("The datasheet on the clipboard holds a control character (code %1) on line "
                                       "%2, in the field %3. No datasheet may hold one: nothing was pasted."));
    }
    text = text.arg(found.code).arg(found.line);
    if (!found.field.isEmpty()) text = text.arg(found.field);
    msgBoxPlain(text, IconStop, tr(QStringLiteral("Warning")));
}

void applyTransducer(DatasheetEditor& ed, bool transducer) {
    ed.dsInfo().DataSheetType = transducer ? 1 : 0;
    ed.StandardMode = !transducer;
    ed.view().setTransducerSwitch(transducer);
}

// Says which header values just read are longer than their columns hold
// (the steps' were refused before): they stay as read, shown whole in the
// save dialog, and the save refuses them until they are shortened.
void reportOverlong(const DatasheetEditor& ed) {
    const QList<OverlongValue> overlong = overlongValues(ed.datasheet());
    if (overlong.isEmpty()) return;
    msgBoxPlain(tr(QStringLiteral("These values are longer than their columns can hold; shorten them before saving "
                                  "the datasheet:")) +
                    kCrLf + overlongLines(overlong),
                IconExclamation, tr(QStringLiteral("Warning")));
}

// Says which of the steps from `from` on ask for more places than their
// readings can have (taken all the same).
void sayReadingPlaces(const StepArray& steps, int from) {
    if (const std::optional<QString> notice = readingPlacesNotice(steps, from))
        msgBoxPlain(*notice, IconInformation, tr(QStringLiteral("Notice")));
}

// Refuses the steps just read when a value goes past what its cell takes,
// as typing refuses it: each named, nothing read is kept. True when refused.
bool refuseExcess(const StepArray& read, int from, ExchangeRead how) {
    const QList<CellExcess> excess = cellExcesses(read, from);
    if (excess.isEmpty()) return false;
    msgBoxPlain((how == ExchangeRead::Import
                     ? tr(QStringLiteral("These values go past what their cells take; the file was not imported:"))
                     : tr(QStringLiteral("These values go past what their cells take; nothing was pasted:"))) +
                    kCrLf + cellExcessLines(excess),
                IconExclamation, tr(QStringLiteral("Warning")));
    return true;
}

// Refuses a file whose interval length is no whole number its column holds
// (one engine would keep "1.5" or "12a", the other round or refuse it at the
// save). True when refused.
bool refuseInterval(const DS_InfoType& header) {
    const QString interval = header.Interval.trimmed();
    const int most = schema::ownColumnSize(schema::OwnTable::DatasheetMgr, QStringLiteral("Interval"));
    const bool digits = std::all_of(interval.begin(), interval.end(),
                                    [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    if (digits && interval.size() <= most) return false;
    msgBoxPlain(tr(QStringLiteral("These values go past what their cells take; the file was not imported:")) + kCrLf +
                    tr(QStringLiteral("Interval Length")) + QStringLiteral(": ") +
                    tr(QStringLiteral("%1 is not a whole number of at most %2 digits")).arg(interval).arg(most),
                IconExclamation, tr(QStringLiteral("Warning")));
    return true;
}

// The process's current directory, restored on leaving.
class CurrentDirGuard {
public:
    CurrentDirGuard() : dir_(QDir::currentPath()) {}
    ~CurrentDirGuard() { QDir::setCurrent(dir_); }

private:
    QString dir_;
};

} // namespace

// ---- the view's defaults ---------------------------------------------------------

bool ExchangeView::transducerChecked(const DatasheetEditor& ed) { return ed.dsInfo().DataSheetType != 0; }

QString ExchangeView::clipboardText() {
    QClipboard* cb = QGuiApplication::clipboard();
    return cb ? cb->text() : QString();
}

void ExchangeView::setClipboardText(const QString& text) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) throw Failure(platform::ErrInvalidArgument, QStringLiteral("The clipboard is not available"));
    cb->clear();
    cb->setText(text);
}

// ---- writing and reading the text --------------------------------------------------

QString DatasheetText(const Datasheet& ds, ExchangeForm form, bool transducer) {
    const DS_InfoType& d = ds.header;
    QString comments = d.Comments;
    if (form == ExchangeForm::File) comments.replace(kCrLf, QString(kCommentBreak));

    QString t;
    t += QStringLiteral("Begin Header") + kCrLf;
    t += QStringLiteral(" Name: ") + markedLayout(d.DatasheetName) + kCrLf;
    t += QStringLiteral(" Manufacturer: ") + markedLayout(d.Manufacturer) + kCrLf;
    t += QStringLiteral(" Model: ") + markedLayout(d.Model) + kCrLf;
    t += QStringLiteral(" Description: ") + markedLayout(d.Description) + kCrLf;
    t += QStringLiteral(" Interval: ") + markedLayout(d.Interval) + kCrLf;
    t += QStringLiteral(" Interval Type: ") + markedLayout(d.IntervalType) + kCrLf;
    t += QStringLiteral(" Status: ") + markedLayout(d.Status) + kCrLf;
    t += QStringLiteral(" Version: ") + markedLayout(d.Version) + kCrLf;
    t += QStringLiteral(" Version Date: ") + versionDateText(d.VersionDate) + kCrLf;
    t += QStringLiteral(" Author: ") + markedLayout(d.Author) + kCrLf;
    t += QStringLiteral(" Comments: ") + comments + kCrLf;
    t += (transducer ? QStringLiteral(" Type: Transducer") : QStringLiteral(" Type: Standard")) + kCrLf;
    t += QStringLiteral("End Header") + kCrLf;
    t += kCrLf;
    t += QStringLiteral("Begin Datasheet") + kCrLf;
    const StepArray& a = ds.steps;
    for (int r = 0; r < a.rows(); ++r) t += stepLine(a, r) + kCrLf;
    t += QStringLiteral("End Datasheet");
    return t;
}

std::optional<ControlCharacter> firstControlCharacter(const QString& text) {
    const auto at = std::find_if(text.begin(), text.end(), refusedControl);
    if (at == text.end()) return std::nullopt;
    // The line and field it stands in, by the reader's own rules.
    const QStringList lines = platform::textLines(text);
    bool inHeader = false;
    bool inBlock = false;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines.at(n);
        if (isMarker(line, QLatin1String("begin header"))) inHeader = true;
        else if (isMarker(line, QLatin1String("end header"))) inHeader = false;
        else if (isMarker(line, QLatin1String("begin datasheet"))) {
            inBlock = true;
            inHeader = false;
        } else if (isMarker(line, QLatin1String("end datasheet"))) {
            inBlock = false;
        }
        const auto bad = std::find_if(line.begin(), line.end(), refusedControl);
        if (bad == line.end()) continue;
        ControlCharacter found;
        found.line = int(n) + 1;
        found.code = bad->unicode();
        const qsizetype pos = bad - line.begin();
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (inHeader && colon >= 0 && colon < pos) {
            found.field = trimBlanks(line.left(colon));
        } else if (inBlock) {
            const qsizetype column = line.left(pos).count(QLatin1Char('\t'));
            if (column < StepColumnCount && *StepColumnCaptions[size_t(column)])
                found.field = tr(QString::fromLatin1(StepColumnCaptions[size_t(column)]));
        }
        return found;
    }
    return ControlCharacter{};   // not reached: the character is on some line
}

TextReading ReadDatasheetText(Datasheet& ds, const QString& text, ExchangeRead how) {
    DS_InfoType& d = ds.header;
    TextReading out;
    bool& transducer = out.transducer;
    bool inBlock = false;
    bool inHeader = false;
    const QStringList lines = platform::textLines(text);
    for (const QString& original : lines) {
        if (how == ExchangeRead::Paste && original.isEmpty()) continue;
        QString line = original;

        // Header lines count only inside the header block, so that a step
        // or a stray line holding "Name:" changes no header field; the last
        // line of a key wins (a comment spread over several lines on the
        // clipboard stays inside the block).
        if (isMarker(line, QLatin1String("begin header"))) {
            inHeader = true;
            continue;
        }
        if (isMarker(line, QLatin1String("end header"))) {
            inHeader = false;
            continue;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (inHeader && colon >= 0 && !trimBlanks(line).isEmpty()) {
            const QString key = trimBlanks(line.left(colon)).toLower();
            const QString value = unmarkedLayout(trimBlanks(line.mid(colon + 1)));
            if (key == QLatin1String("name")) {
                d.DatasheetName = value;
            } else if (key == QLatin1String("type")) {
                transducer = !line.toLower().contains(QLatin1String("standard"));
            } else if (how == ExchangeRead::Import) {
                if (key == QLatin1String("manufacturer")) d.Manufacturer = value;
                else if (key == QLatin1String("model")) d.Model = value;
                else if (key == QLatin1String("description")) d.Description = value;
                else if (key == QLatin1String("interval")) d.Interval = value;
                else if (key == QLatin1String("interval type")) d.IntervalType = value;
                else if (key == QLatin1String("status")) d.Status = value;
                else if (key == QLatin1String("version")) d.Version = value;
                else if (key == QLatin1String("author")) d.Author = value;
                else if (key == QLatin1String("comments")) {
                    QString c = value;
                    d.Comments = c.replace(kCommentBreak, kCrLf);
                } else if (key == QLatin1String("version date")) {
                    const QDateTime dt = parseVersionDate(value);
                    if (dt.isValid()) d.VersionDate = dt;
                }
            }
        }

        if (isMarker(line, QLatin1String("begin datasheet"))) {
            inBlock = true;
            inHeader = false;
            line.clear();
        } else if (isMarker(line, QLatin1String("end datasheet"))) {
            inBlock = false;
            line.clear();
        }

        if (inBlock && !trimBlanks(line).isEmpty() && !addStepRow(ds.steps, line)) out.badTestType = true;
    }
    return out;
}

QByteArray encodeExchangeFile(const QString& text) {
    const QByteArray ansi = platform::toAnsi(text);
    if (platform::fromAnsi(ansi) == text) return ansi;
    return kUtf8Bom + text.toUtf8();
}

QString decodeExchangeFile(const QByteArray& bytes) {
    if (bytes.startsWith(kUtf8Bom)) return QString::fromUtf8(bytes.mid(kUtf8Bom.size()));
    return platform::fromAnsi(bytes);
}

// ---- the commands ----------------------------------------------------------------------

void Copy_Datasheet(DatasheetEditor& ed, ExchangeView& view) {
    DesignerView& v = ed.view();
    try {
        view.gridCaretToStart();
        const QString text = DatasheetText(ed.datasheet(), ExchangeForm::Clipboard, view.transducerChecked(ed));
        view.setClipboardText(text);
        v.processEvents();
        v.processEvents();
        v.processEvents();
        v.focusGrid();
    } catch (...) {
        v.setBusy(false);
        core::reportCurrentError(QStringLiteral("frm_Editor.Copy_Datasheet"));
    }
}

void mnuCopyDS_Click(DatasheetEditor& ed, ExchangeView& view) {
    try {
        Copy_Datasheet(ed, view);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.mnuCopyDS_Click"));
    }
}

namespace {

// The files Export writes and Import reads, named alike in both choosers.
QString exchangeFileType() { return tr(QStringLiteral("Datasheets")) + QStringLiteral(" (*.TDS *.tds)"); }

// The chosen file is the open database's own: said as such, not as a file
// that cannot be reached.
void refuseDatabaseFile() {
    msgBox(QStringLiteral("This is the database's own file; choose another."), IconExclamation, QString());
}

} // namespace

void mnuExportDatasheet_Click(DatasheetEditor& ed, ExchangeView& view) {
    DesignerView& v = ed.view();
    try {
        CurrentDirGuard keepDir;
        platform::FileRequest req;
        req.title = tr(QStringLiteral("Save As..."));
        req.directory = QDir::currentPath();
        req.filter = exchangeFileType() + QStringLiteral(";;") + tr(QStringLiteral("All Files")) + QStringLiteral(" (*)");
        // The file that will be written (the name with ".TDS", which Import
        // lists, through its links) is the one checked (a folder, a
        // database's file, a folder this account may not write: said, and
        // the chooser opens again) and asked about through the prompter.
        const std::optional<platform::ReplaceConsent> chosen =
            platform::chooseFileToWrite(req, QStringLiteral(".TDS"), nullptr);
        if (chosen) {
            // The word covers the file that was there when the user was
            // asked: one another program made or wrote meanwhile stays, and
            // the datasheet goes to the next free name, said.
            QString why;
            const platform::PrintFile target = platform::claimPrintFile(chosen->path, chosen, &why);
            if (target.path.isEmpty()) {
                msgBoxPlain(platform::fileNotWrittenMessage(chosen->path, why), IconExclamation, QString());
                return;
            }
            view.gridCaretToStart();
            const QString text = DatasheetText(ed.datasheet(), ExchangeForm::File, view.transducerChecked(ed)) + kCrLf;
            // Whole or not at all: on a full disk the file that was there stays.
            platform::FileWriter file(target.path, target.claimed);
            if (!file.write(encodeExchangeFile(text)) || !file.commit()) {
                msgBoxPlain(file.error(), IconExclamation, QString());
                return;
            }
            // (Or made while it was written: the file took the next free name.)
            if (target.diverted || file.diverted())
                msgBoxPlain(tr(QStringLiteral("xxx was made by another program after it was chosen and was not "
                                              "replaced."))
                                    .replace(QLatin1String("xxx"), QDir::toNativeSeparators(chosen->path)) +
                                QLatin1Char(' ') +
                                tr(QStringLiteral("Saved as xxx."))
                                    .replace(QLatin1String("xxx"), QDir::toNativeSeparators(file.target())),
                            IconInformation, QString());
        }
        v.processEvents();
        v.focusGrid();
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.mnuExportDatasheet_Click"));
    }
}

void mnuImportDatasheet_Click(DatasheetEditor& ed, ExchangeView& view) {
    DesignerView& v = ed.view();
    try {
        CurrentDirGuard keepDir;
        platform::FileRequest req;
        req.title = tr(QStringLiteral("Import Datasheet"));
        req.directory = QDir::currentPath();
        req.filter = exchangeFileType();
        const QString name = trimBlanks(platform::prompter().openFileName(req));
        if (!name.isEmpty()) {
            QFile f(name);
            if (!f.exists()) throw Failure(platform::ErrFileNotFound, QStringLiteral("File not found"));
            if (platform::isOpenDatabaseFile(name)) {
                refuseDatabaseFile();
                return;
            }
            if (!f.open(QIODevice::ReadOnly))
                throw Failure(platform::ErrFileAccess, QStringLiteral("Path/File access error"));
            const QString text = decodeExchangeFile(f.readAll());
            if (text.isEmpty()) return;
            if (const auto control = firstControlCharacter(text)) {
                refuseControlCharacter(*control, ExchangeRead::Import);
                return;
            }
            const auto corrupted = [] {
                msgBox(QStringLiteral("The datasheet file has been corrupted."), IconStop, QStringLiteral("Waning"));
            };
            const QStringList lines = platform::textLines(text);
            for (const char* marker : {"begin header", "end header", "begin datasheet", "end datasheet"}) {
                if (std::none_of(lines.begin(), lines.end(),
                                 [&](const QString& l) { return isMarker(l, QLatin1String(marker)); })) {
                    corrupted();
                    return;
                }
            }
            // Read into a new datasheet first: a file that cannot be used
            // leaves the designer's as it was.
            Datasheet read;
            Clear_DS_InfoType(read.header);
            const TextReading reading = ReadDatasheetText(read, text, ExchangeRead::Import);
            if (reading.badTestType) {
                corrupted();
                return;
            }
            if (read.steps.rows() == 0) {
                msgBox(QStringLiteral("The datasheet file holds no test steps."), IconExclamation, QStringLiteral("Waning"));
                return;
            }
            if (refuseInterval(read.header) || refuseExcess(read.steps, 0, ExchangeRead::Import)) return;
            ed.ClearAll();
            ed.dsInfo() = read.header;
            ed.stepArray() = read.steps;
            applyTransducer(ed, reading.transducer);
            view.rebindGrid();
            v.refreshGrid();
            v.focusGrid();
            reportOverlong(ed);
            sayReadingPlaces(ed.stepArray(), 0);
        }
        CommandStates s = ed.commands();
        s.cmd_CheckDS = true;
        ed.setCommands(s);
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.mnuImportDatasheet_Click"));
    }
}

void mnuPasteDS_Click(DatasheetEditor& ed, ExchangeView& view) {
    DesignerView& v = ed.view();
    try {
        const QString text = trimBlanks(view.clipboardText());
        if (const auto control = firstControlCharacter(text)) {
            refuseControlCharacter(*control, ExchangeRead::Paste);
            return;
        }
        const StepArray before = ed.stepArray();
        const QString nameBefore = ed.dsInfo().DatasheetName;
        const int typeBefore = ed.dsInfo().DataSheetType;

        // Read beside the designer's datasheet: nothing of a paste that is
        // refused reaches it.
        Datasheet read = ed.datasheet();
        if (ed.BlankDataSheet()) read.steps.redim(0);
        const int first = read.steps.rows();
        const bool transducer = ReadDatasheetText(read, text, ExchangeRead::Paste).transducer;
        if (read.steps.rows() == first) {
            // No step between the block's two lines (or no block at all):
            // what the clipboard must hold is said, nothing changes.
            msgBoxPlain(tr(QStringLiteral("The clipboard holds no test steps. Paste Datasheet takes the steps "
                                          "between a line \"Begin Datasheet\" and a line \"End Datasheet\", as Copy "
                                          "Datasheet puts them there.")),
                        IconExclamation, tr(QStringLiteral("Warning")));
            return;
        }
        if (refuseExcess(read.steps, first, ExchangeRead::Paste)) return;
        ed.stepArray() = read.steps;
        ed.dsInfo().DatasheetName = read.header.DatasheetName;
        applyTransducer(ed, transducer);
        view.rebindGrid();
        v.refreshGrid();
        v.focusGrid();
        // Pasted steps are a change like any other: they must be checked
        // before a save, and closing the designer asks to keep them.
        if (!(ed.stepArray() == before) || ed.dsInfo().DatasheetName != nameBefore ||
            ed.dsInfo().DataSheetType != typeBefore) {
            ed.MakeDirty();
            reportOverlong(ed);
            sayReadingPlaces(ed.stepArray(), first);
        }
    } catch (...) {
        core::reportCurrentError(QStringLiteral("Tessaly.frm_Editor.mnuPasteDS_Click"));
    }
}

} // namespace tsl::ds
