/*
 * Writes one output of an export to its video file and, for the one output that owns it, the
 * separate audio file. The calls come in the order open(), append() for each frame, finish(),
 * commit(). finish() completes and checks the encoded data while the files still lack their final
 * names, so that an export can finish all its outputs before it commits the first. The Shared
 * object is common to the outputs: its settings are read here, and the results are written to it
 * under its mutex.
 */
#include "engine/video/VideoSink.h"

#include <QDir>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Rows cut at a time: a band of the output, never the output whole.
constexpr int kBandRows = 64;
constexpr int kRowsPerThread = 64;

} // namespace

VideoSink::VideoSink(const ExportFolder& i_Folder, std::shared_ptr<Shared> i_Shared, int i_Output)
    : m_Folder(i_Folder)
    , m_Shared(std::move(i_Shared))
    , m_Output(i_Output)
{
    // An output without a part here, or with an index outside the list, is encoded from rows of
    // pixels instead.
    if (m_Output >= 0 && m_Output < m_Shared->passedOn.size())
        m_Part = m_Shared->passedOn.at(m_Output);
}

// A sink dropped midway gives up its files without a call. This runs after a commit() as well.
VideoSink::~VideoSink()
{
    abort();
}

QString VideoSink::FileName(const QString& i_Name, const VideoEncoderSettings& i_Settings, const QString& i_Suffix)
{
    // The suffix goes before the dot: "clip", "_a" and an extension of "mp4" give "clip_a.mp4".
    return i_Name + i_Suffix + QLatin1Char('.') + QLatin1String(VideoCodecs::Info(i_Settings.codec).extension);
}

ExportError VideoSink::failed(const VideoEncoder& i_Encoder, const ExportFolder::File& i_File) const
{
    // A failed write is why the encoder failed: told in the system's words.
    const QString problem = i_File.problem();
    return ExportError::Write(i_File.path(), problem.isEmpty() ? i_Encoder.error().reason : problem);
}

ExportError VideoSink::open(const SinkFormat& i_Format)
{
    m_Format = i_Format;
    ExportError error;
    m_File = m_Folder.open(FileName(i_Format.name, m_Shared->settings, m_Shared->fileSuffix), &error);
    if (!m_File)
        return error;
    // The outputs all receive the same sound, so a single owner writes the audio file; the others
    // never open it.
    if (m_Output == m_Shared->audioFileOwner && m_Shared->audioFile) {
        m_AudioFile = m_Folder.open(m_Shared->audioFileName, &error);
        if (!m_AudioFile)
            return error;
        m_AudioWriter = std::make_unique<VideoEncoder>(QDir::toNativeSeparators(m_AudioFile->path()));
        if (!m_AudioWriter->openAudioFile(&m_AudioFile->device(), m_Shared->audioFile.get()))
            return failed(*m_AudioWriter, *m_AudioFile);
    }
    return ExportError();
}

// Opens the encoder in one of two ways: for frames passed on as decoded, with the format of the
// first frame's cut part, or for rows of pixels at the output's size.
ExportError VideoSink::openEncoder(const OutputFrame& i_Frame)
{
    VideoOutputFormat format;
    if (m_Part) {
        const VideoFrame part = i_Frame.video.cropped(*m_Part);
        if (part.isNull())
            return ExportError::Memory(m_File->path());
        format = VideoOutputFormat::PassedOn(part, m_Shared->rate);
    } else {
        format = VideoOutputFormat::Rows(m_Format.size, m_Shared->rate, m_Shared->alphaRows);
    }
    format.timecode = m_Shared->timecode;
    m_Encoder = std::make_unique<VideoEncoder>(QDir::toNativeSeparators(m_File->path()));
    // A small output keeps few threads busy: one for every 64 of its rows at most.
    VideoEncoderSettings settings = m_Shared->settings;
    // 270 rows allow 270 / 64 = 4 threads. Below 64 rows the division gives 0, which qMax lifts to
    // 1. Only the local copy changes, as the shared settings serve the other outputs too.
    settings.threads = qBound(1, settings.threads, qMax(1, format.size.height() / kRowsPerThread));
    if (!m_Encoder->open(&m_File->device(), settings, format, m_Shared->audio.get()))
        return failed(*m_Encoder, *m_File);
    return ExportError();
}

