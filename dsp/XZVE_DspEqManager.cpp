/*
 * Turns equaliser parameter changes into targets for the filter engine, which it reaches only
 * through the engine's atomics and change flags. On the message thread, paramValueChanged sorts
 * each id by channel and by the band that channel is auditioning, then writes either normal or
 * band targets. nonAutomatableParamValueChanged switches the band through applyAudition. On the
 * audio thread, followHostValues copies the latest host values into channels in normal mode. Three
 * pieces of shared state let the two threads write the same targets without a lock:
 * auditionFilter, followingHostValues and the per-value recheck flags.
 */
#include "XZVE_DspEqManager.h"

#include <thread>

using namespace ParamData;

namespace
{
// The constructor and destructor both walk this array, so an id added here is registered and
// unregistered as a pair. paramValueChanged must also handle the id, or it falls to a default that
// ignores it.
constexpr int followedAutomatableIds[] = { DSP_HPF_FREQUENCY_CH1, DSP_HPF_FREQUENCY_CH2, DSP_HPF_SLOPE_CH1, DSP_HPF_SLOPE_CH2, DSP_LPF_FREQUENCY_CH1, DSP_LPF_FREQUENCY_CH2, DSP_LPF_SLOPE_CH1, DSP_LPF_SLOPE_CH2, LO_HZ_CH1, LO_HZ_CH2, HI_BOOST_CURVE_CH1, HI_BOOST_CURVE_CH2, HI_BOOST_KHZ_CH1, HI_BOOST_KHZ_CH2, HI_CUT_KHZ_CH1, HI_CUT_KHZ_CH2, CHANNEL_LINKED };

constexpr int followedNonAutomatableIds[] = { FILTER_AUDITION_LEFT, FILTER_AUDITION_RIGHT };

/** Frequency offsets of the bands that sit beside a hardware control. The hi-cut audition starts 200 Hz
    below the knob's frequency and follows it 2000 Hz below once the knob moves. */
constexpr double loBandOffset = 50.0;
constexpr double hiCutAuditionOffset = 200.0;
constexpr double hiCutFollowOffset = 2000.0;

// Slope indices as written to the engine. slopeIndex produces them from a SLOPE choice, and
// slopeIndexOrOne treats slopeOff as a filter that is switched off.
constexpr int slopeOff = 0;
constexpr int slope12 = 1;
constexpr int slope24 = 2;
} // namespace

XZVE_DspEqManager::XZVE_DspEqManager (ZVEqParamsManager& manager, XZVE_DspEq<float>& eq)
    : paramsManager (manager), dspEq (eq)
{
    // Both channels start in normal mode before any listener is registered. The initial values
    // sent on registration therefore take the normal-mode branches.
    auditionFilter[0].store (AUDITION_OFF);
    auditionFilter[1].store (AUDITION_OFF);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int which = 0; which < numFollowed; ++which)
        {
            auto& f = followed[channel][which];
            // A missing host parameter stays nullptr, and followHostValues and
            // recheckFollowedValue then skip that value. The current serial is taken so that the
            // first audio block does not rewrite what the initial values have just delivered.
            f.hostParameter = paramsManager.getHostParameter (followedId (channel, which));
            f.seenSerial = f.hostParameter != nullptr ? f.hostParameter->getHostValueSerial() : 0;
        }
    }

    // These are registered first, so a band that is already held is stored and applied before the
    // filter values below arrive and are routed by it.
    for (auto id : followedNonAutomatableIds)
        paramsManager.addNonAutomatableParamListener (this, id, juce::QkParamsManager::sendInitialValue);

    for (auto id : followedAutomatableIds)
        paramsManager.addParamListener (this, id, juce::QkParamsManager::sendInitialValue);
}

XZVE_DspEqManager::~XZVE_DspEqManager()
{
    for (auto id : followedNonAutomatableIds)
        paramsManager.removeNonAutomatableParamListener (this, id);

    for (auto id : followedAutomatableIds)
        paramsManager.removeParamListener (this, id);
}

//==============================================================================
double XZVE_DspEqManager::value (int id) const
{
    // Reads the model's value, which can lag behind a host write that followHostValues has already
    // applied.
    return (double) paramsManager.getParamValue (id);
}

double XZVE_DspEqManager::snap (int id, double v)
{
    const auto range = ZVEqParamsManager::getRangeForId (id);
    // The value is snapped to a legal step and then clamped, so an out-of-range input ends at the
    // range's nearer end.
    return juce::jlimit (range.start, range.end, range.snapToLegalValue (v));
}

