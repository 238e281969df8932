#include "platform/audio/AudioFileReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace audio {

namespace {

bool isIntegerPcm(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S8:
        return true;
    default:
        return false;
    }
}

} // namespace

struct AudioFileReader::Impl
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    unsigned channels = 0;
    std::uint64_t decodedUpTo = 0;     // frames handed out or skipped so far
    std::vector<std::int16_t> pending; // converted frames not yet handed out
    std::size_t pendingOffset = 0;     // in frames
    bool eof = false;

    ~Impl()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool restart()
    {
        if (av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
            avformat_seek_file(format, stream, INT64_MIN, 0, INT64_MAX, 0) < 0)
            return false;
        avcodec_flush_buffers(codec);
        pending.clear();
        pendingOffset = 0;
        decodedUpTo = 0;
        eof = false;
        return true;
    }

    // Appends the next decoded frames to `pending`. False at the end of the file or on an error.
    bool decodeMore(bool& error)
    {
        while (true) {
            const int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0) {
                const int outMax = swr_get_out_samples(swr, frame->nb_samples);
                if (outMax < 0) return error = true, false;
                const std::size_t base = pending.size();
                pending.resize(base + static_cast<std::size_t>(outMax) * channels);
                auto* dst = reinterpret_cast<std::uint8_t*>(pending.data() + base);
                const int got =
                    swr_convert(swr, &dst, outMax, const_cast<const std::uint8_t**>(frame->extended_data),
                                frame->nb_samples);
                av_frame_unref(frame);
                if (got < 0) return error = true, false;
                pending.resize(base + static_cast<std::size_t>(got) * channels);
                if (got > 0) return true;
                continue;
            }
            if (rc == AVERROR_EOF) return false;
            if (rc != AVERROR(EAGAIN)) return error = true, false;
            if (eof) return false;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                eof = true;
                avcodec_send_packet(codec, nullptr); // drain
                continue;
            }
            if (packet->stream_index == stream) {
                const int sent = avcodec_send_packet(codec, packet);
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    av_packet_unref(packet);
                    return error = true, false;
                }
            }
            av_packet_unref(packet);
        }
    }
};

AudioFileReader::AudioFileReader() = default;
AudioFileReader::~AudioFileReader() = default;

bool AudioFileReader::isOpen() const
{
    return m_impl != nullptr;
}

void AudioFileReader::close()
{
    m_impl.reset();
    m_info = {};
}

bool AudioFileReader::open(const std::string& path)
{
    close();
    av_log_set_level(AV_LOG_QUIET);
    auto impl = std::make_unique<Impl>();
    if (avformat_open_input(&impl->format, path.c_str(), nullptr, nullptr) < 0) return false;
    if (avformat_find_stream_info(impl->format, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    impl->stream = av_find_best_stream(impl->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (impl->stream < 0 || decoder == nullptr) return false;
    AVStream* st = impl->format->streams[impl->stream];
    impl->codec = avcodec_alloc_context3(decoder);
    if (impl->codec == nullptr || avcodec_parameters_to_context(impl->codec, st->codecpar) < 0) return false;
    if (avcodec_open2(impl->codec, decoder, nullptr) < 0) return false;
    const int channels = impl->codec->ch_layout.nb_channels;
    if (channels <= 0 || impl->codec->sample_rate <= 0) return false;
    impl->channels = static_cast<unsigned>(channels);

    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    AVChannelLayout* inLayout =
        impl->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ? &layout : &impl->codec->ch_layout;
    if (swr_alloc_set_opts2(&impl->swr, &layout, AV_SAMPLE_FMT_S16, impl->codec->sample_rate, inLayout,
                            impl->codec->sample_fmt, impl->codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(impl->swr) < 0) {
        av_channel_layout_uninit(&layout);
        return false;
    }
    av_channel_layout_uninit(&layout);
    impl->packet = av_packet_alloc();
    impl->frame = av_frame_alloc();
    if (impl->packet == nullptr || impl->frame == nullptr) return false;

    AudioFileInfo info;
    info.sampleRate = impl->codec->sample_rate;
    info.channels = impl->channels;
    const AVCodecID id = st->codecpar->codec_id;
    info.bitsPerChannel = isIntegerPcm(id) ? static_cast<unsigned>(av_get_bits_per_sample(id)) : 0;
    std::int64_t frames = 0;
    if (st->duration > 0)
        frames = av_rescale_q(st->duration, st->time_base, AVRational{1, impl->codec->sample_rate});
    else if (impl->format->duration > 0)
        frames = av_rescale(impl->format->duration, impl->codec->sample_rate, AV_TIME_BASE);
    info.frames = static_cast<std::uint64_t>(std::max<std::int64_t>(frames, 0));
    info.bytes = info.bitsPerChannel != 0
                     ? info.frames * info.channels * (info.bitsPerChannel / 8)
                     : static_cast<std::uint64_t>(std::max<std::int64_t>(avio_size(impl->format->pb), 0));
    m_impl = std::move(impl);
    m_info = info;
    return true;
}

std::int64_t AudioFileReader::readFrames(std::uint64_t start, std::uint32_t count, std::int16_t* out)
{
    if (!m_impl) return -1;
    Impl& d = *m_impl;
    if (start < d.decodedUpTo && !d.restart()) return -1;
    std::uint64_t produced = 0;
    bool error = false;
    while (produced < count) {
        const std::size_t available = d.pending.size() / d.channels - d.pendingOffset;
        if (available == 0) {
            d.pending.clear();
            d.pendingOffset = 0;
            if (!d.decodeMore(error)) break;
            continue;
        }
        const std::int16_t* src = d.pending.data() + d.pendingOffset * d.channels;
        if (d.decodedUpTo < start) { // skip up to the first wanted frame
            const std::size_t skip =
                static_cast<std::size_t>(std::min<std::uint64_t>(available, start - d.decodedUpTo));
            d.pendingOffset += skip;
            d.decodedUpTo += skip;
            continue;
        }
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(available, count - produced));
        std::memcpy(out + produced * d.channels, src, take * d.channels * sizeof(std::int16_t));
        d.pendingOffset += take;
        d.decodedUpTo += take;
        produced += take;
    }
    if (error && produced == 0) return -1;
    return static_cast<std::int64_t>(produced);
}

} // namespace audio
