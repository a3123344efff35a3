// The readers of quorvin.ini, the room-sensor file and the default tokens.
#include "core/field_set.h"
#include "core/numbers.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/translation.h"
#include "lookups_support.h"
#include "platform/ini_file.h"
#include "platform/failure.h"
#include "qt_print.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>

using namespace tsl::core;
using tsl::platform::RowSet;

namespace {

void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetState();
        hadConfig_ = qEnvironmentVariableIsSet("QUORVIN_CONFIG_DIR");
        oldConfig_ = qgetenv("QUORVIN_CONFIG_DIR");
        qputenv("QUORVIN_CONFIG_DIR", dir_.path().toUtf8());
    }
    void TearDown() override {
        if (hadConfig_) qputenv("QUORVIN_CONFIG_DIR", oldConfig_);
        else qunsetenv("QUORVIN_CONFIG_DIR");
        resetState();
    }
    QString iniPath() const { return dir_.filePath(QStringLiteral("quorvin.ini")); }
    void writeIni(const QByteArray& text) { writeFile(iniPath(), text); }

    QTemporaryDir dir_;
    bool hadConfig_ = false;
    QByteArray oldConfig_;
};

TEST_F(SettingsTest, IniFileIsFoundInTheConfigurationDirectory) {
    writeIni("[startup]\r\nreport_dir=/srv/reports\r\n");
    GetQuorvinDirectory();
    EXPECT_EQ(globals().IniFilePath, iniPath());
    EXPECT_EQ(globals().IniDirectory, dir_.path());
}

// Without a file anywhere, the user's configuration folder serves, without
// a message: the folder is made, and the first setting kept makes the file
// there (the program's folder of an installed program is no user's to write).
TEST_F(SettingsTest, WithoutAFileTheConfigurationFolderServesAndIsMade) {
    tsl::test::RecordingPrompter p;
    QTemporaryDir program;
    setProgramFolder(program.path());
    const QString config = dir_.filePath(QStringLiteral("not yet/quorvin"));
    qputenv("QUORVIN_CONFIG_DIR", config.toUtf8());
    GetQuorvinDirectory();
    EXPECT_EQ(globals().IniDirectory, config);
    EXPECT_EQ(globals().IniFilePath, config + QStringLiteral("/quorvin.ini"));
    EXPECT_TRUE(QFileInfo(config).isDir());
    EXPECT_FALSE(QFileInfo::exists(globals().IniFilePath));
    EXPECT_TRUE(tsl::platform::IniFile(globals().IniFilePath)
                    .write(QStringLiteral("TSL"), QStringLiteral("Language"), QStringLiteral("english")));
    EXPECT_EQ(GetFromINI(QStringLiteral("TSL"), QStringLiteral("Language")), QStringLiteral("english"));
    EXPECT_FALSE(QFile::exists(program.filePath(QStringLiteral("quorvin.ini"))));
    EXPECT_TRUE(p.reports.isEmpty());
    EXPECT_TRUE(p.messages.empty());
    setProgramFolder({});
}

