#pragma once

// A small writer of first-generation archives for tests: it writes the records the way the text archive
// lays them out, so fixtures are built from values instead of copied files.
#include "io/src/dataClasses/DVIORecords.h"
#include "io/src/utils/StringHelper.h"

#include <cstdio>
#include <set>
#include <string>

namespace dviotest {

// The class versions a file was written with.
struct Versions
{
    unsigned group = 1;
    unsigned channel = 2;
    unsigned event = 1;
};

class ArchiveWriter
{
public:
    explicit ArchiveWriter(unsigned libraryVersion = 14, Versions versions = {},
                           const std::string& signature = "serialization::archive")
        : m_library(libraryVersion), m_versions(versions)
    {
        bytes(signature);
        num(libraryVersion);
    }

    const std::string& text() const { return m_text; }

    void num(long long v) { token(std::to_string(v)); }
    void real(float v)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
        token(buffer);
    }
    void bytes(const std::string& b)
    {
        token(std::to_string(b.size()));
        m_text += b;
        m_text += ' ';
    }
    void wide(const std::wstring& w) { bytes(KV::DVIO::StringHelper::convertWStringToUtf8(w)); }
    // Tracking level and class version, the first time a class occurs.
    void preamble(const char* cls, unsigned version)
    {
        if (m_seen.insert(cls).second) {
            num(0);
            num(version);
        }
    }
    void vectorHead(std::size_t count)
    {
        num(static_cast<long long>(count));
        if (m_library > 3) num(0);
    }

    void write(const KV::DVIO::Event& e)
    {
        preamble("Event", m_versions.event);
        num(e.ticks), num(e.channel), num(e.note), num(e.vel), num(e.duration);
        if (m_versions.event >= 1) num(e.firstPattern), num(e.lastPattern);
    }
    void write(const KV::DVIO::Pattern& p)
    {
        preamble("Pattern", 0);
        num(p.ticklength), num(p.bars), wide(p.label), real(p.unusedFloat), num(p.unusedCount);
        vectorOf(p.event);
    }
    void write(const KV::DVIO::Zone& z)
    {
        preamble("Zone", 0);
        wide(z.name), wide(z.filename);
        for (int v : {z.samrate, z.frames, z.start, z.end, z.loopstart, z.loopend, z.attack, z.decay,
                      z.rootkey, z.highkey, z.lowkey, z.highvel, z.lowvel})
            num(v);
        real(z.pan), real(z.tune), real(z.vol);
    }
    void write(const KV::DVIO::Channel& c)
    {
        preamble("Channel", m_versions.channel);
        num(c.octavestate), wide(c.name);
        if (m_versions.channel >= 2) wide(c.path);
        num(c.mute), num(c.mutefx1), num(c.mutefx2), num(c.note), num(c.velocity);
        real(c.volume), real(c.pan), real(c.pitch);
        num(c.oneshot), num(c.chokegroup), real(c.glide), num(c.voicesetting), num(c.arp), num(c.unused1),
            num(c.unused2);
        strings(c.browserow);
        if (m_versions.channel >= 1) strings(c.samhist);
        vectorOf(c.zone);
    }
    void write(const KV::DVIO::Group& g)
    {
        preamble("Group", m_versions.group);
        num(g.contenttype), num(g.inputmode), wide(g.name), num(g.mute), num(g.mutefx1), num(g.mutefx2);
        real(g.volume), real(g.pan), num(g.unused1);
        vectorOf(g.pattern);
        num(g.curchannel);
        vectorOf(g.padchan);
        write(g.keychan);
        write(g.audiochan);
        if (m_versions.group < 1) return;
        wide(g.pathname), num(g.eventList);
        vectorOf(g.eventDV);
        num(g.currentPattern), num(g.unused2);
        vectorOf(g.patternInfo);
    }
    void write(const KV::DVIO::Effects::tEffect& t)
    {
        preamble("tEffect", 0);
        real(t.mix), real(t.x), real(t.y);
    }
    void write(const KV::DVIO::Effects& e)
    {
        preamble("Effects", 0);
        num(e.curfx);
        vectorOf(e.efx);
        for (float v : e.delay) real(v);
        for (float v : e.chorus) real(v);
        for (float v : e.flanger) real(v);
        num(e.flangerInvert), real(e.flangerFeedback);
        for (float v : e.lofi) real(v);
        for (float v : e.lowpass) real(v);
        for (float v : e.bandpass) real(v);
        for (float v : e.highpass) real(v);
    }
    void write(const KV::DVIO::Project& p)
    {
        preamble("Project", 0);
        num(p.conttype), wide(p.phoneid), wide(p.projname), wide(p.filename), wide(p.artist), wide(p.genre);
        real(p.bpm), real(p.swing), real(p.threshold), real(p.tssec), num(p.tsmin), num(p.curscene),
            num(p.curgroup);
        vectorOf(p.group);
        vectorOf(p.efx);
    }

private:
    void token(const std::string& t)
    {
        m_text += t;
        m_text += ' ';
    }
    template <class T> void vectorOf(const std::vector<T>& v)
    {
        vectorHead(v.size());
        for (const T& item : v) write(item);
    }
    void strings(const std::vector<std::string>& v)
    {
        vectorHead(v.size());
        for (const std::string& s : v) bytes(s);
    }

    unsigned m_library;
    Versions m_versions;
    std::set<std::string> m_seen;
    std::string m_text;
};

template <class Record>
std::string archiveOf(const Record& record, Versions versions = {}, unsigned library = 14)
{
    ArchiveWriter writer(library, versions);
    writer.write(record);
    return writer.text();
}

} // namespace dviotest
