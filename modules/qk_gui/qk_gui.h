/*******************************************************************************
 BEGIN_JUCE_MODULE_DECLARATION

  ID:                 qk_gui
  vendor:             Quorvik
  version:            1.0.4
  name:               Quorvik GUI kit
  description:        Drawing helpers and framework widgets shared by the maker's editors: shadows, menu-bar kit,
                      snapshot bar, hint bar and the component animator.
  license:            GPL-3.0-or-later
  minimumCppStandard: 17

  dependencies:       juce_gui_basics qk_core

 END_JUCE_MODULE_DECLARATION
*******************************************************************************/

#pragma once
#define QK_GUI_H_INCLUDED

#include <juce_gui_basics/juce_gui_basics.h>
#include <qk_core/qk_core.h>

// Each widget of the kit adds its header here, in dependency order.
// clang-format off
#include "shadows/qk_FigmaShadow.h"
#include "artwork/qk_KitArtwork.h"
#include "animation/qk_VBlankComponentAnimator.h"
#include "hint/qk_HintBar.h"
#include "menubar/qk_MenuBarButtons.h"
#include "menubar/qk_MainMenu.h"
#include "snapshots/qk_Snapshots.h"
// clang-format on
