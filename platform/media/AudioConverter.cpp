/*
 * Turns the audio track of a file or a byte stream into interleaved 16-bit samples at one fixed
 * rate, in mono or stereo, through FFmpeg. Both ways of opening meet in openInput, which sets up
 * demuxer, decoder and resampler and only then stores them in m_impl. Each readBlock call pulls
 * packets through that chain until one block of output exists. After the last frame it takes the
 * resampler's tail, then compares the frames delivered with the announced duration, so a truncated
 * input is reported only at the end, after its blocks were handed out.
 */
#include "platform/media/AudioConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

namespace media {

namespace {

std::string ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

// Owns the FFmpeg objects of one open input. Its address is given to the AVIOContext as the
// callback's opaque pointer, so it lives on the heap and only the unique_ptr to it moves.
struct AudioConverter::Impl
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool inputDone = false;   // no more packets; the decoder is draining
    bool decoderDone = false; // the decoder gave its last frame
    bool flushed = false;     // the resampler's tail was taken
    bool anyFrameDecoded = false;
    std::uint64_t expectedFrames = 0; // at 44.1 kHz, from the announced duration; 0 = unknown
    AVIOContext* io = nullptr;        // a stream's reader (custom input), else null
    ByteSource source;

    ~Impl()
    {
        // The free functions accept null, so a half-built Impl can be destroyed after a failure at
        // any step. The reader goes last because the format context reads through it; its buffer
        // is taken from io, since FFmpeg may have replaced the one first allocated.
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    static int readPacket(void* opaque, std::uint8_t* buffer, int size)
    {
        const int n = static_cast<Impl*>(opaque)->source(buffer, size);
        // FFmpeg wants an explicit end code rather than 0; a negative count from the source
        // becomes an abort code.
        if (n == 0) return AVERROR_EOF;
        return n < 0 ? AVERROR_EXIT : n;
    }
};

AudioConverter::AudioConverter() = default;
AudioConverter::~AudioConverter() = default;

bool AudioConverter::open(const std::string& path, int outputChannels, std::string* error)
{
    return openInput(std::make_unique<Impl>(), path.c_str(), outputChannels, error);
}

bool AudioConverter::openStream(ByteSource source, int outputChannels, std::string* error)
{
    m_impl.reset();
    auto impl = std::make_unique<Impl>();
    impl->source = std::move(source);
    constexpr int kReadSize = 32 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kReadSize));
    impl->format = avformat_alloc_context();
    if (buffer != nullptr)
        impl->io = avio_alloc_context(buffer, kReadSize, 0, impl.get(), &Impl::readPacket, nullptr, nullptr);
    if (impl->io == nullptr || impl->format == nullptr) {
        // Without an AVIOContext nothing owns the buffer yet; once it exists, ~Impl frees both.
        if (impl->io == nullptr) av_free(buffer);
        m_error = "out of memory";
        if (error) *error = m_error;
        return false;
    }
    // The source can only be read forward and no seek callback is given, so demuxers must not try
    // to jump.
    impl->io->seekable = 0;
    impl->format->pb = impl->io;
    // Keeps avformat_close_input from closing io, which ~Impl frees itself.
    impl->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    return openInput(std::move(impl), nullptr, outputChannels, error);
}

bool AudioConverter::openInput(std::unique_ptr<Impl> impl, const char* path, int outputChannels,
                               std::string* error)
{
    // The previous input is dropped even if this open fails.
    m_impl.reset();
    m_info = {};
    m_framesConverted = 0;
    m_error.clear();
    const auto fail = [&](std::string why) {
        m_impl.reset();
        // The caller's copy is made first, because the next line moves the text away.
        if (error) *error = why;
        m_error = std::move(why);
        return false;
    };
    // This level holds for the whole process, not just this converter.
    av_log_set_level(AV_LOG_QUIET);
    int rc = avformat_open_input(&impl->format, path, nullptr, nullptr);
    if (rc < 0) return fail("cannot open the file: " + ffmpegError(rc));
    if ((rc = avformat_find_stream_info(impl->format, nullptr)) < 0)
        return fail("cannot read the file: " + ffmpegError(rc));
    const AVCodec* decoder = nullptr;
    impl->stream = av_find_best_stream(impl->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (impl->stream < 0 || decoder == nullptr) return fail("no audio track");
    AVStream* st = impl->format->streams[impl->stream];
    impl->codec = avcodec_alloc_context3(decoder);
    if (impl->codec == nullptr || avcodec_parameters_to_context(impl->codec, st->codecpar) < 0)
        return fail("cannot set up the decoder");
    if ((rc = avcodec_open2(impl->codec, decoder, nullptr)) < 0)
        return fail("cannot open the decoder: " + ffmpegError(rc));

    const int sourceChannels = impl->codec->ch_layout.nb_channels;
    if (sourceChannels <= 0 || impl->codec->sample_rate <= 0) return fail("the audio track has no format");
    m_info.channels = sourceChannels;
    m_info.sampleRate = impl->codec->sample_rate;
    // The stream's own duration counts in its time base: 480000 units of 1/48000 give 10 s. The
    // container's, in AV_TIME_BASE units, is the fallback.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        m_info.durationSeconds = static_cast<double>(st->duration) * av_q2d(st->time_base);
    else if (impl->format->duration != AV_NOPTS_VALUE && impl->format->duration > 0)
        m_info.durationSeconds = static_cast<double>(impl->format->duration) / AV_TIME_BASE;
    impl->expectedFrames = static_cast<std::uint64_t>(m_info.durationSeconds * kConvertedSampleRate);

    // Zero or less means as many channels as the source, capped at two: a 6-channel source gives
    // 2, a mono one 1.
    m_outputChannels = outputChannels > 0 ? std::min(outputChannels, 2) : std::min(sourceChannels, 2);
    // Zeroed: copying into a layout first releases what it held, and stack garbage would be freed.
    AVChannelLayout inLayout{};
    // An unspecified order carries a channel count without positions, so the default layout for
    // that count stands in.
    if (impl->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, sourceChannels);
    else
        av_channel_layout_copy(&inLayout, &impl->codec->ch_layout);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, m_outputChannels);
    rc = swr_alloc_set_opts2(&impl->swr, &outLayout, AV_SAMPLE_FMT_S16, kConvertedSampleRate, &inLayout,
                             impl->codec->sample_fmt, impl->codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || swr_init(impl->swr) < 0) return fail("cannot set up the conversion");
    impl->packet = av_packet_alloc();
    impl->frame = av_frame_alloc();
    if (impl->packet == nullptr || impl->frame == nullptr) return fail("out of memory");
    m_impl = std::move(impl);
    return true;
}

