/*
 * Encodes interleaved 16-bit PCM to AAC in an MPEG-4 audio file through FFmpeg. Creating a file
 * sets up the encoder, resampler, FIFO and output, and ends with the header. Each write converts
 * its samples into the FIFO and encodes as many whole encoder frames as it holds; closing pushes
 * out what remains at every stage and writes the trailer. All state sits in one Impl without a
 * lock, so calls on one writer must not overlap.
 */
#include "platform/audio/AacFileWriter.h"

#include "platform/media/decode/FfmpegLibrary.h"

#include <vector>

namespace audio {

using media::ff;

// A null pointer means not allocated, which lets release() clean up after a setup that stopped
// halfway.
struct AacFileWriter::Impl
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwrContext* swr = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    unsigned channels = 0;
    // Position of the next frame, in samples at the file's rate, matching the codec time base of
    // 1/outRate.
    std::int64_t pts = 0;
    // Set only once setup has fully succeeded; isOpen() and the checks in write and close rest on
    // it.
    bool headerWritten = false;
    bool ioOpen = false;

    ~Impl() { release(); }

    // Can be called repeatedly. The FFmpeg calls given an address null the pointer themselves; the
    // FIFO and the format context are nulled by hand.
    void release()
    {
        if (media::ffmpeg() == nullptr) return; // nothing can have been allocated through it
        ff().av_frame_free(&frame);
        ff().av_packet_free(&packet);
        if (fifo != nullptr) ff().av_audio_fifo_free(fifo);
        fifo = nullptr;
        ff().swr_free(&swr);
        ff().avcodec_free_context(&codec);
        if (format != nullptr) {
            // The output has to be closed before the context that holds its pointer is freed.
            if (ioOpen) ff().avio_closep(&format->pb);
            ff().avformat_free_context(format);
        }
        format = nullptr;
        ioOpen = false;
        headerWritten = false;
    }

    // Sends one frame (null to flush) and writes every packet the encoder gives back.
    bool encode(AVFrame* f)
    {
        if (ff().avcodec_send_frame(codec, f) < 0) return false;
        while (true) {
            const int rc = ff().avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input, EOF that a flush is complete; both end
            // the loop as success.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            // The muxer may replace the stream's time base when the header is written, so packet
            // times are converted from the codec's.
            ff().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // This call takes over the packet's data and leaves the packet blank for the next
            // round.
            if (ff().av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }

    // Encodes whole encoder frames from the FIFO; with `all`, the last short one too.
    bool drain(bool all)
    {
        const int size = codec->frame_size > 0 ? codec->frame_size : 1024;
        // With 2500 samples waiting and a frame size of 1024, two frames go out and 452 samples
        // stay; with `all` they follow as a short third frame.
        while (ff().av_audio_fifo_size(fifo) >= size || (all && ff().av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(size, ff().av_audio_fifo_size(fifo));
            // The encoder may still hold the previous buffer, so each round drops its reference
            // and gets a new one. The sample count, format and layout must be set before that
            // allocation.
            ff().av_frame_unref(frame);
            frame->nb_samples = n;
            frame->format = codec->sample_fmt;
            frame->sample_rate = codec->sample_rate;
            if (ff().av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0) return false;
            if (ff().av_frame_get_buffer(frame, 0) < 0) return false;
            if (ff().av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), n) < n) return false;
            frame->pts = pts;
            pts += n;
            if (!encode(frame)) return false;
        }
        return true;
    }

    bool convertIntoFifo(const std::uint8_t** in, int count)
    {
        // An upper bound that includes samples held in the resampler; swr_convert may return
        // fewer. Null input with a count of 0 draws out that held tail.
        const int outMax = ff().swr_get_out_samples(swr, count);
        if (outMax <= 0) return true;
        // The encoder's sample format is planar, so there is one pointer per channel.
        std::vector<std::uint8_t*> planes(channels);
        if (ff().av_samples_alloc(planes.data(), nullptr, static_cast<int>(channels), outMax,
                                  codec->sample_fmt, 0) < 0)
            return false;
        const int got = ff().swr_convert(swr, planes.data(), outMax, in, count);
        const bool ok =
            got >= 0 && ff().av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes.data()), got) == got;
        // All planes share one block, so freeing the first frees them all.
        ff().av_freep(&planes[0]);
        return ok;
    }
};

AacFileWriter::AacFileWriter() : m_impl(std::make_unique<Impl>()) {}

AacFileWriter::~AacFileWriter()
{
    // Finishes a file left open, though its status is lost; call close() to learn whether the file
    // was completed.
    if (isOpen()) close();
}

bool AacFileWriter::isOpen() const
{
    return m_impl->headerWritten;
}

