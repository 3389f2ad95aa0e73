#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QFile;

// A folder opened once and then held: every file made, renamed, removed or
// looked at through the handle is an entry of that folder, whatever becomes
// of its name meanwhile (another user may move the folder away and put a
// link to elsewhere in its place). Names are entries of the folder, never
// paths; a link under a name is never followed, except where said.
class FolderHandle
{
public:
    // What an entry of the folder is, the entry itself (a link is a link).
    struct Entry
    {
        bool exists = false;
        bool link = false;
        bool file = false;   // a regular file
        bool folder = false;
        qint64 device = 0;
        qint64 inode = 0;
    };

    // The folder i_Path, links on the way followed (a user may name a link
    // to a folder on purpose). Null where it cannot be opened, with the
    // system's words in o_Problem, and o_Missing set when nothing is there.
    static std::unique_ptr<FolderHandle> Open(const QString& i_Path, QString* o_Problem, bool* o_Missing = nullptr);

    // Makes the folder i_Path and those on the way that are missing, as
    // mkdir -p does. False, with the system's words, where one cannot be made
    // or something else than a folder has its name.
    static bool MakePath(const QString& i_Path, QString* o_Problem);

    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // The folder i_Name of this folder, made first where i_Make and it is
    // missing. Null, with o_Problem, where it cannot be made or opened, and
    // where a link or anything but a folder has the name: o_InTheWay set.
    std::unique_ptr<FolderHandle> folder(const QString& i_Name, bool i_Make, QString* o_Problem,
                                         bool* o_InTheWay = nullptr) const;

    // A new file i_Name, made with the user's umask, opened as io_File for
    // reading and writing (unbuffered); never an existing file, nor anything
    // through a link. False with the system's words in o_Problem, and
    // o_Taken set where the name was taken already.
    bool createFile(const QString& i_Name, QFile& io_File, QString* o_Problem, bool* o_Taken) const;
    // The entry i_Name opened with the open(2) flags i_Flags (O_CLOEXEC and
    // O_NOFOLLOW added) and mode 0666 where made; -1 with the error number.
    int openEntry(const QString& i_Name, int i_Flags, int* o_Error) const;
    // Renames i_From over i_To, both entries of this folder, replacing a file
    // or link i_To instead of writing through it.
    bool rename(const QString& i_From, const QString& i_To, QString* o_Problem) const;
    // Removes the file or link i_Name (never a folder).
    bool remove(const QString& i_Name, QString* o_Problem) const;
    Entry entry(const QString& i_Name) const;
    // Every entry's name but "." and "..".
    QStringList names() const;
    // Whether replacing the entry i_Name would replace the file i_File (a
    // path, followed through links): the same device and inode.
    bool holdsFile(const QString& i_Name, const QString& i_File) const;

#ifdef _WIN32
    QString path(const QString& i_Name) const { return m_Path + QLatin1Char('/') + i_Name; }
#else
    int descriptor() const { return m_Descriptor; }
#endif

private:
#ifdef _WIN32
    explicit FolderHandle(const QString& i_Path);
    QString m_Path; // without descriptors, the folder is its path
#else
    explicit FolderHandle(int i_Descriptor);
    int m_Descriptor;
#endif
};

// The system's words for the error number i_Error.
QString SystemErrorText(int i_Error);
