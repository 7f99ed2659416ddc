/*
 * Builds and lays out one channel's copy of the front panel. The constructor derives each
 * control's id from the channel, labels the switches, installs the knobs' text conversions, binds
 * the controls and adds the children. resized fetches or renders the grain texture, which is
 * shared through the image cache, and places each child by scaling design coordinates to the
 * width. A press that reaches the panel selects its channel in the unlinked double view.
 */
#include "MainView.h"

#include "controls/GuiTheme.h"

using namespace ParamData;

namespace
{
// The grain's fixed seed: every run and every process draws the same panel.
constexpr juce::int64 textureSeed = 0x51a7e;

/** The pair's id for the channel: even for channel 1, odd for channel 2. */
int idFor (int channelOneId, ParamData::ChannelId channel) { return channelOneId + (channel == CHANNEL_1 ? 0 : 1); }
} // namespace

// The id members are computed here, before the body's bind calls read them. In the class they sit
// after channelId and ahead of the controls, and members are initialised in that order.
MainView::MainView (ZVEqPluginInstance&, ZVEqParamsManager& manager, ZVEq_LAF& editorLookAndFeel, ParamData::ChannelId channel)
    : paramsManager (manager)
    , laf (editorLookAndFeel)
    , channelId (channel)
    , engageId (idFor (ENGAGE_CH1, channel))
    , loBoostId (idFor (LO_BOOST_CH1, channel))
    , loCutId (idFor (LO_CUT_CH1, channel))
    , loHzId (idFor (LO_HZ_CH1, channel))
    , hiBoostCurveId (idFor (HI_BOOST_CURVE_CH1, channel))
    , hiBoostId (idFor (HI_BOOST_CH1, channel))
    , hiBoostKHzId (idFor (HI_BOOST_KHZ_CH1, channel))
    , hiCutId (idFor (HI_CUT_CH1, channel))
    , hiCutKHzId (idFor (HI_CUT_KHZ_CH1, channel))
    , gainId (idFor (GAIN_CH1, channel))
    , levelMeter (manager, channel)
    , loHzSwitch (2ul, 4ul)
    , hiBoostKHzSwitch (2ul, 10ul)
    , hiCutKHzSwitch (1ul, 3ul)
    , dspPanel (manager, channel)
    , valveStage (manager)
{
    engageButton.setLookAndFeel (&laf);
    engageButton.nameLabel.setText ("ENGAGE", juce::dontSendNotification);
    engageButton.defineButtonParam (paramsManager, engageId);

    const struct
    {
        ZVEq_Switch& control;
        const char* name;
        juce::StringArray positions;
        int id;
    } switches[] = { { loHzSwitch, "Hz", { "20", "30", "60", "100" }, loHzId }, { hiBoostKHzSwitch, "KHz", { "3", "4", "5", "6", "8", "10", "12", "16", "20", "28" }, hiBoostKHzId }, { hiCutKHzSwitch, "KHz", { "5", "10", "20" }, hiCutKHzId } };

    for (const auto& s : switches)
    {
        s.control.setLookAndFeel (&laf);
        s.control.nameLabel.setText (s.name, juce::dontSendNotification);

        // Stops at the shorter of the label list and the switch's diode labels, so a mismatch
        // leaves positions unlabelled instead of indexing past either end.
        for (int i = 0; i < s.positions.size() && i < s.control.diodeLabels.size(); ++i)
            s.control.diodeLabels[i]->setText (s.positions[i], juce::dontSendNotification);

        s.control.defineButtonParam (paramsManager, s.id);
    }

    setSlidersTextboxFunctions();

    // The two arrays are parallel: entry i of encoderNames names entry i of encoders, so both must
    // keep the same order and length.
    const std::pair<ZVEq_Encoder*, int> encoders[] = { { &loBoostKnob, loBoostId }, { &loCutKnob, loCutId }, { &hiBoostCurveKnob, hiBoostCurveId }, { &hiBoostKnob, hiBoostId }, { &hiCutKnob, hiCutId }, { &gainKnob, gainId } };
    const char* const encoderNames[] = { "Lo Boost", "Lo Cut", "Hi Boost Curve", "Hi Boost", "Hi Cut", "Gain" };

    for (size_t i = 0; i < std::size (encoders); ++i)
    {
        encoders[i].first->setLookAndFeel (&laf);
        encoders[i].first->defineSliderParam (paramsManager, encoders[i].second);
        encoders[i].first->setName (encoderNames[i]);
    }

    dspPanel.setName ("Filter Hz");

    makerLogo.fillColour = GuiTheme::logoColour;
    productLogo.textColour = GuiTheme::logoColour;

    for (auto* button : std::initializer_list<ZVEq_Button*>{ &engageButton, &loHzSwitch, &hiBoostKHzSwitch, &hiCutKHzSwitch })
        button->addButtonToParent (this);

    for (const auto& encoder : encoders)
        encoder.first->addSliderToParent (this, true);

    for (auto* child : std::initializer_list<juce::Component*>{ &dspPanel, &makerLogo, &productLogo, &valveLogo, &valveStage, &levelMeter })
        addAndMakeVisible (child);

    // Presses on the level meter do not select the channel: it is the one child the panel does not hear.
    for (auto* child : std::initializer_list<juce::Component*>{ &dspPanel, &valveStage, &makerLogo, &productLogo, &valveLogo })
        child->addMouseListener (this, true);

    // Added hidden, unlike the children above. It ignores clicks at every depth and stays above
    // its siblings, so showing it greys the panel without blocking the controls.
    addChildComponent (overlay);
    overlay.setInterceptsMouseClicks (false, false);
    overlay.setAlwaysOnTop (true);

    setOpaque (true);
}

