/*
 * Prepares the process environment, creates the kind of Qt application the build asks for and runs
 * the GoogleTest tests.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#if defined(BRENNOW_TEST_WIDGETS)
#include <QApplication>
#elif defined(BRENNOW_TEST_GUI)
#include <QGuiApplication>
#endif
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Settings, caches, data and logs go to a private home removed at exit.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/brennow-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toUtf8();
    qputenv("BRENNOW_TEST_HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_STATE_HOME", root + "/state");
    // A platform the caller has set wins; otherwise no display is needed. This must come before
    // the application object, which loads the platform plugin as it is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

#if defined(BRENNOW_TEST_WIDGETS)
    QApplication app(argc, argv);
#elif defined(BRENNOW_TEST_GUI)
    QGuiApplication app(argc, argv); // fonts and text drawing need it
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    // The application, declared after the home folder, is destroyed before that folder is removed.
    return RUN_ALL_TESTS();
}
