#include "qk_gui.h"

// Each widget of the kit adds its implementation file here.
#include "shadows/qk_FigmaShadow.cpp"
