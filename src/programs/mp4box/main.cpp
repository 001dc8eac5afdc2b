// MP4Box: "-add FILE [-add FILE ...] -new OUT" copies every audio, video and subtitle stream of
// the added files, unchanged, into a new MP4 file OUT.
//
// Raw elementary video (.h264, .m4v, .h263, ...) carries no timestamps: it is timed at the frame
// rate its headers give, else 25 fps. For H.264 the presentation order comes from the picture
// order counts, so streams with B-frames keep their order.
//
// OUT is written beside itself under a temporary name and renamed at the end: a failed or
// interrupted run leaves no OUT (and no half-written one), and an input may be OUT itself.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set by the signal handler and polled by Copy and Run, so an interrupted run ends through fail
// and its usual cleanup.
volatile std::sig_atomic_t gStop = 0;

void onSignal(int)
{
    gStop = 1;
}

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Carries the text of a fatal error up to main. Throwing it unwinds the stack, which runs the
// destructor of Muxer and so removes the temporary file.
struct Failure {
    std::string message;
};

[[noreturn]] void fail(const std::string& message)
{
    throw Failure { message };
}

// Frames of a raw stream have this rate unless its headers say otherwise.
constexpr AVRational DefaultRate { 25, 1 };
// A raw H.264 group (IDR to IDR) is held until its presentation order is known; past this many
// pictures it is written anyway so memory stays bounded.
constexpr size_t MaxGroup = 5000;

// One picture held back until its group is complete. It owns its packet: FlushGroup frees it after
// writing, or the destructor does if the run ends early.
struct PendingPicture {
    AVPacket* packet;
    // Picture order count from the parser; only its order within the group matters, not its size
    // or step.
    int poc;
    // Place in decoding order, counted from 0 over the whole stream and not per group.
    int64_t decodeIndex;
};

// Ties one input stream to its output stream and keeps the timing state needed while packets pass.
// outIndex stays -1 for a stream that is not copied, and Copy drops its packets.
struct StreamMap {
    int outIndex = -1;
    AVRational timeBase {}; // of the timestamps handed to the muxer
    bool raw = false;
    AVRational rate = DefaultRate;
    int64_t packets = 0;
    int64_t lastDts = AV_NOPTS_VALUE;
    // Raw H.264 only.
    bool h264 = false;
    AVCodecParserContext* parser = nullptr;
    AVCodecContext* parserContext = nullptr;
    std::vector<PendingPicture> group;
    int64_t groupStart = 0; // presentation index of the group's first picture
    int64_t delay = -1; // frames between decode and presentation, fixed by the first group
};

struct Input {
    std::string path;
    AVFormatContext* context = nullptr;
    std::vector<StreamMap> streams;
    bool done = false;
    // Copy compares these values to pick the input to read next.
    double position = 0; // seconds reached
};

bool validRate(AVRational r)
{
    // The denominator is tested before av_q2d divides by it. 25/1 passes, while 90000/1 lies above
    // 300 and sends MapStreams to its next choice.
    return r.num > 0 && r.den > 0 && av_q2d(r) >= 1 && av_q2d(r) <= 300;
}

// Names are always files: "Title: part 2.mp4" must not be read as a protocol.
std::string fileUrl(const std::string& path)
{
    return "file:" + path;
}

// Demuxers of elementary video streams, whose packets carry no timestamps of their own.
bool isRawVideoFormat(const char* name)
{
    static const char* const names[] = { "h264", "hevc", "m4v", "h263", "mpegvideo", "cavsvideo", "vc1" };
    for (const char* raw : names)
        if (std::strcmp(name, raw) == 0)
            return true;
    return false;
}

// True when an Annex B access unit holds an IDR slice.
bool hasIdrSlice(const uint8_t* data, int size)
{
    // A NAL unit follows the bytes 0 0 1, and the low five bits of its first byte are its type, 5
    // being an IDR slice: 0x65 gives 5 and matches, 0x41 gives 1. A four-byte start code 0 0 0 1
    // is found one position later.
    for (int i = 0; i + 3 < size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if ((data[i + 3] & 0x1f) == 5)
                return true;
            i += 2;
        }
    }
    return false;
}

