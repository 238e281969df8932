/*
 * Writes records with archiveOf, reads them back with serializeFromBytes or serializeFromFile and
 * compares the whole record. The builders below return the same record on every call, so a test
 * calls them once for the input and again for the expected value. Where an older class version
 * lacks fields, asStored first turns the expected record into what such a file can hold. The
 * remaining tests cover input that must be refused, the error text it gives, and how the accessors
 * treat indexes outside the stored lists.
 */
#include "io/src/dataClasses/DVIORecords.h"
#include "tests/io/src/dataClasses/DVIOArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace KV::DVIO;
using dviotest::archiveOf;
using dviotest::Versions;

namespace {

// Start, end and loop points all differ, so two fields read in the wrong order break the
// comparison.
Zone zone(const std::wstring& file, int lowkey)
{
    Zone z;
    z.name = L"Kick";
    z.filename = file;
    z.samrate = 44100, z.frames = 1000, z.start = 10, z.end = 900, z.loopstart = 20, z.loopend = 800;
    z.rootkey = 48, z.highkey = 100, z.lowkey = lowkey, z.highvel = 120, z.lowvel = 3;
    z.pan = 0.25f, z.tune = -1.5f, z.vol = 0.5f;
    return z;
}

// n makes channels distinguishable: it sets the name, path, note and first zone's low key, and odd
// values are muted. channel(2) has note 42, which the accessor test relies on.
Channel channel(int n)
{
    Channel c;
    c.octavestate = 3 + n % 9;
    // The accented letter takes two bytes in UTF-8, so the stored byte count differs from the
    // number of characters.
    c.name = L"Pad \u00e9" + std::to_wstring(n);
    c.path = L"Drumvale Library/Samples/p" + std::to_wstring(n) + L".wav";
    c.mute = n % 2 == 1, c.note = 40 + n, c.velocity = 90, c.volume = 0.3f, c.pan = 0.1f, c.pitch = 2.0f;
    c.oneshot = false, c.chokegroup = true, c.glide = 0.0f, c.voicesetting = 1, c.arp = true;
    c.browserow = {"row a", "row b"};
    c.samhist = {"User Library/Samples/Sample 1.wav"};
    c.zone = {zone(L"Drumvale Library/Samples/k.wav", n), zone(L"x/y.wav", 70)};
    return c;
}

// The list sizes matter to the accessor test: two patterns and three pads, but one entry each in
// eventDV and patternInfo, so index 1 exists in the first two and not in the last two.
Group group(int n)
{
    Group g;
    g.inputmode = n % 3;
    g.name = L"Group";
    g.mute = true, g.volume = 0.6f, g.pan = 0.4f;
    Pattern p;
    p.ticklength = 7680, p.bars = 2, p.label = L"p";
    Event e;
    e.ticks = 960, e.channel = 3, e.note = 61, e.vel = 100, e.duration = 10, e.firstPattern = 0,
    e.lastPattern = 1;
    p.event = {e, e};
    g.pattern = {p, p};
    g.curchannel = 5;
    g.padchan = {channel(0), channel(1), channel(2)};
    g.keychan = channel(16);
    g.audiochan = channel(17);
    g.pathname = L"Drumvale Library/Kits/K.dvgrp";
    g.eventList = true;
    g.eventDV = {e};
    g.currentPattern = 1;
    g.patternInfo = {p};
    return g;
}

Project project()
{
    Project p;
    p.conttype = 2, p.phoneid = L"phone", p.projname = L"Song \u266b", p.filename = L"Song.dvprj";
    p.artist = L"Me", p.genre = L"House", p.bpm = 123.5f, p.swing = 50.0f, p.threshold = 0.25f;
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so a signed 32-bit read
    // would not bring it back.
    p.tssec = 1.5f, p.tsmin = 4000000000u, p.curscene = 1, p.curgroup = 2;
    p.group = {group(0), group(1), group(2), group(3)};
    Effects fx;
    fx.curfx = 3;
    fx.efx[3] = {0.2f, 0.7f, 0.9f};
    fx.delay[0] = 1.0f, fx.flangerInvert = true, fx.highpass[2] = 7.0f;
    // The second entry keeps its defaults and so differs from the first, which shows that the two
    // are neither swapped nor merged.
    p.efx = {fx, Effects{}};
    return p;
}

// The record as a reader of the given class versions sees it: fields the version lacks keep defaults.
Channel asStored(Channel c, const Versions& v)
{
    // The path arrived with channel version 2 and samhist with version 1, so version 1 keeps
    // samhist but loses the path, and version 0 loses both.
    if (v.channel < 2) c.path.clear();
    if (v.channel < 1) c.samhist.clear();
    return c;
}

Project asStored(Project p, const Versions& v)
{
    for (Group& g : p.group) {
        // Events sit inside both pattern lists. Without a stored pattern range an event applies
        // from pattern 0 with no upper limit, hence INT_MAX.
        for (auto* patterns : {&g.pattern, &g.patternInfo})
            for (Pattern& pattern : *patterns)
                for (Event& e : pattern.event)
                    if (v.event < 1) e.firstPattern = 0, e.lastPattern = INT_MAX;
        for (Channel& c : g.padchan) c = asStored(c, v);
        g.keychan = asStored(g.keychan, v);
        g.audiochan = asStored(g.audiochan, v);
        // Version 0 of a group ends after its audio channel. The fields that follow in version 1
        // are taken from a fresh Group, so this keeps matching if their defaults change.
        if (v.group < 1) {
            const Group fresh;
            g.pathname = fresh.pathname, g.eventList = fresh.eventList, g.eventDV = fresh.eventDV;
            g.currentPattern = fresh.currentPattern, g.unused2 = fresh.unused2,
            g.patternInfo = fresh.patternInfo;
        }
        // Runs after the reset above, so it adjusts the list the stored group ends up with.
        for (Event& e : g.eventDV)
            if (v.event < 1) e.firstPattern = 0, e.lastPattern = INT_MAX;
    }
    return p;
}

const std::string kInputError = "input stream error";

} // namespace

