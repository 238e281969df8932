// How the first-generation records read themselves from their text archive, and the file entry points.
#include "io/src/dataClasses/DVIORecords.h"

#include "io/src/utils/PortableTextInputArchive.h"

#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/level.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/version.hpp>

#include <fstream>
#include <locale>
#include <sstream>

#define DVIO_RECORD_TRAITS(T)                                                                                \
    BOOST_CLASS_VERSION(T, T::kClassVersion)                                                                 \
    BOOST_CLASS_TRACKING(T, boost::serialization::track_never)

DVIO_RECORD_TRAITS(KV::DVIO::Event)
DVIO_RECORD_TRAITS(KV::DVIO::Pattern)
DVIO_RECORD_TRAITS(KV::DVIO::Zone)
DVIO_RECORD_TRAITS(KV::DVIO::Channel)
DVIO_RECORD_TRAITS(KV::DVIO::Group)
DVIO_RECORD_TRAITS(KV::DVIO::Effects::tEffect)
DVIO_RECORD_TRAITS(KV::DVIO::Effects)
DVIO_RECORD_TRAITS(KV::DVIO::Project)

namespace KV::DVIO {

// A vector, read as the archive library writes one: the archive's own class preamble (tracking level and
// class version) the first time a vector of an element type occurs, then the element count, an item
// version from library version 4 on, and the elements. The count is believed only as far as the input
// still holds bytes; elements are appended as they are read. Found by argument-dependent lookup from the
// library's serializer, so `archive >> vector` arrives here.
template <class T> void serialize(PortableTextInputArchive& archive, std::vector<T>& vector, unsigned)
{
    boost::serialization::collection_size_type count(0);
    archive >> count;
    if (archive.get_library_version() > boost::archive::library_version_type(3)) {
        boost::serialization::item_version_type itemVersion(0);
        archive >> itemVersion;
    }
    archive.checkCount(count);
    std::vector<T> fresh;
    for (std::size_t i = 0; i < count; ++i) {
        T item{};
        archive >> item;
        fresh.push_back(std::move(item));
    }
    vector = std::move(fresh);
}

namespace {

template <class T> void loadVector(PortableTextInputArchive& archive, std::vector<T>& vector)
{
    archive >> vector;
}

template <class... Fields> void readFields(PortableTextInputArchive& archive, Fields&... fields)
{
    (archive >> ... >> fields);
}

template <std::size_t N> void loadFloats(PortableTextInputArchive& archive, float (&values)[N])
{
    for (float& value : values) archive >> value;
}

} // namespace

template <> void Event::serialize(PortableTextInputArchive& archive, unsigned version)
{
    readFields(archive, ticks, channel, note, vel, duration);
    if (version >= 1) readFields(archive, firstPattern, lastPattern);
}

template <> void Pattern::serialize(PortableTextInputArchive& archive, unsigned)
{
    readFields(archive, ticklength, bars, label, unusedFloat, unusedCount);
    loadVector(archive, event);
}

template <> void Zone::serialize(PortableTextInputArchive& archive, unsigned)
{
    readFields(archive, name, filename, samrate, frames, start, end, loopstart, loopend, attack, decay,
               rootkey, highkey, lowkey, highvel, lowvel, pan, tune, vol);
}

template <> void Channel::serialize(PortableTextInputArchive& archive, unsigned version)
{
    readFields(archive, octavestate, name);
    if (version >= 2) readFields(archive, path);
    readFields(archive, mute, mutefx1, mutefx2, note, velocity, volume, pan, pitch, oneshot, chokegroup,
               glide, voicesetting, arp, unused1, unused2);
    loadVector(archive, browserow);
    if (version >= 1) loadVector(archive, samhist);
    loadVector(archive, zone);
}

template <> void Group::serialize(PortableTextInputArchive& archive, unsigned version)
{
    readFields(archive, contenttype, inputmode, name, mute, mutefx1, mutefx2, volume, pan, unused1);
    loadVector(archive, pattern);
    readFields(archive, curchannel);
    loadVector(archive, padchan);
    readFields(archive, keychan, audiochan);
    if (version < 1) return;
    readFields(archive, pathname, eventList);
    loadVector(archive, eventDV);
    readFields(archive, currentPattern, unused2);
    loadVector(archive, patternInfo);
}

template <> void Effects::tEffect::serialize(PortableTextInputArchive& archive, unsigned)
{
    readFields(archive, mix, x, y);
}

template <> void Effects::serialize(PortableTextInputArchive& archive, unsigned)
{
    readFields(archive, curfx);
    loadVector(archive, efx);
    loadFloats(archive, delay);
    loadFloats(archive, chorus);
    loadFloats(archive, flanger);
    readFields(archive, flangerInvert, flangerFeedback);
    loadFloats(archive, lofi);
    loadFloats(archive, lowpass);
    loadFloats(archive, bandpass);
    loadFloats(archive, highpass);
}

template <> void Project::serialize(PortableTextInputArchive& archive, unsigned)
{
    readFields(archive, conttype, phoneid, projname, filename, artist, genre, bpm, swing, threshold, tssec,
               tsmin, curscene, curgroup);
    loadVector(archive, group);
    loadVector(archive, efx);
}

namespace {

// Parses into a fresh record and hands it over only when the whole record was read.
template <class Record> bool readRecord(Record& record, std::istream& in, std::string& error)
{
    try {
        in.imbue(std::locale::classic()); // numbers are written without grouping or local decimal marks
        PortableTextInputArchive archive(in);
        Record fresh;
        archive >> fresh;
        record = std::move(fresh);
        return true;
    } catch (const boost::archive::archive_exception& e) {
        error = e.what();
    } catch (const std::exception&) {}
    return false;
}

} // namespace

template <class Record> bool serializeFromFile(Record& record, const char* path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        error = "Can't open file";
        return false;
    }
    return readRecord(record, file, error);
}

template <class Record> bool serializeFromBytes(Record& record, const std::string& bytes, std::string& error)
{
    std::istringstream in(bytes, std::ios::binary);
    return readRecord(record, in, error);
}

template bool serializeFromFile(Project&, const char*, std::string&);
template bool serializeFromFile(Group&, const char*, std::string&);
template bool serializeFromFile(Channel&, const char*, std::string&);
template bool serializeFromBytes(Project&, const std::string&, std::string&);
template bool serializeFromBytes(Group&, const std::string&, std::string&);
template bool serializeFromBytes(Channel&, const std::string&, std::string&);

} // namespace KV::DVIO