// Runs the whole copy and owns what it opens: inputs, parsers, held packets, the output context
// and the temporary file. Run goes through the steps in order, and a step that fails throws,
// leaving the destructor to release whatever exists by then.
class Muxer {
public:
    ~Muxer()
    {
        for (Input& input : FInputs) {
            for (StreamMap& map : input.streams) {
                for (PendingPicture& picture : map.group)
                    av_packet_free(&picture.packet);
                if (map.parser)
                    av_parser_close(map.parser);
                avcodec_free_context(&map.parserContext);
            }
            avformat_close_input(&input.context);
        }
        if (FOutput) {
            if (FOutput->pb)
                avio_closep(&FOutput->pb);
            avformat_free_context(FOutput);
        }
        // After the rename the temporary name no longer exists; before it, the unfinished file is
        // deleted.
        if (!FTempPath.empty() && !FRenamed)
            unlink(FTempPath.c_str());
    }

    void Run(const std::vector<std::string>& inputs, const std::string& output)
    {
        for (const std::string& path : inputs)
            Open(path);
        // The output context must exist before MapStreams, which asks its format about each codec
        // and adds streams to it.
        CreateOutput(output);
        for (Input& input : FInputs)
            MapStreams(input);
        int error = avio_open(&FOutput->pb, fileUrl(FTempPath).c_str(), AVIO_FLAG_WRITE);
        if (error < 0)
            fail("cannot write " + output + ": " + avError(error));
        // All streams must be added by now. The muxer may change their time bases in this call,
        // which is why Write reads the output time base for each packet.
        error = avformat_write_header(FOutput, nullptr);
        if (error < 0)
            fail("cannot write " + output + ": " + avError(error));
        Copy();
        error = av_write_trailer(FOutput);
        // The I/O context remembers an earlier write error in pb->error, which the trailer's
        // return value need not show.
        if (error < 0 || FOutput->pb->error < 0)
            fail("cannot write " + output + ": " + avError(error < 0 ? error : FOutput->pb->error));
        error = avio_closep(&FOutput->pb);
        if (error < 0)
            fail("cannot write " + output + ": " + avError(error));
        // Catches a signal that arrived after the last check in Copy, before OUT is touched.
        if (gStop)
            fail("interrupted");
        if (rename(FTempPath.c_str(), output.c_str()) != 0)
            fail("cannot write " + output + ": " + std::strerror(errno));
        FRenamed = true;
        ShowProgress(100, true);
    }

private:
    void Open(const std::string& path)
    {
        Input input;
        input.path = path;
        if (access(path.c_str(), R_OK) != 0)
            fail("cannot open " + path + ": " + std::strerror(errno));
        int error = avformat_open_input(&input.context, fileUrl(path).c_str(), nullptr, nullptr);
        if (error < 0)
            fail("cannot open " + path + ": " + avError(error));
        error = avformat_find_stream_info(input.context, nullptr);
        if (error < 0) {
            // This input is not in FInputs yet, so the destructor would not close it.
            avformat_close_input(&input.context);
            fail("cannot read " + path + ": " + avError(error));
        }
        FInputs.push_back(std::move(input));
    }

    void CreateOutput(const std::string& output)
    {
        // Always ISO MP4, whatever the name's extension (.mp4, .m4a, ...).
        int error = avformat_alloc_output_context2(&FOutput, nullptr, "mp4", output.c_str());
        if (error < 0)
            fail("cannot write " + output + ": " + avError(error));
        const size_t slash = output.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
        // Keeping OUT's folder lets the final rename stay on one file system: "films/a.mp4" gives
        // "films/.a.mp4.XXXXXX".
        std::string pattern = folder + "." + name + ".XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const int fd = mkstemp(buffer.data());
        if (fd < 0)
            fail("cannot write " + output + ": " + std::strerror(errno));
        // umask can only be read by setting it, so it is put back at once. mkstemp creates the
        // file as 0600; with a mask of 022 it becomes 0644, like a file created in the ordinary
        // way.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        close(fd);
        // Only the name is kept, and Run opens it again through avio_open. Once it is set, the
        // destructor knows there is a file to delete.
        FTempPath = buffer.data();
    }

