// GoogleTest main with a QApplication for the window tests; headless unless
// a display is asked for (no_real_ports.cpp).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
