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
    host.run (100);

    std::unique_ptr<juce::AudioProcessorEditor> editor (host->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    host.run (100);

    qktest::ExposeProbe probe ((unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle());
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