    void MapStreams(Input& input)
    {
        AVFormatContext* in = input.context;
        const bool rawInput = isRawVideoFormat(in->iformat->name);
        // One entry per input stream, skipped ones included, so a packet's stream_index can be
        // used directly as the index.
        input.streams.resize(in->nb_streams);
        int mapped = 0;
        for (unsigned i = 0; i < in->nb_streams; ++i) {
            AVStream* is = in->streams[i];
            const AVMediaType type = is->codecpar->codec_type;
            if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE)
                continue;
            // A codec that the format does not clearly accept is skipped with a notice; it becomes
            // an error when no stream of this input is left.
            if (avformat_query_codec(FOutput->oformat, is->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1) {
                std::fprintf(stderr, "Skipping track %u of %s: %s cannot be stored in MP4\n", i + 1,
                    input.path.c_str(), avcodec_get_name(is->codecpar->codec_id));
                continue;
            }
            AVStream* os = avformat_new_stream(FOutput, nullptr);
            if (!os || avcodec_parameters_copy(os->codecpar, is->codecpar) < 0)
                fail("out of memory");
            // The tag comes from the source container and may not suit MP4; 0 lets the muxer
            // choose its own.
            os->codecpar->codec_tag = 0;
            av_dict_copy(&os->metadata, is->metadata, 0);
            os->disposition = is->disposition;

            StreamMap& map = input.streams[i];
            map.outIndex = os->index;
            map.timeBase = is->time_base;
            map.raw = rawInput && type == AVMEDIA_TYPE_VIDEO;
            if (map.raw) {
                map.rate = validRate(is->r_frame_rate) ? is->r_frame_rate
                    : validRate(is->avg_frame_rate)    ? is->avg_frame_rate
                                                       : DefaultRate;
                os->avg_frame_rate = map.rate;
                if (is->codecpar->codec_id == AV_CODEC_ID_H264)
                    StartH264(map, is);
            }
            // Must follow StartH264, which replaces the input's time base by one of a single frame
            // per tick.
            os->time_base = map.timeBase;
            ++mapped;
        }
        if (mapped == 0)
            fail("no track to import from " + input.path);
        std::printf("Importing %s: %d track%s\n", input.path.c_str(), mapped, mapped == 1 ? "" : "s");
        std::fflush(stdout);
    }

    // Prepares a stream whose timestamps FlushGroup will make up. One tick is one frame, so at 25
    // fps the time base is 1/25 and picture 50 stands at 2 seconds.
    void StartH264(StreamMap& map, AVStream* is)
    {
        map.h264 = true;
        map.timeBase = av_inv_q(map.rate);
        map.parser = av_parser_init(AV_CODEC_ID_H264);
        map.parserContext = avcodec_alloc_context3(nullptr);
        if (!map.parser || !map.parserContext || avcodec_parameters_to_context(map.parserContext, is->codecpar) < 0)
            fail("out of memory");
        // The demuxer's packets already hold whole pictures, so the parser must not gather or
        // split data; it is here to read picture order counts.
        map.parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
        // -1 leaves the delay to be measured from the first group in FlushGroup, unless the stream
        // parameters already give a positive one.
        map.delay = -1;
        if (is->codecpar->video_delay > 0)
            map.delay = is->codecpar->video_delay;
    }

    void Copy()
    {
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            fail("out of memory");
        for (;;) {
            if (gStop) {
                // The destructor does not know this packet, so it is freed before fail throws.
                av_packet_free(&packet);
                fail("interrupted");
            }
            Input* next = nullptr;
            // Reads from the input that is furthest behind, which keeps the tracks roughly in
            // step: with inputs at 4.0 and 3.5 seconds the second is next. On a tie the one added
            // first wins, as the comparison is strict.
            for (Input& input : FInputs)
                if (!input.done && (!next || input.position < next->position))
                    next = &input;
            if (!next)
                break;
            const int error = av_read_frame(next->context, packet);
            if (error == AVERROR_EOF) {
                next->done = true;
                // No further IDR picture will come to close the last group, so the end of the
                // input has to flush it.
                for (StreamMap& map : next->streams)
                    if (map.h264)
                        FlushGroup(map);
                continue;
            }
            if (error < 0) {
                av_packet_free(&packet);
                fail("cannot read " + next->path + ": " + avError(error));
            }
            // A demuxer may add streams while reading, so the index can lie beyond those mapped at
            // the start; such packets are dropped like those of skipped streams.
            if (packet->stream_index < 0 || packet->stream_index >= int(next->streams.size())
                || next->streams[packet->stream_index].outIndex < 0) {
                av_packet_unref(packet);
                continue;
            }
            StreamMap& map = next->streams[packet->stream_index];
            if (map.h264)
                AddH264(*next, map, packet);
            else
                AddPacket(*next, map, packet);
            UpdateProgress();
        }
        av_packet_free(&packet);
        // A mapped stream that delivered no packet fails the run, so OUT never appears with an
        // empty track.
        for (const Input& input : FInputs)
            for (const StreamMap& map : input.streams)
                if (map.outIndex >= 0 && map.packets == 0)
                    fail("no media data in " + input.path);
    }

