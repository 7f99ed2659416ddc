#pragma once

/** The few parameters the host tests touch, by the index a host gives them: host parameter index i is automatable
    id i. The host tests reach the plug-in only through its bundle, so they name these here rather than take the
    product's table. */
namespace hostParameterIndex
{
constexpr int loBoostCh1 = 2, loBoostCh2 = 3, hiCutCh2 = 15, gainCh1 = 18, gainCh2 = 19, dspLpfFrequencyCh2 = 26, snapshot = 29, channelLinked = 30;
} // namespace hostParameterIndex
