#include "GuiTheme.h"

#include <QkFontData.h>

namespace GuiTheme::detail
{
static juce::Font makeFont (const char* data, int size)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
}

const juce::Font& regularFont()
{
    static const juce::Font font = makeFont (QkFontData::CarlitoRegular_ttf, QkFontData::CarlitoRegular_ttfSize);
    return font;
}

const juce::Font& boldFont()
{
    static const juce::Font font = makeFont (QkFontData::CarlitoBold_ttf, QkFontData::CarlitoBold_ttfSize)
                                       .withExtraKerningFactor (0.06f);
    return font;
}

const juce::Font& latoBoldFont()
{
    static const juce::Font font = makeFont (QkFontData::LatoBold_ttf, QkFontData::LatoBold_ttfSize);
    return font;
}
} // namespace GuiTheme::detail