// Stops listening on the same five children the constructor listened on. It also clears laf from
// every control that was given it, so no control keeps a pointer to it.
MainView::~MainView()
{
    for (auto* child : std::initializer_list<juce::Component*>{ &dspPanel, &valveStage, &makerLogo, &productLogo, &valveLogo })
        child->removeMouseListener (this);

    for (auto* encoder : { &loBoostKnob, &loCutKnob, &hiBoostCurveKnob, &hiBoostKnob, &hiCutKnob, &gainKnob })
        encoder->setLookAndFeel (nullptr);

    for (auto* button : std::initializer_list<ZVEq_Button*>{ &engageButton, &loHzSwitch, &hiBoostKHzSwitch, &hiCutKHzSwitch })
        button->setLookAndFeel (nullptr);
}

void MainView::setSlidersTextboxFunctions()
{
    // A text that is no number keeps the value: the knob writes its current text back into the box.
    auto plainTextToValue = [] (ZVEq_Encoder& knob)
    {
        return [&knob] (const juce::String& text) -> double
        {
            auto copy = text;

            if (juce::isFormattedToNumber (copy, ""))
                return (double) copy.getFloatValue();

            knob.valueChanged();
            return (double) (float) knob.getValue();
        };
    };

    // These five show their stored value to one decimal, for example 7.26 as 7.3. HI CUT is left
    // out and given its own pair below.
    for (auto* knob : { &loBoostKnob, &loCutKnob, &hiBoostCurveKnob, &hiBoostKnob, &gainKnob })
    {
        knob->textFromValueFunction = [] (double value)
        { return juce::String ((float) value, 1); };
        knob->valueFromTextFunction = plainTextToValue (*knob);
    }

    // HI CUT shows and reads its knob position (0 to 10 over the travel), not its stored value.
    hiCutKnob.textFromValueFunction = [this] (double value)
    { return juce::String ((float) (hiCutKnob.valueToProportionOfLength (value) * 10.0), 1); };

    hiCutKnob.valueFromTextFunction = [this] (const juce::String& text) -> double
    {
        auto copy = text;

        if (juce::isFormattedToNumber (copy, ""))
        {
            // The typed position is divided by 10 and clamped. So "4" becomes proportion 0.4, "15"
            // the top of the range and "-2" the bottom. The parameter's range then maps that
            // proportion back to a stored value.
            const auto proportion = juce::jlimit (0.0, 1.0, (double) copy.getFloatValue() / 10.0);
            return (double) (float) hiCutKnob.getParamRange().convertFrom0to1 (proportion);
        }

        hiCutKnob.valueChanged();
        return (double) (float) hiCutKnob.getValue();
    };
}

void MainView::mouseDown (const juce::MouseEvent&)
{
    // The channel is selected only in the double view with channels unlinked, and only when this
    // panel's channel is not already selected, so repeated presses write nothing.
    const bool doubleView = (bool) paramsManager.getNonAutomatableParamValue (DOUBLE_WINDOW);
    const bool linked = paramsManager.getParamValue (CHANNEL_LINKED) != 0.0f;

    if (doubleView && !linked && (int) paramsManager.getNonAutomatableParamValue (SELECTED_CHANNEL) != (int) channelId)
        paramsManager.setNonAutomatableParamValue (nullptr, SELECTED_CHANNEL, (int) channelId);

    // A press that no chart handle claimed clears a stale drag mask, written again even when unchanged.
    if ((int) paramsManager.getNonAutomatableParamValue (MOUSE_OVER_FILTER) == NO_HANDLE)
        paramsManager.setNonAutomatableParamValue (nullptr, MOUSE_DRAG_FILTER, (int) NO_HANDLE);
}

