// A plug-in that does nothing and whose window paints one colour: the host benchmarks load it in place of
// the product (QK_HOST_BENCH_BUNDLE) to show what the framework's own window handling costs, whatever a
// plug-in draws.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
class BlankEditor : public juce::AudioProcessorEditor
{
public:
    explicit BlankEditor (juce::AudioProcessor& p)
        : AudioProcessorEditor (p)
    {
        setOpaque (true);
        setSize (1998, 333);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF202830)); }
};

class BlankProcessor : public juce::AudioProcessor
{
public:
    BlankProcessor()
        : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo()).withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
    }

    const juce::String getName() const override { return "QK Blank"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return new BlankEditor (*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BlankProcessor();
}
