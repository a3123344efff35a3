/*
 * Builds the four demo datasheets and their instruction document in memory, and writes them into a
 * database. datasheets() assembles each one from headerOf, which fills an approved header dated
 * from a given day, and from stepsOf, which numbers the rows from 1 and sets every step cell from
 * a Row. Keys come from keyOf, so the same name gives the same key each time. writeDemoDatasheets
 * inserts the document, saves each datasheet through DatasheetStore, then updates inventory rows
 * and the options, all between one begin and commit. fingerprint hashes the same content built for
 * a fixed day, so it follows the content and not the date.
 */
#include "datasheet/demo_datasheets.h"

#include "datasheet/store.h"
#include "platform/database.h"

#include <QCryptographicHash>
#include <QUuid>

namespace tsl::ds::demo {

using platform::Database;
using platform::DbException;

namespace {

// A fixed key of a name: braced, upper case, 38 characters.
QString keyOf(const QString& name) {
    // A name-based (version 5) UUID in one fixed namespace. The same name always yields the same
    // key, so the datasheets and the document keep their keys however often the demo data is
    // rebuilt. The thermometer's link therefore matches the document row that writeDemoDatasheets
    // inserts.
    static const QUuid space = QUuid::fromString(QStringLiteral("{6f1c2a55-3d0e-4c7b-9a41-7e2b9c0d5f13}"));
    return QUuid::createUuidV5(space, name).toString(QUuid::WithBraces).toUpper();
}

// One step from its cells (an empty text leaves the cell empty).
struct Row {
    // An aggregate filled in field order. A brace list gives the type and description first and
    // may stop early, leaving the later cells empty. A transducer row must spell out every cell up
    // to the uncertainty before it can reach its input value and units.
    int type;
    const char* desc;
    const char* value = "";
    const char* units = "";
    const char* low = "";
    const char* high = "";
    const char* resolution = "";
    const char* tur = "";
    const char* uncertainty = "";
    const char* input = "";        // transducer datasheets
    const char* inputUnits = "";
};

// TestStep is the row's 1-based place in the list, labels and blank lines included. In the
// multimeter's list, for example, the BlankLine becomes step 6.
StepArray stepsOf(std::initializer_list<Row> rows) {
    StepArray a;
    int n = 0;
    for (const Row& r : rows) {
        const int i = a.appendRow();
        Step& s = a.step(i);
        // The rows' escaped bytes are read as UTF-8, as are the plain ASCII texts.
        auto u = [](const char* t) { return QString::fromUtf8(t); };
        s.setCell(Col::TestStep, QString::number(++n));
        s.setCell(Col::TestDesc, u(r.desc));
        // The test type goes in as a number, not as text.
        s.setCell(Col::TestType, r.type);
        s.setCell(Col::InputValue, u(r.input));
        s.setCell(Col::InputUnits, u(r.inputUnits));
        s.setCell(Col::TestValue, u(r.value));
        s.setCell(Col::Units, u(r.units));
        s.setCell(Col::LowLimit, u(r.low));
        s.setCell(Col::HighLimit, u(r.high));
        s.setCell(Col::Resolution, u(r.resolution));
        s.setCell(Col::TUR, u(r.tur));
        s.setCell(Col::Uncertainty, u(r.uncertainty));
    }
    return a;
}

// Every datasheet starts approved, at version 1.0 with SaveCount 1, and with an interval of 12 of
// type M. A caller overwrites whatever differs, as the oscilloscope's draft does.
DS_InfoType headerOf(const QString& name, const char* maker, const char* model, const char* description,
                     const QDate& versionDate) {
    DS_InfoType h;
    h.DatasheetName = name;
    h.Manufacturer = QString::fromUtf8(maker);
    h.Model = QString::fromUtf8(model);
    h.Description = QString::fromUtf8(description);
    h.Interval = QStringLiteral("12");
    h.IntervalType = QStringLiteral("M");
    h.Author = QStringLiteral("Sam Supervisor");
    h.Version = QStringLiteral("1.0");
    h.SaveCount = 1;
    h.VersionDate = QDateTime(versionDate, QTime(0, 0));
    h.Approved = true;
    h.Approver = QStringLiteral("super");
    // The approval date is two days after the version date. With made = today minus three years,
    // the approval lands three years less two days ago.
    h.ApprovedDate = QDateTime(versionDate.addDays(2), QTime(0, 0));
    return h;
}

} // namespace

QString thermometerDocumentKey() { return keyOf(kThermometerDocument); }

QList<Datasheet> datasheets(const QDate& today) {
    QList<Datasheet> out;
    // Made before the oldest calibration of the demo's history, which names
    // the multimeter's datasheet at version 1.0.
    const QDate made = today.addYears(-3);

    {
        Datasheet d;
        d.key = keyOf(kMultimeter);
        d.header = headerOf(kMultimeter, "Fluke", "87V", "Handheld and bench multimeters, 4-wire resistance", made);
        d.header.Comments = QStringLiteral("Demo datasheet: one step of every test type.");
        // The Resolution matches the decimal places of the value and the limits. For example,
        // "1.00000" with 0.99950 and 1.00050 has Resolution 5. LessThanPasses leaves the low limit
        // empty and GreaterThanPasses leaves the high limit empty.
        d.steps = stepsOf({
            {BoldLabel, "General checks"},
            {Check, "Test leads", "Check - leads and probes undamaged"},
            {Ypasses, "Continuity", "Beeper sounds with the leads shorted?"},
            {Yfails, "Display", "Any display segment missing?"},
            {EnterText, "Enter the firmware version"},
            {BlankLine, ""},
            {BoldLabel, "DC voltage"},
            {BetweenPasses, "DC Volts 1 V", "1.00000", "V", "0.99950", "1.00050", "5", "4.0", "50 \xC2\xB5V"},
            {BetweenPasses, "DC Volts 10 V", "10.0000", "V", "9.9950", "10.0050", "4", "4.2", "0.5 mV"},
            {Label, "Resistance, 4-wire"},
            {BetweenPasses, "Resistance 100 Ohm", "100.000", "Ohm", "99.950", "100.050", "3", "5.0", "4 mOhm"},
            {LessThanPasses, "Zero, leads shorted", "0.000", "Ohm", "", "0.050", "3", "", "2 mOhm"},
            {GreaterThanPasses, "Input resistance, 10 V range", "10.0", "MOhm", "9.0", "", "1", "", "0.05 MOhm"},
        });
        out << d;
    }
    {
        Datasheet d;
        d.key = keyOf(kTransmitter);
        d.header = headerOf(kTransmitter, "Wika", "A-10", "Pressure transmitter 0 to 10 bar, 4 to 20 mA", made);
        // DataSheetType 1 marks a transducer datasheet. Each of its measuring rows also fills
        // Input Value and Input Units (bar) beside the mA reading.
        d.header.DataSheetType = 1;
        d.header.Comments = QStringLiteral("Demo transducer datasheet: pressure applied, current read.");
        // The unit is written as two adjacent literals because a \x escape takes every hex digit
        // that follows it. Written as one literal, the A would join the escape instead of staying
        // a letter. The same split is used before C in the thermometer's texts.
        d.steps = stepsOf({
            {Check, "Connector", "Check - connector and seal undamaged"},
            {Ypasses, "Zero stable", "Output steady within 10 s at zero pressure?"},
            {BetweenPasses, "0 % of span", "4.000", "mA", "3.960", "4.040", "3", "4.0", "5 \xC2\xB5" "A", "0.00", "bar"},
            {BetweenPasses, "25 % of span", "8.000", "mA", "7.960", "8.040", "3", "4.0", "5 \xC2\xB5" "A", "2.50", "bar"},
            {BetweenPasses, "50 % of span", "12.000", "mA", "11.960", "12.040", "3", "4.0", "5 \xC2\xB5" "A", "5.00", "bar"},
            {BetweenPasses, "75 % of span", "16.000", "mA", "15.960", "16.040", "3", "4.0", "5 \xC2\xB5" "A", "7.50", "bar"},
            {BetweenPasses, "100 % of span", "20.000", "mA", "19.960", "20.040", "3", "4.0", "5 \xC2\xB5" "A", "10.00", "bar"},
        });
        out << d;
    }
    {
        Datasheet d;
        d.key = keyOf(kThermometer);
        d.header = headerOf(kThermometer, "Omega", "HH506RA", "Type K thermocouple thermometer, -50 to 300 \xC2\xB0" "C",
                            made);
        d.header.AllowHibernation = true;
        d.header.Comments = QStringLiteral("Demo datasheet with an instruction document.");
        // The link holds the document's key, as it is stored, and not its title.
        d.link.InstType = InstDocument;
        d.link.InstSource = thermometerDocumentKey();
        d.steps = stepsOf({
            {BoldLabel, "Before the test"},
            {Check, "Probe", "Check - probe sheath and connector clean and undamaged"},
            {Ypasses, "Battery", "Battery symbol off with a fresh battery?"},
            {BoldLabel, "Temperature, type K simulated"},
            {BetweenPasses, "0 \xC2\xB0" "C", "0.0", "\xC2\xB0" "C", "-0.5", "0.5", "1", "4.0", "0.1 \xC2\xB0" "C"},
            {BetweenPasses, "100 \xC2\xB0" "C", "100.0", "\xC2\xB0" "C", "99.5", "100.5", "1", "4.0", "0.1 \xC2\xB0" "C"},
            {BetweenPasses, "250 \xC2\xB0" "C", "250.0", "\xC2\xB0" "C", "249.3", "250.7", "1", "4.0", "0.15 \xC2\xB0" "C"},
            {EnterText, "Enter the ambient temperature"},
        });
        out << d;
    }
    {
        Datasheet d;
        d.key = keyOf(kOscilloscope);
        // Dated 20 days back rather than from made, with an interval of 26 of type W. Its approval
        // fields are cleared so that the datasheet is stored and hashed as a draft.
        d.header = headerOf(kOscilloscope, "Tektronix", "TBS1052B", "Two-channel digital oscilloscope", today.addDays(-20));
        d.header.Interval = QStringLiteral("26");
        d.header.IntervalType = QStringLiteral("W");
        d.header.Approved = false;
        d.header.Approver.clear();
        d.header.ApprovedDate = QDateTime();
        d.header.Comments = QStringLiteral("Draft: not approved yet.");
        d.steps = stepsOf({
            {Ypasses, "Self test", "Power-on self test passes?"},
            {BoldLabel, "Vertical"},
            {BetweenPasses, "CH1 DC gain, 1 V/div", "3.000", "V", "2.910", "3.090", "3", "4.0", "6 mV"},
            {BetweenPasses, "CH2 DC gain, 1 V/div", "3.000", "V", "2.910", "3.090", "3", "4.0", "6 mV"},
            {BoldLabel, "Horizontal"},
            {BetweenPasses, "Time base, 1 kHz reference", "1.0000", "kHz", "0.9990", "1.0010", "4", "10", "0.02 Hz"},
        });
        out << d;
    }
    return out;
}

QString thermometerDocumentRtf() {
    // Fixed content, plain 7-bit RTF (\'b0 is the degree sign of the code page).
    return QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n"
        "\\pard\\sa120\\f0\\fs32\\b Thermocouple thermometer: calibration procedure\\b0\\par\n"
        "\\pard\\sa120\\fs20 Work instruction WI-TH-01, version 1.0. For the demo datasheet "
        "\"Thermocouple thermometer\".\\par\n"
        "\\pard\\sa60\\fs24\\b Equipment\\b0\\par\n"
        "\\pard\\fi-360\\li360\\sa60\\fs20 -\\tab Thermocouple simulator or multi-product calibrator (STD-001), "
        "type K output.\\par\n"
        "-\\tab Type K compensating cable with a miniature plug.\\par\n"
        "\\pard\\sa60\\fs24\\b Procedure\\b0\\par\n"
        "\\pard\\fi-360\\li360\\sa60\\fs20 1.\\tab Let the thermometer settle in the laboratory for one hour "
        "(23 \\'b0C \\'b1 2 \\'b0C).\\par\n"
        "2.\\tab Inspect the probe and its connector; fit a fresh battery.\\par\n"
        "3.\\tab Connect the simulator to input T1 with the compensating cable.\\par\n"
        "4.\\tab Set 0 \\'b0C, 100 \\'b0C and 250 \\'b0C in turn; wait 30 s at each point and enter the "
        "reading.\\par\n"
        "5.\\tab A reading outside its limits: adjust as the maker's manual says, then record As-Left "
        "readings.\\par\n"
        "\\pard\\sa60\\fs24\\b Records\\b0\\par\n"
        "\\pard\\sa60\\fs20 Enter the ambient temperature in the last step.\\par\n"
        "}");
}

