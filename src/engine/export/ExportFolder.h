#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class FolderLock;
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

private:
    QString m_Path;
    std::unique_ptr<FolderLock> m_Lock;
};
