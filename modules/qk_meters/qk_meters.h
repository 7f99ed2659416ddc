/*******************************************************************************
 BEGIN_JUCE_MODULE_DECLARATION

  ID:                 qk_meters
  vendor:             Quorvik
  version:            1.0.4
  name:               Quorvik meters
  description:        Spectrum engine, level-meter processors and the spectrum analyser display.
  license:            GPL-3.0-or-later
  minimumCppStandard: 17

  dependencies:       juce_dsp juce_events juce_gui_basics qk_core
  linuxPackages:      fftw3f

 END_JUCE_MODULE_DECLARATION
*******************************************************************************/

#pragma once
#define QK_METERS_H_INCLUDED

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <qk_core/qk_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// clang-format off
// In dependency order: each header uses the ones above it.
#include "utils/qk_WakeEvent.h"
#include "fft/qk_FFT_Processor.h"
#include "plot/qk_FilterBinPlot.h"
#include "analyser/qk_FFT_Ruler.h"
#include "analyser/qk_FFT_Analyser.h"
#include "analyser/qk_FFT_AnalyserView.h"
#include "settings/qk_FFT_SettingsComponent.h"
#include "rms/qk_DspProcessor.h"
#include "rms/qk_RmsProcessor.h"
// clang-format on