// A file a site keeps beside the program, for every user, is read under the
// user's own and never written: what the user chooses goes to the user's
// configuration folder and is read over the site's, key by key.
TEST_F(SettingsTest, ASitesFileBesideTheProgramIsReadUnderTheUsersAndNeverWritten) {
    QTemporaryDir program;
    setProgramFolder(program.path());
    const QString site = program.filePath(QStringLiteral("quorvin.ini"));
    const QByteArray siteText = "[startup]\r\nreport_dir=/srv/site\r\nreport_row_limit=500\r\n"
                                "[TSL]\r\nLanguage=deutsch\r\n[PostCalReports]\r\nrpts=101\r\n";
    writeFile(site, siteText);
    ReadIniSettings();
    EXPECT_EQ(globals().IniFilePath, iniPath());
    EXPECT_EQ(globals().SiteIniFilePath, site);
    EXPECT_EQ(globals().ReportDirectory, QStringLiteral("/srv/site"));
    EXPECT_EQ(globals().ReportRowLimit, 500);
    EXPECT_EQ(GetFromINI(QStringLiteral("tsl"), QStringLiteral("language")), QStringLiteral("deutsch"));
    EXPECT_EQ(iniValue(QStringLiteral("PostCalReports"), QStringLiteral("rpts"), QStringLiteral("0"), -1),
              QStringLiteral("101"));
    EXPECT_FALSE(QFileInfo::exists(iniPath()));   // nothing written by reading

    // The user's choices: into the user's file, read over the site's.
    ASSERT_TRUE(keepInIni(QStringLiteral("TSL"), QStringLiteral("Language"), QStringLiteral("french")));
    ASSERT_TRUE(keepInIni(QStringLiteral("PostCalReports"), QStringLiteral("rpts"), QStringLiteral("010")));
    EXPECT_EQ(GetFromINI(QStringLiteral("TSL"), QStringLiteral("Language")), QStringLiteral("french"));
    EXPECT_EQ(iniValue(QStringLiteral("PostCalReports"), QStringLiteral("rpts"), QStringLiteral("0"), -1),
              QStringLiteral("010"));
    QFile siteFile(site);
    ASSERT_TRUE(siteFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(siteFile.readAll(), siteText);
    // A key the user's file does not hold is still the site's.
    writeIni("[startup]\r\nreport_row_limit=250\r\n[TSL]\r\nLanguage=french\r\n");
    ReadIniSettings();
    EXPECT_EQ(globals().ReportDirectory, QStringLiteral("/srv/site"));
    EXPECT_EQ(globals().ReportRowLimit, 250);
    setProgramFolder({});
}

TEST_F(SettingsTest, XdgConfigHomeIsTheFallbackDirectory) {
    qunsetenv("QUORVIN_CONFIG_DIR");
    QTemporaryDir xdg;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", xdg.path().toUtf8());
    EXPECT_EQ(QuorvinConfigDirectory(), xdg.path() + QStringLiteral("/quorvin"));
    qputenv("XDG_CONFIG_HOME", old);
}

TEST_F(SettingsTest, AdjustmentThresholdIsAPercentageHeldBetween40And99) {
    struct Case {
        const char* ini;
        const char* expected;   // the share, exactly
    } cases[] = {
        {"[startup]\r\nadjustmentthreshold=70\r\n", "0.7"},
        {"[startup]\r\nadjustmentthreshold=30\r\n", "0.4"},
        {"[startup]\r\nadjustmentthreshold=100\r\n", "0.99"},
        {"[startup]\r\nadjustmentthreshold=85\r\n", "0.85"},
        {"[StartUp]\r\nAdjustmentThreshold = 40\r\n", "0.4"},
        {"[startup]\r\nreport_dir=x\r\n", "0.7"},   // missing key
        {"", "0.7"},                                // empty file
        // No number of a percentage: the default.
        {"[startup]\r\nadjustmentthreshold=nan\r\n", "0.7"},
        {"[startup]\r\nadjustmentthreshold=NaN\r\n", "0.7"},
        {"[startup]\r\nadjustmentthreshold=inf\r\n", "0.7"},
        {"[startup]\r\nadjustmentthreshold=-inf\r\n", "0.7"},
    };
    for (const Case& c : cases) {
        writeIni(c.ini);
        globals().AdjustmentThreshold = tsl::platform::Decimal();
        ReadIniSettings();
        EXPECT_EQ(globals().AdjustmentThreshold.text(), QLatin1String(c.expected)) << c.ini;
    }
}

// A site's file serves users of every language: its numbers are in the
// one notation it is written in, the C notation with ".". 70.500 is 70.5 %
// for every user (it read 70500, held at 99 %, for a German one), and a ","
// is no decimal sign there: said, and the default used.
TEST_F(SettingsTest, AThresholdReadsTheSameInEveryLanguage) {
    const QLocale before;
    struct Case {
        const char* ini;
        const char* expected;   // the share, exactly
        bool said;
    } const cases[] = {
        {"[startup]\r\nadjustmentthreshold=70.500\r\n", "0.705", false},
        {"[startup]\r\nadjustmentthreshold=85.25\r\n", "0.8525", false},
        {"[startup]\r\nadjustmentthreshold= 72 \r\n", "0.72", false},
        {"[startup]\r\nadjustmentthreshold=70,500\r\n", "0.7", true},
        {"[startup]\r\nadjustmentthreshold=1,000.5\r\n", "0.7", true},
    };
    for (const QLocale::Language language : {QLocale::English, QLocale::German, QLocale::French, QLocale::Spanish,
                                             QLocale::Italian, QLocale::Portuguese}) {
        QLocale::setDefault(QLocale(language));
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << QLocale::languageToString(language).toStdString() << ": " << c.ini);
            writeIni(c.ini);
            globals().AdjustmentThreshold = tsl::platform::Decimal();
            ReadIniSettings();
            EXPECT_EQ(globals().AdjustmentThreshold.text(), QLatin1String(c.expected));
            EXPECT_EQ(!unreadIniSettingsText().isEmpty(), c.said) << unreadIniSettingsText().toStdString();
        }
    }
    QLocale::setDefault(before);
}