int XZVE_DspEqManager::slopeIndex (int id, double v)
{
    return ZVEqParamsManager::getIdFromChoiceValue (id, (float) v);
}

int XZVE_DspEqManager::slopeIndexOrOne (int id, double v)
{
    // An auditioned filter that is switched off is heard at 12 dB/oct.
    const auto index = slopeIndex (id, v);
    return index == slopeOff ? slope12 : index;
}

bool XZVE_DspEqManager::isLinked() const
{
    // When CHANNEL_LINKED is not among the automatable parameters, the channels count as unlinked.
    // roundHalfEven sends 0.5 to 0, so 0.5 counts as unlinked and 0.6 counts as linked.
    return paramsManager.getNumAutomatableParams() > CHANNEL_LINKED
           && ZVEqParamsManager::roundHalfEven (value (CHANNEL_LINKED)) != 0;
}

void XZVE_DspEqManager::writeHpfFrequency (int channel, double frequency)
{
    // The value is stored before its flag is raised, so anything that sees the flag also finds the
    // new value.
    dspEq.hpfFrequency[channel].exchange (frequency);
    dspEq.hpfFrequencyChanged[channel].exchange (true);
}

void XZVE_DspEqManager::writeHpfSlope (int channel, int slope)
{
    dspEq.hpfSlope[channel].exchange (slope);
    dspEq.hpfSlopeChanged[channel].exchange (true);
}

void XZVE_DspEqManager::writeLpfFrequency (int channel, double frequency)
{
    dspEq.lpfFrequency[channel].exchange (frequency);
    dspEq.lpfFrequencyChanged[channel].exchange (true);
}

void XZVE_DspEqManager::writeLpfSlope (int channel, int slope)
{
    dspEq.lpfSlope[channel].exchange (slope);
    dspEq.lpfSlopeChanged[channel].exchange (true);
}

void XZVE_DspEqManager::markChannel (int channel)
{
    dspEq.channelChanged[channel].exchange (true);
}

// Raises only the gain flag. mute also marks the channel.
void XZVE_DspEqManager::setMuted (int channel, bool muted)
{
    dspEq.channelMuted[channel].exchange (muted);
    dspEq.gainChanged[channel].exchange (true);
}

void XZVE_DspEqManager::mute (int channel)
{
    setMuted (channel, true);
    markChannel (channel);
}

void XZVE_DspEqManager::writeHiBoostBand (int channel, double frequency, double curve)
{
    // k scales the curve into 0..1 across its range. For f = 10000, w is about 4920. With k = 0
    // the band is about 5080 to 14920. With k = 1 the band widens to about 160 to 19840.
    const auto curveRange = ZVEqParamsManager::getRangeForId (HI_BOOST_CURVE_CH1 + channel);

    // The band edges are defined in single precision, with the float nearest to 0.56.
    const auto f = (float) frequency;
    const auto k = (float) ((curve - curveRange.start) / (curveRange.end - curveRange.start));
    const auto w = 0.56f * f - 680.0f;

    writeHpfFrequency (channel, (double) ((f - w) - k * w));
    writeHpfSlope (channel, slope24);
    writeLpfFrequency (channel, (double) ((w + f) + k * w));
    writeLpfSlope (channel, slope24);
}

//==============================================================================
int XZVE_DspEqManager::followedId (int channel, int which) noexcept
{
    // The order of which (HPF frequency, HPF slope, LPF frequency, LPF slope) matches
    // writeFollowedValue and the which numbers passed to recheckFollowedValue. A CH2 id is taken
    // as its CH1 id plus one.
    constexpr int firstIds[numFollowed] = { DSP_HPF_FREQUENCY_CH1, DSP_HPF_SLOPE_CH1, DSP_LPF_FREQUENCY_CH1, DSP_LPF_SLOPE_CH1 };
    return firstIds[which] + channel;
}

void XZVE_DspEqManager::writeFollowedValue (int channel, int which, double v) noexcept
{
    // which = 3, the LPF slope, falls to default.
    switch (which)
    {
        case 0:
            writeHpfFrequency (channel, v);
            break;
        case 1:
            writeHpfSlope (channel, slopeIndex (followedId (channel, which), v));
            break;
        case 2:
            writeLpfFrequency (channel, v);
            break;
        default:
            writeLpfSlope (channel, slopeIndex (followedId (channel, which), v));
            break;
    }
}

