#pragma once

#include <QProcessEnvironment>
#include <QString>

// How an export is cut into tasks that run apart (array tasks of a cluster)
// and whose pieces are joined into the files one run would write: each
// task's frames start on a keyframe, so the joined files have their
// keyframes exactly where one run puts them.
namespace ShardPlan {

// Task index of count (index from 0).
struct Task
{
    int index = 0;
    int count = 1;
};

// "I/N", or "slurm": I from SLURM_ARRAY_TASK_ID and N from
// SLURM_ARRAY_TASK_COUNT (or SLURM_ARRAY_TASK_MIN and MAX) of i_Environment.
// False, with o_Problem a whole sentence, for anything else.
bool Parse(const QString& i_Text, const QProcessEnvironment& i_Environment, Task* o_Task, QString* o_Problem);

// Frames of an export, counted from its first (0).
struct Frames
{
    qint64 first = 0;
    qint64 count = 0;
    bool isEmpty() const { return count <= 0; }
    qint64 last() const { return first + count - 1; }
};

// The frames of i_Task among i_Frames frames with a keyframe every i_Gop:
// the keyframe intervals dealt out in order, the first tasks taking one
// more where they do not share evenly. With more tasks than intervals,
// the last tasks get none.
Frames TaskFrames(qint64 i_Frames, int i_Gop, const Task& i_Task);
// The task whose frames hold i_Frame; -1 past the end.
int TaskOf(qint64 i_Frame, qint64 i_Frames, int i_Gop, int i_Count);

// "part-240": the tag of the task whose frames start at i_First, in its
// pieces' names, its lock and its temporary files.
QString PieceTag(qint64 i_First);
// ".part-240": put before a clip's extension.
QString PieceSuffix(qint64 i_First);
// "manifest.part-240.json": the task's piece manifest.
QString PieceManifestName(qint64 i_First);
// "task 1/4".
QString TaskText(const Task& i_Task);

} // namespace ShardPlan
