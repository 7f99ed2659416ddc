#pragma once

#include "model/ParamsManager.h"

#include <array>

/** The hardware unit's input level as a ladder of 20 LEDs under the word "IN", covering -16 dB to +24 dB in 2 dB
    steps (LED k lights above 2k - 16 dB). A two-channel instance shows both channels side by side; a one-channel
    instance (ZVEqParamsManager::hasTwoChannels), and each panel of the double view, only the panel's own channel
    in one centred row.

    No timer, peak hold or decay: the meter changes only when a level arrives. Its pictures are rendered once per
    process at twice the display size and shared through the image cache. Message thread only. */
class XZVE_LevelMeter : public juce::Qk_ComponentWithHint<juce::Component>, public juce::QkParamsManager::NonAutomatableParamListener
{
public:
    XZVE_LevelMeter (ZVEqParamsManager& manager, ParamData::ChannelId channel);
    ~XZVE_LevelMeter() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void nonAutomatableParamValueChanged (int id, juce::var value) override;

    /** The number of lit LEDs for a level in dB: 0 at -16 dB and below (and for NaN), all at +24 dB and above. */
    static size_t litCountForLevel (double level, int numberOfLeds) noexcept;

    static constexpr juce::int64 backgroundImageKey = 22;
    static constexpr juce::int64 lowLedImageKey = 23;
    static constexpr juce::int64 midLedImageKey = 24;
    static constexpr juce::int64 highLedImageKey = 25;
    static constexpr juce::int64 unlitLedImageKey = 26;

    static constexpr int numLeds = 20;

    ZVEqParamsManager& paramsManager;
    const ParamData::ChannelId channel;

    juce::Image backgroundImage;
    juce::Image lowLedImage;
    juce::Image midLedImage;
    juce::Image highLedImage;
    juce::Image unlitLedImage;

    std::array<std::array<juce::AffineTransform, numLeds>, 2> rowTransforms;
    std::array<juce::Image, numLeds> ledImages;
    std::array<size_t, 2> litCounts{ 0, 0 };
    std::array<bool, 2> rowVisible{ true, true };
    float scale = 1.0f;

private:
    void showOwnRowOnly();
    void showBothRows();
    bool isSingleRow() const;
    void takeOrRenderPictures (float cell, float ledDiameter);
    void renderBackground();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XZVE_LevelMeter)
};
