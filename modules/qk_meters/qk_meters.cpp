#include "qk_meters.h"

#include "utils/qk_SampleCopy.h"
#include "utils/qk_WakeEvent_linux.cpp"

#include "fft/qk_FFT_Processor.cpp"
#include "rms/qk_RmsProcessor.cpp"