void XZVE_DspEqManager::followHostValues() noexcept
{
    // Raised before the audition bands are read: a band that starts meanwhile waits for the end of this
    // (see nonAutomatableParamValueChanged), so its targets are never overwritten by normal ones.
    followingHostValues.store (true);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        // An auditioning channel's filters hold band targets, so host changes wait. When the
        // audition ends, applyAudition restores the filters from the model and rechecks each value
        // against the host.
        if (auditionFilter[channel].load() != AUDITION_OFF)
            continue;

        bool changed = false;

        for (int which = 0; which < numFollowed; ++which)
        {
            auto& f = followed[channel][which];

            if (f.hostParameter == nullptr)
                continue;

            const auto serial = f.hostParameter->getHostValueSerial();
            // The flag is cleared even when the serial has not moved, so each recheck request
            // costs exactly one rewrite.
            const auto recheck = f.recheck.exchange (false);

            if (serial == f.seenSerial && !recheck)
                continue;

            f.seenSerial = serial;
            // The host value is normalised, so it is converted to real units first. The slopes
            // then go through slopeIndex in writeFollowedValue.
            writeFollowedValue (channel, which, f.hostParameter->getRange().convertFrom0to1 ((double) f.hostParameter->getValue()));
            changed = true;
        }

        // The channel is flagged once, after all four values, and only if one of them changed.
        if (changed)
            markChannel (channel);
    }

    // Lowered only after both channels are done, so a band start that is waiting resumes after the
    // whole pass.
    followingHostValues.store (false);
}

void XZVE_DspEqManager::recheckFollowedValue (int channel, int which, double modelValue)
{
    auto& f = followed[channel][which];

    // An exact float comparison. Any difference, even from rounding, makes the audio thread take
    // the host value once more.
    if (f.hostParameter != nullptr && f.hostParameter->getValue() != f.hostParameter->normalisedFromReal (modelValue))
        f.recheck.store (true);
}

//==============================================================================
void XZVE_DspEqManager::nonAutomatableParamValueChanged (int id, juce::var newValue)
{
    if (id != FILTER_AUDITION_LEFT && id != FILTER_AUDITION_RIGHT)
        return;

    const int channel = id == FILTER_AUDITION_LEFT ? 0 : 1;
    const int band = (int) newValue;

    // A repeated band is dropped. So the initial AUDITION_OFF sent at registration writes nothing.
    if (band == auditionFilter[channel].load())
        return;

    // Stored before waiting, so any pass that starts from now on skips this channel. The wait only
    // has to outlast a pass that has already read the old band.
    auditionFilter[channel].store (band);

    // A band's targets must not be overwritten by normal ones the audio thread is writing right now.
    if (band != AUDITION_OFF)
        while (followingHostValues.load())
            std::this_thread::yield();

    applyAudition (channel, band);
}

