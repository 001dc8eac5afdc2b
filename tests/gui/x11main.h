#pragma once
// main() for tests that need a real X window (MPlayer draws into it): the tests' offscreen platform is
// replaced by xcb when there is a display; without one the tests skip themselves.
#include <QApplication>
#include <QtTest>

#define DURIVO_X11_TEST_MAIN(TestClass)                                                                         \
    int main(int argc, char** argv)                                                                              \
    {                                                                                                            \
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))                                                             \
            qputenv("QT_QPA_PLATFORM", "xcb");                                                                   \
        QApplication app(argc, argv);                                                                            \
        TestClass test;                                                                                          \
        return QTest::qExec(&test, argc, argv);                                                                  \
    }
