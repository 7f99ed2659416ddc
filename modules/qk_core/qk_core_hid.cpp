// The USB HID layer of qk_core: its own unity file, so that the hardware code builds apart from the rest.

#include "qk_core.h"

#include <map>

#include "hid/qk_HidManager.cpp"
#include "hid/qk_HidParameter.cpp"

#if JUCE_LINUX
#include "hid/qk_HidBackend_linux.cpp"
#endif
