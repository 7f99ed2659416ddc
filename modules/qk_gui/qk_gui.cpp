#include "qk_gui.h"

// Each widget of the kit adds its implementation file here.
