// main() of the controls tests: a QApplication with the program's style,
// as the program installs it.

#include "controls/badgetabstyle.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tarsel::InstallProgramStyle();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
