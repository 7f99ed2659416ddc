#include "PluginEditor.h"

#include "plugin/Main.h"

ZVEqAudioProcessorEditor::ZVEqAudioProcessorEditor (ZVEqPluginInstance& p, ZVEqParamsManager& m)
    : juce::QkPluginEditor (p), processor (p), paramsManager (m), menuBar (p)
{
    addAndMakeVisible (menuBar);
    setSize (defaultWidth, defaultHeight);
}

ZVEqAudioProcessorEditor::~ZVEqAudioProcessorEditor() = default;

void ZVEqAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF181419));
}