// The C library's number conversions follow the process's LC_NUMERIC, which
// Qt takes from the user's environment: in a German session they read
// "23.5" as 23. The readers of the settings files, of the room sensor's file
// and of every stored number read them as written. (A German locale is
// compiled for the test where the system's locale sources are installed.)
TEST_F(SettingsTest, NumbersReadTheSameUnderAGermanCLibrary) {
    QTemporaryDir locales;
    QProcess make;
    make.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                             QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("de_DE.UTF-8"))});
    if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit ||
        !QFileInfo(locales.filePath(QStringLiteral("de_DE.UTF-8"))).isDir())
        GTEST_SKIP() << "no German locale can be compiled here (localedef and the locale sources)";
    const QByteArray locpath = qgetenv("LOCPATH");
    qputenv("LOCPATH", locales.path().toLocal8Bit());
    ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    ASSERT_EQ(std::strtod("23.5", nullptr), 23.0);   // the C library is German now

    const QString rht = dir_.filePath(QStringLiteral("rht.dat"));
    writeFile(rht, "[SN-77]\r\ntemperature=21.50\r\nhumidity=45.25\r\n");
    writeIni(("[startup]\r\nadjustmentthreshold=70.500\r\n[RHT]\r\nrht_DataFile=" + rht +
              "\r\nRHT_SerialNumber=SN-77\r\n").toUtf8());
    ReadIniSettings();
    const QString threshold = globals().AdjustmentThreshold.text();
    QString temperature, humidity;
    Get_Cal_Environment(temperature, humidity);
    const std::optional<double> reading = readNumber(QStringLiteral("10.5"), QStringLiteral("."));
    const QString written = doubleText(1234.5678, QStringLiteral("."));
    const double leading = leadingNumber(QStringLiteral("4.75 V"));

    setlocale(LC_NUMERIC, "C");
    if (locpath.isNull()) qunsetenv("LOCPATH");
    else qputenv("LOCPATH", locpath);

    EXPECT_EQ(threshold, QStringLiteral("0.705"));
    EXPECT_EQ(temperature, QStringLiteral("21.5"));
    EXPECT_EQ(humidity, QStringLiteral("45.25"));
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(*reading, 10.5);
    EXPECT_EQ(written, QStringLiteral("1234.5678"));
    EXPECT_EQ(leading, 4.75);
}

// A threshold that is not a number no longer stops the start-up (which left
// a program without a window behind): the default is used, and the setting
// is kept to be said with it; one written empty is the default, unsaid.
TEST_F(SettingsTest, AThresholdThatIsNotANumberGivesTheDefaultAndIsSaid) {
    struct Case {
        const char* ini;
        const char* said;
    } const cases[] = {
        {"[startup]\r\nadjustmentthreshold=abc\r\nreport_dir=R\r\n",
         "The setting adjustmentthreshold=abc in FILE is not a number: 70 is used instead."},
        {"[startup]\r\nadjustmentthreshold=\r\nreport_dir=R\r\n", ""},
    };
    for (const Case& c : cases) {
        writeIni(c.ini);
        globals().ReportDirectory.clear();
        globals().AdjustmentThreshold = *tsl::platform::Decimal::read(QStringLiteral("0.5"));
        EXPECT_NO_THROW(ReadIniSettings()) << c.ini;
        EXPECT_EQ(globals().ReportDirectory, QStringLiteral("R"));
        EXPECT_EQ(globals().AdjustmentThreshold.text(), QStringLiteral("0.7")) << c.ini;
        EXPECT_EQ(unreadIniSettingsText(), QString::fromUtf8(c.said).replace(QStringLiteral("FILE"), iniPath()))
            << c.ini;
    }
}