ExportError VideoSink::append(const OutputFrame& i_Frame, QString*)
{
    if (!m_File)
        return ExportError::Write(m_Folder.filePath(FileName(m_Format.name, m_Shared->settings, m_Shared->fileSuffix)),
                                  QStringLiteral("the file is not open"));
    // Left until the first frame because a passed-on format is read from a frame, which open()
    // does not have.
    if (!m_Encoder) {
        const ExportError error = openEncoder(i_Frame);
        if (error.failed())
            return error;
    }
    VideoEncoder& encoder = *m_Encoder;
    if (m_Part) {
        const VideoFrame part = i_Frame.video.cropped(*m_Part);
        if (part.isNull())
            return ExportError::Memory(m_File->path());
        if (!encoder.appendFrame(part))
            return failed(encoder, *m_File);
    } else {
        const int height = i_Frame.size.height();
        // The bands go in from the top down, the last one shorter: a height of 150 gives 64, 64
        // and 22 rows.
        for (int first = 0; first < height; first += kBandRows) {
            QImage band;
            const ExportError error = i_Frame.bands(first, qMin(kBandRows, height - first), &band);
            if (error.failed())
                return error;
            if (!encoder.appendRows(band))
                return failed(encoder, *m_File);
        }
    }
    if (!i_Frame.audio)
        return ExportError();
    // One packet may go to both places: into the video file when the clips carry sound, and into
    // the audio file when this sink owns it.
    for (const VideoAudioPacket& packet : *i_Frame.audio) {
        if (m_Shared->audio && !encoder.appendAudio(packet))
            return failed(encoder, *m_File);
        if (m_AudioWriter && !m_AudioWriter->appendAudio(packet))
            return failed(*m_AudioWriter, *m_AudioFile);
    }
    return ExportError();
}

ExportError VideoSink::finish()
{
    // The encoder exists only after a first append(), so an output without frames ends here. The
    // file may be missing too, if open() failed or was not called.
    if (!m_Encoder)
        return ExportError::Write(m_File ? m_File->path() : QString(), QStringLiteral("no frame was written"));
    if (!m_Encoder->commit())
        return failed(*m_Encoder, *m_File);
    // The shared count is the same for all outputs, so a file of 299 frames where 300 are due
    // fails before it gets its name.
    if (m_Encoder->framesWritten() != m_Shared->frames)
        return ExportError::Write(m_File->path(), QStringLiteral("The file holds %1 frames, not the %2 of every "
                                                                 "output.")
                                                      .arg(m_Encoder->framesWritten())
                                                      .arg(m_Shared->frames));
    if (m_AudioWriter && !m_AudioWriter->commit())
        return failed(*m_AudioWriter, *m_AudioFile);
    // What would keep the file from its name fails it now, before any
    // output comes into place.
    for (const ExportFolder::File* file : {m_File.get(), m_AudioFile.get()}) {
        // isDir() follows links, so a link to a folder is let through by the second test. Without
        // an audio file the path is empty and the entry is passed over.
        const QFileInfo target(file ? file->path() : QString());
        if (file && target.isDir() && !target.isSymLink())
            return ExportError::Write(file->path(), QStringLiteral("a folder of this name is in the way"));
    }

    Manifest::Encoding encoding;
    encoding.codec = QLatin1String(VideoCodecs::Info(m_Shared->settings.codec).name);
    encoding.pixelFormat = m_Encoder->pixelFormat();
    encoding.size = m_Format.size;
    encoding.frameCount = m_Encoder->framesWritten();
    encoding.keyframeInterval = m_Shared->settings.keyframeInterval(m_Shared->rate);
    // The sound is tested before its tracks are counted, so an output without any lists no audio.
    for (int track = 0; m_Shared->audio && track < m_Shared->audio->trackCount(); ++track)
        encoding.audio.append(QLatin1String(avcodec_get_name(m_Shared->audio->trackParameters(track)->codec_id)));
    encoding.passedOn = bool(m_Part);
    // Sinks of other outputs may be finishing in other threads. Each fills only its own entry of
    // encodings, but the warnings are one list for all.
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    if (m_Output >= 0 && m_Output < m_Shared->encodings.size())
        m_Shared->encodings[m_Output] = encoding;
    m_Shared->warnings += m_Encoder->warnings();
    return ExportError();
}

// Puts the video in place first and the audio file after it. If the audio file then fails,
// o_Written already names the video, which stays in place.
ExportError VideoSink::commit(QString* o_Written)
{
    if (!m_File)
        return ExportError::Write(QString(), QStringLiteral("the file is not open"));
    ExportError error = m_File->commit();
    if (error.failed())
        return error;
    *o_Written = m_File->path();
    if (m_AudioFile) {
        error = m_AudioFile->commit();
        if (error.failed())
            return error;
        // Set only once the audio file is in place, so a path here means a file that was written.
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        m_Shared->audioFileWritten = m_AudioFile->path();
    }
    return ExportError();
}

// May be called at any stage, since each member is tested first. The encoders write to the devices
// of the files, so they are stopped before the files are given up.
void VideoSink::abort()
{
    if (m_Encoder)
        m_Encoder->abort();
    if (m_AudioWriter)
        m_AudioWriter->abort();
    if (m_File)
        m_File->abort();
    if (m_AudioFile)
        m_AudioFile->abort();
}