Status AacFileWriter::create(const std::string& path, double inputRate, unsigned channels, double fileRate)
{
    Impl& d = *m_impl;
    // A file still open is abandoned here without its trailer, so close it before creating
    // another.
    d.release();
    // Written as a negated comparison so that NaN is rejected too.
    if (channels < 1 || channels > 2 || !(inputRate > 0.0)) return kErrParam;
    if (media::ffmpeg() == nullptr) return kErrCodecUnavailable;
    // A file rate of 0 or less keeps the input rate.
    const int outRate = static_cast<int>(fileRate > 0.0 ? fileRate : inputRate);
    d.channels = channels;
    d.pts = 0;

    const AVCodec* encoder = ff().avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (encoder == nullptr) return kErrCodecUnavailable;
    if (ff().avformat_alloc_output_context2(&d.format, nullptr, "ipod", path.c_str()) < 0 ||
        d.format == nullptr)
        return kErrFileCreate;
    d.stream = ff().avformat_new_stream(d.format, nullptr);
    d.codec = ff().avcodec_alloc_context3(encoder);
    if (d.stream == nullptr || d.codec == nullptr) {
        d.release();
        return kErrCodecUnavailable;
    }
    ff().av_channel_layout_default(&d.codec->ch_layout, static_cast<int>(channels));
    d.codec->sample_rate = outRate;
    d.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    d.codec->bit_rate = 64000 * static_cast<std::int64_t>(channels); // 128 kbit/s for stereo
    d.codec->time_base = AVRational{1, outRate};
    // Such containers store the codec setup in their header, and the flag must be set before the
    // encoder is opened.
    if ((d.format->oformat->flags & AVFMT_GLOBALHEADER) != 0) d.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The fast coder: several times quicker than the default two-loop search at this bit rate, so a
    // compressed mixdown is not held up by its conversion.
    AVDictionary* options = nullptr;
    ff().av_dict_set(&options, "aac_coder", "fast", 0);
    const int opened = ff().avcodec_open2(d.codec, encoder, &options);
    ff().av_dict_free(&options);
    if (opened < 0 || ff().avcodec_parameters_from_context(d.stream->codecpar, d.codec) < 0) {
        d.release();
        return kErrCodecUnavailable;
    }
    d.stream->time_base = d.codec->time_base;

    AVChannelLayout inLayout;
    ff().av_channel_layout_default(&inLayout, static_cast<int>(channels));
    const int swrRc =
        ff().swr_alloc_set_opts2(&d.swr, &d.codec->ch_layout, d.codec->sample_fmt, outRate, &inLayout,
                                 AV_SAMPLE_FMT_S16, static_cast<int>(inputRate), 0, nullptr);
    ff().av_channel_layout_uninit(&inLayout);
    // 4096 is only the starting size; the FIFO grows when more is written.
    d.fifo = ff().av_audio_fifo_alloc(d.codec->sample_fmt, static_cast<int>(channels), 4096);
    d.frame = ff().av_frame_alloc();
    d.packet = ff().av_packet_alloc();
    if (swrRc < 0 || d.swr == nullptr || ff().swr_init(d.swr) < 0 || d.fifo == nullptr ||
        d.frame == nullptr || d.packet == nullptr) {
        d.release();
        return kErrCodecUnavailable;
    }
    if (ff().avio_open(&d.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        d.release();
        return kErrFileCreate;
    }
    d.ioOpen = true;
    if (ff().avformat_write_header(d.format, nullptr) < 0) {
        d.release();
        return kErrFileCreate;
    }
    d.headerWritten = true;
    return kNoErr;
}

// count is in samples per channel. Success may leave up to a frame's worth waiting in the FIFO
// until a later write or close.
Status AacFileWriter::write(const std::int16_t* frames, std::uint32_t count)
{
    Impl& d = *m_impl;
    if (!d.headerWritten) return kErrUninitialized;
    if (count == 0) return kNoErr;
    if (frames == nullptr) return kErrParam;
    const auto* in = reinterpret_cast<const std::uint8_t*>(frames);
    if (!d.convertIntoFifo(&in, static_cast<int>(count)) || !d.drain(false)) return kErrWrite;
    return kNoErr;
}

Status AacFileWriter::close()
{
    Impl& d = *m_impl;
    if (!d.headerWritten) return kErrUninitialized;
    // The order matters: the resampler's tail goes into the FIFO, the FIFO into the encoder, and
    // only then is the encoder flushed.
    bool ok = d.convertIntoFifo(nullptr, 0) && d.drain(true) && d.encode(nullptr);
    // The trailer call stands first so that it runs even when an earlier step failed.
    ok = ff().av_write_trailer(d.format) == 0 && ok;
    d.release();
    return ok ? kNoErr : kErrWrite;
}

} // namespace audio
