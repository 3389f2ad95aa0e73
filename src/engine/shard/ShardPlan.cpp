/*
 * Works out by arithmetic alone which frames of an export a task writes. Parse turns text or
 * environment values into an index and count, and TaskFrames cuts the export at multiples of the
 * keyframe interval. Tasks need no contact with one another, provided each is given the same frame
 * total, interval and count. The name builders take a range's first frame, which ties a piece to
 * its task.
 */
#include "engine/shard/ShardPlan.h"

#include <QRegularExpression>

namespace ShardPlan {

namespace {

bool Number(const QString& i_Text, qint64* o_Value)
{
    // Nine digits at most keep the value, even with one added, within the int casts in Parse.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(i_Text).hasMatch())
        return false;
    *o_Value = i_Text.toLongLong();
    return true;
}

} // namespace

bool Parse(const QString& i_Text, const QProcessEnvironment& i_Environment, Task* o_Task, QString* o_Problem)
{
    qint64 index = -1;
    qint64 count = -1;
    if (i_Text == QLatin1String("slurm")) {
        const QString id = i_Environment.value(QStringLiteral("SLURM_ARRAY_TASK_ID"));
        if (!Number(id, &index)) {
            *o_Problem = QStringLiteral("--shard slurm: SLURM_ARRAY_TASK_ID is not set to a task number, so this "
                                        "is not an array task of Slurm; give --shard I/N instead.");
            return false;
        }
        qint64 minimum = 0;
        qint64 maximum = 0;
        if (!Number(i_Environment.value(QStringLiteral("SLURM_ARRAY_TASK_COUNT")), &count)) {
            // A minimum other than 0 is refused, because maximum + 1 can be the count only when
            // numbering starts at 0: a maximum of 7 gives 8.
            if (!Number(i_Environment.value(QStringLiteral("SLURM_ARRAY_TASK_MIN")), &minimum)
                || !Number(i_Environment.value(QStringLiteral("SLURM_ARRAY_TASK_MAX")), &maximum)
                || minimum != 0) {
                *o_Problem = QStringLiteral("--shard slurm: the array's size is not known (SLURM_ARRAY_TASK_COUNT, "
                                            "or SLURM_ARRAY_TASK_MIN 0 and SLURM_ARRAY_TASK_MAX); give --shard "
                                            "I/N instead.");
                return false;
            }
            count = maximum + 1;
        }
    } else {
        const QStringList parts = i_Text.split(QLatin1Char('/'));
        if (parts.size() != 2 || !Number(parts.at(0), &index) || !Number(parts.at(1), &count)) {
            *o_Problem = QStringLiteral("--shard takes I/N (task I of N, from 0) or slurm, not \"%1\".").arg(i_Text);
            return false;
        }
    }
    if (count < 1 || index >= count) {
        *o_Problem = QStringLiteral("--shard %1/%2: the task must be one of 0 to N - 1, with N at least 1.")
                         .arg(index)
                         .arg(count);
        return false;
    }
    // Written only once every check has passed, so a failed parse leaves the caller's task as it
    // was.
    o_Task->index = int(index);
    o_Task->count = int(count);
    return true;
}

Frames TaskFrames(qint64 i_Frames, int i_Gop, const Task& i_Task)
{
    Frames frames;
    if (i_Frames <= 0 || i_Task.count < 1 || i_Task.index < 0 || i_Task.index >= i_Task.count)
        return frames;
    const qint64 gop = qMax(1, i_Gop);
    // Rounded up so that a short last interval counts: 1000 frames at an interval of 240 make 5.
    // Three tasks then take 2, 2 and 1 intervals, starting at frames 0, 480 and 960.
    const qint64 intervals = (i_Frames + gop - 1) / gop;
    const qint64 each = intervals / i_Task.count;
    const qint64 more = intervals % i_Task.count;
    const qint64 firstInterval = i_Task.index * each + qMin<qint64>(i_Task.index, more);
    const qint64 taken = each + (i_Task.index < more ? 1 : 0);
    // Both ends are held to i_Frames: the third task above gets 40 frames, not 240, and a task
    // without intervals gets first = i_Frames and count 0.
    frames.first = qMin(i_Frames, firstInterval * gop);
    frames.count = qMin(i_Frames, (firstInterval + taken) * gop) - frames.first;
    return frames;
}

int TaskOf(qint64 i_Frame, qint64 i_Frames, int i_Gop, int i_Count)
{
    // Asks TaskFrames for each range, so the two cannot disagree about a boundary.
    for (int i = 0; i < i_Count; ++i) {
        const Frames frames = TaskFrames(i_Frames, i_Gop, {i, i_Count});
        if (!frames.isEmpty() && i_Frame >= frames.first && i_Frame <= frames.last())
            return i;
    }
    return -1;
}

QString PieceTag(qint64 i_First)
{
    return QStringLiteral("part-%1").arg(i_First);
}

QString PieceSuffix(qint64 i_First)
{
    return QLatin1Char('.') + PieceTag(i_First);
}

QString PieceManifestName(qint64 i_First)
{
    return QStringLiteral("manifest.part-%1.json").arg(i_First);
}

QString TaskText(const Task& i_Task)
{
    return QStringLiteral("task %1/%2").arg(i_Task.index).arg(i_Task.count);
}

} // namespace ShardPlan
