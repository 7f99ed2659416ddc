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

    // Tests never touch the real home folder: JUCE derives the user's folders (and so the preset
    // folder) from $HOME.
    char homeTemplate[] = "/tmp/qk-tests-home-XXXXXX";

    if (auto* home = ::mkdtemp (homeTemplate))
        ::setenv ("HOME", home, 1);

    juce::ScopedJuceInitialiser_GUI juceInit;

    // A processor built directly in a test behaves as it does inside the VST3 wrapper.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;

    const auto result = screen.exitCode (RUN_ALL_TESTS());

    juce::File (homeTemplate).deleteRecursively();
    return result;
}
