// Entry of every in-process test program: the module handle stands in for the program's instance.
#include <gtest/gtest.h>

#include "app/main_window.h"

int main(int argc, char** argv)
{
    AppInstance = GetModuleHandleW(nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
