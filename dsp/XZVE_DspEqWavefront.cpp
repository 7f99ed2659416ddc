#include "XZVE_DspEqWavefront.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

// Built with -ffp-contract=off like the rest of the filters: a fused multiply-add would change the bits.

#define QK_WAVEFRONT_INLINE inline __attribute__ ((always_inline))

namespace qk::dspeq
{
namespace
{
    /** Vector types of K slots (2 K doubles) per register. */
    template <int K>
    struct Vectors;

    template <>
    struct Vectors<2>
    {
        using D = double __attribute__ ((vector_size (32)));
        using F = float __attribute__ ((vector_size (16)));
        using M = long long __attribute__ ((vector_size (32)));
    };

    template <>
    struct Vectors<4>
    {
        using D = double __attribute__ ((vector_size (64)));
        using F = float __attribute__ ((vector_size (32)));
        using M = long long __attribute__ ((vector_size (64)));
    };

    /** One block through `numSlots` slots, K slots per register. Everything is inlined into the kernel of
        each instruction set, so the vectors never cross a call. */
    template <int K, int numSlots, bool padded, bool gliding>
    struct Wavefront
    {
        using D = typename Vectors<K>::D;
        using F = typename Vectors<K>::F;
        using M = typename Vectors<K>::M;

        static constexpr std::size_t width = 2 * K;
        static constexpr std::size_t numVectors = (numSlots + K - 1) / K;
        // Slots that share a register advance in lockstep, so the rounding and lane shift between stages are
        // spread over three iterations and stay off each stage's own recursion (measured: two is not enough).
        static constexpr int skew = WavefrontLanes::delayPerSlot;
        static constexpr int delay = skew * (numSlots - 1);
        static constexpr std::size_t lastVector = (numSlots - 1) / K;
        static constexpr std::size_t numLanes = numVectors * width;
        static constexpr std::size_t numRows = (std::size_t) delay + 1;

        /** Which lanes run in an iteration near the block's edges, as masks: `started[j]` for iteration j
            (j = delay: every lane), `unfinished[e]` for iteration numSamples - 1 + e (e = 0: every lane). */
        struct EdgeMasks
        {
            long long started[numRows][numLanes]{};
            long long unfinished[numRows][numLanes]{};

            constexpr EdgeMasks()
            {
                for (int j = 0; j <= delay; ++j)
                {
                    for (std::size_t lane = 0; lane < numLanes; ++lane)
                    {
                        const int first = skew * (int) (lane / 2);
                        started[j][lane] = j >= first ? -1 : 0;
                        unfinished[j][lane] = j == 0 || j - 1 < first ? -1 : 0;
                    }
                }
            }
        };

        static constexpr EdgeMasks edgeMasks{};
        static constexpr int lastLane = 2 * ((numSlots - 1) % K);

        D g[numVectors], h[numVectors], gPlusR2[numVectors], s1[numVectors], s2[numVectors];
        M highpass[numVectors], passThrough[numVectors];

        // The rounded outputs of the last `skew` iterations: iteration t reads and replaces those of t - skew,
        // in carries[t % skew].
        D carries[(std::size_t) skew][numVectors];

        float* left;
        float* right;
        int numSamples;

        // Gliding: where each lane reads its next triple of coefficients, and how far it moves on.
        const char* glideAt[numLanes];
        long long glideStride[numLanes];

        QK_WAVEFRONT_INLINE void load (const WavefrontLanes& lanes, const GlideLanes* glide) noexcept
        {
            if constexpr (gliding)
            {
                for (std::size_t lane = 0; lane < numLanes; ++lane)
                {
                    glideAt[lane] = reinterpret_cast<const char*> (glide->address[lane]);
                    glideStride[lane] = glide->stride[lane];
                }
            }

#pragma GCC unroll 4
            for (std::size_t v = 0; v < numVectors; ++v)
            {
                std::memcpy (&g[v], lanes.g + v * width, sizeof (D));
                std::memcpy (&h[v], lanes.h + v * width, sizeof (D));
                std::memcpy (&gPlusR2[v], lanes.gPlusR2 + v * width, sizeof (D));
                std::memcpy (&s1[v], lanes.s1 + v * width, sizeof (D));
                std::memcpy (&s2[v], lanes.s2 + v * width, sizeof (D));
                std::memcpy (&highpass[v], lanes.highpass + v * width, sizeof (M));
                std::memcpy (&passThrough[v], lanes.passThrough + v * width, sizeof (M));

#pragma GCC unroll 4
                for (int r = 0; r < skew; ++r)
                    carries[r][v] = D{};
            }
        }