// The library version and the class versions vary independently: the first decides how vectors are
// laid out, the others which fields a record has.
TEST(DVIOArchive, EveryClassVersionAndLibraryVersionReadsWhatWasWritten)
{
    struct Case
    {
        const char* what;
        Versions versions;
        unsigned library;
    };
    for (const Case& c : std::to_array<Case>({
             {"current versions", {}, 14},
             {"group version 0", {0, 2, 1}, 14},
             {"channel version 1", {1, 1, 1}, 14},
             {"channel version 0", {1, 0, 1}, 14},
             {"event version 0", {1, 2, 0}, 14},
             {"all version 0, library 9", {0, 0, 0}, 9},
             {"library 3 has no item versions", {}, 3},
             {"versions above the registered ones", {2, 3, 2}, 14},
         })) {
        SCOPED_TRACE(c.what);
        Project read;
        std::string error;
        ASSERT_TRUE(serializeFromBytes(read, archiveOf(project(), c.versions, c.library), error)) << error;
        // A version above the registered one is written into the file but adds no fields, so the
        // result must match the highest known version: {2, 3, 2} is expected to read like {1, 2,
        // 1}.
        Versions asRead = c.versions;
        asRead.group = std::min(asRead.group, 1u), asRead.channel = std::min(asRead.channel, 2u);
        asRead.event = std::min(asRead.event, 1u);
        EXPECT_TRUE(read == asStored(project(), asRead));
    }

    Group kit;
    Channel sound;
    std::string error;
    ASSERT_TRUE(serializeFromBytes(kit, archiveOf(group(1)), error)) << error;
    EXPECT_TRUE(kit == group(1));
    ASSERT_TRUE(serializeFromBytes(sound, archiveOf(channel(4)), error)) << error;
    EXPECT_TRUE(sound == channel(4));
}

TEST(DVIOArchive, ProjectsKitsAndSoundsOfEveryLibraryVersionReadWithEveryField)
{
    // Covers both vector layouts of the writer: libraries 1 to 3 without an item version, 4 to 14
    // with one.
    for (unsigned library = 1; library <= 14; ++library) {
        SCOPED_TRACE(library);
        Project song;
        Group kit;
        Channel sound;
        std::string error;
        ASSERT_TRUE(serializeFromBytes(song, archiveOf(project(), {}, library), error)) << error;
        EXPECT_TRUE(song == project());
        ASSERT_TRUE(serializeFromBytes(kit, archiveOf(group(2), {}, library), error)) << error;
        EXPECT_TRUE(kit == group(2));
        ASSERT_TRUE(serializeFromBytes(sound, archiveOf(channel(3), {}, library), error)) << error;
        EXPECT_TRUE(sound == channel(3));
        EXPECT_EQ(sound.zone.size(), 2u);
    }
}