    void AddPacket(Input& input, StreamMap& map, AVPacket* packet)
    {
        ++map.packets;
        if (map.raw) {
            // Length of one frame in ticks: at 25 fps with a time base of 1/1200000 it is 48000,
            // so packets without times get 0, 48000, 96000 and so on.
            const int64_t frame = av_rescale_q(1, av_inv_q(map.rate), map.timeBase);
            if (packet->dts == AV_NOPTS_VALUE)
                packet->dts = map.lastDts == AV_NOPTS_VALUE ? 0 : map.lastDts + frame;
            if (packet->pts == AV_NOPTS_VALUE)
                packet->pts = packet->dts;
            if (packet->duration <= 0)
                packet->duration = frame;
        }
        // Done before Write, which rescales the packet in place and hands it to the muxer. The
        // maximum keeps the position from moving backwards.
        if (packet->dts != AV_NOPTS_VALUE) {
            map.lastDts = packet->dts;
            input.position = std::max(input.position, packet->dts * av_q2d(map.timeBase));
        }
        Write(map, packet);
    }

    void AddH264(Input& input, StreamMap& map, AVPacket* packet)
    {
        // Picture order counts start anew at an IDR picture, so they can be compared only within
        // one group. The old group is therefore flushed before the new picture joins.
        if ((hasIdrSlice(packet->data, packet->size) && !map.group.empty()) || map.group.size() >= MaxGroup)
            FlushGroup(map);
        uint8_t* unused = nullptr;
        int unusedSize = 0;
        // Called for its effect on the parser, which sets output_picture_number; the returned data
        // is not used.
        av_parser_parse2(map.parser, map.parserContext, &unused, &unusedSize, packet->data, packet->size,
            AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        // Copy reuses its packet for the next read, so the group needs a reference of its own.
        AVPacket* held = av_packet_clone(packet);
        av_packet_unref(packet);
        if (!held)
            fail("out of memory");
        const int64_t index = map.packets++;
        map.group.push_back({ held, map.parser->output_picture_number, index });
        input.position = std::max(input.position, index * av_q2d(map.timeBase));
    }

    // Presentation index of each picture = group start + rank of its picture order count.
    void FlushGroup(StreamMap& map)
    {
        if (map.group.empty())
            return;
        // Positions in the group, sorted by picture order count. For I P B B with counts 0 6 2 4
        // the order is 0 2 3 1, so in a first group the presentation indexes are I 0, P 3, B 1 and
        // B 2.
        std::vector<size_t> order(map.group.size());
        std::iota(order.begin(), order.end(), 0);
        // The stable sort leaves pictures with equal counts in decoding order.
        std::stable_sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return map.group[a].poc < map.group[b].poc; });
        std::vector<int64_t> presentation(map.group.size());
        for (size_t rank = 0; rank < order.size(); ++rank)
            presentation[order[rank]] = map.groupStart + int64_t(rank);
        // The delay is the furthest that a picture is shown ahead of its decoding place. In the
        // example the first B is decoded at 2 and shown at 1, so the delay is 1 and decoding times
        // run -1, 0, 1, 2. It then stays fixed, which keeps decoding times rising evenly across
        // groups.
        if (map.delay < 0) {
            map.delay = 0;
            for (size_t i = 0; i < map.group.size(); ++i)
                map.delay = std::max(map.delay, map.group[i].decodeIndex - presentation[i]);
        }
        for (size_t i = 0; i < map.group.size(); ++i) {
            AVPacket* packet = map.group[i].packet;
            packet->dts = map.group[i].decodeIndex - map.delay;
            // A later group may reorder more deeply than the fixed delay allows. The muxer refuses
            // a presentation time before the decoding time, so it is raised to that time.
            packet->pts = std::max(presentation[i], packet->dts);
            packet->duration = 1;
            Write(map, packet);
            // This also sets the pointer to null, so if a later Write throws, the destructor does
            // not free the packet twice.
            av_packet_free(&map.group[i].packet);
        }
        map.groupStart += int64_t(map.group.size());
        map.group.clear();
    }

    void Write(StreamMap& map, AVPacket* packet)
    {
        packet->stream_index = map.outIndex;
        // The byte offset in the source file means nothing in the new one; -1 marks it as unknown.
        packet->pos = -1;
        av_packet_rescale_ts(packet, map.timeBase, FOutput->streams[map.outIndex]->time_base);
        // The muxer takes over the packet's data and leaves the packet blank, so Copy can reuse it
        // without unref. It also holds packets back to interleave the streams by decoding time.
        const int error = av_interleaved_write_frame(FOutput, packet);
        if (error < 0)
            fail("cannot write: " + avError(error));
    }

    void UpdateProgress()
    {
        int64_t total = 0;
        int64_t done = 0;
        for (const Input& input : FInputs) {
            // Progress is bytes read against input size; an input whose size is unknown is left
            // out of both sums.
            const int64_t size = input.context->pb ? avio_size(input.context->pb) : 0;
            if (size <= 0)
                continue;
            total += size;
            done += input.done ? size : std::min(size, avio_tell(input.context->pb));
        }
        // Held at 99 because 100 is reserved for Run, once the rename has succeeded.
        if (total > 0)
            ShowProgress(int(std::min<int64_t>(99, done * 100 / total)), false);
    }

    void ShowProgress(int percent, bool last)
    {
        // Printed only when the percentage changes, apart from the last call, which must also end
        // the line.
        if (percent == FShown && !last)
            return;
        FShown = percent;
        // Twenty places of 5 percent each: 47 gives 9 bars and 11 spaces.
        const int bars = percent / 5;
        std::printf("ISO File Writing: |%s%s| (%d/100)%s", std::string(bars, '=').c_str(),
            std::string(20 - bars, ' ').c_str(), percent, last ? "\n" : "\r");
        std::fflush(stdout);
    }

    std::vector<Input> FInputs;
    AVFormatContext* FOutput = nullptr;
    std::string FTempPath;
    bool FRenamed = false;
    // -1 equals no percentage, so the first value is printed even if it is 0.
    int FShown = -1;
};

