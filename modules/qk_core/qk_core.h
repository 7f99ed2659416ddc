/*******************************************************************************
 BEGIN_JUCE_MODULE_DECLARATION

  ID:                 qk_core
  vendor:             Quorvik
  version:            1.0.4
  name:               Quorvik core
  description:        Parameter model, host parameters, commands and thread hand-overs shared by Quorvik plug-ins.
  license:            GPL-3.0-or-later
  minimumCppStandard: 17

  dependencies:       juce_audio_processors
  linuxPackages:      libudev

 END_JUCE_MODULE_DECLARATION
*******************************************************************************/

#pragma once
#define QK_CORE_H_INCLUDED

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

// Each header builds on the ones above it.
// clang-format off
#include "commands/qk_CommandManager.h"
#include "params/qk_ParamsManager.h"
#include "params/qk_ThreadBarrier.h"
#include "params/qk_DawParameter.h"
#include "params/qk_StereoParameterLinker.h"
#include "processor/qk_PluginInstance.h"
#include "hid/qk_HidBackend.h"
#include "hid/qk_HidManager.h"
#include "hid/qk_HidParameter.h"
#include "gui/qk_FastSolidFill.h"
#include "gui/qk_CachedPathFill.h"
#include "gui/qk_ComponentWithHint.h"
#include "gui/qk_FormattedText.h"
#include "gui/qk_StrandedXEvents.h"
#include "gui/qk_OwnXErrors.h"
#include "values/qk_TypedValueParser.h"
// clang-format on
