#pragma once

#include <juce_core/juce_core.h>

/** The product's commands, posted to the processor's command queue. */
namespace Ids::qkZVEq
{
// Internal linkage: every source file holds its own copy; equal texts compare equal as identifiers.
static const juce::Identifier copy{ "copy" };
static const juce::Identifier paste{ "paste" };
static const juce::Identifier undo{ "undo" };
static const juce::Identifier redo{ "redo" };
static const juce::Identifier resetPreset{ "resetPreset" };
static const juce::Identifier showDeviceSelector{ "showDeviceSelector" };
static const juce::Identifier revertHardwareSettings{ "revertHardwareSettings" };
static const juce::Identifier channelConfigChanged{ "channelConfigChanged" };
} // namespace Ids::qkZVEq
