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

// True when a run of `unshare -m sh -c SCRIPT`, whose SCRIPT exits 99 when its mount fails, had
// no private mount namespace with a tmpfs: unshare said why (no CAP_SYS_ADMIN; "cannot change
// root filesystem propagation" where the root is not a mount point, as in a chroot), or the
// mount failed.
inline bool no_private_tmpfs(int status, const std::string& err) {
    return status == 99 || err.find("unshare:") != std::string::npos;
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
