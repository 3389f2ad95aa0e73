/*
 * Loads one frame of a video as a still picture, together with what was read of the video itself.
 * Load opens the source, asks it for a range of just that frame, takes the frame and converts it
 * to an image. Each failure leaves through one lambda, which turns the video's problem into a
 * picture's by PictureProblem and returns what was filled in until then.
 */
#include "engine/video/VideoPicture.h"

#include "engine/video/VideoFrame.h"

namespace VideoPicture {

namespace {

// Several video problems share one picture problem. The switch has no default, so a compiler that
// checks enums can point out a new value; the return after it covers a value outside the enum.
PictureLoader::Problem PictureProblem(VideoSource::Problem i_Problem)
{
    switch (i_Problem) {
    case VideoSource::Problem::None: return PictureLoader::Problem::None;
    case VideoSource::Problem::Missing: return PictureLoader::Problem::Missing;
    case VideoSource::Problem::NotAFile: return PictureLoader::Problem::NotAFile;
    case VideoSource::Problem::Unreadable: return PictureLoader::Problem::Unreadable;
    case VideoSource::Problem::NotAVideo:
    case VideoSource::Problem::NoVideoStream:
    case VideoSource::Problem::Undecodable: return PictureLoader::Problem::NotAPicture;
    case VideoSource::Problem::TooLarge: return PictureLoader::Problem::TooLarge;
    case VideoSource::Problem::NoMemory: return PictureLoader::Problem::TooMuchMemory;
    case VideoSource::Problem::NoFrames:
    case VideoSource::Problem::CutShort:
    case VideoSource::Problem::SizeChanged:
    case VideoSource::Problem::Damaged: return PictureLoader::Problem::Damaged;
    }
    return PictureLoader::Problem::Damaged;
}

} // namespace

Loaded Load(const QString& i_Path, qint64 i_Frame)
{
    Loaded loaded;
    VideoSource::Problem problem = VideoSource::Problem::None;
    // One frame gains nothing from frame threads, each of which would hold
    // a frame of its own: beyond the first, as many as their frames allow.
    std::unique_ptr<VideoSource> source = VideoSource::Open(i_Path, &loaded.error, &problem, 1);
    // A first open that failed gives 1 here, so it is not tried again and its own error is the one
    // reported.
    const int threads = source && i_Frame > 0 ? DecoderThreads(source->probe()) : 1;
    if (threads != 1)
        source = VideoSource::Open(i_Path, &loaded.error, &problem, threads);
    // Takes its cause from loaded.error, which must therefore be set before the call.
    const auto failed = [&](VideoSource::Problem i_Problem) {
        loaded.picture.problem = PictureProblem(i_Problem);
        loaded.picture.cause = loaded.error.reason;
        return loaded;
    };
    if (!source)
        return failed(problem);
    // Filled in before decoding, so a frame that cannot be read still comes back with the video's
    // probe and size.
    loaded.probe = source->probe();
    loaded.picture.declaredSize = loaded.probe.size;
    VideoRange range;
    range.first = i_Frame;
    range.last = i_Frame;
    source->start(range, 1);
    VideoFrame frame;
    if (!source->next(&frame)) {
        loaded.error = source->error();
        // A source may run out without an error of its own; that counts as NoFrames, which the
        // page sees as Damaged.
        if (!loaded.error.isSet())
            loaded.error = {i_Path, QStringLiteral("It has no frame %1.").arg(i_Frame)};
        return failed(source->problem() == VideoSource::Problem::None ? VideoSource::Problem::NoFrames
                                                                       : source->problem());
    }
    VideoFrameConverter converter;
    loaded.picture.image = converter.toImage(frame);
    if (loaded.picture.image.isNull()) {
        loaded.error = {i_Path, QStringLiteral("There is not enough memory for the picture of frame %1.").arg(i_Frame)};
        return failed(VideoSource::Problem::NoMemory);
    }
    return loaded;
}

} // namespace VideoPicture
