// The readers of quorvin.ini, the room-sensor file and the default tokens.
#include "core/field_set.h"
#include "core/settings.h"
#include "core/state.h"
#include "lookups_support.h"
#include "platform/failure.h"
#include "qt_print.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST_F(SettingsTest, WithoutTheFileTheProgramFolderServesWithoutAMessage) {
    tsl::test::RecordingPrompter p;
    GetQuorvinDirectory();
    EXPECT_EQ(globals().IniDirectory, QCoreApplication::applicationDirPath());
    EXPECT_EQ(globals().IniFilePath, QCoreApplication::applicationDirPath() + QStringLiteral("/quorvin.ini"));
    EXPECT_TRUE(p.reports.isEmpty());
    EXPECT_TRUE(p.messages.empty());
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
        float expected;
    } cases[] = {
        {"[startup]\r\nadjustmentthreshold=70\r\n", 0.70f},
        {"[startup]\r\nadjustmentthreshold=30\r\n", 0.40f},
        {"[startup]\r\nadjustmentthreshold=100\r\n", 0.99f},
        {"[startup]\r\nadjustmentthreshold=85\r\n", 0.85f},
        {"[StartUp]\r\nAdjustmentThreshold = 40\r\n", 0.40f},
        {"[startup]\r\nreport_dir=x\r\n", 0.70f},   // missing key
        {"", 0.70f},                                // empty file
        // Read as numbers but not finite: the default.
        {"[startup]\r\nadjustmentthreshold=nan\r\n", 0.70f},
        {"[startup]\r\nadjustmentthreshold=NaN\r\n", 0.70f},
        {"[startup]\r\nadjustmentthreshold=inf\r\n", 0.70f},
        {"[startup]\r\nadjustmentthreshold=-inf\r\n", 0.70f},
    };
    for (const Case& c : cases) {
        writeIni(c.ini);
        globals().AdjustmentThreshold = 0;
        ReadIniSettings();
        EXPECT_FLOAT_EQ(float(globals().AdjustmentThreshold), c.expected) << c.ini;
    }
}

TEST_F(SettingsTest, AThresholdThatIsNotANumberIsAnErrorForTheStartUp) {
    for (const char* ini : {"[startup]\r\nadjustmentthreshold=abc\r\nreport_dir=R\r\n",
                            "[startup]\r\nadjustmentthreshold=\r\nreport_dir=R\r\n"}) {
        writeIni(ini);
        globals().ReportDirectory.clear();
        globals().AdjustmentThreshold = 0.5;
        EXPECT_THROW(ReadIniSettings(), tsl::platform::Failure) << ini;
        // What was read before the error stays; the threshold is unchanged.
        EXPECT_EQ(globals().ReportDirectory, QStringLiteral("R"));
        EXPECT_DOUBLE_EQ(globals().AdjustmentThreshold, 0.5);
    }
}

TEST_F(SettingsTest, ReportDirectoryIsTakenAsRead) {
    writeIni("[startup]\r\nreport_dir=/srv/Lab Reports\r\n");
    ReadIniSettings();
    EXPECT_EQ(globals().ReportDirectory, QStringLiteral("/srv/Lab Reports"));
    writeIni("[startup]\r\n");
    ReadIniSettings();
    EXPECT_EQ(globals().ReportDirectory, QString());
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
