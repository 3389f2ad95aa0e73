/*
 * Prepares and runs the export of a video cut by a page's set-up. Build checks the settings, opens
 * and probes the video, wraps it in a frame source and lets the page's function make the driver's
 * request from it; it then chooses for each clip between passing a part of the frame on and
 * rendering it. Export runs the driver on that request. Build, the sinks and the manifest callback
 * meet in Request::Work, whose source counts and sink results Export reads once the driver has
 * returned.
 */
#include "engine/video/VideoExport.h"

#include "engine/canvas/CanvasOutputImages.h"
#include "engine/covering/CoveringExport.h"
#include "engine/export/FileNames.h"
#include "engine/platform/UsableProcessors.h"
#include "engine/video/VideoFrameSource.h"
#include "engine/video/VideoSink.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

extern "C" {
#include <libavutil/pixdesc.h>
}

// Shared by pointer, so that copies of a Request and the manifest callback see the same counts and
// results. A request holds one only after its cut was accepted; without it Export returns the
// driver's report as it is.
struct VideoExport::Request::Work
{
    std::shared_ptr<VideoFrameSource> source;
    std::shared_ptr<VideoSink::Shared> shared; // none for PNG files
    QStringList notes; // known before the export: told with its warnings
    QStringList outputNames; // per output of the cut: the clip's file name
};

