// Engine test runner entry: the engine runs without an interpreter, and so do its tests (those of
// the script layer are in tests/cpp/script/, a runner of their own).
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
