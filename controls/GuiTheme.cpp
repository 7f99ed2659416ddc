#include "GuiTheme.h"

#include <QkFontData.h>

namespace GuiTheme::detail
{
namespace
{
    juce::Font makeFont (const char* data, int size)
    {
        return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
    }

    /** The embedded faces, made once per process on first use and let go with the framework's other
        shut-down objects (when the last plug-in instance goes), not with the library's statics: a face
        destroyed that late would take its cached glyphs past the framework's leak check, and a host that
        never unloads the library would keep them for ever. */
    class Faces : public juce::DeletedAtShutdown
    {
    public:
        Faces() = default;
        ~Faces() override { clearSingletonInstance(); }

        const juce::Font regular = makeFont (QkFontData::CarlitoRegular_ttf, QkFontData::CarlitoRegular_ttfSize);
        const juce::Font bold = makeFont (QkFontData::CarlitoBold_ttf, QkFontData::CarlitoBold_ttfSize).withExtraKerningFactor (0.06f);
        const juce::Font latoBold = makeFont (QkFontData::LatoBold_ttf, QkFontData::LatoBold_ttfSize);

        JUCE_DECLARE_SINGLETON (Faces, false)
    };

    JUCE_IMPLEMENT_SINGLETON (Faces)
} // namespace

const juce::Font& regularFont()
{
    return Faces::getInstance()->regular;
}

const juce::Font& boldFont()
{
    return Faces::getInstance()->bold;
}

const juce::Font& latoBoldFont()
{
    return Faces::getInstance()->latoBold;
}
} // namespace GuiTheme::detail
