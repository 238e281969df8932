/*
 * Turns a file or a caller-fed byte stream into interleaved 16-bit samples through FFmpeg's
 * demuxer, decoder and resampler. Both ways of opening end in openInput, which builds its state in
 * a separate Impl and installs it only once every step has succeeded, so a failed open leaves the
 * object closed. setOutput must then create the resampler, without which decode refuses to run.
 * Each decode call pulls packets until one converted block is ready; at the end of the input it
 * drains the decoder, then the resampler. Flags in Impl record how far that ending has come, and
 * rewind clears them.
 */
#include "platform/media/decode/AudioDecoder.h"

#include "platform/media/decode/FfmpegLibrary.h"

#include <algorithm>

namespace media {

namespace {

constexpr const char* kNotLoaded = "the FFmpeg libraries could not be loaded";

std::string ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff().av_strerror(code, text, sizeof text);
    return text;
}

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

// Holds what one open input owns. It is created only after ffmpeg() answered non-null, so its
// destructor may call through ff().
struct AudioDecoder::Impl
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int outChannels = 0;
    bool inputDone = false;   // no more packets; the decoder is draining
    bool decoderDone = false; // the decoder gave its last frame
    bool flushed = false;     // the resampler's tail was taken
    bool anyFrameDecoded = false;
    AVIOContext* io = nullptr; // a stream's reader (custom input), else null
    ByteSource source;

    ~Impl()
    {
        ff().av_frame_free(&frame);
        ff().av_packet_free(&packet);
        ff().swr_free(&swr);
        ff().avcodec_free_context(&codec);
        ff().avformat_close_input(&format);
        // Freed through io->buffer, as FFmpeg may have replaced the buffer it was given, and
        // separately, as avio_context_free does not release it.
        if (io != nullptr) {
            ff().av_freep(&io->buffer);
            ff().avio_context_free(&io);
        }
    }

    // Maps the ByteSource result to FFmpeg's convention, in which 0 does not mean the end: 0
    // becomes AVERROR_EOF, -1 becomes AVERROR_EXIT and 4096 stays 4096.
    static int readPacket(void* opaque, std::uint8_t* buffer, int size)
    {
        const int n = static_cast<Impl*>(opaque)->source(buffer, size);
        if (n == 0) return AVERROR_EOF;
        return n < 0 ? AVERROR_EXIT : n;
    }
};

AudioDecoder::AudioDecoder(DecodePolicy policy) : m_policy(policy) {}
AudioDecoder::~AudioDecoder() = default;

// Leaves m_error alone, so a reason set earlier can still be read.
void AudioDecoder::close()
{
    m_impl.reset();
    m_source = {};
}

bool AudioDecoder::fail(std::string why)
{
    m_error = std::move(why);
    return false;
}

bool AudioDecoder::open(const std::string& path)
{
    if (ffmpeg() == nullptr) {
        close();
        return fail(kNotLoaded);
    }
    return openInput(std::make_unique<Impl>(), path.c_str());
}

bool AudioDecoder::openStream(ByteSource source)
{
    close();
    if (ffmpeg() == nullptr) return fail(kNotLoaded);
    auto impl = std::make_unique<Impl>();
    impl->source = std::move(source);
    constexpr int kReadSize = 32 * 1024;
    auto* buffer = static_cast<unsigned char*>(ff().av_malloc(kReadSize));
    impl->format = ff().avformat_alloc_context();
    // FFmpeg keeps impl.get() to hand to readPacket. The address stays good because moving the
    // unique_ptr later does not move the Impl.
    if (buffer != nullptr)
        impl->io =
            ff().avio_alloc_context(buffer, kReadSize, 0, impl.get(), &Impl::readPacket, nullptr, nullptr);
    if (impl->io == nullptr || impl->format == nullptr) {
        // Without a context nothing else owns the buffer; with one, ~Impl frees it.
        if (impl->io == nullptr) ff().av_free(buffer);
        return fail("out of memory");
    }
    impl->io->seekable = 0;
    impl->format->pb = impl->io;
    // Marks pb as the caller's, so avformat_close_input leaves it for ~Impl to free.
    impl->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    return openInput(std::move(impl), nullptr);
}

