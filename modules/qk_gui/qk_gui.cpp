#include "qk_gui.h"

// Each widget of the kit adds its implementation file here.
// clang-format off
#include "shadows/qk_FigmaShadow.cpp"
#include "artwork/qk_KitArtwork.cpp"
#include "artwork/qk_KitArtworkData.cpp"
#include "animation/qk_VBlankComponentAnimator.cpp"
#include "hint/qk_HintBar.cpp"
#include "menubar/qk_MenuBarButtons.cpp"
#include "menubar/qk_MainMenu.cpp"
#include "snapshots/qk_Snapshots.cpp"
// clang-format on
