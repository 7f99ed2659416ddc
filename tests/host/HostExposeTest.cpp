#include "PluginHost.h"
#include "support/ExposeProbe.h"

// Another application's window passing over the editor: when it goes, the editor paints what it uncovered
// by itself, without the pointer having to move over it.
TEST (HostEditor, EveryUncoveredWindowIsRepaintedWithoutInput)
{
    qkhost::ignoreXErrorsAsAHostDoes();
    qkhost::PluginHost host;
    ASSERT_TRUE (host);
    ASSERT_TRUE (qkhost::applySettings (*host.operator->(), { { "SCALE FACTOR", 1.5 }, { "ANALYSER ON/OFF", false } }));

    std::unique_ptr<juce::AudioProcessorEditor> editor (host->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // The restored settings reach the plug-in on its message thread, before or after the window goes on the
    // screen; one that comes before waits for it there. At scale 1.5, with the analyser and everything else
    // below the channel panel off, the window is 1332 x 222 times 1.5.
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (host.runUntil ([&]
                                { return editor->getWidth() == 1998 && editor->getHeight() == 333; },
                                "the window at the restored scale with the analyser off"));

    const auto window = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
    ASSERT_TRUE (host.runUntil ([&]
                                { return qktest::ExposeProbe::isShownAtSize (window, editor->getWidth(), editor->getHeight()); },
                                "the window shown on the screen"));

    qktest::ExposeProbe probe (window);
    ASSERT_TRUE (probe.isValid());

    const auto runHostLoop = []
    { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); };

    // A frame takes 10 to 17 ms; two seconds allow for a machine far slower than that.
    for (int round = 0; round < 150; ++round)
    {
        ASSERT_TRUE (probe.cover()) << "round " << round << ": the covering window never showed";
        ASSERT_GE (probe.uncoverAndTimeRepaint (runHostLoop, 2000.0), 0.0)
            << "round " << round << ": waited 2 s for the uncovered editor to paint itself";
    }

    editor.reset();
    host.run (10);
}
