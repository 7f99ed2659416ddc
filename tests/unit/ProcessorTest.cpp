#include <gtest/gtest.h>

#include "plugin/Main.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"

using namespace ParamData;

TEST (Processor, RegistersTheThirtyOneHostParametersInIdOrder)
{
    ZVEqPluginInstance processor;
    const auto& params = processor.getParameters();

    ASSERT_EQ (params.size(), numAutomatableParams);

    for (int id = 0; id < numAutomatableParams; ++id)
    {
        EXPECT_EQ (params[id]->getParameterIndex(), id);
        EXPECT_EQ (params[id], processor.paramsManager->getHostParameter (id));
        EXPECT_EQ (params[id]->getName (128), juce::String (paramName[id]));
    }
}