        QK_WAVEFRONT_INLINE void store (WavefrontLanes& lanes) const noexcept
        {
#pragma GCC unroll 4
            for (std::size_t v = 0; v < numVectors; ++v)
            {
                std::memcpy (lanes.s1 + v * width, &s1[v], sizeof (D));
                std::memcpy (lanes.s2 + v * width, &s2[v], sizeof (D));
            }
        }

        static QK_WAVEFRONT_INLINE void select (D& out, const M& mask, const D& ifSet, const D& ifClear) noexcept
        {
            out = (D) (((M) ifSet & mask) | ((M) ifClear & ~mask));
        }

        /** Iteration t: slot 0 takes sample t, slot k the output slot k - 1 gave two iterations ago.
            `edge`: some slot's sample lies outside the block; such a slot leaves its state alone. */
        template <bool edge>
        QK_WAVEFRONT_INLINE void step (int t, D (&carry)[numVectors]) noexcept
        {
            D x[numVectors];
            D in{};

            if (!edge || t < numSamples)
            {
                in[0] = (double) left[t];
                in[1] = (double) right[t];
            }

            if constexpr (K == 2)
            {
                x[0] = __builtin_shuffle (carry[0], in, M{ 4, 5, 0, 1 });

                if constexpr (numVectors > 1)
                    x[1] = __builtin_shuffle (carry[1], carry[0], M{ 6, 7, 0, 1 });
            }
            else
            {
                x[0] = __builtin_shuffle (carry[0], in, M{ 8, 9, 0, 1, 2, 3, 4, 5 });
            }

            if constexpr (gliding)
            {
#pragma GCC unroll 8
                for (std::size_t lane = 0; lane < numLanes; ++lane)
                {
                    const auto* triple = reinterpret_cast<const double*> (glideAt[lane]);
                    g[lane / width][lane % width] = triple[0];
                    h[lane / width][lane % width] = triple[1];
                    gPlusR2[lane / width][lane % width] = triple[2];
                    glideAt[lane] += glideStride[lane];
                }
            }

            F out[numVectors];

#pragma GCC unroll 4
            for (std::size_t v = 0; v < numVectors; ++v)
            {
                const D yHP = h[v] * (x[v] - s1[v] * gPlusR2[v] - s2[v]);
                const D gHP = yHP * g[v];
                const D yBP = gHP + s1[v];
                const D nextS1 = gHP + yBP;
                const D gBP = yBP * g[v];
                const D yLP = gBP + s2[v];
                const D nextS2 = gBP + yLP;

                // Selections are bitwise: the masks are all ones or all zeros per lane, and no instruction set
                // needs a compare for them.
                D y;
                select (y, highpass[v], yHP, yLP);

                if constexpr (padded)
                    select (y, passThrough[v], x[v], y);

                if constexpr (edge)
                {
                    const int j = t < delay ? t : delay;
                    const int e = t < numSamples ? 0 : t - numSamples + 1;
                    M started, unfinished;
                    std::memcpy (&started, edgeMasks.started[j] + v * width, sizeof (M));
                    std::memcpy (&unfinished, edgeMasks.unfinished[e] + v * width, sizeof (M));
                    const M valid = started & unfinished;
                    select (s1[v], valid, nextS1, s1[v]);
                    select (s2[v], valid, nextS2, s2[v]);
                }
                else
                {
                    s1[v] = nextS1;
                    s2[v] = nextS2;
                }

                // Each stage's output is a float sample before the next stage reads it.
                out[v] = __builtin_convertvector(y, F);
                carry[v] = __builtin_convertvector(out[v], D);
            }

            const int i = t - delay;

            if (!edge || (i >= 0 && i < numSamples))
            {
                left[i] = out[lastVector][lastLane];
                right[i] = out[lastVector][lastLane + 1];
            }
        }

        QK_WAVEFRONT_INLINE void run() noexcept
        {
            const int end = numSamples + delay;

            for (int t = 0; t < end; t += skew)
            {
                if (t >= delay && t + skew <= numSamples)
                {
#pragma GCC unroll 4
                    for (int r = 0; r < skew; ++r)
                        step<false> (t + r, carries[r]);
                }
                else
                {
#pragma GCC unroll 4
                    for (int r = 0; r < skew; ++r)
                        if (t + r < end)
                            step<true> (t + r, carries[r]);
                }
            }
        }
    };