// A setting that cannot be read is said with the path of the file that
// gives it: the user's own, or the site's beside the program (the user's
// counts over the site's, so a key of both is the user's).
TEST_F(SettingsTest, AnUnreadSettingNamesTheFileThatGivesIt) {
    QTemporaryDir program;
    setProgramFolder(program.path());
    const QString site = program.filePath(QStringLiteral("quorvin.ini"));
    writeFile(site, "[startup]\r\nreport_row_limit=abc\r\nreport_time_limit=x\r\n");
    writeIni("[startup]\r\nreport_time_limit=-5\r\n");
    ReadIniSettings();
    EXPECT_EQ(unreadIniSettingsText(),
              QStringLiteral("The setting report_time_limit=-5 in %1 is not a whole number of 0 or more: 60 is used "
                             "instead.\r\nThe setting report_row_limit=abc in %2 is not a whole number of 0 or more: "
                             "100000 is used instead.")
                  .arg(iniPath(), site));
    setProgramFolder({});
}

// The laboratory's report folder as written; without one (no key, an empty
// one, no file at all) the folder of the shipped reports beside the
// program, whatever the folder the program was started from.
TEST_F(SettingsTest, ReportDirectoryIsTakenAsReadElseTheShippedReports) {
    writeIni("[startup]\r\nreport_dir=/srv/Lab Reports\r\n");
    ReadIniSettings();
    EXPECT_EQ(globals().ReportDirectory, QStringLiteral("/srv/Lab Reports"));
    const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/reports");
    ASSERT_TRUE(QFileInfo(shipped + QStringLiteral("/rt_Certificate.rpt")).isFile());
    QTemporaryDir elsewhere;
    const QString was = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    for (const QByteArray& ini : {QByteArray("[startup]\r\n"), QByteArray("[startup]\r\nreport_dir=  \r\n")}) {
        writeIni(ini);
        ReadIniSettings();
        EXPECT_EQ(globals().ReportDirectory, shipped) << ini.constData();
    }
    QFile::remove(iniPath());
    ReadIniSettings();
    EXPECT_EQ(globals().ReportDirectory, shipped);
    QDir::setCurrent(was);
}

TEST_F(SettingsTest, TheBoundsOfAReportRunAreWholeNumbersOrTheDefaults) {
    struct Case {
        const char* ini;
        int seconds;
        int rows;
    } const cases[] = {
        {"[startup]\r\n", 60, 100000},
        {"[startup]\r\nreport_time_limit=5\r\nreport_row_limit=2000\r\n", 5, 2000},
        {"[startup]\r\nreport_time_limit=0\r\nreport_row_limit=0\r\n", 0, 0},   // none
        {"[startup]\r\nreport_time_limit=-1\r\nreport_row_limit=many\r\n", 60, 100000},
        {"[startup]\r\nreport_time_limit=1.5\r\nreport_row_limit=\r\n", 60, 100000},
        {"[startup]\r\nreport_time_limit=99999999999\r\nreport_row_limit=99999999999\r\n", 86400, 1000000000},
    };
    for (const Case& c : cases) {
        writeIni(c.ini);
        globals().ReportTimeLimit = globals().ReportRowLimit = 7;
        ReadIniSettings();
        EXPECT_EQ(globals().ReportTimeLimit, c.seconds) << c.ini;
        EXPECT_EQ(globals().ReportRowLimit, c.rows) << c.ini;
    }
}

TEST_F(SettingsTest, GetFromIniReadsOneKeyOrNothing) {
    writeIni("[TSL]\r\nlanguage=french\r\n");
    GetQuorvinDirectory();
    EXPECT_EQ(GetFromINI(QStringLiteral("tsl"), QStringLiteral("LANGUAGE")), QStringLiteral("french"));
    EXPECT_EQ(GetFromINI(QStringLiteral("TSL"), QStringLiteral("missing")), QString());
    writeIni(QByteArray("[TSL]\r\nlong=") + QByteArray(300, 'x') + "\r\n");
    EXPECT_EQ(GetFromINI(QStringLiteral("TSL"), QStringLiteral("long")).size(), 254);
}

// --- Temperature and humidity --------------------------------------------

FieldSet fieldDefaults(const QVariant& temperature, const QVariant& humidity) {
    RowSet rs(QStringList{QStringLiteral("fldnum"), QStringLiteral("fform"), QStringLiteral("desktop"),
                          QStringLiteral("idefault")});
    rs.appendRow({QStringLiteral("2311"), 7, QStringLiteral("default"), QStringLiteral("99")});   // other form
    rs.appendRow({QStringLiteral("2311"), 8, QStringLiteral("default"), temperature});
    rs.appendRow({QStringLiteral("2312"), 8, QStringLiteral("default"), humidity});
    return FieldSet(rs);
}

