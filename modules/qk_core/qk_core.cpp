#include "qk_core.h"

#include <sys/eventfd.h>
#include <unistd.h>

// Only this file sees the VST3 interfaces.
#include "processor/qk_Vst3ProcessGuard.h"

#include "commands/qk_CommandManager.cpp"
#include "gui/qk_CachedPathFill.cpp"
#include "gui/qk_FastSolidFill.cpp"
#include "gui/qk_FormattedText.cpp"
#include "params/qk_DawParameter.cpp"
#include "params/qk_ParamsManager.cpp"
#include "params/qk_StereoParameterLinker.cpp"
#include "params/qk_ThreadBarrier.cpp"
#include "processor/qk_HostListenerLock.cpp"
#include "processor/qk_PluginInstance.cpp"
#include "processor/qk_Vst3ProcessGuard.cpp"
