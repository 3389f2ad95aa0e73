#include "shell/CommandLineFiles.h"

#include "engine/video/VideoSource.h"
#include "widgets/PageVideo.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace CommandLineFiles {

namespace {

bool IsJsonSpace(char i_Character)
{
    return i_Character == ' ' || i_Character == '\t' || i_Character == '\n' || i_Character == '\r';
}

int SkipSpace(const QByteArray& i_Text, int i_Position)
{
    while (i_Position < i_Text.size() && IsJsonSpace(i_Text.at(i_Position)))
        ++i_Position;
    return i_Position;
}

// Whether i_Name stands at i_Position as a member name: followed by a colon,
// which the same text as a value is not.
bool IsMemberNameAt(const QByteArray& i_Text, int i_Position, const QByteArray& i_Name)
{
    // Near the end of the head mid() returns fewer bytes, so a name cut off there does not match.
    if (i_Text.mid(i_Position, i_Name.size()) != i_Name)
        return false;
    const int after = SkipSpace(i_Text, i_Position + i_Name.size());
    return after < i_Text.size() && i_Text.at(after) == ':';
}

// Where the text after the opening brace of a JSON object starts, or -1.
int ObjectStart(const QByteArray& i_Head)
{
    // A UTF-8 byte order mark is three bytes long and is stepped over. For two spaces and a brace,
    // position is 2 and the result 3.
    const int position = SkipSpace(i_Head, i_Head.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    return position < i_Head.size() && i_Head.at(position) == '{' ? position + 1 : -1;
}

bool HasDatExtension(const QString& i_FileName)
{
    return i_FileName.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive);
}

// As the picture loader first tells a picture: an image reader knows its content.
bool HoldsPicture(QIODevice* i_File)
{
    QImageReader reader(i_File);
    reader.setDecideFormatFromContent(true);
    return !reader.format().isEmpty();
}

// Whether FFmpeg takes i_FileName for a media file: one the load of a video
// says more about than that of a picture would.
bool HoldsMedia(const QString& i_FileName)
{
    VideoSource::Problem problem = VideoSource::Problem::None;
    VideoSource::Open(i_FileName, nullptr, &problem, 1);
    switch (problem) {
    case VideoSource::Problem::Missing:
    case VideoSource::Problem::NotAFile:
    case VideoSource::Problem::Unreadable:
    case VideoSource::Problem::NotAVideo:
        return false;
    default:
        return true;
    }
}

// FFmpeg reads pictures too, by their names: one a picture's name is given
// to is told of as a picture.
bool HasPictureSuffix(const QString& i_FileName)
{
    return QImageReader::supportedImageFormats().contains(QFileInfo(i_FileName).suffix().toLower().toLatin1());
}

bool HasVideoSuffix(const QString& i_FileName)
{
    return PageVideo::Suffixes().contains(QFileInfo(i_FileName).suffix(), Qt::CaseInsensitive);
}

} // namespace

bool IsConfigurationHead(const QByteArray& i_Head)
{
    const int start = ObjectStart(i_Head);
    if (start < 0)
        return false;
    if (IsMemberNameAt(i_Head, SkipSpace(i_Head, start), QByteArrayLiteral("\"Version\"")))
        return true;
    const QByteArray canvas = QByteArrayLiteral("\"CanvasPage\"");
    // The text may turn up first as a value, so the search goes on until an occurrence is followed
    // by a colon, at whatever depth.
    for (int found = i_Head.indexOf(canvas); found >= 0; found = i_Head.indexOf(canvas, found + 1)) {
        if (IsMemberNameAt(i_Head, found, canvas))
            return true;
    }
    return false;
}

bool IsConfigurationFile(const QString& i_FileName)
{
    QFile file(i_FileName);
    if (!QFileInfo(i_FileName).isFile() || !file.open(QIODevice::ReadOnly))
        return HasDatExtension(i_FileName);
    // A ".dat" file that is no picture is refused, if it must be, with the
    // words "Load configuration..." has for it, not as a picture.
    if (HasDatExtension(i_FileName))
        return !HoldsPicture(&file);
    return IsConfigurationHead(file.read(kHeadSize));
}

FileKind KindOf(const QString& i_FileName)
{
    if (IsConfigurationFile(i_FileName))
        return FileKind::Configuration;
    QFile file(i_FileName);
    if (QFileInfo(i_FileName).isFile() && file.open(QIODevice::ReadOnly)) {
        if (HoldsPicture(&file) || HasPictureSuffix(i_FileName))
            return FileKind::Picture;
        file.close();
        if (HoldsMedia(i_FileName))
            return FileKind::Video;
    }
    return HasVideoSuffix(i_FileName) ? FileKind::Video : FileKind::Picture;
}

Plan PlanOpening(const QStringList& i_Files)
{
    Plan plan;
    for (const QString& given : i_Files) {
        if (given.isEmpty())
            continue;
        const QString path = QFileInfo(given).absoluteFilePath();
        const FileKind kind = KindOf(path);
        if (kind == FileKind::Configuration && plan.configuration.isEmpty())
            plan.configuration = path;
        else if (kind == FileKind::Picture && plan.picture.isEmpty() && plan.video.isEmpty())
            plan.picture = path;
        else if (kind == FileKind::Video && plan.picture.isEmpty() && plan.video.isEmpty())
            plan.video = path;
        else
            plan.notOpened.append(path);
    }
    return plan;
}

} // namespace CommandLineFiles
