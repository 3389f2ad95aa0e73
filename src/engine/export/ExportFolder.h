#pragma once

#include "engine/export/ExportError.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class FolderLock;
class QFile;
class QIODevice;

// The one way the program puts a file into an export's folder, whatever the
// folder holds: links planted under the files' names, a second export, what an
// interrupted export left. Encoders only fill a device; naming, checking,
// renaming and permissions are done here.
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

    // Holds the folder's lock until destruction, waiting while another export
    // holds it, with io_Waiting set meanwhile. False once i_Cancel is set
    // (o_Problem empty) or when nothing can be written there (o_Problem says
    // why, as a whole sentence).
    bool lock(const std::atomic<bool>& i_Cancel, std::atomic<bool>& io_Waiting, QString* o_Problem);

    // Removes what an interrupted export left: the program's temporary files
    // (regular files only, never links, folders or i_Keep), then the file or
    // link i_Stale, so that no old manifest describes a set whose files are
    // being replaced. False, with o_Problem as a whole sentence, when i_Stale
    // is there and cannot be removed. A folder of that name is left alone.
    bool removeLeftovers(const QString& i_Stale, const QString& i_Keep, QString* o_Problem);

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
        File(std::unique_ptr<QFile> i_File, const QString& i_Target);

        std::unique_ptr<QFile> m_File;
        std::unique_ptr<Device> m_Device;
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

private:
    QString m_Path;
    std::unique_ptr<FolderLock> m_Lock;
};
