#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The three logos of a channel panel. None listens to anything or handles the mouse itself: the panel
    listens to their presses. Message thread only. */

/** The maker's wordmark, filled from its embedded outline. The outline is refitted at every resize: it keeps
    its proportions, spans the width less a margin of 3 / 200 of it on each side, and is centred vertically. */
class QK_Logo : public juce::Component
{
public:
    QK_Logo() = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Path logoPath;
    juce::Colour fillColour{ juce::Colours::white };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QK_Logo)
};

/** The product-name logo: the line's name, "EQUALIZER" and the version, one above the other. Rendered once
    per process at twice the component's size and shared through the image cache; a later logo of any size
    takes the cached picture. */
class XZVE_Logo : public juce::Component
{
public:
    XZVE_Logo() = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr juce::int64 imageKey = 2;

    juce::Image logoImage;
    juce::Colour textColour{ juce::Colours::white };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XZVE_Logo)
};

/** The valve-stage logo: the embedded "VALVE" picture on a strip of tape, cut to the tape's ragged outline
    stretched over the component. Rendered once per process at twice the component's size and shared through
    the image cache. The panel tilts it; the logo itself draws upright. */
class Pirno_Logo : public juce::Component
{
public:
    Pirno_Logo() = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr juce::int64 imageKey = 21;

    /** The embedded picture, decoded once per process (the image cache keeps it under the data's address). */
    static juce::Image getValvePicture();

    /** The embedded tape outline, as stored (bounds 108.5 x 41 from the origin). */
    static juce::Path getTapeOutline();

    juce::Image logoImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pirno_Logo)
};

/** The embedded maker's wordmark, as stored. */
juce::Path getMakerWordmark();
