/*
 * Turns one list of FFmpeg function names into a table of typed function pointers and offers two
 * ways to reach it. The list is expanded once here, to declare a pointer for each name, and once
 * in the loader, to look each name up with dlsym, so the table and the loading cannot drift apart.
 * ffmpeg() is the checked way in and has to answer non-null before ff() is used, which
 * dereferences the result untested. From then on a call reads ff().name(...), with the arguments
 * of the plain function.
 */
#pragma once

// FFmpeg, loaded when first needed rather than when the program starts: its libraries and what they pull
// in are most of the program's shared libraries, and a mixdown to WAV, like most runs, never calls them.
// Only the entry points listed here are called; the headers still give the types, constants and inline
// helpers of the version the program was built against, whose libraries (by their major versions) are
// the ones loaded.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace media {

// To call another FFmpeg function, add its name here; the pointer and its lookup follow from that.
// The name must be a real function declared by the headers above and exported by one of the loaded
// libraries: a single failed lookup makes ffmpeg() answer nullptr for the whole table, even if
// nobody calls that function. Macros and inline helpers such as AVERROR and av_q2d stay out, as
// they are compiled into the caller. Each line but the last needs its backslash, and a line
// comment between the entries would swallow the rest of the list, because lines are joined before
// comments are removed.
#define DV_FFMPEG_FUNCTIONS(X)                                                                               \
    X(av_audio_fifo_alloc)                                                                                   \
    X(av_audio_fifo_free)                                                                                    \
    X(av_audio_fifo_read)                                                                                    \
    X(av_audio_fifo_size)                                                                                    \
    X(av_audio_fifo_write)                                                                                   \
    X(av_channel_layout_copy)                                                                                \
    X(av_channel_layout_default)                                                                             \
    X(av_channel_layout_uninit)                                                                              \
    X(av_dict_free)                                                                                          \
    X(av_dict_set)                                                                                           \
    X(av_find_best_stream)                                                                                   \
    X(av_frame_alloc)                                                                                        \
    X(av_frame_free)                                                                                         \
    X(av_frame_get_buffer)                                                                                   \
    X(av_frame_unref)                                                                                        \
    X(av_free)                                                                                               \
    X(av_freep)                                                                                              \
    X(av_get_bits_per_sample)                                                                                \
    X(av_interleaved_write_frame)                                                                            \
    X(av_log_set_level)                                                                                      \
    X(av_malloc)                                                                                             \
    X(av_packet_alloc)                                                                                       \
    X(av_packet_free)                                                                                        \
    X(av_packet_rescale_ts)                                                                                  \
    X(av_packet_unref)                                                                                       \
    X(av_read_frame)                                                                                         \
    X(av_rescale)                                                                                            \
    X(av_rescale_q)                                                                                          \
    X(av_samples_alloc)                                                                                      \
    X(av_seek_frame)                                                                                         \
    X(av_strerror)                                                                                           \
    X(av_write_trailer)                                                                                      \
    X(avcodec_alloc_context3)                                                                                \
    X(avcodec_find_encoder)                                                                                  \
    X(avcodec_flush_buffers)                                                                                 \
    X(avcodec_free_context)                                                                                  \
    X(avcodec_open2)                                                                                         \
    X(avcodec_parameters_from_context)                                                                       \
    X(avcodec_parameters_to_context)                                                                         \
    X(avcodec_receive_frame)                                                                                 \
    X(avcodec_receive_packet)                                                                                \
    X(avcodec_send_frame)                                                                                    \
    X(avcodec_send_packet)                                                                                   \
    X(avformat_alloc_context)                                                                                \
    X(avformat_alloc_output_context2)                                                                        \
    X(avformat_close_input)                                                                                  \
    X(avformat_find_stream_info)                                                                             \
    X(avformat_free_context)                                                                                 \
    X(avformat_new_stream)                                                                                   \
    X(avformat_open_input)                                                                                   \
    X(avformat_seek_file)                                                                                    \
    X(avformat_write_header)                                                                                 \
    X(avio_alloc_context)                                                                                    \
    X(avio_closep)                                                                                           \
    X(avio_context_free)                                                                                     \
    X(avio_open)                                                                                             \
    X(avio_size)                                                                                             \
    X(swr_alloc_set_opts2)                                                                                   \
    X(swr_close)                                                                                             \
    X(swr_convert)                                                                                           \
    X(swr_free)                                                                                              \
    X(swr_get_out_samples)                                                                                   \
    X(swr_init)

// The pointers start null and are filled in by the constructor of Loaded. A library that does not
// open ends the loading before any lookup, leaving them all null, while a missing symbol leaves
// only its own pointer null. In both cases ffmpeg() withholds the table, so code that got it from
// there need not test single pointers. The loaded table is const and no longer changes, so threads
// can read it without a lock.
struct Ffmpeg
{
// For av_free this gives a member named av_free of type void (*)(void*), set to null. The leading
// :: makes decltype look at the global function from the header and not at the member of the same
// name being declared. The type thus follows the headers, and the compiler checks calls through
// the pointer like direct ones. decltype does not evaluate its operand, so naming the function
// here does not require linking against its library.
#define DV_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    // No semicolon follows, since each expansion brings its own. The helper macro is dropped right
    // afterwards to keep it out of the files that include this header, while the list itself stays
    // defined because the loader expands it again.
    DV_FFMPEG_FUNCTIONS(DV_FFMPEG_POINTER)
#undef DV_FFMPEG_POINTER
};

// The entry points, or nullptr when the libraries or one of the entry points cannot be loaded (callers
// then report the failure before allocating anything through them). The first call loads them, once for
// the process; any thread, but not the render thread (loading takes the dynamic loader's lock and does
// I/O).
const Ffmpeg* ffmpeg() noexcept;

// For code that runs only after ffmpeg() answered non-null.
inline const Ffmpeg& ff() noexcept
{
    // Dereferencing null here would be undefined behaviour, so the check has to come earlier.
    // AudioDecoder does it by testing ffmpeg() before it creates an Impl and by reaching ff() in
    // its other methods only when it has one. One non-null answer holds for the rest of the
    // process, as the result sits in a function-local static that is set up once; later calls only
    // find it ready.
    return *ffmpeg();
}

} // namespace media
