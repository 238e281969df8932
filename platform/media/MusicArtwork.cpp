/*
 * Opens a song with TagLib, finds out which concrete file class it got, and takes the picture from
 * the place that format keeps it. ID3v2 tags go through one helper, FLAC and Ogg Vorbis picture
 * lists through another, and MP4 covers are read directly. The result is a copy of the picture's
 * bytes, empty when no picture is found.
 */
#include "platform/media/MusicLibrary.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace media {

namespace {

// Copies the bytes, since the TagLib data belongs to a file object that is gone once
// embeddedArtwork returns.
std::vector<std::uint8_t> bytesOf(const TagLib::ByteVector& data)
{
    const auto* begin = reinterpret_cast<const std::uint8_t*>(data.data());
    return std::vector<std::uint8_t>(begin, begin + data.size());
}

// The front cover when there is one, else the first picture.
std::vector<std::uint8_t> fromId3(TagLib::ID3v2::Tag* tag)
{
    if (tag == nullptr) return {};
    const TagLib::ID3v2::FrameList& frames = tag->frameListMap()["APIC"];
    const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
    for (TagLib::ID3v2::Frame* frame : frames) {
        // A frame filed under APIC need not be of the picture class; the cast gives null for such
        // a frame and it is skipped.
        const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (picture == nullptr) continue;
        // The first picture is held until a front cover replaces it: back, front, artist gives the
        // front, while back, artist gives the back.
        if (chosen == nullptr || picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            chosen = picture;
        if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) break;
    }
    return chosen ? bytesOf(chosen->picture()) : std::vector<std::uint8_t>{};
}

// Chooses as fromId3 does, from pictures that already have their type.
std::vector<std::uint8_t> fromPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures)
{
    const TagLib::FLAC::Picture* chosen = nullptr;
    for (const TagLib::FLAC::Picture* picture : pictures) {
        if (chosen == nullptr || picture->type() == TagLib::FLAC::Picture::FrontCover) chosen = picture;
        if (picture->type() == TagLib::FLAC::Picture::FrontCover) break;
    }
    return chosen ? bytesOf(chosen->data()) : std::vector<std::uint8_t>{};
}

} // namespace

std::vector<std::uint8_t> embeddedArtwork(const std::string& path)
{
    // The false skips reading the audio properties, which are not needed here.
    const TagLib::FileRef ref(path.c_str(), false);
    TagLib::File* file = ref.file();
    if (file == nullptr || !file->isValid()) return {};
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) return fromId3(mpeg->ID3v2Tag());
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) return fromId3(wav->ID3v2Tag());
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) return fromPictures(flac->pictureList());
    if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file))
        return vorbis->tag() ? fromPictures(vorbis->tag()->pictureList()) : std::vector<std::uint8_t>{};
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        TagLib::MP4::Tag* tag = mp4->tag();
        if (tag == nullptr || !tag->contains("covr")) return {};
        // MP4 covers carry no front or back type, so the first one is taken.
        const TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
        return covers.isEmpty() ? std::vector<std::uint8_t>{} : bytesOf(covers.front().data());
    }
    return {};
}

} // namespace media
