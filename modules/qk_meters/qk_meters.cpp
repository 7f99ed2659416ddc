#include "qk_meters.h"

#include "utils/qk_SampleCopy.h"

#if JUCE_LINUX
#include "utils/qk_WakeEvent_linux.cpp"
#endif

// clang-format off
#include "fft/qk_FFT_Processor.cpp"
#include "rms/qk_RmsProcessor.cpp"
#include "analyser/qk_FFT_Ruler.cpp"
#include "analyser/qk_FFT_Analyser.cpp"
#include "analyser/qk_FFT_AnalyserView.cpp"
#include "settings/qk_FFT_SettingsComponent.cpp"
// clang-format on