TEST_F(SettingsTest, RhtFileGivesTheLeadingNumbersOfTheSensorsSection) {
    const QString rht = dir_.filePath(QStringLiteral("rht.dat"));
    writeFile(rht, "[SN-77]\r\ntemperature=21.50\r\nhumidity= 45 %RH\r\n[other]\r\ntemperature=30\r\n");
    writeIni(("[RHT]\r\nrht_DataFile=" + rht + "\r\nRHT_SerialNumber=sn-77\r\n").toUtf8());
    GetQuorvinDirectory();
    customFields() = fieldDefaults(QStringLiteral("20"), QStringLiteral("50"));
    QString t = QStringLiteral("old"), h = QStringLiteral("old");
    Get_Cal_Environment(t, h);
    EXPECT_EQ(t, QStringLiteral("21.5"));
    EXPECT_EQ(h, QStringLiteral("45"));
}

TEST_F(SettingsTest, RhtFileWithoutTheSensorGivesZeroAndNoFieldDefaults) {
    const QString rht = dir_.filePath(QStringLiteral("rht.dat"));
    writeFile(rht, "[other]\r\ntemperature=30\r\n");
    writeIni(("[RHT]\r\nrht_DataFile=" + rht + "\r\nRHT_SerialNumber=SN-77\r\n").toUtf8());
    GetQuorvinDirectory();
    customFields() = fieldDefaults(QStringLiteral("20"), QStringLiteral("50"));
    QString t, h;
    Get_Cal_Environment(t, h);
    EXPECT_EQ(t, QStringLiteral("0"));
    EXPECT_EQ(h, QStringLiteral("0"));
}

TEST_F(SettingsTest, WithoutRhtFileTheStoredFieldDefaultsServeUnexpanded) {
    writeIni(("[RHT]\r\nrht_DataFile=" + dir_.filePath(QStringLiteral("missing.dat")) + "\r\n").toUtf8());
    GetQuorvinDirectory();
    customFields() = fieldDefaults(QStringLiteral("23.0"), QStringLiteral("u_nam"));
    session().LoginUser = QStringLiteral("tech");
    QString t, h;
    Get_Cal_Environment(t, h);
    EXPECT_EQ(t, QStringLiteral("23.0"));
    EXPECT_EQ(h, QStringLiteral("u_nam"));
    EXPECT_EQ(customFields().filter(), QString());   // the filter is removed again

    // A missing row or a Null default gives the empty text.
    customFields() = fieldDefaults(QVariant(), QVariant());
    t = QStringLiteral("x");
    Get_Cal_Environment(t, h);
    EXPECT_EQ(t, QString());
    EXPECT_EQ(h, QString());
}

// --- Default tokens ---------------------------------------------------------

TEST_F(SettingsTest, DefaultTokensBecomeTheirValues) {
    writeIni("[database]\r\nWorkstation=BENCH-3\r\n");
    GetQuorvinDirectory();
    session().LoginUser = QStringLiteral("tech");
    session().UserFullName = QStringLiteral("Terry Tech");
    session().SegregateOwner = QStringLiteral("EAST");
    struct Case {
        QString stored, expected;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("   "), QString()},
        {QStringLiteral("U_NAM"), QStringLiteral("tech")},
        {QStringLiteral("u_fnam"), QStringLiteral("Terry Tech")},
        {QStringLiteral("u_Seg"), QStringLiteral("EAST")},
        {QStringLiteral("DSK_TOP"), QStringLiteral("default")},
        {QStringLiteral("u_wrk"), QStringLiteral("BENCH-3")},
        {QStringLiteral("Fluke Corp."), QStringLiteral("Fluke Corp.")},
        {QStringLiteral(" u_nam"), QStringLiteral(" u_nam")},   // not a token: kept as written
        {QStringLiteral("99/99/99"), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)},
    };
    for (const Case& c : cases) EXPECT_EQ(Get_Default_Value(c.stored), c.expected) << c.stored.toStdString();
    EXPECT_FALSE(Get_Default_Value(QStringLiteral("99:99")).isEmpty());
}

TEST_F(SettingsTest, WorkstationTokenFallsBackToTheComputerName) {
    for (const char* ini : {"[database]\r\nWorkstation=   \r\n", "[database]\r\n"}) {
        writeIni(ini);
        GetQuorvinDirectory();
        EXPECT_EQ(Get_Default_Value(QStringLiteral("u_wrk")), QSysInfo::machineHostName()) << ini;
    }
}

} // namespace
