#pragma once
// The datasheets of the demo data set, so that a newcomer (and a test) can
// calibrate, print and approve at once. They are stored through the
// program's own datasheet store, after Tessaly's own tables exist
// (tessaly-db create --demo --own-tables, and the test fixture's
// DemoOwnTables content).
//
//   "DMM 4-wire"                     approved; one step of every test type 0 to 9;
//                                    default datasheet of E-100, E-101 and W-200
//   "Pressure transmitter 0-10 bar"  approved; transducer (input bar, output mA);
//                                    default datasheet of E-104
//   "Thermocouple thermometer"       approved; linked to the instruction document
//                                    "Thermometer calibration procedure";
//                                    default datasheet of E-103
//   "Oscilloscope 2-channel"         NOT approved (a draft, waiting for
//                                    approval: the demo requires it);
//                                    default datasheet of E-102
//
// E-100, E-101 and W-200 name the multimeter's datasheet in the stand-in's
// demo data (schema/standin_sql.cpp); writeDemoDatasheets sets the others'
// (and makes E-104 the transmitter it is calibrated as).
#include "datasheet/model.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tsl::platform { class Database; }

namespace tsl::ds::demo {

// The names, as stored.
inline const QString kMultimeter = QStringLiteral("DMM 4-wire");
inline const QString kTransmitter = QStringLiteral("Pressure transmitter 0-10 bar");
inline const QString kThermometer = QStringLiteral("Thermocouple thermometer");
inline const QString kOscilloscope = QStringLiteral("Oscilloscope 2-channel");
// The instruction document the thermometer's datasheet links.
inline const QString kThermometerDocument = QStringLiteral("Thermometer calibration procedure");

// The key of the instruction document (fixed, braced, upper case).
QString thermometerDocumentKey();

// The demo datasheets, dated relative to `today` (each with its fixed key).
// The instruction link of the thermometer's datasheet holds the document's
// key, as stored.
QList<Datasheet> datasheets(const QDate& today = QDate::currentDate());

// The RTF text of the instruction document.
QString thermometerDocumentRtf();

// Stores the instruction document and the datasheets (approved, but the
// oscilloscope's), sets the assets' default datasheets and switches approval
// on in the options (so the draft waits for approval), in one transaction, on
// a connection that may write Tessaly's own tables and options (the System
// Manager's). Throws platform::DbException.
void writeDemoDatasheets(platform::Database& db, const QDate& today = QDate::currentDate());

// Changes whenever the demo datasheets or the document change (the test
// fixtures key their template databases on it).
QString fingerprint();

} // namespace tsl::ds::demo
