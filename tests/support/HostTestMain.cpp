#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

#include "SharedScreen.h"
#include "TestScreen.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    qktest::useTheScreenCTestGave();

    // Whatever an earlier test process left on this screen, this one starts from the same state; each of its
    // tests must leave the pointer and the keys so. The screen is put back as found once the framework has
    // closed its windows.
    qktest::SharedScreen screen;
    screen.watchEachTest();

    char homeTemplate[] = "/tmp/qk-host-tests-home-XXXXXX";

    if (auto* home = ::mkdtemp (homeTemplate))
        ::setenv ("HOME", home, 1);

    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto result = screen.exitCode (RUN_ALL_TESTS());

    juce::File (homeTemplate).deleteRecursively();
    return result;
}