void XZVE_DspEqManager::applyAudition (int channel, int band)
{
    // Each CH2 id is taken as its CH1 id plus one.
    const int hpfFrequencyId = DSP_HPF_FREQUENCY_CH1 + channel;
    const int hpfSlopeId = DSP_HPF_SLOPE_CH1 + channel;
    const int lpfFrequencyId = DSP_LPF_FREQUENCY_CH1 + channel;
    const int lpfSlopeId = DSP_LPF_SLOPE_CH1 + channel;

    switch (band)
    {
        // Restores all four targets from the model. It rechecks the host for writes skipped during
        // the audition, then unmutes and marks both channels, because a band on either one may
        // have muted the other.
        case AUDITION_OFF:
            writeHpfFrequency (channel, value (hpfFrequencyId));
            writeHpfSlope (channel, slopeIndex (hpfSlopeId, value (hpfSlopeId)));
            writeLpfFrequency (channel, value (lpfFrequencyId));
            writeLpfSlope (channel, slopeIndex (lpfSlopeId, value (lpfSlopeId)));

            for (int which = 0; which < numFollowed; ++which)
                recheckFollowedValue (channel, which, value (followedId (channel, which)));

            for (int c = 0; c < numChannels; ++c)
                setMuted (c, false);

            for (int c = 0; c < numChannels; ++c)
                markChannel (c);

            return;

        // The high-pass stage is off, and the low-pass takes the high-pass corner and slope, so
        // the region below that corner is heard.
        case AUDITION_HPF:
            writeHpfSlope (channel, slopeOff);
            writeLpfFrequency (channel, value (hpfFrequencyId));
            writeLpfSlope (channel, slopeIndexOrOne (hpfSlopeId, value (hpfSlopeId)));
            break;

        case AUDITION_LPF:
            writeHpfFrequency (channel, value (lpfFrequencyId));
            writeHpfSlope (channel, slopeIndexOrOne (lpfSlopeId, value (lpfSlopeId)));
            writeLpfSlope (channel, slopeOff);
            break;

        // Both lo bands sound the same region. With LO HZ at 100, the low-pass sits at 150 at 12
        // dB/oct.
        case AUDITION_LO_BOOST:
        case AUDITION_LO_CUT:
        {
            const int loHzId = LO_HZ_CH1 + channel;
            writeHpfSlope (channel, slopeOff);
            writeLpfFrequency (channel, snap (loHzId, value (loHzId)) + loBandOffset);
            writeLpfSlope (channel, slope12);
            break;
        }

        case AUDITION_HI_BOOST:
        {
            const int khzId = HI_BOOST_KHZ_CH1 + channel;
            writeHiBoostBand (channel, snap (khzId, value (khzId)), value (HI_BOOST_CURVE_CH1 + channel));
            break;
        }

        // A snapped value of 10000 puts the high-pass at 9800. Once the knob moves,
        // paramValueChanged places it 2000 below instead.
        case AUDITION_HI_CUT:
        {
            const int khzId = HI_CUT_KHZ_CH1 + channel;
            writeHpfFrequency (channel, snap (khzId, value (khzId)) - hiCutAuditionOffset);
            writeHpfSlope (channel, slope12);
            writeLpfSlope (channel, slopeOff);
            break;
        }

        // An unknown band stays stored, so followHostValues keeps skipping this channel until
        // AUDITION_OFF arrives.
        default:
            // Not a band: remembered, but no filter changes.
            return;
    }

    markChannel (channel);

    // When linked, the other channel keeps playing through its own unchanged filters.
    if (!isLinked())
        mute (1 - channel);
}

//==============================================================================
void XZVE_DspEqManager::paramValueChanged (AutomatableParamListener* source, int id, float newValue)
{
    // Changes this object sent itself are dropped.
    if (source == this)
        return;

    // A host write to a followed value of a channel in normal mode has reached the filters from the audio
    // thread already, with the host's latest value; the model's copy may be older by now.
    if (source != nullptr)
    {
        // This match only applies in normal mode. During an audition followHostValues skips the
        // channel, so the message thread must handle the value.
        for (int channel = 0; channel < numChannels; ++channel)
            for (int which = 0; which < numFollowed; ++which)
                if (followedId (channel, which) == id && source == followed[channel][which].hostParameter
                    && auditionFilter[channel].load() == AUDITION_OFF)
                    return;
    }

    paramValueChanged (id, newValue);
}