// commit is reached only after the document insert, every save and every update have succeeded.
// Any of them throwing leaves the transaction uncommitted.
void writeDemoDatasheets(Database& db, const QDate& today) {
    auto tx = db.begin();
    // Inserted before the datasheets, whose thermometer link names this key.
    db.exec(QStringLiteral("Insert into zv.tsl_Documents (Document_ID, Title, DocumentNum, Author, Comments, Version, "
                           "Instructions_RTF) Values (?, ?, ?, ?, ?, ?, ?)"),
            {thermometerDocumentKey(), kThermometerDocument, QStringLiteral("WI-TH-01"),
             QStringLiteral("Sam Supervisor"), QStringLiteral("Demo instruction document"), QStringLiteral("1.0"),
             thermometerDocumentRtf()});
    DatasheetStore store(db);
    for (const Datasheet& d : datasheets(today)) {
        // Set per datasheet, so only the unapproved oscilloscope is saved with approval required.
        SaveOptions options;
        // The store writes every datasheet as not approved when approval is
        // required: that is how the draft is stored.
        options.approvalRequired = !d.header.Approved;
        const SaveResult r = store.save(d, options);
        // A failed save is rethrown as a DbException that names the datasheet and keeps the
        // store's errors and statement.
        if (r.failure) {
            throw DbException(DbException::Kind::Other,
                              QStringLiteral("The demo datasheet \"%1\" was not stored: %2")
                                  .arg(d.header.DatasheetName, r.failure->info.description),
                              r.failure->errors, r.failure->statement);
        }
    }
    // The assets whose default datasheets they become (the multimeters name
    // theirs in the demo data already).
    const std::pair<const char*, QString> assets[] = {
        {"E-102", kOscilloscope}, {"E-103", kThermometer}, {"E-104", kTransmitter}};
    // Writes the datasheet's name into I4241 of the inventory row whose I4201 is the asset.
    for (const auto& [asset, name] : assets)
        db.exec(QStringLiteral("UPDATE zv.inventory SET I4241 = ? WHERE I4201 = ?"), {name, QString::fromLatin1(asset)});
    // Gives E-104 the transmitter datasheet's model "A-10" and a matching text in I4203 and I4204.
    db.exec(QStringLiteral("UPDATE zv.inventory SET I4203 = ?, I4204 = ? WHERE I4201 = ?"),
            {QStringLiteral("A-10"), QStringLiteral("Pressure transmitter"), QStringLiteral("E-104")});
    // Approval is required in the demo, so that the draft waits in the
    // approval manager and only approved datasheets are offered elsewhere.
    db.exec(QStringLiteral("UPDATE zv.tsl_Options SET EnableApproval = 1"));
    tx.commit();
}

