// GoogleTest main with a QApplication, headless unless a display is asked for.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Every port name maps to the virtual board: no test reaches a real device.
    for (int n = 1; n <= 9; ++n) qputenv(QString("KORVANO_COM%1").arg(n).toLatin1(), "virtual");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
