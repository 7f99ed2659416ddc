#pragma once

#include <cstdlib>
#include <string>

namespace qktest
{
/** Under scripts/ctest-on-screens every test process holds an X screen of its own while it runs: ctest names it
    in the resource it gave the test ("id:<display number>,slots:1"). Points DISPLAY at it; run any other way
    (one test under xvfb-run, say), the process keeps the DISPLAY it was given. Call before JUCE opens the display. */
inline void useTheScreenCTestGave()
{
    const auto* given = std::getenv ("CTEST_RESOURCE_GROUP_0_SCREENS");

    if (given == nullptr)
        return;

    const std::string resource (given);
    const auto idStart = resource.find ("id:");

    if (idStart == std::string::npos)
        return;

    const auto id = resource.substr (idStart + 3, resource.find (',', idStart) - (idStart + 3));

    if (!id.empty() && id.find_first_not_of ("0123456789") == std::string::npos)
        ::setenv ("DISPLAY", (":" + id).c_str(), 1);
}
} // namespace qktest