// Uses a fixed day, and the hashed fields leave out VersionDate, ApprovedDate and SaveCount. Two
// runs on different days therefore give the same fingerprint.
QString fingerprint() {
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(thermometerDocumentRtf().toUtf8());
    for (const Datasheet& d : datasheets(QDate(2000, 1, 1))) {
        const DS_InfoType& i = d.header;
        // One '|'-joined line per datasheet. The numeric and boolean fields are hashed as their
        // decimal text.
        h.addData(QStringList{d.key, i.DatasheetName, i.Manufacturer, i.Model, i.Description, i.Interval,
                              i.IntervalType, i.Author, i.Version, i.Approver, i.Comments,
                              QString::number(i.DataSheetType), QString::number(i.Approved),
                              QString::number(i.AllowHibernation), QString::number(d.link.InstType), d.link.InstSource}
                      .join(QLatin1Char('|'))
                      .toUtf8());
        // Every cell of every step is hashed, each followed by '|'. An empty cell therefore still
        // moves the hash, and a value cannot slide into the next cell unnoticed.
        for (const Step& s : d.steps.steps())
            for (int c = 0; c < StepColumnCount; ++c) h.addData(s.cell(c).toString().toUtf8() + '|');
    }
    // The code around the data.
    h.addData(QByteArrayLiteral("demo-datasheets-1"));
    // A SHA-1 result is 20 bytes, or 40 hex characters; the first 12 are kept.
    return QString::fromLatin1(h.result().toHex().left(12));
}

} // namespace tsl::ds::demo
