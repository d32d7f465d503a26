// Fault tests need what not every machine grants: a private mount namespace, a sparse file of
// terabytes, a kernel that refuses huge allocations. Where that is missing such a test skips,
// except under CI=true: there a skip would lose the test without anyone noticing, so it fails.
#pragma once

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// True when the environment says the tests run in continuous integration (CI=true).
inline bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

} // namespace testsupport

// Leaves the test, skipped, or failed under CI=true. The argument is streamed into the
// message: ULK_SKIP_OR_FAIL("no sparse file here: " << ec.message()).
#define ULK_SKIP_OR_FAIL(why)                                                                      \
    do {                                                                                           \
        if (testsupport::in_ci())                                                                  \
            FAIL() << "CI=true and this machine cannot run the test: " << why;                     \
        GTEST_SKIP() << why;                                                                       \
    } while (false)
