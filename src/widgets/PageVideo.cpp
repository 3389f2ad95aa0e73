/*
 * Loads a video file for a page and turns the result into the texts, settings and messages the
 * page needs. Load does the decoding without touching a widget; Open and LoadSource run it in the
 * progress dialog's thread and have LoadError word a refusal. The two threads share a
 * ProgressToken: Load stores how far it is there and reads the cancel flag from it. Shown ties a
 * page's picture to its clip and frame through the picture's cache key.
 */
#include "widgets/PageVideo.h"

#include "engine/shared/ProgressToken.h"
#include "engine/video/VideoFrame.h"
#include "widgets/BusyInputGuard.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgressDialog.h"
#include "widgets/RememberedFolders.h"
#include "widgets/VideoExportDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

#include <cmath>
#include <functional>

namespace PageVideo {

namespace {

QString Tr(const char* i_Text)
{
    // The context is spelled out because free functions have no tr() of their own; a text filed
    // under another context would come back untranslated.
    return QCoreApplication::translate("PageVideo", i_Text);
}

// Where the load is, in thousandths, as the picture loader counts.
constexpr int kOpened = 250;
// Stored once frame 0 is converted and the file is open a second time; decoding the last frames
// covers the other 500 thousandths.
constexpr int kFirstFrame = 500;
constexpr int kWhole = 1000;

QString RateText(const VideoRate& i_Rate)
{
    if (i_Rate.denominator == 1)
        return QString::number(i_Rate.numerator);
    // 30000/1001 gives "29.970" and ends as "29.97". 50/2 gives "25.000", loses its zeros up to
    // the point, then the point itself.
    QString text = QString::number(i_Rate.value(), 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

Loaded Load(const QString& i_FileName, ProgressToken* io_Progress)
{
    Loaded loaded;
    // Records the answer in loaded as well, so a caller can return at once and the result already
    // says it was cancelled. Without a token nothing can stop the load.
    const auto stopped = [&] {
        loaded.cancelled = io_Progress && io_Progress->cancel.load();
        return loaded.cancelled;
    };
    const auto reached = [&](int i_Done) {
        if (io_Progress)
            io_Progress->done.store(i_Done);
    };
    // A source gives its frames once, from where it starts: the first frame
    // and the last ones are two sources.
    std::unique_ptr<VideoSource> source = VideoSource::Open(i_FileName, &loaded.error);
    // A failed open is tested first, so it keeps its error and is not marked as cancelled.
    if (!source || stopped())
        return loaded;
    reached(kOpened);
    // Held locally until the last step: ok() looks at loaded.clip, so an early return below can
    // never pass for a loaded clip.
    auto clip = std::make_shared<Clip>();
    clip->path = i_FileName;
    clip->probe = source->probe();
    source->start(VideoRange{0, 0}, 1);
    VideoFrame frame;
    if (!source->next(&frame)) {
        loaded.error = source->error();
        return loaded;
    }
    // One thread, as the export converts each frame.
    loaded.picture = VideoFrameConverter(1).toImage(frame);
    if (loaded.picture.isNull()) {
        loaded.error = {QDir::toNativeSeparators(i_FileName),
                        QStringLiteral("There is not enough memory for the picture of frame 0.")};
        return loaded;
    }
    // Lets go of frame 0 before the source it came from is replaced.
    frame = VideoFrame();
    source = VideoSource::Open(i_FileName, &loaded.error);
    if (!source || stopped())
        return loaded;
    reached(kFirstFrame);

    // A count taken from the duration may be one more than the frames; the
    // source tells a clip that ends sooner than that as cut short.
    const qint64 from = qMax<qint64>(0, clip->probe.frameCount - 2);
    // With 240 frames declared, from is 238 and decoding covers 238 and 239. With a count of 2 or
    // less, or none known, it starts at 0 and covers the whole clip.
    source->start(VideoRange{from, -1}, 2);
    qint64 last = -1;
    while (source->next(&frame)) {
        if (stopped()) {
            source->stop();
            loaded.picture = QImage();
            return loaded;
        }
        last = frame.number();
        const qint64 expected = qMax<qint64>(1, clip->probe.frameCount - from);
        // With two frames expected, frame 238 stores 500 + 1 * 500 / 2 = 750 and frame 239 stores
        // 1000. The qMin keeps the value at kWhole when more frames come than were declared.
        reached(kFirstFrame + int(qMin<qint64>(expected, last - from + 1) * (kWhole - kFirstFrame) / expected));
    }
    // next() returns false at the end as well as on a failure, so problem() tells them apart. A
    // stream that ends without a problem but gave no frame leaves last at -1 and may have no error
    // set, hence the sentence below.
    if (source->problem() != VideoSource::Problem::None || last < 0) {
        loaded.error = source->error();
        if (!loaded.error.isSet())
            loaded.error = {QDir::toNativeSeparators(i_FileName), QStringLiteral("Its video stream holds no frame.")};
        loaded.picture = QImage();
        return loaded;
    }
    // Counted from the last frame decoded, not taken from the probe: 240 declared but 238 the last
    // one decoded makes 239.
    clip->frameCount = last + 1;
    reached(kWhole);
    loaded.clip = std::move(clip);
    return loaded;
}

Loaded Open(QWidget* i_Page, bool& io_Busy, const QString& i_FileName)
{
    Loaded loaded;
    if (io_Busy) {
        // Reported as cancelled so that LoadError has nothing to say about a load that was not
        // started.
        loaded.cancelled = true;
        return loaded;
    }
    // Done before loading, so the next dialog starts in this folder even when the file is refused.
    RememberedFolders::RememberFileFolder(RememberedFolders::Kind::Pictures, i_FileName);
    {
        // The dialog runs an event loop, so the page can be called again meanwhile; the flag turns
        // such a call away. The block ends the guard before the message box, which needs the
        // user's input.
        io_Busy = true;
        const BusyInputGuard guard;
        ProgressToken progress;
        ProgressDialog::ShowWhile(i_Page, Tr("Loading the video..."), kWhole, progress,
                                  [&] { loaded = Load(i_FileName, &progress); });
        io_Busy = false;
    }
    const PictureLoader::PageError error = LoadError(i_FileName, loaded);
    if (!error.isEmpty())
        ShowPageMessageBox(i_Page, QMessageBox::Warning, error.text, error.detail);
    return loaded;
}

SourceRead LoadSource(QWidget* i_Page, const PageSource& i_Source, const QString& i_PicturePath)
{
    SourceRead read;
    const auto behindProgress = [i_Page](const QString& i_Label, const std::function<void(ProgressToken*)>& i_Load) {
        const BusyInputGuard guard;
        ProgressToken progress;
        ProgressDialog::ShowWhile(i_Page, i_Label, kWhole, progress, [&] { i_Load(&progress); });
    };
    switch (i_Source.kind) {
    case PageSource::Kind::Picture:
        // LoadPicture holds back input and makes its own token, so it does not go through
        // behindProgress.
        read.picture = ProgressDialog::LoadPicture(i_Page, i_PicturePath);
        break;
    case PageSource::Kind::Video: {
        Loaded loaded;
        behindProgress(Tr("Loading the video..."), [&](ProgressToken* io_Progress) {
            loaded = Load(i_PicturePath, io_Progress);
        });
        read.clip = loaded.clip;
        read.picture.image = loaded.picture;
        read.refusal = LoadError(i_PicturePath, loaded);
        // Asked before ok(), which is false for a cancelled load too.
        if (loaded.cancelled) {
            read.picture.problem = PictureLoader::Problem::Cancelled;
        } else if (!loaded.ok()) {
            read.picture.problem = PictureLoader::Problem::Damaged;
            read.picture.cause = loaded.error.reason;
        }
        break;
    }
    case PageSource::Kind::Sequence: {
        QString problem;
        std::optional<FrameSequence> found = FrameSequence::Find(i_Source.sequence, std::nullopt, std::nullopt, &problem);
        if (!found) {
            read.picture.problem = PictureLoader::Problem::NotAPicture;
            // The picture's problem is only a general kind here; the sentence from Find is what
            // tells the user the reason.
            read.refusal = {problem, QString()};
            break;
        }
        read.sequence = std::make_shared<FrameSequence>(std::move(*found));
        behindProgress(QCoreApplication::translate("PictureLoader", "Loading the picture..."),
                       [&](ProgressToken* io_Progress) { read.picture = read.sequence->loadFirst(io_Progress); });
        // A sequence is handed back only together with its first frame. The refusal stays empty
        // here, which leaves the picture's own problem to explain the failure.
        if (!read.picture.ok())
            read.sequence.reset();
        break;
    }
    }
    return read;
}

SourceMembers::Members Members(bool i_Video, const FrameSequence* i_Sequence, const VideoSettings& i_Settings)
{
    SourceMembers::Members members;
    members.video = i_Settings;
    // A video wins when both are given. With neither, the source keeps its default kind.
    if (i_Video) {
        members.source.kind = PageSource::Kind::Video;
    } else if (i_Sequence) {
        members.source.kind = PageSource::Kind::Sequence;
        members.source.sequence = i_Sequence->sourcePath();
    }
    return members;
}

std::optional<VideoSettings> AskSettings(QWidget* i_Page, const VideoSettings& i_Settings, const Clip* i_Clip)
{
    // Without a clip the dialog is told of no audio streams. i_Settings is left as it is, so on a
    // cancel the caller simply keeps what it had.
    VideoExportDialog dialog(i_Settings, i_Clip ? i_Clip->probe.audio.size() : 0, i_Page);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.settings();
}

const QStringList& Suffixes()
{
    // Without the dot, which AskVideo adds. Built on the first call and kept, so the returned
    // reference stays valid.
    static const QStringList suffixes{"mp4", "m4v", "mov", "mkv", "webm", "mxf", "avi", "mpg", "mpeg", "ts",
                                      "mts", "m2ts", "wmv", "flv", "nut", "y4m", "hap"};
    return suffixes;
}

QString AskVideo(QWidget* i_Page)
{
    QStringList patterns;
    for (const QString& suffix : Suffixes())
        patterns.append(QStringLiteral("*.") + suffix);
    return QFileDialog::getOpenFileName(
        i_Page, Tr("Load video"), RememberedFolders::StartFolder(RememberedFolders::Kind::Pictures),
        Tr("Videos (%1);;All files (*)").arg(patterns.join(QLatin1Char(' '))));
}

PictureLoader::PageError LoadError(const QString& i_FileName, const Loaded& i_Loaded)
{
    if (i_Loaded.ok() || i_Loaded.cancelled)
        return PictureLoader::PageError();
    return {Tr("The video could not be loaded."),
            Tr("The file %1 was not loaded.").arg(QDir::toNativeSeparators(i_FileName)) + QLatin1Char('\n')
                + i_Loaded.error.reason};
}

// Shows the clip's counted frames, which may be one fewer than its probe declares.
QString SizeText(const Clip& i_Clip)
{
    // On two lines: the read-out is as narrow as the page's first column.
    return Tr("%1 x %2\n%3 fps, %4 frames")
        .arg(i_Clip.probe.size.width())
        .arg(i_Clip.probe.size.height())
        .arg(RateText(i_Clip.probe.rate))
        .arg(i_Clip.frameCount);
}

QString FrameText(const Clip& i_Clip, qint64 i_Frame)
{
    const VideoRate& rate = i_Clip.probe.rate;
    // Frame 100 at 30000/1001 is 100 * 1000 * 1001 / 30000, rounded to 3337 ms and shown as
    // 00:00:03.337. A rate that is not valid gives time 0 instead of a division by zero.
    const qint64 milliseconds =
        rate.isValid() ? qint64(std::llround(double(i_Frame) * 1000.0 * rate.denominator / rate.numerator)) : 0;
    const QString time = QStringLiteral("%1:%2:%3.%4")
                             .arg(milliseconds / 3600000, 2, 10, QLatin1Char('0'))
                             .arg(milliseconds / 60000 % 60, 2, 10, QLatin1Char('0'))
                             .arg(milliseconds / 1000 % 60, 2, 10, QLatin1Char('0'))
                             .arg(milliseconds % 1000, 3, 10, QLatin1Char('0'));
    return Tr("%1 (frame %2)").arg(time).arg(i_Frame);
}

QString FrameProblem(qint64 i_Frame, const VideoError& i_Error)
{
    return Tr("Frame %1 cannot be shown. %2").arg(i_Frame).arg(i_Error.reason);
}

const Shown::Entry* Shown::find(const QImage& i_Picture) const
{
    // A null image has cache key 0, which is also an entry's default, so it must not reach the
    // comparison.
    if (i_Picture.isNull())
        return nullptr;
    // Copies of a QImage share their key until one is modified, so a copy is still found while an
    // edited picture is not.
    for (const Entry& entry : m_Entries) {
        if (entry.picture == i_Picture.cacheKey())
            return &entry;
    }
    return nullptr;
}

void Shown::add(const std::shared_ptr<const Clip>& i_Clip, const QImage& i_Picture)
{
    // i_Picture must be frame 0, as Load makes it, since the entry starts there. Appending may
    // move the entries, so a pointer from an earlier find() must not be used afterwards.
    m_Entries.append({i_Clip, i_Picture.cacheKey(), 0});
}

void Shown::replace(const QImage& i_Before, const QImage& i_After, qint64 i_Frame)
{
    // Goes through all entries, so those sharing the key move together; an unknown i_Before
    // changes nothing. Afterwards the clip is found by i_After and no longer by i_Before.
    for (Entry& entry : m_Entries) {
        if (entry.picture == i_Before.cacheKey()) {
            entry.picture = i_After.cacheKey();
            entry.frame = i_Frame;
        }
    }
}

} // namespace PageVideo
