#include <benchmark/benchmark.h>

#include "chart/ChartHandle.h"
#include "chart/ChartPanel.h"
#include "plugin/Main.h"

using namespace ParamData;

namespace
{
/** A built chart at a width of the argument and 394 px high, showing channel 1 with every band in use. */
struct Chart
{
    explicit Chart (int width)
    {
        auto& m = *processor.paramsManager;
        m.setParamValue (nullptr, DSP_HPF_SLOPE_CH1, 24.0f);
        m.setParamValue (nullptr, DSP_LPF_SLOPE_CH1, 12.0f);
        m.setParamValue (nullptr, LO_BOOST_CH1, 6.0f);
        m.setParamValue (nullptr, HI_BOOST_CH1, 4.0f);
        panel.setBounds (0, 0, width, 394);
        buildChartTree (panel, m);
    }

    ChannelGraphNode& shown() { return *panel.shownChannel(); }

    ZVEqPluginInstance processor;
    ChartPanel panel{ *processor.paramsManager };
};

/** One curve recomputation of a node type: 0 the channel, 1 high-pass, 2 low-pass, 3 lo boost, 4 lo cut,
    5 hi boost, 6 hi cut part. */
void BM_ChartCurveRecompute (benchmark::State& state)
{
    Chart chart ((int) state.range (0));
    auto& channel = chart.shown();
    GraphNode* nodes[] = { &channel,
                           channel.parts.at (HPF_LEFT),
                           channel.parts.at (LPF_LEFT),
                           channel.parts.at (LO_BOOST_LEFT),
                           channel.parts.at (LO_CUT_LEFT),
                           channel.parts.at (HI_BOOST_LEFT),
                           channel.parts.at (HI_CUT_LEFT) };
    auto* node = nodes[state.range (1)];

    for (auto _ : state)
        node->recalculatePath();
}
BENCHMARK (BM_ChartCurveRecompute)->ArgsProduct ({ { 1332, 1998, 2664 }, { 0, 1, 2, 3, 4, 5, 6 } })->Unit (benchmark::kMicrosecond);

/** A recall of one channel: its curve node and its six part nodes read and apply every parameter. */
void BM_ChartRecallChannel (benchmark::State& state)
{
    Chart chart ((int) state.range (0));

    for (auto _ : state)
        chart.shown().recallAllParams();
}
BENCHMARK (BM_ChartRecallChannel)->Arg (1332)->Arg (1998)->Arg (2664)->Unit (benchmark::kMicrosecond);
} // namespace