namespace VideoExport {

namespace {

// The codecs that keep a video's depth beyond 8 bits.
bool KeepsDepth(const VideoSettings& i_Settings)
{
    // PNG files have no video codec and so count as not keeping the depth.
    const std::optional<VideoCodec> codec = i_Settings.videoCodec();
    return codec && (*codec == VideoCodec::Hevc || *codec == VideoCodec::ProRes || *codec == VideoCodec::ProRes4444
                     || *codec == VideoCodec::Ffv1);
}

QString Listed(const QStringList& i_Names)
{
    return i_Names.join(QStringLiteral(", "));
}

// The repeated and dropped counts come from the source, not the probe, so this is called from the
// manifest callback and not while the request is built. The timecode is passed in because a range
// may start later than the clip.
Manifest::Video SourceManifest(const VideoProbe& i_Probe, const VideoFrameSource& i_Source, const QString& i_Timecode)
{
    Manifest::Video video;
    video.codec = i_Probe.codec;
    video.size = i_Probe.size;
    video.rateNumerator = i_Probe.rate.numerator;
    video.rateDenominator = i_Probe.rate.denominator;
    video.frameCount = i_Probe.frameCount;
    video.pixelFormat = i_Probe.pixelFormat;
    video.bitDepth = i_Probe.bitDepth;
    video.matrix = i_Probe.matrix;
    video.range = i_Probe.range;
    video.primaries = i_Probe.primaries;
    video.transfer = i_Probe.transfer;
    video.timecode = i_Timecode;
    video.variableRate = i_Probe.variableRate;
    video.repeatedFrames = i_Source.repeatedFrames();
    video.droppedFrames = i_Source.droppedFrames();
    return video;
}

using PageRequest = std::function<ParallelExport::Request(const std::shared_ptr<const FrameSource>&)>;

// The order matters: the sound is made from the video before the frame source takes it over, and
// the page's function needs that source to make the cut. The steps after it need the cut's
// outputs.
Request Build(const QString& i_Video, const VideoSettings& i_Settings, const VideoRange& i_Range,
              const PageRequest& i_PageRequest, bool i_Transparent, const QString& i_Prefix,
              const QString& i_FileSuffix)
{
    Request request;
    ParallelExport::Request& files = request.files;
    // Returns a copy of the request as filled so far, so a sourceError set before goes with the
    // refusal.
    const auto refuse = [&](const QString& i_Problem) {
        files.refusals.append(i_Problem);
        return request;
    };
    const QString settingsProblem = i_Settings.problem();
    if (!settingsProblem.isEmpty())
        return refuse(settingsProblem);

    // One thread is enough to read the probe, from which DecoderThreads picks the number for the
    // real decoding.
    std::unique_ptr<VideoSource> video = VideoSource::Open(i_Video, &request.sourceError, nullptr, 1);
    if (!video)
        return refuse(request.sourceError.message());
    request.probe = video->probe();
    // Opened again with its decoding threads, as many as its frames allow.
    const int threads = DecoderThreads(request.probe);
    if (threads != 1) {
        video = VideoSource::Open(i_Video, &request.sourceError, nullptr, threads);
        if (!video)
            return refuse(request.sourceError.message());
    }
    const VideoProbe& probe = request.probe;
    const QString videoName = QDir::toNativeSeparators(i_Video);
    // Frames count from 0, so with 100 frames a range starting at 99 still has one frame and one
    // starting at 100 has none.
    if (i_Range.first >= probe.frameCount) {
        return refuse(QStringLiteral("The video %1 has %2 frames (0 to %3): the range starts past its end.")
                          .arg(videoName)
                          .arg(probe.frameCount)
                          .arg(probe.frameCount - 1));
    }
    auto work = std::make_shared<Request::Work>();
    if (!i_Range.toEnd() && i_Range.last >= probe.frameCount) {
        work->notes.append(QStringLiteral("The range ends past the last frame of the video %1, frame %2: the "
                                          "export ends there.")
                               .arg(videoName)
                               .arg(probe.frameCount - 1));
    }

    // The sound, prepared once for every output.
    std::shared_ptr<VideoAudio> audio;
    const std::optional<VideoCodec> codec = i_Settings.videoCodec();
    // Missing sound is told as a note and does not stop the export, while sound that is there but
    // cannot be prepared refuses it.
    if (i_Settings.audio != VideoAudio::Mode::None && probe.audio.isEmpty()) {
        work->notes.append(QStringLiteral("The video %1 has no sound, so none was written.").arg(videoName));
    } else if (i_Settings.audio != VideoAudio::Mode::None && codec) {
        VideoError error;
        audio = VideoAudio::Create(*video, i_Settings.audio, VideoCodecs::Info(*codec).container, &error);
        if (!audio)
            return refuse(error.message());
    }

    VideoFrameSource::Options options;
    options.range = i_Range;
    options.audio = audio;
    options.framesKept = i_Settings.pngFiles();
    // The source takes the video over here; video is null from now on, and only the probe and the
    // source may be used.
    auto source = std::make_shared<VideoFrameSource>(std::move(video), i_Video, options);
    files = i_PageRequest(source);
    request.frames = source->count();
    // The page refused or has nothing to cut. The request leaves without its work, so Export adds
    // nothing to the driver's report.
    if (!files.cut || !files.refusals.isEmpty() || files.noImages)
        return request;
    files.picturePath = i_Video;
    const QVector<Cut::Output>& outputs = files.cut->outputs();
    // Stills are left out: this count shares out the encoder threads and look-ahead below, and a
    // still has no encoder.
    for (const Cut::Output& output : outputs)
        request.outputs += output.still() ? 0 : 1;

    // A range that starts at frame 50 of a 25 fps clip begins two seconds after the clip's own
    // timecode.
    const QString timecode = i_Range.first > 0 ? VideoOutputFormat::TimecodeAfter(probe.timecode, probe.rate, i_Range.first)
                                               : probe.timecode;
    work->source = source;
    request.work = work;
    // Holds work rather than its shared, which is still null here and is set further down; for PNG
    // files it stays null and only the video's part of the manifest is filled. Work does not hold
    // the request, so the capture makes no reference cycle.
    const auto completeManifest = [work, probe, timecode](Manifest::Document& io_Manifest) {
        io_Manifest.video = SourceManifest(probe, *work->source, timecode);
        if (!work->shared)
            return;
        const VideoSink::Shared& shared = *work->shared;
        for (Manifest::Entry& entry : io_Manifest.files) {
            // The position of a name in outputNames is the output's index in encodings. An entry
            // that is not an output's file gives -1 and is left alone.
            const int output = work->outputNames.indexOf(entry.fileName);
            if (output >= 0 && shared.encodings.at(output))
                entry.encoding = shared.encodings.at(output);
        }
        if (!shared.audioFileWritten.isEmpty())
            io_Manifest.audioFile = QFileInfo(shared.audioFileWritten).fileName();
    };
    files.completeManifest = completeManifest;
    if (!codec)
        return request; // PNG files, as a sequence's

    // Every output's size must suit the codec, before anything is encoded.
    QStringList sizeProblems;
    for (const Cut::Output& output : outputs) {
        const QString problem = output.still() ? QString() : VideoCodecs::SizeProblem(*codec, output.name, output.size());
        if (!problem.isEmpty())
            sizeProblems.append(problem);
    }
    if (!sizeProblems.isEmpty()) {
        // Without cut and frames writes() is false, and without work Export adds no notes, so the
        // size problems are all that is told. They are collected over all outputs first, so the
        // user sees every one at once.
        files.cut.reset();
        files.frames.reset();
        request.work.reset();
        files.refusals += sizeProblems;
        files.refusals.append(QStringLiteral("No video was written."));
        return request;
    }

    auto shared = std::make_shared<VideoSink::Shared>();
    work->shared = shared;
    // Copied before alpha, threads and lookAhead are set, since this assignment replaces the whole
    // structure.
    shared->settings = i_Settings.encoderSettings();
    shared->fileSuffix = i_FileSuffix;
    shared->settings.alpha = i_Transparent;
    shared->settings.threads = VideoCodecs::EncoderThreads(*codec, request.outputs, UsableProcessors());
    QSize largest;
    // Width and height grow separately, so the result may be larger than any output: 1920x1080 and
    // 1080x1920 give 1920x1920.
    for (const Cut::Output& output : outputs)
        if (!output.still())
            largest = largest.expandedTo(output.size());
    shared->settings.lookAhead = VideoCodecs::LookAhead(*codec, request.outputs, largest);
    shared->rate = probe.rate;
    shared->timecode = timecode;
    shared->frames = source->count();
    shared->alphaRows = i_Transparent;
    // One entry per output, stills included, so the driver's output index fits both lists. An
    // empty entry in passedOn means the output is rendered.
    shared->passedOn.resize(outputs.size());
    shared->encodings.resize(outputs.size());
    // A name FFmpeg does not know gives AV_PIX_FMT_NONE, which CanCrop turns down, so the clips
    // are then all rendered.
    const int format = av_get_pix_fmt(probe.pixelFormat.toLatin1().constData());
    bool anyCut = false;
    QStringList eightBits;
    for (int i = 0; i < outputs.size(); ++i) {
        const Cut::Output& output = outputs.at(i);
        // Stills get an entry too, or the names after them would no longer stand at their output's
        // index.
        work->outputNames.append(output.still() ? output.fileName : VideoSink::FileName(output.name, shared->settings, i_FileSuffix));
        if (output.still())
            continue;
        files.sinkFiles.append(work->outputNames.last());
        const std::optional<QRect> part = files.cut->plainPart(i, !probe.alpha);
        // Both tests are needed: a plain part of a 4:2:0 frame that starts at column 101 lies
        // between chroma samples and has to be rendered, at 8 bits.
        if (part && VideoFrame::CanCrop(format, probe.size, *part)) {
            shared->passedOn[i] = part;
        } else {
            anyCut = true;
            eightBits.append(output.name);
        }
    }
    // Told only where depth is lost that the codec would have kept. A 10-bit video written as HEVC
    // with one scaled output names that output alone; an 8-bit video, or a codec outside
    // KeepsDepth, gets no note.
    if (probe.bitDepth > 8 && KeepsDepth(i_Settings) && !eightBits.isEmpty()) {
        work->notes.append(QStringLiteral("The video has %1 bits per component, but these outputs are scaled, "
                                          "blended, turned, show the background or do not start on a chroma "
                                          "sample, so they were made at 8 bits: %2.")
                               .arg(probe.bitDepth)
                               .arg(Listed(eightBits)));
    }
    // Comes after the loop, which settles whether any clip needs the 8-bit pictures. When every
    // clip is passed on, the source is told not to make them.
    source->setPictures(anyCut);
    if (audio && i_Settings.audio == VideoAudio::Mode::File) {
        shared->audioFile = audio;
        shared->audioFileName = i_Prefix + QLatin1Char('.') + QLatin1String(audio->fileExtension());
        files.sinkFiles.append(shared->audioFileName);
        // One sink alone may write the sound file, so the first output that is not a still owns
        // it: for a still followed by two clips that is output 1.
        for (int i = 0; i < outputs.size() && shared->audioFileOwner < 0; ++i)
            shared->audioFileOwner = outputs.at(i).still() ? -1 : i;
    } else {
        shared->audio = audio;
    }
    // Called once Build has returned, so shared is captured by value. Every sink gets the same
    // object and its own output index.
    files.sinks = [shared](const ExportFolder& i_Folder, int i_Output) {
        return std::make_unique<VideoSink>(i_Folder, shared, i_Output);
    };
    return request;
}

} // namespace

// The function may capture by reference because Build calls it before returning and does not keep
// it.
Request CoveringRequest(const Covering::Setup& i_Setup, const QString& i_Video, const VideoSettings& i_Settings,
                        const VideoRange& i_Range, const QString& i_Folder, const QString& i_FileSuffix)
{
    return Build(
        i_Video, i_Settings, i_Range,
        [&](const std::shared_ptr<const FrameSource>& i_Frames) {
            return Covering::ExportRequest(i_Setup, i_Frames, i_Folder);
        },
        i_Setup.transparent, Covering::FilePrefix(i_Setup), i_FileSuffix);
}

// An empty prefix falls back to the picture's base name. Build uses the prefix only to name a
// separate sound file.
Request CanvasRequest(const Canvas::Setup& i_Setup, const QString& i_Video, const VideoSettings& i_Settings,
                      const VideoRange& i_Range, const QString& i_Folder, const QString& i_FileSuffix)
{
    return Build(
        i_Video, i_Settings, i_Range,
        [&](const std::shared_ptr<const FrameSource>& i_Frames) {
            return Canvas::ExportRequest(i_Setup, i_Frames, i_Folder);
        },
        i_Setup.background == Canvas::Background::Transparent,
        i_Setup.prefix.isEmpty() ? PictureBaseName(i_Setup.picturePath) : i_Setup.prefix, i_FileSuffix);
}

ExportReport Export(const Request& i_Request, ProgressToken* io_Progress)
{
    ExportReport report = ParallelExport::Export(i_Request.files, io_Progress);
    const std::shared_ptr<Request::Work> work = i_Request.work;
    if (!work)
        return report;
    const std::shared_ptr<VideoSink::Shared> shared = work->shared;
    if (shared && !shared->audioFileWritten.isEmpty())
        report.writtenFiles.append(shared->audioFileWritten);
    const bool clips = bool(shared);
    // A cancelled export is left out, since there the user already knows why no clip is there.
    if (clips && !report.cancelled && (!report.failedFiles.isEmpty() || !report.unmadeFiles.isEmpty()))
        report.refusals.append(QStringLiteral("No video of this export was kept: its outputs are kept together or "
                                              "not at all, so that they hold the same frames."));
    report.warnings = work->notes;
    if (shared && report.succeeded())
        report.warnings += shared->warnings;
    const VideoFrameSource& source = *work->source;
    const qint64 repeated = source.repeatedFrames();
    const qint64 dropped = source.droppedFrames();
    if (repeated > 0 || dropped > 0) {
        // Six significant digits turn 30000/1001 into 29.97.
        report.warnings.append(QStringLiteral("The video was made constant at %1 frames per second: %2 frames "
                                              "were shown twice or more and %3 left out, the same in every output.")
                                   .arg(QString::number(source.probe().rate.value(), 'g', 6))
                                   .arg(repeated)
                                   .arg(dropped));
    }
    return report;
}

int FramesDone(const Request& i_Request, const ProgressToken& i_Progress)
{
    const int all = ParallelExport::FileCount(i_Request.files);
    if (all <= 0 || i_Request.frames <= 0)
        return 0;
    // Averages the count over the outputs: with 400 files in all for 100 frames, 202 done give 50.
    // The product is made in 64 bits because 200000 files done times 50000 frames is beyond an
    // int, and the result is held at the frame count.
    return int(qMin<qint64>(i_Request.frames, qint64(i_Progress.done.load()) * i_Request.frames / all));
}

} // namespace VideoExport
