// The stand-in's log of platform calls as lines, for the tests of the frame
// controller and of the shell, which share the one log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"

// Every call since the log was last cleared, in order; a log that overflowed
// fails the test, as its end is lost.
inline std::vector<std::string> Log() {
    EXPECT_EQ(fake::platform.logDropped, 0) << "the log was too short";
    return std::vector<std::string>(fake::platform.log,
                                    fake::platform.log + fake::platform.logLength);
}
