// GoogleTest main with a QApplication, headless unless a display is asked
// for. Every port name leads to the virtual board or the test's fake.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int n = 1; n <= 9; ++n)
        setenv(("KORVANO_COM" + std::to_string(n)).c_str(), "virtual", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
