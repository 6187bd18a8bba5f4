// The solver's linear algebra runs on its own threads; a threaded OpenBLAS must not keep the
// threads it started at load, which spin with nothing to do. A program of its own, so that no
// other test has started threads of its own in the process.
#include <filesystem>

#include <gtest/gtest.h>

#include "linalg/blockTridiagonal.h"

TEST(SerialBlas, LeavesOnlyTheCallingThread)
{
    useSerialBlas();
    size_t threads = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)task;
        threads++;
    }
    EXPECT_EQ(threads, 1u);
}