bool AudioDecoder::openInput(std::unique_ptr<Impl> impl, const char* path)
{
    close();
    m_error.clear();
    ff().av_log_set_level(AV_LOG_QUIET);
    // On failure this call frees the context and nulls impl->format, so ~Impl does not free it
    // twice.
    int rc = ff().avformat_open_input(&impl->format, path, nullptr, nullptr);
    if (rc < 0) return fail("cannot open the file: " + ffmpegError(rc));
    if ((rc = ff().avformat_find_stream_info(impl->format, nullptr)) < 0)
        return fail("cannot read the file: " + ffmpegError(rc));
    const AVCodec* decoder = nullptr;
    impl->stream = ff().av_find_best_stream(impl->format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (impl->stream < 0 || decoder == nullptr) return fail("no audio track");
    AVStream* st = impl->format->streams[impl->stream];
    impl->codec = ff().avcodec_alloc_context3(decoder);
    if (impl->codec == nullptr || ff().avcodec_parameters_to_context(impl->codec, st->codecpar) < 0)
        return fail("cannot set up the decoder");
    if ((rc = ff().avcodec_open2(impl->codec, decoder, nullptr)) < 0)
        return fail("cannot open the decoder: " + ffmpegError(rc));
    const int rate = impl->codec->sample_rate;
    if (impl->codec->ch_layout.nb_channels <= 0 || rate <= 0) return fail("the audio track has no format");
    impl->packet = ff().av_packet_alloc();
    impl->frame = ff().av_frame_alloc();
    if (impl->packet == nullptr || impl->frame == nullptr) return fail("out of memory");

    DecodedSource source;
    source.sampleRate = rate;
    source.channels = impl->codec->ch_layout.nb_channels;
    const AVCodecID id = st->codecpar->codec_id;
    source.bitsPerChannel = isIntegerPcm(id) ? static_cast<unsigned>(ff().av_get_bits_per_sample(id)) : 0;
    std::int64_t frames = 0;
    // The stream's own length comes first, in its time base: 180000 ticks of 1/90000 s are 2 s, or
    // 96000 frames at 48 kHz. The container's length, in units of 1/AV_TIME_BASE s, is the
    // fallback; with neither, both values stay 0.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
        source.durationSeconds = static_cast<double>(st->duration) * av_q2d(st->time_base);
        frames = ff().av_rescale_q(st->duration, st->time_base, AVRational{1, rate});
    } else if (impl->format->duration != AV_NOPTS_VALUE && impl->format->duration > 0) {
        source.durationSeconds = static_cast<double>(impl->format->duration) / AV_TIME_BASE;
        frames = ff().av_rescale(impl->format->duration, rate, AV_TIME_BASE);
    }
    // A negative count would turn into a huge one in the unsigned cast.
    source.frames = static_cast<std::uint64_t>(std::max<std::int64_t>(frames, 0));
    if (impl->io == nullptr)
        source.containerBytes =
            static_cast<std::uint64_t>(std::max<std::int64_t>(ff().avio_size(impl->format->pb), 0));
    m_impl = std::move(impl);
    m_source = source;
    return true;
}