void XZVE_DspEqManager::paramValueChanged (int id, float newValue)
{
    const auto v = (double) newValue;

    if (id == CHANNEL_LINKED)
    {
        // Unlinking while one channel auditions silences the other; linking leaves a mute in place
        // until the audition ends.
        if (ZVEqParamsManager::roundHalfEven (v) != 0)
            return;

        // Left is checked first, so if both channels audition, only the right channel is muted.
        if (auditionFilter[0].load() != AUDITION_OFF)
            mute (1);
        else if (auditionFilter[1].load() != AUDITION_OFF)
            mute (0);

        return;
    }

    // CH2 ids select channel 1. Any other id, such as an audition id, returns at the default.
    int channel = 0;

    switch (id)
    {
        case LO_HZ_CH2:
        case HI_BOOST_CURVE_CH2:
        case HI_BOOST_KHZ_CH2:
        case HI_CUT_KHZ_CH2:
        case DSP_HPF_FREQUENCY_CH2:
        case DSP_HPF_SLOPE_CH2:
        case DSP_LPF_FREQUENCY_CH2:
        case DSP_LPF_SLOPE_CH2:
            channel = 1;
            break;

        case LO_HZ_CH1:
        case HI_BOOST_CURVE_CH1:
        case HI_BOOST_KHZ_CH1:
        case HI_CUT_KHZ_CH1:
        case DSP_HPF_FREQUENCY_CH1:
        case DSP_HPF_SLOPE_CH1:
        case DSP_LPF_FREQUENCY_CH1:
        case DSP_LPF_SLOPE_CH1:
            break;

        default:
            return;
    }

    const int band = auditionFilter[channel].load();
    // Maps a CH2 id to its CH1 counterpart, so one case serves both channels. For example,
    // DSP_LPF_SLOPE_CH2 minus 1 gives DSP_LPF_SLOPE_CH1.
    const int first = id - channel;

    switch (first)
    {
        // Moves the band only while a lo band is auditioned. Otherwise LO HZ does not touch the
        // filters.
        case LO_HZ_CH1:
            if (band != AUDITION_LO_BOOST && band != AUDITION_LO_CUT)
                return;

            writeHpfSlope (channel, slopeOff);
            writeLpfSlope (channel, slope12);
            writeLpfFrequency (channel, snap (id, v) + loBandOffset);
            break;

        case HI_BOOST_CURVE_CH1:
            if (band != AUDITION_HI_BOOST)
                return;

            // A curve change recomputes the band with the model's KHz. A KHz change, below, uses
            // the model's curve.
            writeHiBoostBand (channel, snap (HI_BOOST_KHZ_CH1 + channel, value (HI_BOOST_KHZ_CH1 + channel)), v);
            break;

        case HI_BOOST_KHZ_CH1:
            if (band != AUDITION_HI_BOOST)
                return;

            writeHiBoostBand (channel, snap (id, v), value (HI_BOOST_CURVE_CH1 + channel));
            break;

        case HI_CUT_KHZ_CH1:
            if (band != AUDITION_HI_CUT)
                return;

            writeLpfSlope (channel, slopeOff);
            writeHpfFrequency (channel, snap (id, v) - hiCutFollowOffset);
            writeHpfSlope (channel, slope12);
            break;

        case DSP_HPF_FREQUENCY_CH1:
            // During an HPF audition, the moved frequency becomes the low-pass corner. In normal
            // mode it goes straight to the high-pass. Under any other band it is ignored, and
            // applyAudition picks it up from the model when that band ends.
            if (band == AUDITION_HPF)
            {
                writeHpfSlope (channel, slopeOff);
                writeLpfFrequency (channel, v);
                writeLpfSlope (channel, slopeIndexOrOne (DSP_HPF_SLOPE_CH1 + channel, value (DSP_HPF_SLOPE_CH1 + channel)));
            }
            else if (band == AUDITION_OFF)
            {
                writeHpfFrequency (channel, v);
                // which 0 is HPF frequency. Slope and LPF use 1, 2 and 3 below.
                recheckFollowedValue (channel, 0, v);
            }
            else
            {
                return;
            }
            break;

        case DSP_HPF_SLOPE_CH1:
            if (band == AUDITION_HPF)
            {
                writeHpfSlope (channel, slopeOff);
                writeLpfSlope (channel, slopeIndexOrOne (id, v));
                writeLpfFrequency (channel, value (DSP_HPF_FREQUENCY_CH1 + channel));
            }
            else if (band == AUDITION_OFF)
            {
                writeHpfSlope (channel, slopeIndex (id, v));
                recheckFollowedValue (channel, 1, v);
            }
            else
            {
                return;
            }
            break;

        case DSP_LPF_FREQUENCY_CH1:
            if (band == AUDITION_LPF)
            {
                writeLpfSlope (channel, slopeOff);
                writeHpfSlope (channel, slopeIndexOrOne (DSP_LPF_SLOPE_CH1 + channel, value (DSP_LPF_SLOPE_CH1 + channel)));
                writeHpfFrequency (channel, v);
            }
            else if (band == AUDITION_OFF)
            {
                writeLpfFrequency (channel, v);
                recheckFollowedValue (channel, 2, v);
            }
            else
            {
                return;
            }
            break;

        case DSP_LPF_SLOPE_CH1:
            if (band == AUDITION_LPF)
            {
                writeLpfSlope (channel, slopeOff);
                writeHpfSlope (channel, slopeIndexOrOne (id, v));
                writeHpfFrequency (channel, value (DSP_LPF_FREQUENCY_CH1 + channel));
            }
            else if (band == AUDITION_OFF)
            {
                writeLpfSlope (channel, slopeIndex (id, v));
                recheckFollowedValue (channel, 3, v);
            }
            else
            {
                return;
            }
            break;

        default:
            return;
    }

    // Reached only by the cases that wrote something. The early returns leave the channel
    // unflagged.
    markChannel (channel);
}
