#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

#include "TestScreen.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    qktest::useTheScreenCTestGave();

    char homeTemplate[] = "/tmp/qk-host-tests-home-XXXXXX";

    if (auto* home = ::mkdtemp (homeTemplate))
        ::setenv ("HOME", home, 1);

    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto result = RUN_ALL_TESTS();

    juce::File (homeTemplate).deleteRecursively();
    return result;
}