bool AudioDecoder::setOutput(int channels, int sampleRate)
{
    if (!m_impl) return fail("not open");
    Impl& d = *m_impl;
    if (channels <= 0 || sampleRate <= 0) return fail("cannot set up the conversion");
    // Zeroed: copying into a layout first releases what it held, and stack garbage would be freed.
    AVChannelLayout inLayout{};
    // An unspecified layout has a channel count but no speaker positions, so the default for that
    // count stands in: 2 channels become stereo.
    if (d.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        ff().av_channel_layout_default(&inLayout, m_source.channels);
    else
        ff().av_channel_layout_copy(&inLayout, &d.codec->ch_layout);
    AVChannelLayout outLayout{};
    ff().av_channel_layout_default(&outLayout, channels);
    ff().swr_free(&d.swr);
    const int rc = ff().swr_alloc_set_opts2(&d.swr, &outLayout, AV_SAMPLE_FMT_S16, sampleRate, &inLayout,
                                            d.codec->sample_fmt, m_source.sampleRate, 0, nullptr);
    ff().av_channel_layout_uninit(&inLayout);
    ff().av_channel_layout_uninit(&outLayout);
    // On failure the resampler is left null, which makes decode report an error instead of
    // converting through a half-built one.
    if (rc < 0 || ff().swr_init(d.swr) < 0) {
        ff().swr_free(&d.swr);
        return fail("cannot set up the conversion");
    }
    d.outChannels = channels;
    return true;
}

bool AudioDecoder::anyFrameDecoded() const
{
    return m_impl != nullptr && m_impl->anyFrameDecoded;
}

AudioDecoder::Status AudioDecoder::decode(std::vector<std::int16_t>& out)
{
    if (!m_impl || m_impl->swr == nullptr) {
        fail("not open");
        return Status::Error;
    }
    Impl& d = *m_impl;
    const auto error = [this](std::string why) {
        fail(std::move(why));
        return Status::Error;
    };
    const auto channels = static_cast<std::size_t>(d.outChannels);
    // Grows out by the resampler's upper bound, converts in place, then cuts it back to what
    // arrived, keeping the caller's earlier samples. In stereo, a bound of 1200 frames adds 2400
    // samples; if 1114 frames come, 2228 remain. The pointer is taken after the resize, which may
    // reallocate. A failure restores the old size.
    const auto convert = [&](const std::uint8_t** input, int inFrames) -> int {
        const int room = ff().swr_get_out_samples(d.swr, inFrames);
        if (room <= 0) return room;
        const std::size_t base = out.size();
        out.resize(base + static_cast<std::size_t>(room) * channels);
        auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + base);
        const int got = ff().swr_convert(d.swr, &dst, room, input, inFrames);
        out.resize(base + (got > 0 ? static_cast<std::size_t>(got) * channels : 0));
        return got;
    };

    while (!d.decoderDone) {
        // Frames are drawn before more input is read, since one packet may yield several; only
        // EAGAIN leads on to the next packet.
        const int rc = ff().avcodec_receive_frame(d.codec, d.frame);
        if (rc == 0) {
            d.anyFrameDecoded = true;
            const int got =
                convert(const_cast<const std::uint8_t**>(d.frame->extended_data), d.frame->nb_samples);
            ff().av_frame_unref(d.frame);
            if (got < 0) return error("conversion failed");
            if (got > 0) return Status::Frames;
            continue;
        }
        if (rc == AVERROR_EOF) {
            d.decoderDone = true;
            break;
        }
        if (rc != AVERROR(EAGAIN)) return error("decoding failed: " + ffmpegError(rc));
        // A draining decoder should give frames or EOF. If it asks for input, there is none left,
        // and reading on could loop forever.
        if (d.inputDone) return error("decoding stopped");
        const int read = ff().av_read_frame(d.format, d.packet);
        if (read == AVERROR_EOF || (read < 0 && m_policy.readFailureEndsInput)) {
            d.inputDone = true;
            ff().avcodec_send_packet(d.codec, nullptr); // drain what the decoder holds
            continue;
        }
        if (read < 0) return error("reading failed: " + ffmpegError(read));
        if (d.packet->stream_index == d.stream) {
            const int sent = ff().avcodec_send_packet(d.codec, d.packet);
            const bool skipped = m_policy.skipRefusedPackets && sent == AVERROR_INVALIDDATA;
            if (sent < 0 && sent != AVERROR(EAGAIN) && !skipped) {
                ff().av_packet_unref(d.packet);
                return error("decoding failed: " + ffmpegError(sent));
            }
        }
        ff().av_packet_unref(d.packet);
    }
    // The flag is set before converting, so the tail is taken once: if it holds 16 frames, this
    // call returns Frames and the next End, as do later calls until a rewind.
    if (!d.flushed) {
        d.flushed = true;
        const int got = convert(nullptr, 0); // the resampler's delayed tail
        if (got < 0) return error("conversion failed");
        if (got > 0) return Status::Frames;
    }
    return Status::End;
}

bool AudioDecoder::rewind()
{
    if (!m_impl || m_impl->io != nullptr) return false;
    Impl& d = *m_impl;
    // If the plain seek to 0 is refused, the second form accepts whatever position the demuxer can
    // reach around 0.
    if (ff().av_seek_frame(d.format, d.stream, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        ff().avformat_seek_file(d.format, d.stream, INT64_MIN, 0, INT64_MAX, 0) < 0)
        return false;
    // Drops frames of the old position and takes the decoder out of draining, in which it accepts
    // no packets.
    ff().avcodec_flush_buffers(d.codec);
    if (d.swr != nullptr) { // drop what the resampler holds of the old position
        // Closing and initialising again keeps the configured formats, so setOutput need not be
        // repeated.
        ff().swr_close(d.swr);
        if (ff().swr_init(d.swr) < 0) return false;
    }
    // Left set after a full pass, these would make the next decode return End at once.
    d.inputDone = false;
    d.decoderDone = false;
    d.flushed = false;
    return true;
}

} // namespace media