// The fuzz target's seeds are library-written files; each must stay readable as the record its first byte
// names, or the fuzzer would start from files the reader refuses at once.
TEST(DVIOArchive, FuzzSeedCorpusReads)
{
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DV_DVIO_FUZZ_CORPUS)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(bytes.empty());
        // The first byte only selects the record type and is not part of the archive, so it is cut
        // off before reading.
        const std::string archive = bytes.substr(1);
        std::string error;
        Project song;
        Group kit;
        Channel sound;
        // The selector is the raw byte value 0 or 1, not the digit character; any other value
        // means a sound.
        switch (bytes[0]) {
        case 0:
            EXPECT_TRUE(serializeFromBytes(song, archive, error)) << error;
            EXPECT_FALSE(song.group.empty());
            break;
        case 1:
            EXPECT_TRUE(serializeFromBytes(kit, archive, error)) << error;
            EXPECT_FALSE(kit.padchan.empty());
            break;
        default:
            EXPECT_TRUE(serializeFromBytes(sound, archive, error)) << error;
            EXPECT_FALSE(sound.zone.empty());
        }
        ++seeds;
    }
    // Without a minimum, an empty directory would pass with nothing read.
    EXPECT_GE(seeds, 3);
}

TEST(DVIOArchive, HeaderIsChecked)
{
    struct Case
    {
        std::string text;
        bool ok;
        std::string error;
    };
    // Everything after the library number, so that each case can put its own header in front. The
    // search string \" 14 \" is four characters long, hence the + 4.
    const std::string body = archiveOf(channel(1)).substr(archiveOf(channel(1)).find(" 14 ") + 4);
    // For library 3 the header \"22 serialization::archive 3 \" is 28 characters, which is what
    // substr(28) skips. The signature with \":;\" keeps its length of 22, so only its content can
    // cause the refusal.
    for (const Case& c : std::to_array<Case>({
             {"22 serialization::archive 14 " + body, true, ""},
             {"22 serialization::archive 3 " + archiveOf(channel(1), {}, 3).substr(28), true, ""},
             {"22 serialization::archive 15 " + body, false, "unsupported version"},
             {"22 serialization::archive 19 " + body, false, "unsupported version"},
             {"22 serialization:;archive 14 " + body, false, "invalid signature"},
             {"5 hello 14 " + body, false, "invalid signature"},
             {"", false, kInputError},
         })) {
        SCOPED_TRACE(c.text.substr(0, 32));
        Channel read;
        // A marker value: if the reader filled the caller's record before it had succeeded, the
        // name would no longer be this one.
        read.name = L"kept";
        std::string error = "unchanged";
        EXPECT_EQ(serializeFromBytes(read, c.text, error), c.ok);
        if (c.ok) continue;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(read.name, L"kept"); // a failed read hands nothing over
    }
}

TEST(DVIOArchive, TruncatedFilesFailWithTheInputError)
{
    const std::string whole = archiveOf(project());
    // Only the separator after a number ends it, so a cut inside the last number still reads as a shorter
    // number. Every cut that loses the last number, and a sample of cuts everywhere else, fails cleanly.
    const std::size_t lastNumber = whole.find_last_of(' ') + 1;
    // Steps by 37 while more than 40 characters remain before the last number, then by 1, so every
    // cut near the end is tried without reading the whole file once per character.
    for (std::size_t cut = 0; cut <= lastNumber; cut += cut + 40 < lastNumber ? 37 : 1) {
        SCOPED_TRACE(cut);
        Project read;
        std::string error;
        EXPECT_FALSE(serializeFromBytes(read, whole.substr(0, cut), error));
        // The signature with its length prefix takes 25 characters. A shorter cut breaks the
        // signature itself, so there the error is compared with itself and any text is accepted.
        EXPECT_EQ(error, cut < 25 ? error : kInputError);
        EXPECT_TRUE(read == Project{});
    }
}

TEST(DVIOArchive, FilesAreOpenedOrRefusedWithTheirText)
{
    // DRUMVALE_ROOT must be set in the environment and name a writable directory, since getenv
    // returns null otherwise and no path can be built from that.
    const std::filesystem::path path = std::filesystem::path(std::getenv("DRUMVALE_ROOT")) / "archive.dvsnd";
    std::string error;
    Channel read;
    EXPECT_FALSE(serializeFromFile(read, (path.string() + ".missing").c_str(), error));
    EXPECT_EQ(error, "Can't open file");

    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path, std::ios::binary) << archiveOf(channel(2));
    EXPECT_TRUE(serializeFromFile(read, path.string().c_str(), error));
    EXPECT_TRUE(read == channel(2));

    // Opening for output replaces the earlier content. 60 characters reach past the header, so the
    // failure comes from the record and not from the signature.
    std::ofstream(path, std::ios::binary) << archiveOf(channel(2)).substr(0, 60);
    EXPECT_FALSE(serializeFromFile(read, path.string().c_str(), error));
    EXPECT_EQ(error, kInputError);
    std::filesystem::remove(path);
}

