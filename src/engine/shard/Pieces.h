#pragma once

#include "engine/shard/ShardPlan.h"

#include <QString>
#include <QStringList>

#include <optional>

class ExportFolder;
struct ProgressToken;
struct VideoSettings;

// The pieces the tasks of an export write, their manifests, and their join
// into the files one run writes.
//
// A task whose frames start at F writes each clip as "<name>.part-F.<ext>"
// and, once all are in place, "manifest.part-F.json": the manifest one run
// would write for those frames, with a "piece" object saying which task
// made it, its frames among all, each piece's codec parameters and
// checksum. A sequence's frames are written under their own names, so a
// task's piece is its frames, checksummed together.
namespace Pieces {

// What a task cut, once its export has written its files and its manifest
// (under ShardPlan::PieceManifestName(i_Frames.first)).
struct Sealed
{
    ShardPlan::Task task;
    qint64 frames = 0; // the whole export's
    int gop = 1;
    qint64 rangeFirst = 0; // the export's first frame in the video
    ShardPlan::Frames piece;
    QString version; // the program's
};

// Completes the task's manifest with its piece facts and checksums, through
// i_Folder. An empty string, or why it could not (a whole sentence).
QString Seal(const ExportFolder& i_Folder, const Sealed& i_Task);

enum class Check { Whole, Missing, Unreadable };
// Whether task i_Task's pieces are in i_Folder and whole, or the joined
// files that hold its frames: o_Problem says what is missing or damaged, or
// why it cannot be told.
Check CheckTask(const ExportFolder& i_Folder, const Sealed& i_Task, QString* o_Problem);

struct JoinReport
{
    QStringList refusals;     // why nothing was joined, whole sentences
    QStringList writtenFiles; // paths, the manifest last
    int pieces = 0;           // the pieces joined (a sequence's: its tasks)
    bool folderHeld = false;  // another export held the folder
    bool succeeded() const { return refusals.isEmpty(); }
};

// Checks that the pieces in i_Folder cover every frame exactly once with
// the same codec parameters and whole checksums, joins each clip's pieces
// by stream copy into its own name (all come into place together, or
// none), writes manifest.json as one run would, then removes the pieces and
// their manifests. Holds the folder's lock (waiting i_WaitSeconds for it)
// and every task's, refusing while a task still runs.
JoinReport Join(ExportFolder& io_Folder, ProgressToken& io_Progress, std::optional<int> i_WaitSeconds);

// Why the sound of i_Video cannot be cut into pieces with i_Settings, or an
// empty string: sound the outputs' container does not take is encoded anew,
// and an encoder started afresh in each piece makes other packets than one
// run's, which do not join.
QString SoundProblem(const QString& i_Video, const VideoSettings& i_Settings);

// The checksum of a file's bytes (128-bit MurmurHash3, in hex); empty
// where it cannot be read.
QString FileChecksum(const QString& i_Path);

} // namespace Pieces
