#include "engine/layout/OutputRotation.h"

#include <QTransform>

#include <utility>

namespace OutputRotation {

bool IsValid(int i_Degrees)
{
    return i_Degrees == 0 || i_Degrees == 90 || i_Degrees == 180 || i_Degrees == 270;
}

int FromStored(int i_Degrees)
{
    return IsValid(i_Degrees) ? i_Degrees : 0;
}

QImage Turned(const QImage& i_Frame, int i_Degrees)
{
    if (i_Frame.isNull() || !IsValid(i_Degrees) || i_Degrees == 0)
        return i_Frame;
    if (i_Degrees == 180)
        return i_Frame.mirrored(true, true);
    // Quarter turns by a transform of exact quarter angles take Qt's pixel
    // moving path: no filtering, every pixel kept. Counter-clockwise, undoing
    // the panel's turn.
    QTransform turn;
    turn.rotate(-i_Degrees);
    QImage turned = i_Frame.transformed(turn, Qt::FastTransformation);
    if (!turned.isNull()) {
        turned.setDotsPerMeterX(i_Frame.dotsPerMeterX());
        turned.setDotsPerMeterY(i_Frame.dotsPerMeterY());
    }
    return turned;
}

ParallelExport::Job TurnedJob(ParallelExport::Job i_Job, int i_Degrees)
{
    if (!IsValid(i_Degrees) || i_Degrees == 0)
        return i_Job;
    auto frame = std::move(i_Job.image);
    i_Job.image = [frame = std::move(frame), i_Degrees] { return Turned(frame(), i_Degrees); };
    return i_Job;
}

ParallelExport::Job OutputJob(const QString& i_FileName, std::function<QImage()> i_Frame, const QSize& i_FrameSize,
                              int i_Quality, int i_Degrees, std::function<PngEncoder::Strips()> i_Strips)
{
    const bool turned = IsValid(i_Degrees) && i_Degrees != 0;
    ParallelExport::Job job{i_FileName, std::move(i_Frame), ParallelExport::JobBytes(i_FrameSize, i_Quality)};
    if (turned)
        job.bytes += 4 * qint64(qMax(0, i_FrameSize.width())) * qMax(0, i_FrameSize.height());
    // Unturned, an output made a strip at a time holds only a strip of it.
    if (!turned && i_Strips) {
        job.strips = std::move(i_Strips);
        job.frameSize = i_FrameSize;
        job.bytes = ParallelExport::StripJobBytes(i_FrameSize);
    }
    return TurnedJob(std::move(job), i_Degrees);
}

} // namespace OutputRotation
