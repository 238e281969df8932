/*
 * Makes 16-bit samples in memory, converts them to the encoder's own sample format, and encodes
 * and writes them chunk by chunk. The order is fixed: encoder opened, header written, chunks sent
 * and drained, encoder flushed, trailer written. Once the FFmpeg objects are allocated, each way
 * out runs the same clean-up, and an error ends the loop and becomes the returned text.
 */
#pragma once
// Test songs in compressed formats, written with FFmpeg's own encoders: a sine tone of any rate and
// channel count, in the container the file name's extension names (".flac", ".m4a", ".mka", ...).
// Link PkgConfig::FFMPEG.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace dvtest {

// Writes `frames` frames of a 440 Hz tone (each channel a little quieter than the one before) with the
// named encoder; an empty string when it worked, else why not.
inline std::string writeEncodedTone(const std::string& path, const char* encoderName, int rate, int channels,
                                    std::int64_t frames)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    if (codec == nullptr) return std::string("no encoder ") + encoderName;
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, nullptr, path.c_str()) < 0) return "no container";
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    SwrContext* swr = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::string error;
    // Works at any stage of the set-up: what was not made yet is still null, which FFmpeg's free
    // functions accept, and the output is closed only if it was opened.
    const auto cleanup = [&] {
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&enc);
        if (format != nullptr && format->pb != nullptr) avio_closep(&format->pb);
        avformat_free_context(format);
    };
    av_channel_layout_default(&enc->ch_layout, channels);
    enc->sample_rate = rate;
    enc->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // One tick per sample frame, so a frame's timestamp is simply its position in the tone.
    enc->time_base = AVRational{1, rate};
    // Some containers keep the codec's set-up data in their header. The flag must be set before
    // the encoder is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVStream* stream = avformat_new_stream(format, nullptr);
    if (stream == nullptr || avcodec_open2(enc, codec, nullptr) < 0 ||
        avcodec_parameters_from_context(stream->codecpar, enc) < 0) {
        cleanup();
        return "cannot open the encoder";
    }
    // Only a request: writing the header may choose another time base, which is why packets are
    // rescaled in drain.
    stream->time_base = enc->time_base;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    // Both sides use the same rate, so n frames in give n frames out and only the sample format
    // and layout change.
    if (swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, rate, &layout, AV_SAMPLE_FMT_S16, rate, 0,
                            nullptr) < 0 ||
        swr_init(swr) < 0 || avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(format, nullptr) < 0) {
        av_channel_layout_uninit(&layout);
        cleanup();
        return "cannot start the file";
    }
    av_channel_layout_uninit(&layout);

    const auto drain = [&]() {
        // One frame sent may yield no packet or several, so this reads until the encoder has no
        // more to give.
        while (avcodec_receive_packet(enc, packet) == 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) error = "cannot write";
        }
    };
    // A frame size of 0 means the encoder sets none, and 4096 serves. The last chunk may be
    // shorter: 10000 frames go as 4096, 4096 and 1808.
    const int chunk = enc->frame_size > 0 ? enc->frame_size : 4096;
    std::vector<std::int16_t> pcm;
    for (std::int64_t at = 0; at < frames && error.empty(); at += chunk) {
        const int n = static_cast<int>(std::min<std::int64_t>(chunk, frames - at));
        pcm.assign(static_cast<std::size_t>(n) * channels, 0);
        // The phase comes from the absolute position at + i, so the sine runs on without a click
        // between chunks. Peaks are 12000, 11000 and so on by channel.
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                pcm[static_cast<std::size_t>(i) * channels + c] = static_cast<std::int16_t>(
                    std::lround((12000.0 - 1000.0 * c) * std::sin(2 * M_PI * 440.0 * double(at + i) / rate)));
        // The encoder may still hold the previous buffer, so each round lets go of it and gets a
        // new one.
        av_frame_unref(frame);
        frame->nb_samples = n;
        frame->format = enc->sample_fmt;
        frame->sample_rate = rate;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0) {
            error = "out of memory";
            break;
        }
        const std::uint8_t* in[1] = {reinterpret_cast<const std::uint8_t*>(pcm.data())};
        swr_convert(swr, frame->data, n, in, n);
        frame->pts = at;
        if (avcodec_send_frame(enc, frame) < 0) error = "cannot encode";
        drain();
    }
    // A null frame tells the encoder that the input has ended; the drain after it collects the
    // packets held back.
    avcodec_send_frame(enc, nullptr);
    drain();
    if (error.empty() && av_write_trailer(format) < 0) error = "cannot finish the file";
    cleanup();
    return error;
}

} // namespace dvtest
