#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

// The main of the tests below the views: no QApplication, so a model that
// comes to use a widget does not link.
int main(int argc, char** argv)
{
    // Every test runs in UTC, whatever the caller's environment; tests that
    // need another zone set it themselves.
    setenv("TZ", "UTC", 1);
    tzset();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