TEST(DVIOArchive, WideStringsAreUtf8ByteCountsWithOneSeparator)
{
    struct Case
    {
        std::string stored; // the name field as stored: count, separator, bytes
        std::wstring name;
    };
    // The count is in bytes, so \"3\" covers one three-byte note sign. A lead byte without its
    // continuation becomes U+FFFD and the A after it survives. That literal is split in two
    // because A is a hex digit and would otherwise be taken into the \\xc3 escape.
    for (const Case& c : std::to_array<Case>({
             {"3 \xe2\x99\xab", L"\u266b"},
             {"3\n\xe2\x99\xab", L"\u266b"},
             {"4 a\xc3\xa9z", L"a\u00e9z"},
             {"2 \xc3"
              "A",
              L"\ufffdA"},
             {"0 ", L""},
         })) {
        SCOPED_TRACE(c.stored);
        // A channel of version 0: octave state, name, then the rest.
        const std::string text = "22 serialization::archive 14 0 0 8 " + c.stored +
                                 " 0 0 0 60 64 0.8 0.5 0 1 0 0.5 2 0 0 0 0 0 0 0 0 0 0 0";
        Channel read;
        std::string error;
        ASSERT_TRUE(serializeFromBytes(read, text, error)) << error;
        // Only the name is compared, but the read also has to succeed, which it does only if the
        // name took exactly its own bytes and left the later fields in place.
        EXPECT_EQ(read.name, c.name);
    }
}

TEST(DVIOArchive, CountsBeyondTheBytesLeftAreRefused)
{
    // The 8 is the octave state, so the next token is the byte count of the name. The longer cases
    // give a valid name, \"default\", to get as far as the vector counts.
    const std::string head = "22 serialization::archive 14 0 0 8 ";
    for (const std::string& text : {
             head + "1099511627776 abc",        // a name of 2^40 bytes
             head + "18446744073709551615 abc", // and of 2^64 - 1
             head + "7 default 0 0 0 60 64 0.8 0.5 0 1 0 0.5 2 0 0 0 0 0 1000000000000 0 ", // browser rows
             head + "7 default 0 0 0 60 64 0.8 0.5 0 1 0 0.5 2 0 0 0 0 0 0 0 0 0 4000000000 0 1 ", // zones
             head + "-5 abc",
         }) {
        SCOPED_TRACE(text);
        Channel read;
        std::string error;
        EXPECT_FALSE(serializeFromBytes(read, text, error));
        EXPECT_EQ(error, kInputError);
    }
}

// Two kinds of accessor are covered: those that return a record fall back to another one for a bad
// index, while those that fill an argument return false and leave it alone.
TEST(DVIOArchive, AccessorsStayWithinTheStoredRecords)
{
    Project p = project();
    // The groups share one name, so the fourth is renamed to tell a real hit from the fallback to
    // group 0.
    p.group[3].name = L"fourth";
    p.efx[1].curfx = 6;
    EXPECT_EQ(p.getGroup(3).name, L"fourth");
    EXPECT_EQ(p.getGroup(4).name, p.group[0].name);
    EXPECT_EQ(p.getGroup(-1).name, p.group[0].name);
    EXPECT_EQ(p.getFX(1).curfx, 6);
    // Only entries 0 and 1 exist, so 2 falls back to entry 0, whose curfx is 3.
    EXPECT_EQ(p.getFX(2).curfx, 3);
    // With no group to fall back to, a default record is returned.
    EXPECT_TRUE(Project{}.getGroup(0) == Group{});
    EXPECT_TRUE(Project{}.getFX(1) == Effects{});

    const Group g = group(0);
    EXPECT_EQ(g.getPadChannel(2).note, 42);
    EXPECT_EQ(g.getPadChannel(3).note, 40);
    EXPECT_TRUE(Group{}.getPadChannel(0) == Channel{});

    Pattern out;
    EXPECT_TRUE(g.getPattern(1, out));
    // Marks the argument, so that a failed lookup that still wrote to it would show.
    out.bars = 99;
    EXPECT_FALSE(g.getUndoPattern(2, out));
    EXPECT_EQ(out.bars, 99);
    EXPECT_FALSE(g.getPatternInfo(1, out));
    Event e;
    EXPECT_TRUE(g.getEventDV(0, e));
    EXPECT_FALSE(g.getEventDV(1, e));

    float mix = -1, x = -1, y = -1;
    EXPECT_TRUE(p.efx[0].getFXValues(3, mix, x, y));
    EXPECT_EQ(std::make_tuple(mix, x, y), std::make_tuple(0.2f, 0.7f, 0.9f));
    Effects few;
    // With two effects left, index 2 is the first one past the end.
    few.efx.resize(2);
    mix = -1;
    EXPECT_FALSE(few.getFXValues(2, mix, x, y));
    EXPECT_EQ(mix, -1.0f);
}
