// The records of first-generation files as their writer saved them, field by field in the order the file
// format gives, saved through the archive library. Each record type carries the class version it is
// written with as a template argument, so one test can write every version the reader must take.
#include "tests/io/src/dataClasses/DVIOArchiveWriter.h"

#include "io/src/utils/StringHelper.h"

#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/traits.hpp>
#include <boost/serialization/vector.hpp>

#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_text_oarchive.ipp>
#include <boost/archive/impl/text_oarchive_impl.ipp>

#include <sstream>
#include <type_traits>

namespace dviotest {

// Library versions 1 to 3 wrote no item version after a vector's count; otherwise this is the text archive.
class OldTextOArchive : public boost::archive::text_oarchive_impl<OldTextOArchive>
{
public:
    // The header is suppressed because write puts its own in front, with the library number the
    // test asked for.
    explicit OldTextOArchive(std::ostream& out)
        : boost::archive::text_oarchive_impl<OldTextOArchive>(out, boost::archive::no_header)
    {}

protected:
    // The library's base classes call the protected save overloads of this class, so they need
    // access to them.
    friend class boost::archive::detail::interface_oarchive<OldTextOArchive>;
    friend class boost::archive::basic_text_oarchive<OldTextOArchive>;
    friend class boost::archive::save_access;
    using boost::archive::text_oarchive_impl<OldTextOArchive>::save;
    // Takes the item version and writes nothing, which leaves the element data right after the
    // count. Declaring save here hides the inherited overloads, so the using line above is needed
    // for every other type to be written as usual.
    void save(const boost::serialization::item_version_type&) {}
};

} // namespace dviotest

namespace boost::archive {
// The library supplies these members ready-built only for its own archive types. For a new one
// they must be instantiated here, from the .ipp files included above, or the program does not
// link.
template class detail::archive_serializer_map<dviotest::OldTextOArchive>;
template class basic_text_oarchive<dviotest::OldTextOArchive>;
template class text_oarchive_impl<dviotest::OldTextOArchive>;
} // namespace boost::archive

