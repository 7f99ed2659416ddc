#include "qk_core.h"

#include "commands/qk_CommandManager.cpp"
#include "params/qk_ParamsManager.cpp"
#include "params/qk_ThreadBarrier.cpp"
#include "params/qk_DawParameter.cpp"
#include "params/qk_StereoParameterLinker.cpp"
#include "processor/qk_PluginInstance.cpp"
#include "gui/qk_FormattedText.cpp"
