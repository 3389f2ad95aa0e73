#pragma once

#include "engine/export/ExportError.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class FolderHandle;
class FolderLock;
class QFile;
class QIODevice;
struct ProgressToken;

// The one way the program puts a file into an export's folder, whatever the
// folder holds: links planted under the files' names, a second export, what an
// interrupted export left. Encoders only fill a device; naming, checking,
// renaming and permissions are done here.
//
// The folder is opened once, as the export starts, and held: a link named as
// the folder is followed then (a user may name one on purpose), and every
// file made, renamed or removed after, the lock and the output folders, is
// an entry of the folder opened, whatever becomes of its name meanwhile.
class ExportFolder
{
public:
    // The file, kept only while an export runs, that keeps two exports out of
    // one folder.
    static const char* const kLockFileName;
    explicit ExportFolder(const QString& i_Path);
    ~ExportFolder();
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;

    const QString& path() const { return m_Path; }
    QString filePath(const QString& i_Name) const;

    // Why the folder could not be opened, as a whole sentence; empty where it
    // was.
    QString problem() const;

    // Holds the folder's lock until unlock() or destruction, waiting while
    // another export holds it, with io_Progress.waiting set meanwhile and the
    // holder in io_Progress as the system tells it. False once
    // io_Progress.cancel is set (o_Problem empty) or when nothing can be
    // written there (o_Problem says why, as a whole sentence); false, too,
    // with o_Held set and o_Problem naming the holder, once the wait is
    // stopped: io_Progress.stopWaiting set, or i_WaitSeconds passed (none:
    // as long as the lock is held).
    bool lock(ProgressToken& io_Progress, std::optional<int> i_WaitSeconds, QString* o_Problem,
              bool* o_Held = nullptr);
    void unlock();

    // Removes what an interrupted export left: the program's temporary files
    // (regular files only, never links, folders or i_Keep), then the file or
    // link i_Stale, so that no old manifest describes a set whose files are
    // being replaced. False, with o_Problem as a whole sentence, when i_Stale
    // is there and cannot be removed. A folder of that name is left alone.
    bool removeLeftovers(const QString& i_Stale, const QString& i_Keep, QString* o_Problem);

    // Whether the entry i_Name is a regular file (not a link to one). i_Name
    // may name an entry of a folder of this one ("wall_0_0/wall_0_0_00001.png"),
    // never through a link.
    bool holdsFile(const QString& i_Name) const;
    // Whether writing the file i_Name (as for holdsFile) would replace the
    // file i_File (a path, followed through links): the same file under
    // another name too.
    bool wouldReplace(const QString& i_Name, const QString& i_File) const;

    // Fills a device with a file's content; returns why it could not, or an
    // empty string. Its writes never fail: the device keeps the first failure
    // and drops what follows, so an encoder always runs to its end.
    using Writer = std::function<QString(QIODevice&)>;

    // Writes the file i_Name (a name, no folder) of the folder: i_Write fills
    // a new file beside it, of the program's own temporary name (".slicora-",
    // twelve letters or digits, ".tmp"), created with the user's umask;
    // every write is checked, and only when all went well is the new file
    // renamed over i_Name, replacing a file or link of that name instead of
    // writing through it. Returns why it failed (the system's words, such as
    // "No space left on device"), or an empty string. Safe from any thread.
    QString write(const QString& i_Name, const Writer& i_Write) const;

    // A file of the folder being written, under the program's temporary name
    // beside its own, for a writer that fills it over a long time (a file
    // taking many frames) or moves about in it (a container that writes its
    // index last). Its device reads, writes and seeks; writes are checked as
    // write() checks them. It comes into place only by commit(); otherwise,
    // or once abort() is called or it is destroyed uncommitted, the
    // temporary file is removed and nothing is replaced.
    class File
    {
    public:
        ~File();
        File(const File&) = delete;
        File& operator=(const File&) = delete;

        QIODevice& device();
        const QString& path() const { return m_Target; } // where it comes into place
        // The first of the device's writes or seeks that failed, in the
        // system's words ("No space left on device"); empty while none has.
        // A writer that fails because of it tells this reason.
        QString problem() const;
        // Closes the file and renames it over its name: an error of the
        // file's writes, its close or the rename, or none.
        ExportError commit();
        void abort();

    private:
        friend class ExportFolder;
        class Device;
        File(std::shared_ptr<const FolderHandle> i_Folder, std::unique_ptr<QFile> i_File, const QString& i_Temporary,
             const QString& i_Name, const QString& i_Target);

        std::shared_ptr<const FolderHandle> m_Folder;
        std::unique_ptr<QFile> m_File;
        std::unique_ptr<Device> m_Device;
        QString m_Temporary; // its name until it comes into place
        QString m_Name;
        QString m_Target;
        bool m_Open = true;
    };

    // Opens the file i_Name (a name, no folder) under a new temporary name,
    // created with the user's umask and never through a link. Null, with
    // o_Error saying why, when it cannot be made.
    std::unique_ptr<File> open(const QString& i_Name, ExportError* o_Error) const;

    // The folder i_Name of this folder, for the files of one output, made when
    // missing; what an interrupted export left in it is removed as in this
    // folder. Null, with o_Error, where it cannot be made or where i_Name is a
    // link or anything but a folder: nothing is written through a link
    // planted under an output's name. It takes no lock of its own: this
    // folder's lock covers it.
    std::unique_ptr<ExportFolder> subfolder(const QString& i_Name, ExportError* o_Error) const;

    // The same folder, opened already, for one task of an export cut into
    // tasks that write beside each other (i_Tag: "part-240", letters, digits
    // and "-"): its lock is the task's own (".slicora.part-240.lock"), so
    // tasks never wait for each other; its temporary files carry the tag,
    // and its leftover clean-up removes only those and no manifest. Its
    // subfolders are the task's too. A whole export's clean-up still
    // removes every task's temporary files.
    std::unique_ptr<ExportFolder> tagged(const QString& i_Tag) const;
    // The lock file lock() holds: kLockFileName, or the task's own.
    QString lockFileName() const;
    // The names of the folder's entries, "." and ".." left out.
    QStringList names() const;
    // Removes the file or link i_Name (a name, no folder): false, with
    // o_Problem in the system's words, where it cannot.
    bool remove(const QString& i_Name, QString* o_Problem) const;

private:
    ExportFolder(const QString& i_Path, std::shared_ptr<const FolderHandle> i_Handle);
    // The folder holding the entry i_Name names (this one, or a folder of it
    // reached without following a link) and the entry's own name; null
    // where there is none.
    std::shared_ptr<const FolderHandle> holderOf(const QString& i_Name, QString* o_Entry) const;

    QString m_Path;
    std::shared_ptr<const FolderHandle> m_Handle; // null where the folder could not be opened
    QString m_OpenProblem; // the system's words, where it could not
    bool m_Missing = false;
    std::unique_ptr<FolderLock> m_Lock;
    QString m_Tag; // a task's, for tagged(); empty for a whole export

};
