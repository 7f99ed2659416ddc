/*
 * Runs the selected Google Benchmark cases inside a JUCE GUI context that reports a VST3 wrapper
 * type, with HOME set to a fresh temporary directory that is deleted when the run ends.
 */
#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    char homeTemplate[] = "/tmp/qk-bench-home-XXXXXX";

    if (auto* home = ::mkdtemp (homeTemplate))
        ::setenv ("HOME", home, 1);

    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    juce::File (homeTemplate).deleteRecursively();
    return 0;
}
