#include "PluginHost.h"
#include "support/GoldenImage.h"
#include "support/ScreenGrab.h"

namespace
{
using qkhost::ignoreXErrorsAsAHostDoes;
using qkhost::withSettings;

juce::Rectangle<int> openAndCloseInAWindow (qkhost::PluginHost& host)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (host->createEditorIfNeeded());

    if (editor == nullptr)
        return {};

    editor->addToDesktop (0);
    editor->setVisible (true);
    host.run (40);
    const auto bounds = editor->getLocalBounds();
    editor.reset();
    host.run (10);
    return bounds;
}
} // namespace

TEST (HostEditor, OpensInAWindowAgainAndAgainAndAtTheSavedSize)
{
    ignoreXErrorsAsAHostDoes();
    qkhost::PluginHost host;
    ASSERT_TRUE (host);

    for (int round = 0; round < 20; ++round)
        ASSERT_EQ (openAndCloseInAWindow (host), juce::Rectangle<int> (1332, 222)) << round;

    juce::MemoryBlock saved;
    host->getStateInformation (saved);
    const auto blob = withSettings (saved, { { "SCALE FACTOR", 1.5 }, { "DOUBLE WINDOW", true } });
    ASSERT_FALSE (blob.isEmpty());
    host->setStateInformation (blob.getData(), (int) blob.getSize());

    // The settings reach the plug-in's model on its message thread, a moment after the restore.
    EXPECT_TRUE (host.runUntil ([&]
                                { return openAndCloseInAWindow (host) == juce::Rectangle<int> (1998, 630); },
                                "a window at the restored size"));
}

// What a user sees when a host opens the window: the X server shows the plug-in's own view inside the
// host's window, pixel for pixel the picture the in-process tests keep for the default window.
TEST (HostEditor, TheHostedWindowShowsTheDefaultPicture)
{
    ignoreXErrorsAsAHostDoes();
    qkhost::PluginHost host;
    ASSERT_TRUE (host);

    std::unique_ptr<juce::AudioProcessorEditor> editor (host->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);

    const auto w = editor->getWidth(), h = editor->getHeight();
    ASSERT_EQ (juce::Rectangle<int> (w, h), juce::Rectangle<int> (1332, 222));

    const auto file = juce::File (QK_TEST_DATA_DIR).getChildFile ("golden/editor-stereo-single.png");
    const auto golden = juce::ImageFileFormat::loadFrom (file).convertedToFormat (juce::Image::ARGB);
    ASSERT_TRUE (golden.isValid()) << file.getFullPathName();

    // The plug-in paints on its own message thread, some time after the window appears, and another
    // test's window may cover this one for a while: read until the screen shows the whole picture.
    const auto handle = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
    juce::Image shot (juce::Image::ARGB, w, h, false);
    auto differing = -1;

    for (int waited = 0; waited < 20000 && differing != 0; waited += 50)
    {
        host.run (50);
        const auto pixels = qktest::grabWindowPixels (handle, w, h);

        if (pixels.size() != (size_t) (w * h))
            continue;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                shot.setPixelAt (x, y, juce::Colour (0xFF000000u | pixels[(size_t) (y * w + x)]));

        differing = qktest::countDifferentPixels (shot, golden);
    }

    EXPECT_EQ (differing, 0) << "pixels of the hosted window that differ from " << file.getFileName();
    editor.reset();
    host.run (10);
}

namespace
{
/** What nm lists for the bundle's one binary with the given option (-DC: exported, -C: every symbol). */
juce::String bundleSymbols (const char* option)
{
    const auto binaries = juce::File (QK_VST3_BUNDLE).findChildFiles (juce::File::findFiles, true, "*.so");

    if (binaries.size() != 1)
        return "the bundle holds " + juce::String (binaries.size()) + " binaries";

    juce::ChildProcess nm;

    if (!nm.start (juce::StringArray{ "nm", option, binaries[0].getFullPathName() }))
        return "nm did not start";

    return nm.readAllProcessOutput();
}
} // namespace

// Another plug-in built on the same framework, loaded into the same host, must never bind to our copy of
// it (nor we to its), or the two would share one image cache and one set of singletons.
TEST (HostEditor, TheBundleExportsNoFrameworkSymbol)
{
    const auto symbols = bundleSymbols ("-DC");
    ASSERT_TRUE (symbols.contains ("GetPluginFactory")) << symbols.substring (0, 200);
    EXPECT_FALSE (symbols.contains ("juce::")) << symbols.substring (0, 2000);
}

// The simulated unit and bus are test doubles: the product must not carry them, not even as local symbols.
TEST (HostEditor, TheBundleHoldsNoTestDouble)
{
    const auto symbols = bundleSymbols ("-C");
    ASSERT_TRUE (symbols.contains ("GetPluginFactory")) << symbols.substring (0, 200);
    EXPECT_FALSE (symbols.containsIgnoreCase ("simulated")) << symbols.substring (0, 2000);
}