    template <int K, int numSlots, bool padded, bool gliding>
    QK_WAVEFRONT_INLINE void runSlots (WavefrontLanes& lanes, float* left, float* right, int numSamples, const GlideLanes* glide) noexcept
    {
        Wavefront<K, numSlots, padded, gliding> wavefront;
        wavefront.left = left;
        wavefront.right = right;
        wavefront.numSamples = numSamples;
        wavefront.load (lanes, glide);
        wavefront.run();
        wavefront.store (lanes);
    }

    template <int K, bool gliding>
    QK_WAVEFRONT_INLINE void runGlidingOrNot (WavefrontLanes& lanes, float* left, float* right, int numSamples, int numSlots, bool padded, const GlideLanes* glide) noexcept
    {
        switch (numSlots * 2 + (padded ? 1 : 0))
        {
            case 2:
                return runSlots<K, 1, false, gliding> (lanes, left, right, numSamples, glide);
            case 3:
                return runSlots<K, 1, true, gliding> (lanes, left, right, numSamples, glide);
            case 4:
                return runSlots<K, 2, false, gliding> (lanes, left, right, numSamples, glide);
            case 5:
                return runSlots<K, 2, true, gliding> (lanes, left, right, numSamples, glide);
            case 6:
                return runSlots<K, 3, false, gliding> (lanes, left, right, numSamples, glide);
            case 7:
                return runSlots<K, 3, true, gliding> (lanes, left, right, numSamples, glide);
            case 8:
                return runSlots<K, 4, false, gliding> (lanes, left, right, numSamples, glide);
            case 9:
                return runSlots<K, 4, true, gliding> (lanes, left, right, numSamples, glide);
            default:
                return;
        }
    }

    template <int K>
    QK_WAVEFRONT_INLINE void runKernel (WavefrontLanes& lanes, float* left, float* right, int numSamples, int numSlots, bool padded, const GlideLanes* glide) noexcept
    {
        if (numSamples <= 0)
            return;

        if (glide != nullptr)
            runGlidingOrNot<K, true> (lanes, left, right, numSamples, numSlots, padded, glide);
        else
            runGlidingOrNot<K, false> (lanes, left, right, numSamples, numSlots, padded, glide);
    }

    __attribute__ ((target ("avx2"))) void kernel256 (WavefrontLanes& lanes, float* left, float* right, int numSamples, int numSlots, bool padded, const GlideLanes* glide)
    {
        runKernel<2> (lanes, left, right, numSamples, numSlots, padded, glide);
    }

    // The same 256-bit vectors with the EVEX encoding: 32 registers hold the 24 dB case's states and carries
    // that spill to the stack with AVX2's 16. 512-bit registers stay unused, so that a processor which slows
    // its clock for them does not.
    __attribute__ ((target ("avx512f,avx512dq,avx512vl,prefer-vector-width=256"))) void kernel256Evex (WavefrontLanes& lanes, float* left, float* right, int numSamples, int numSlots, bool padded, const GlideLanes* glide)
    {
        runKernel<2> (lanes, left, right, numSamples, numSlots, padded, glide);
    }

    __attribute__ ((target ("avx512f,avx512dq,avx512vl"))) void kernel512 (WavefrontLanes& lanes, float* left, float* right, int numSamples, int numSlots, bool padded, const GlideLanes* glide)
    {
        runKernel<4> (lanes, left, right, numSamples, numSlots, padded, glide);
    }

    bool hasAvx512() noexcept
    {
        return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512vl");
    }
} // namespace

WavefrontVariant wavefrontVariant (int index) noexcept
{
    __builtin_cpu_init();

    switch (index)
    {
        case 0:
            return { 4, "avx2", __builtin_cpu_supports ("avx2") ? &kernel256 : nullptr };
        case 1:
            return { 4, "avx512vl", hasAvx512() ? &kernel256Evex : nullptr };
        case 2:
            return { 8, "avx512", hasAvx512() ? &kernel512 : nullptr };
        default:
            return {};
    }
}

WavefrontKernel wavefrontKernelOfWidth (int doublesPerVector) noexcept
{
    WavefrontKernel found = nullptr;

    // Of two builds of one width, the later needs more of the processor; where it has that, the engine and
    // the benchmarks take it (with twice the registers it keeps the 24 dB case's carries out of memory).
    for (int index = 0; index < numWavefrontVariants; ++index)
        if (const auto variant = wavefrontVariant (index); variant.doublesPerVector == doublesPerVector && variant.kernel != nullptr)
            found = variant.kernel;

    return found;
}

WavefrontKernel selectWavefrontKernel() noexcept
{
    for (int width : { 8, 4 })
        if (auto* kernel = wavefrontKernelOfWidth (width))
            return kernel;

    return nullptr;
}
} // namespace qk::dspeq
