/*
 * Binds a library without the preformat entry: loading still succeeds with that pointer null, and
 * freeing clears the timing pointer until the next load.
 */
#include <gtest/gtest.h>

#include "device/timing_library.h"

namespace {

TEST(WithoutDoPreformat, TheLibraryBindsWithTheTimingEntryOnly) {
    ASSERT_EQ(LoadTimingLibrary(), 0);
    EXPECT_NE(BoundDllGetTiming(), nullptr);
    EXPECT_EQ(BoundDoPreformat(), nullptr);
}

TEST(WithoutDoPreformat, FreeingForgetsTheEntriesAndLoadingBindsAgain) {
    ASSERT_EQ(LoadTimingLibrary(), 0);
    FreeTimingLibrary();
    EXPECT_EQ(BoundDllGetTiming(), nullptr);
    ASSERT_EQ(LoadTimingLibrary(), 0);
    EXPECT_NE(BoundDllGetTiming(), nullptr);
}

}  // namespace