void usage(FILE* to)
{
    std::fprintf(to,
        "Usage: MP4Box -add FILE [-add FILE ...] -new OUTPUT\n"
        "Copies every audio, video and subtitle track of the added files into a new MP4 file.\n"
        "Raw video streams (.h264, .m4v, .h263) are timed at their own frame rate, else 25 fps.\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> inputs;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "-help" || arg == "--help") {
            usage(stdout);
            return 0;
        }
        // An option needs a non-empty argument after it, which ++i consumes, so a file may be
        // named like an option. Each -add extends the list, while a repeated -new keeps the last
        // name.
        if ((arg == "-add" || arg == "-new") && i + 1 < argc && argv[i + 1][0] != '\0') {
            (arg == "-add" ? inputs.push_back(argv[++i]) : void(output = argv[++i]));
            continue;
        }
        if (arg == "-add" || arg == "-new")
            std::fprintf(stderr, "Error: %s needs a file name\n", arg.c_str());
        else
            std::fprintf(stderr, "Error: unknown argument %s\n", arg.c_str());
        usage(stderr);
        return 2;
    }
    if (inputs.empty() || output.empty()) {
        std::fprintf(stderr, "Error: %s\n", inputs.empty() ? "no file to add (-add)" : "no output file (-new)");
        usage(stderr);
        return 2;
    }

    // Installed before Muxer creates its temporary file, so these signals do not end the program
    // with the file left behind.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    av_log_set_level(AV_LOG_ERROR);
    try {
        // Declared inside the try block so that its destructor has already run when the error is
        // printed.
        Muxer muxer;
        muxer.Run(inputs, output);
    } catch (const Failure& failure) {
        // The progress line ends in a carriage return, so a line break is needed before the
        // message. A failed run exits with 1, wrong usage with 2.
        std::fprintf(stdout, "\n");
        std::fprintf(stderr, "Error: %s\n", failure.message.c_str());
        return 1;
    }
    return 0;
}
