/*
 * Keeps an effect slot's positions, derives the parameter blocks from them, and moves both to and
 * from XML. Setting an effect's values updates its position entry and its block together, whereas
 * reading takes the blocks as the file has them and derives nothing. Choosing the current effect
 * is a separate step, except that a number without an effect clears it.
 */
#include "io/src/dataClasses/Effects.h"

#include "io/src/utils/XmlArchive.h"

namespace KV::DVIO2 {

void Effects::tEffect::Serialize(XmlArchive& ar, int)
{
    const tEffect t;
    // The mix is stored under "min"; another name here would make existing files read back with
    // the default mix of 1.
    ar.Serialize("min", mix, t.mix);
    ar.Serialize("x", x, t.x);
    ar.Serialize("y", y, t.y);
}

void Effects::setFXValues(int effect, float mix, float x, float y)
{
    // A number outside 0 to 7 leaves the stored positions alone but still clears the current
    // effect. Number 0 passes this test, so its positions are stored before the default case
    // clears the current effect.
    if (effect < 0 || effect >= kCount) {
        curfx = kNone;
        return;
    }
    // The list is a public vector and may be shorter than the effect number needs; the write below
    // relies on all eight entries.
    if (efx.size() < static_cast<std::size_t>(kCount)) efx.resize(kCount);
    efx[static_cast<std::size_t>(effect)] = {mix, x, y};
    switch (effect) {
    case kDelay:
        delay.time = x * 8.999f;
        delay.outmix = mix * 0.5f * 100.0f;
        // Maps y from 0..1 onto 20..80, so 0.5 gives 50.
        delay.feedamt = (y * 0.6f + 0.2f) * 100.0f;
        break;
    case kChorus:
        chorus.outmix = mix * 100.0f;
        chorus.modrate = x * 0.878f * 100.0f;
        chorus.modamt = y * 100.0f;
        break;
    case kFlanger:
        flanger.amount = x * 100.0f;
        flanger.freqcenter = y * 100.0f;
        flanger.outmix = mix * 100.0f;
        break;
    case kLofi:
        lofi.outmix = mix * 100.0f;
        // Both lo-fi values run backwards: x at 0 gives 44.1 and at 1 gives 0, and y at 0.5 gives
        // 6.
        lofi.samrate = (1.0f - x) * 44.1f;
        lofi.bircrush = (1.0f - y) * 12.0f;
        break;
    case kLowpass:
    case kBandpass:
    case kHighpass: {
        Filter& f = effect == kLowpass ? lowpass : effect == kBandpass ? bandpass : highpass;
        // The fourth power spends most of the travel on low values: x at 0 gives 150, at 0.5 about
        // 924 and at 1 gives 12540.
        f.cutoff = x * x * x * x * 12390.0f + 150.0f;
        f.res = y * 0.5f * 100.0f + 0.3f;
        break;
    }
    default:
        curfx = kNone;
        break;
    }
}

void Effects::getFXValues(int effect, float& mix, float& x, float& y) const
{
    // Tests the list's real size, not kCount, because the list may be short.
    const tEffect e = effect >= 0 && static_cast<std::size_t>(effect) < efx.size()
                          ? efx[static_cast<std::size_t>(effect)]
                          : tEffect{};
    mix = e.mix;
    x = e.x;
    y = e.y;
}

void Effects::Serialize(XmlArchive& ar, int version)
{
    ar.Serialize("curfx", curfx, 0);
    ar.SerializeVector("efx", version, efx);
    // A short list (a damaged or foreign file) is completed with the construction values.
    if (!ar.IsWriting() && efx.size() < static_cast<std::size_t>(kCount)) efx.resize(kCount);
    {
        XmlArchive c = ar.OpenChildElement("delay");
        // A missing delay attribute keeps the value already held, while in the blocks below it
        // becomes zero or false.
        c.Serialize("time", delay.time, delay.time);
        c.Serialize("outmix", delay.outmix, delay.outmix);
        c.Serialize("feedamt", delay.feedamt, delay.feedamt);
        c.Serialize("offset", delay.offset, delay.offset);
        c.Serialize("cross", delay.cross, delay.cross);
        c.Serialize("color", delay.color, delay.color);
        c.Serialize("split", delay.split, delay.split);
        c.Serialize("stereo", delay.stereo, delay.stereo);
        c.Serialize("fine", delay.fine, delay.fine);
    }
    {
        XmlArchive c = ar.OpenChildElement("chorus");
        c.Serialize("outmix", chorus.outmix, 0.0f);
        c.Serialize("modrate", chorus.modrate, 0.0f);
        c.Serialize("modamt", chorus.modamt, 0.0f);
    }
    {
        XmlArchive c = ar.OpenChildElement("flanger");
        c.Serialize("modspeed", flanger.modspeed, 0.0f);
        c.Serialize("freqcenter", flanger.freqcenter, 0.0f);
        c.Serialize("outmix", flanger.outmix, 0.0f);
        c.Serialize("stereo", flanger.stereo, 0.0f);
        c.Serialize("amount", flanger.amount, 0.0f);
        c.Serialize("invert", flanger.invert, false);
        c.Serialize("feedback", flanger.feedback, 0.0f);
    }
    {
        XmlArchive c = ar.OpenChildElement("lofi");
        c.Serialize("resamsmooth", lofi.resamsmooth, 0.0f);
        c.Serialize("stereo", lofi.stereo, 0.0f);
        c.Serialize("outmix", lofi.outmix, 0.0f);
        c.Serialize("samrate", lofi.samrate, 0.0f);
        c.Serialize("bircrush", lofi.bircrush, 0.0f);
    }
    const auto filter = [&ar](const char* name, Filter& f) {
        XmlArchive c = ar.OpenChildElement(name);
        c.Serialize("cutoff", f.cutoff, 0.0f);
        c.Serialize("res", f.res, 0.0f);
        c.Serialize("mod", f.mod, 0.0f);
    };
    filter("lowpass", lowpass);
    filter("bandpass", bandpass);
    filter("highpass", highpass);
    // Leaves before the child is opened, so a slot without a reverb gets no such element. Anything
    // added after this line would be skipped for those slots too, so other fields belong above it.
    if (ar.IsWriting() && !reverb.present) return;
    XmlArchive c = ar.OpenChildElement("reverb");
    // On reading, this records whether the file had the element, and so whether a later write will
    // produce it again.
    reverb.present = c.IsValid();
    c.Serialize("current", reverb.current, false);
    reverb.values.Serialize(c, version);
}

} // namespace KV::DVIO2