namespace dviotest {

namespace {

using namespace KV::DVIO;

// A record type with its class version; never tracked, as the files have no object identifiers.
template <class Self, unsigned Version>
using Record = boost::serialization::traits<Self, boost::serialization::object_class_info,
                                            boost::serialization::track_never, Version>;

std::string utf8(const std::wstring& text)
{
    return StringHelper::convertWStringToUtf8(text);
}

// Wraps each element in its output type. The wrappers keep pointers into `in`, so that vector must
// outlive the result and must not be resized meanwhile.
template <class Out, class In> std::vector<Out> each(const std::vector<In>& in)
{
    return std::vector<Out>(in.begin(), in.end());
}

// Like the other Out types, this holds only a pointer to the record and no copy, and serves for a
// single save while that record is alive.
template <unsigned E> struct OutEvent : Record<OutEvent<E>, E>
{
    OutEvent(const Event& in) : e(&in) {}
    const Event* e;
    template <class A> void save(A& ar, unsigned) const
    {
        ar << e->ticks << e->channel << e->note << e->vel << e->duration;
        // A version 0 event ends after its duration. The constant condition removes the two extra
        // fields at compile time, so the layout always agrees with the version in the base class.
        if constexpr (E >= 1) ar << e->firstPattern << e->lastPattern;
    }
    // Routes the library's serialize call to save for an output archive; load is an empty
    // counterpart, as nothing is read through these types.
    BOOST_SERIALIZATION_SPLIT_MEMBER()
    template <class A> void load(A&, unsigned) {}
};

// The pattern itself stays at class version 0; E is only passed on to the events inside it.
template <unsigned E> struct OutPattern : Record<OutPattern<E>, 0>
{
    OutPattern(const Pattern& in) : p(&in) {}
    const Pattern* p;
    template <class A> void save(A& ar, unsigned) const
    {
        const std::vector<OutEvent<E>> events = each<OutEvent<E>>(p->event);
        // The stream holds no field names, so position alone tells a reader what a value is.
        // Reordering these would produce a different format.
        ar << p->ticklength << p->bars << utf8(p->label) << p->unusedFloat << p->unusedCount << events;
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
    template <class A> void load(A&, unsigned) {}
};

struct OutZone : Record<OutZone, 0>
{
    OutZone(const Zone& in) : z(&in) {}
    const Zone* z;
    template <class A> void save(A& ar, unsigned) const
    {
        ar << utf8(z->name) << utf8(z->filename) << z->samrate << z->frames << z->start << z->end
           << z->loopstart << z->loopend << z->attack << z->decay << z->rootkey << z->highkey << z->lowkey
           << z->highvel << z->lowvel << z->pan << z->tune << z->vol;
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
    template <class A> void load(A&, unsigned) {}
};

// C adds fields in two places. Version 1 puts samhist just before the zones, and version 2 also
// puts the path right after the name, so a version 1 channel goes from its name straight to the
// mute flag.
template <unsigned C> struct OutChannel : Record<OutChannel<C>, C>
{
    OutChannel(const Channel& in) : c(&in) {}
    const Channel* c;
    template <class A> void save(A& ar, unsigned) const
    {
        ar << c->octavestate << utf8(c->name);
        if constexpr (C >= 2) ar << utf8(c->path);
        ar << c->mute << c->mutefx1 << c->mutefx2 << c->note << c->velocity << c->volume << c->pan << c->pitch
           << c->oneshot << c->chokegroup << c->glide << c->voicesetting << c->arp << c->unused1 << c->unused2
           << c->browserow;
        if constexpr (C >= 1) ar << c->samhist;
        const std::vector<OutZone> zones = each<OutZone>(c->zone);
        ar << zones;
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
    template <class A> void load(A&, unsigned) {}
};

// Needs all three versions because it contains channels and events. The archive stores a class's
// version once, with the first object of that class, so all channels in one file share C and all
// events share E.
template <unsigned G, unsigned C, unsigned E> struct OutGroup : Record<OutGroup<G, C, E>, G>
{
    OutGroup(const Group& in) : g(&in) {}
    const Group* g;
    template <class A> void save(A& ar, unsigned) const
    {
        const std::vector<OutPattern<E>> patterns = each<OutPattern<E>>(g->pattern);
        const std::vector<OutChannel<C>> pads = each<OutChannel<C>>(g->padchan);
        const OutChannel<C> keys(g->keychan);
        const OutChannel<C> audio(g->audiochan);
        ar << g->contenttype << g->inputmode << utf8(g->name) << g->mute << g->mutefx1 << g->mutefx2
           << g->volume << g->pan << g->unused1 << patterns << g->curchannel << pads << keys << audio;
        // The version 1 fields form one block at the end, so a version 0 group is the same text
        // without it.
        if constexpr (G >= 1) {
            const std::vector<OutEvent<E>> events = each<OutEvent<E>>(g->eventDV);
            const std::vector<OutPattern<E>> info = each<OutPattern<E>>(g->patternInfo);
            ar << utf8(g->pathname) << g->eventList << events << g->currentPattern << g->unused2 << info;
        }
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
    template <class A> void load(A&, unsigned) {}
};

struct OutEffect : Record<OutEffect, 0>
{
    OutEffect(const Effects::tEffect& in) : t(&in) {}
    const Effects::tEffect* t;
    template <class A> void save(A& ar, unsigned) const { ar << t->mix << t->x << t->y; }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
    template <class A> void load(A&, unsigned) {}
};

struct OutEffects : Record<OutEffects, 0>
{
    OutEffects(const Effects& in) : e(&in) {}
    const Effects* e;
    template <class A> void save(A& ar, unsigned) const
    {
        // The effect values go out as a vector, with a count in front.
        const std::vector<OutEffect> values = each<OutEffect>(e->efx);
        ar << e->curfx << values;
        // Delay, chorus and flanger floats, the flanger's invert flag and feedback, lo-fi, three filters.
        for (float v : e->delay) ar << v;
        // Written value by value, these arrays carry no count. Their lengths are therefore part of
        // the format, and changing one in Effects would shift every value after it.
        for (float v : e->chorus) ar << v;
        for (float v : e->flanger) ar << v;
        ar << e->flangerInvert << e->flangerFeedback;
        for (float v : e->lofi) ar << v;
        for (float v : e->lowpass) ar << v;
        for (float v : e->bandpass) ar << v;
        for (float v : e->highpass) ar << v;
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
    template <class A> void load(A&, unsigned) {}
};

// The project has class version 0 and takes the three versions only to hand them to its groups;
// the effects do not depend on them.
template <unsigned G, unsigned C, unsigned E> struct OutProject : Record<OutProject<G, C, E>, 0>
{
    OutProject(const Project& in) : p(&in) {}
    const Project* p;
    template <class A> void save(A& ar, unsigned) const
    {
        const std::vector<OutGroup<G, C, E>> groups = each<OutGroup<G, C, E>>(p->group);
        const std::vector<OutEffects> effects = each<OutEffects>(p->efx);
        ar << p->conttype << utf8(p->phoneid) << utf8(p->projname) << utf8(p->filename) << utf8(p->artist)
           << utf8(p->genre) << p->bpm << p->swing << p->threshold << p->tssec << p->tsmin << p->curscene
           << p->curgroup << groups << effects;
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
    template <class A> void load(A&, unsigned) {}
};

// The text archive writes its own library version into the header; the file gets `library` instead.
template <class Out> std::string write(const Out& record, unsigned library)
{
    std::ostringstream out;
    // Fixes the number format, so that a global locale with digit grouping or a decimal comma
    // cannot change the text.
    out.imbue(std::locale::classic());
    out << "22 serialization::archive " << library << ' ';
    // Each archive lives in its own block and is destroyed before the text is taken, so whatever
    // it writes on closing is included.
    if (library > 3) {
        boost::archive::text_oarchive archive(out, boost::archive::no_header);
        archive << record;
    } else {
        OldTextOArchive archive(out);
        archive << record;
    }
    return out.str();
}

// Calls `f` with `v` as a compile-time constant, clamped to `Max`.
template <unsigned Max, class F> std::string withVersion(unsigned v, F&& f)
{
    // Template arguments must be known at compile time, so this tries Max, Max - 1 and so on until
    // one matches the runtime value. With Max 3, a v of 1 passes 3 and 2 and stops at 1, while a v
    // of 7 stops at once at 3.
    if constexpr (Max == 0) {
        return f(std::integral_constant<unsigned, 0>{});
    } else {
        if (v >= Max) return f(std::integral_constant<unsigned, Max>{});
        return withVersion<Max - 1>(v, std::forward<F>(f));
    }
}

template <template <unsigned, unsigned, unsigned> class Out, class In>
std::string writeVersioned(const In& record, Versions v, unsigned library)
{
    // The + 1 allows one version above the registered one, for files that claim to be newer than
    // the reader. Each step passes an integral_constant, whose type carries the number, so
    // decltype(g)::value can serve as a template argument. All combinations are compiled, so a
    // higher limit multiplies the code generated.
    return withVersion<Group::kClassVersion + 1>(v.group, [&](auto g) {
        return withVersion<Channel::kClassVersion + 1>(v.channel, [&](auto c) {
            return withVersion<Event::kClassVersion + 1>(v.event, [&](auto e) {
                return write(Out<decltype(g)::value, decltype(c)::value, decltype(e)::value>(record),
                             library);
            });
        });
    });
}

} // namespace

std::string archiveOf(const Project& record, Versions versions, unsigned library)
{
    return writeVersioned<OutProject>(record, versions, library);
}

std::string archiveOf(const Group& record, Versions versions, unsigned library)
{
    return writeVersioned<OutGroup>(record, versions, library);
}

std::string archiveOf(const Channel& record, Versions versions, unsigned library)
{
    // A channel holds neither groups nor events, so only versions.channel has an effect here and
    // the other two are ignored.
    return withVersion<Channel::kClassVersion + 1>(
        versions.channel, [&](auto c) { return write(OutChannel<decltype(c)::value>(record), library); });
}

} // namespace dviotest
