#pragma once

/** The steady-state filter kernel: every stage of both channels advances at once.

    A channel's stages run in series, and each stage's next output waits on its own state from the sample
    before, so one sample at a time leaves the machine idle most of the time. Here slot k works on sample
    t - 3k in iteration t (a wavefront three samples deep per stage): the slots of one iteration are
    independent, the vector lanes carry them side by side, and only each stage's own recursion stays
    serial. The offset of several samples per stage lets the rounding and lane shift between stages
    overlap with the next iterations instead of lengthening the recursion.

    The arithmetic of every stage and sample is that of XZVE_DspEq::Stage::process, in the same order, and
    every stage's output is rounded to float before the next stage reads it, so the results are the same
    bits as running the stages one after another. Which build runs is decided at run time by timing them
    (XZVE_DspEq.h, measuredKernelChoice): the widest is not always the fastest, because on some processors
    a dependent 512-bit add takes longer than a 256-bit one. With 128-bit vectors only, the lockstep costs
    more than it gains, and the engine keeps its stage pairs instead. */
namespace qk::dspeq
{
/** The lanes of one block: lane 2 * slot + channel. A channel with fewer stages than the other leaves its
    first slots as pass-through, so that both channels' last stage sits in the same slot. */
struct alignas (64) WavefrontLanes
{
    static constexpr int numSlots = 4;
    static constexpr int numLanes = 2 * numSlots;
    static constexpr int delayPerSlot = 3; // iteration t runs slot k on sample t - delayPerSlot * k
    /** How many iterations the last slot runs behind the first. */
    static constexpr int maxDelay = delayPerSlot * (numSlots - 1);

    double g[numLanes]{}, h[numLanes]{}, gPlusR2[numLanes]{}, s1[numLanes]{}, s2[numLanes]{};
    long long highpass[numLanes]{};
    long long passThrough[numLanes]{};
};

/** A gliding block's coefficients as the lanes read them: each lane reads a triple { g, h, gPlusR2 } per
    iteration from the address `address` moved on by `stride` bytes per iteration (one triple for a
    gliding stage, 0 for one whose coefficients stand still). Slot k starts delayPerSlot x k triples before
    its first sample's and ends as many after its last: those triples are read, never used. */
struct alignas (64) GlideLanes
{
    static constexpr int tripleSize = 3;

    long long address[WavefrontLanes::numLanes]{};
    long long stride[WavefrontLanes::numLanes]{};
    /** Where a lane whose coefficients stand still reads them. */
    double steady[WavefrontLanes::numLanes][tripleSize]{};
};

/** Runs `numSlots` slots (1 .. 4) over a block of both channels in place and leaves the updated states in
    `lanes`. `padded` says that some lane is pass-through. With `glide`, the coefficients of every
    iteration come from there instead of `lanes`. Audio thread; allocates nothing. */
using WavefrontKernel = void (*) (WavefrontLanes& lanes, float* left, float* right, int numSamples, int numSlots, bool padded, const GlideLanes* glide);

/** One build of the kernel: its vector width in doubles, the instruction set it is compiled for, and the
    kernel, or nullptr when this processor lacks that instruction set. Every build gives the same results. */
struct WavefrontVariant
{
    int doublesPerVector = 0;
    const char* instructionSet = "";
    WavefrontKernel kernel = nullptr;
};

/** The builds this binary carries: 256-bit for AVX2, 256-bit for AVX-512VL (twice the registers, so the
    24 dB case no longer spills), 512-bit. */
constexpr int numWavefrontVariants = 3;

/** Build 0 .. numWavefrontVariants - 1. */
WavefrontVariant wavefrontVariant (int index) noexcept;

/** The widest kernel this processor runs, or nullptr when it has none. */
WavefrontKernel selectWavefrontKernel() noexcept;

/** The kernel of a given width in doubles per vector (4 or 8), or nullptr when the processor lacks it. Of
    the two 256-bit builds, the AVX-512VL one where the processor has it. */
WavefrontKernel wavefrontKernelOfWidth (int doublesPerVector) noexcept;
} // namespace qk::dspeq
