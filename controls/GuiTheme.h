#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The theme shared by every graphical part of the editor: colours and the two text fonts.

    The colours are plain constants. The fonts are built from the TrueType data compiled into the plug-in on
    their first use rather than during static initialisation: a typeface needs JUCE's font singletons, whose
    own static initialisation may not have run yet while the module is being loaded. A theme font converts to
    `const juce::Font&`, so readers copy it and change the copy (`GuiTheme::calibriFont.withHeight (h)`). */
namespace GuiTheme
{
inline const juce::Colour menuBarFontColour{ 0xFFB2B5BE };
inline const juce::Colour labelColour{ 0xFFE8E8E8 };
inline const juce::Colour headerBackgroundColour{ 0xFF292A30 };
inline const juce::Colour backgroundColour{ 0xFF181419 };
inline const juce::Colour selectedLabelColour{ 0xFFE8E8E8 };
inline const juce::Colour elementColour = juce::Colour (0xFF404040).withMultipliedBrightness (0.8f);
inline const juce::Colour mouseOverElementColour{ 0x20FFFFFF };
inline const juce::Colour mouseDownElementColour{ 0x16FFFFFF };
inline const juce::Colour selectedElementColour = juce::Colour (0xFF404040).withMultipliedBrightness (0.4f);
inline const juce::Colour logoColour{ 0xFFF5F6F7 };
inline const juce::Colour realDiodeLightColour{ 0xFFE01515 };
inline const juce::Colour flatDiodeLightColour{ 0xFFD91F1F };
inline const juce::Colour chartMainNodeColour{ 0xFFBDDAFF };
inline const juce::Colour filterHpfColour{ 0xFFFF595E };
inline const juce::Colour filterLoBColour{ 0xFFFFCA3A };
inline const juce::Colour filterLoCColour{ 0xFF8AC926 };
inline const juce::Colour filterHiBColour{ 0xFF1982C4 };
inline const juce::Colour filterHicColour{ 0xFF6A4C93 };
inline const juce::Colour filterLpfColour = filterHpfColour;

/** One of the embedded fonts, built once per process on first use (thread-safe), at JUCE's default height. */
class ThemeFont
{
public:
    using Factory = const juce::Font& (*) ();

    constexpr explicit ThemeFont (Factory f) noexcept
        : factory (f) {}

    const juce::Font& get() const { return factory(); }
    operator const juce::Font&() const { return get(); }
    const juce::Font* operator->() const { return &get(); }

    juce::Font withHeight (float height) const { return get().withHeight (height); }

private:
    Factory factory;
};

namespace detail
{
    const juce::Font& regularFont();
    const juce::Font& boldFont();
    const juce::Font& latoBoldFont();
} // namespace detail

/** The bold text font, with an extra kerning factor of 0.06. */
inline constexpr ThemeFont calibriFontBold{ detail::boldFont };
/** The regular text font. */
inline constexpr ThemeFont calibriFont{ detail::regularFont };
/** The menu-bar text buttons' font (Lato Bold). */
inline constexpr ThemeFont latoFontBold{ detail::latoBoldFont };
} // namespace GuiTheme