void MainView::paint (juce::Graphics& g)
{
    // The texture is twice the panel's size, so scaling by 0.5 maps it onto the panel at double
    // pixel density. With no valid texture, nothing is painted.
    if (backgroundTexture.isValid())
        g.drawImageTransformed (backgroundTexture, juce::AffineTransform::scale (0.5f));
}

juce::Image MainView::renderTexture (int width, int height)
{
    // A zero or negative width or height gives an invalid image, which resized does not cache and
    // paint does not draw.
    const int w2 = 2 * width, h2 = 2 * height;

    if (w2 <= 0 || h2 <= 0)
        return {};

    juce::Image texture (juce::Image::ARGB, w2, h2, true);
    // A fixed seed and a fixed draw order, row by row and red, green, blue within each pixel, make
    // the grain identical on every render of the same size.
    juce::Random random (textureSeed);

    {
        // The pixel access is scoped so that it ends before a Graphics draws on the same image
        // below.
        juce::Image::BitmapData pixels (texture, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < h2; ++y)
        {
            auto* line = pixels.getLinePointer (y);

            for (int x = 0; x < w2; ++x)
            {
                // nextInt (25) yields 0 to 24, so red falls in 35..59, green in 51..75 and blue in
                // 72..96, and every pixel is opaque.
                const auto red = (juce::uint8) (59 - random.nextInt (25));
                const auto green = (juce::uint8) (75 - random.nextInt (25));
                const auto blue = (juce::uint8) (96 - random.nextInt (25));
                reinterpret_cast<juce::PixelARGB*> (line + x * pixels.pixelStride)->setARGB (255, red, green, blue);
            }
        }
    }

    juce::Graphics g (texture);
    juce::ColourGradient sheen (juce::Colour (0x06FFFFFF), 0.0f, 0.0f, juce::Colour (0x06FFFFFF), 0.0f, (float) h2, false);
    sheen.addColour (0.5, juce::Colour (0x00FFFFFF));
    g.setGradientFill (sheen);
    g.fillAll();

    return texture;
}

void MainView::resized()
{
    // An image already cached under textureKey is reused as it is. Only when none is found is one
    // rendered at the current size and cached.
    backgroundTexture = juce::ImageCache::getFromHashCode (textureKey);

    if (!backgroundTexture.isValid())
    {
        backgroundTexture = renderTexture (getWidth(), getHeight());

        if (backgroundTexture.isValid())
            juce::ImageCache::addImageToCache (backgroundTexture, textureKey);
    }

    // Each design coordinate is scaled by width / designWidth and rounded on its own. At width
    // 2664, s is 2, so knob is 234, ya is 266 - 249 = 17 and yb is 110 + 17 = 127.
    const float s = (float) getWidth() / (float) designWidth;
    auto r = [s] (double c)
    { return juce::roundToInt ((double) s * c); };

    const int knob = r (117);
    const int ya = r (133) - r (124.5);
    const int yb = r (55) + ya;

    levelMeter.setBounds (r (10), r (10), r (35), r (177));
    dspPanel.setBounds (r (55), r (10), r (180), r (177));
    engageButton.setBounds (r (333), r (133), r (20), r (37.5));
    loHzSwitch.setBounds (r (454), r (133), r (85.5), r (37.5));
    hiBoostKHzSwitch.setBounds (r (756), r (133), r (220.5), r (37.5));
    hiCutKHzSwitch.setBounds (r (989), r (133), r (63), r (37.5));
    loBoostKnob.setBounds (r (283), ya, knob, knob);
    loCutKnob.setBounds (r (437), ya, knob, knob);
    hiBoostCurveKnob.setBounds (r (622), yb, knob, knob);
    hiBoostKnob.setBounds (r (807), ya, knob, knob);
    hiCutKnob.setBounds (r (962), ya, knob, knob);
    gainKnob.setBounds (r (1102), yb, knob, knob);
    // Placed from hiBoostCurveKnob's current x, so it must follow that knob's setBounds.
    makerLogo.setBounds (hiBoostCurveKnob.getX() - r (16) - r (23.46), yb - r (9.523808) - r (47.5), r (200), r (59.523808));

    productLogo.setSize (r (110), r (41));
    productLogo.setCentrePosition (r (1160), r (35));

    valveLogo.setBounds (r (1229), r (17), r (80), r (32));
    const auto tilt = juce::degreesToRadians (-4.14f);
    // Rotates about the logo's centre in parent coordinates, read from the bounds just set, so the
    // tilt must come after setBounds.
    valveLogo.setTransform (juce::AffineTransform::rotation (tilt, (float) valveLogo.getX() + (float) valveLogo.getWidth() / 2.0f, (float) valveLogo.getY() + (float) valveLogo.getHeight() / 2.0f));

    valveStage.setBounds (r (1229), r (53), r (85), r (136));
    overlay.setBounds (getLocalBounds());
}
