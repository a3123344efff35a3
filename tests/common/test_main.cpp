// Test entry point: an offscreen QApplication so that window tests can run
// without a display, then GoogleTest.
#include "platform/prompter.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    // The offscreen screen as a common laptop's (1280 by 800 at 96 dots an
    // inch) rather than the plugin's square default, so that the windows open
    // at the sizes users see and the layout tests judge them there.
    // TESSALY_TEST_SCREEN=WIDTHxHEIGHT gives another, offscreen whatever
    // the platform asked for (the small laptop's work area of the screen
    // tests, 1024x576: 1280 by 720 at 125 %).
    QTemporaryDir screenDir;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QList<QByteArray> size = qgetenv("TESSALY_TEST_SCREEN").split('x');
    const bool sized = size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0;
    if (platform.isEmpty() || platform == "offscreen" || sized) {
        const int width = sized ? size[0].toInt() : 1280;
        const int height = sized ? size[1].toInt() : 800;
        const QString config = screenDir.filePath(QStringLiteral("screen.json"));
        QFile f(config);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2,)"
                                   R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                        .arg(width)
                        .arg(height)
                        .toUtf8());
            f.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName("TessalyTests");
    QApplication::setApplicationName("TessalyTests");
    // The user's configuration folder of this test process only: a test
    // without a quorvin.ini of its own has the program make one there, not
    // in the home folder of whoever runs the tests, and the per-user
    // settings are there too (ctest runs tests in parallel processes, which
    // must not see each other's settings), for the program's own reader as
    // for QSettings.
    QTemporaryDir configDir;
    qputenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configDir.path());
    ::testing::InitGoogleTest(&argc, argv);
    // A question, dialog or file chooser opened inside a grid's commit (a
    // delegate's setModelData, a model's setData, a cell editor's event
    // filter) fails the test that reached it, whichever test that is.
    tsl::platform::setAskedInsideCommitHandler([](const QString& what) {
        ADD_FAILURE() << "asked inside a cell's commit: " << what.toStdString();
    });
    // A message a commit raised that its test never let the event loop show
    // is not shown in the next test.
    struct AfterCommitLeftovers : ::testing::EmptyTestEventListener {
        void OnTestEnd(const ::testing::TestInfo& test) override {
            if (const int n = tsl::platform::waitingAfterCommit(); n > 0) {
                std::fprintf(stderr, "%s.%s: %d message(s) raised in a cell's commit were never shown\n",
                             test.test_suite_name(), test.name(), n);
                tsl::platform::discardWaitingAfterCommit();
            }
        }
    };
    ::testing::UnitTest::GetInstance()->listeners().Append(new AfterCommitLeftovers);
    return RUN_ALL_TESTS();
}
