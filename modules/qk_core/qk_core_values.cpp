#include "qk_core.h"

#include "values/qk_TypedValueParser.cpp"