AudioConverter::Status AudioConverter::readBlock(std::vector<std::int16_t>& out)
{
    out.clear();
    if (!m_impl) {
        if (m_error.empty()) m_error = "not open";
        return Status::Error;
    }
    Impl& d = *m_impl;
    const auto failWith = [this](std::string why) {
        m_error = std::move(why);
        return Status::Error;
    };
    // Sizes out for the resampler's upper bound, then shrinks it to what came. Counts are in
    // frames, hence the factor m_outputChannels; one destination pointer is enough because S16 is
    // interleaved.
    const auto convert = [&](const std::uint8_t** input, int inFrames) -> int {
        const int room = swr_get_out_samples(d.swr, inFrames);
        if (room <= 0) return room;
        out.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(m_outputChannels));
        auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
        const int got = swr_convert(d.swr, &dst, room, input, inFrames);
        out.resize(got > 0 ? static_cast<std::size_t>(got) * static_cast<std::size_t>(m_outputChannels) : 0);
        return got;
    };

    while (!d.decoderDone) {
        // Frames are asked for first; a packet is read only when the decoder answers EAGAIN.
        const int rc = avcodec_receive_frame(d.codec, d.frame);
        if (rc == 0) {
            d.anyFrameDecoded = true;
            const int got =
                convert(const_cast<const std::uint8_t**>(d.frame->extended_data), d.frame->nb_samples);
            av_frame_unref(d.frame);
            if (got < 0) return failWith("conversion failed");
            if (got > 0) {
                m_framesConverted += static_cast<std::uint64_t>(got);
                return Status::Block;
            }
            // The resampler kept the input without giving output yet, so the next frame is needed.
            continue;
        }
        if (rc == AVERROR_EOF) {
            d.decoderDone = true;
            break;
        }
        if (rc != AVERROR(EAGAIN)) return failWith("decoding failed: " + ffmpegError(rc));
        // A draining decoder should give frames or EOF; without this check, EAGAIN here would loop
        // forever.
        if (d.inputDone) return failWith("decoding stopped");
        const int read = av_read_frame(d.format, d.packet);
        if (read == AVERROR_EOF) {
            d.inputDone = true;
            avcodec_send_packet(d.codec, nullptr); // drain what the decoder holds
            continue;
        }
        if (read < 0) return failWith("reading failed: " + ffmpegError(read));
        if (d.packet->stream_index == d.stream) {
            const int sent = avcodec_send_packet(d.codec, d.packet);
            // A packet the decoder refuses (a header delivered again, a damaged packet) is skipped; the
            // frames really decoded are what count.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(d.packet);
                return failWith("decoding failed: " + ffmpegError(sent));
            }
        }
        av_packet_unref(d.packet);
    }
    if (!d.flushed) {
        // Set before converting, so the call after the tail's block goes straight to the final
        // checks, and repeated calls at the end answer the same.
        d.flushed = true;
        const int got = convert(nullptr, 0); // the resampler's delayed tail
        if (got < 0) return failWith("conversion failed");
        if (got > 0) {
            m_framesConverted += static_cast<std::uint64_t>(got);
            return Status::Block;
        }
    }
    if (!d.anyFrameDecoded) return failWith("no audio could be decoded");
    if (endsShortOf(d.expectedFrames)) return failWith("the file ends before its announced length");
    return Status::End;
}

bool AudioConverter::endsShortOf(std::uint64_t expectedFrames) const
{
    // The slack is one second or 2 %, whichever is larger, since announced durations may be
    // estimates. For 10 s, 441000 / 50 = 8820 is below 44100, so 396900 frames suffice; above 50 s
    // the 2 % takes over. An expected count of 0 never counts as short.
    const std::uint64_t slack = std::max<std::uint64_t>(kConvertedSampleRate, expectedFrames / 50);
    return m_framesConverted + slack < expectedFrames;
}

} // namespace media
