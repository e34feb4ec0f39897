// libavcodec's MPEG-2 decoder cross-built for the same 32-bit Wine target
// as our engine (same ABI, same emulator cost), on one stream: frames per
// second with one thread, decoded again and again for at least the given
// time. Not a test; bench_decoder.sh prints it beside our engine and the
// host's ffmpeg:
//   build/wine-emulator build/tests/filters/mp2vdecode/mp2vdecode_bench_libavcodec.exe STREAM [SECONDS]
// Prints "libavcodec threads 1: F fps".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Every picture of the stream, parsed and decoded as ffmpeg's own decoding
// does it; the count of pictures out, or -1 on an error.
long long DecodeOnce(const uint8_t* data, size_t size)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    long long frames = -1;
    if (context && parser && packet && frame) {
        context->thread_count = 1;
        if (avcodec_open2(context, codec, nullptr) == 0) {
            frames = 0;
            int left = (int)size;
            // A last pass with no data drains the parser and then the decoder.
            for (bool draining = false; frames >= 0;) {
                int used = av_parser_parse2(parser, context, &packet->data, &packet->size, data, left, AV_NOPTS_VALUE,
                                            AV_NOPTS_VALUE, 0);
                data += used;
                left -= used;
                if (packet->size > 0 || draining) {
                    if (avcodec_send_packet(context, draining && packet->size == 0 ? nullptr : packet) < 0)
                        break;
                    while (avcodec_receive_frame(context, frame) == 0)
                        ++frames;
                }
                if (draining && packet->size == 0)
                    break;
                if (left == 0)
                    draining = true;
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    av_parser_close(parser);
    avcodec_free_context(&context);
    return frames;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s STREAM [SECONDS]\n", argv[0]);
        return 1;
    }
    const double seconds = argc > 2 && atof(argv[2]) > 0 ? atof(argv[2]) : 3.0;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (stream.empty()) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    // The parser may read a little past the end of its input: zeros.
    const size_t size = stream.size();
    stream.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    av_log_set_level(AV_LOG_ERROR);
    long long frames = 0;
    const double start = Now();
    double elapsed = 0;
    do {
        const long long n = DecodeOnce(stream.data(), size);
        if (n <= 0) {
            fprintf(stderr, "libavcodec decoded nothing of %s\n", argv[1]);
            return 3;
        }
        frames += n;
        elapsed = Now() - start;
    } while (elapsed < seconds);
    printf("libavcodec threads 1: %.1f fps\n", frames / elapsed);
    return 0;
}
