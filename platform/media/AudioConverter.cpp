#include "platform/media/AudioConverter.h"

#include "platform/media/decode/AudioDecoder.h"

#include <algorithm>

namespace media {

AudioConverter::AudioConverter() = default;
AudioConverter::~AudioConverter() = default;

bool AudioConverter::open(const std::string& path, int outputChannels, std::string* error)
{
    m_decoder = std::make_unique<AudioDecoder>();
    return setUp(m_decoder->open(path), outputChannels, error);
}

bool AudioConverter::openStream(ByteSource source, int outputChannels, std::string* error)
{
    m_decoder = std::make_unique<AudioDecoder>();
    return setUp(m_decoder->openStream(std::move(source)), outputChannels, error);
}

bool AudioConverter::setUp(bool opened, int outputChannels, std::string* error)
{
    m_info = {};
    m_framesConverted = 0;
    m_error.clear();
    const int sourceChannels = m_decoder->source().channels;
    m_outputChannels = outputChannels > 0 ? std::min(outputChannels, 2) : std::min(sourceChannels, 2);
    if (!opened || !m_decoder->setOutput(m_outputChannels, kConvertedSampleRate)) {
        m_error = m_decoder->error();
        m_decoder.reset();
        if (error) *error = m_error;
        return false;
    }
    m_info.channels = sourceChannels;
    m_info.sampleRate = m_decoder->source().sampleRate;
    m_info.durationSeconds = m_decoder->source().durationSeconds;
    return true;
}

AudioConverter::Status AudioConverter::readBlock(std::vector<std::int16_t>& out)
{
    out.clear();
    if (!m_decoder) {
        if (m_error.empty()) m_error = "not open";
        return Status::Error;
    }
    switch (m_decoder->decode(out)) {
    case AudioDecoder::Status::Frames:
        m_framesConverted += out.size() / static_cast<std::size_t>(m_outputChannels);
        return Status::Block;
    case AudioDecoder::Status::Error:
        m_error = m_decoder->error();
        return Status::Error;
    case AudioDecoder::Status::End:
        break;
    }
    if (!m_decoder->anyFrameDecoded()) {
        m_error = "no audio could be decoded";
        return Status::Error;
    }
    const auto expectedFrames = static_cast<std::uint64_t>(m_info.durationSeconds * kConvertedSampleRate);
    if (endsShortOf(expectedFrames)) {
        m_error = "the file ends before its announced length";
        return Status::Error;
    }
    return Status::End;
}

bool AudioConverter::endsShortOf(std::uint64_t expectedFrames) const
{
    const std::uint64_t slack = std::max<std::uint64_t>(kConvertedSampleRate, expectedFrames / 50);
    return m_framesConverted + slack < expectedFrames;
}

} // namespace media
