/*
 * Turns a folder or a file name pattern into a list of pictures ordered by number, then decodes
 * them one at a time on request. The search works on file names alone: it gathers the candidates,
 * sorts them, cuts them to the wanted range and gives back either a sequence or a text saying why
 * there is none. Loading the first picture comes next, as it stores that picture and its size.
 * Decoding by index then reuses the stored picture for index 0 and measures the other frames
 * against the stored size.
 */
#include "engine/picture/FrameSequence.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// The suffixes of the pictures the loader reads, in lower case.
QSet<QString> PictureSuffixes()
{
    QSet<QString> suffixes;
    // The list follows the image plugins Qt finds at run time, so what a folder search accepts can
    // differ between installations.
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        suffixes.insert(QString::fromLatin1(format).toLower());
    return suffixes;
}

struct Pattern
{
    QString prefix;
    QString suffix;
    int width = 0; // digits of a zero-padded number; 0: as many as it has
};

// "shot_%05d.png" as its parts; none where the name holds no number
// directive, or more than one.
std::optional<Pattern> ParsePattern(const QString& i_Name)
{
    static const QRegularExpression directive(QStringLiteral("%(0?)(\\d*)d"));
    QString name = i_Name;
    name.replace(QStringLiteral("%%"), QStringLiteral("\x01"));
    QRegularExpressionMatchIterator matches = directive.globalMatch(name);
    if (!matches.hasNext())
        return std::nullopt;
    const QRegularExpressionMatch match = matches.next();
    if (matches.hasNext())
        return std::nullopt;
    Pattern pattern;
    pattern.prefix = name.left(match.capturedStart()).replace(QStringLiteral("\x01"), QStringLiteral("%"));
    pattern.suffix = name.mid(match.capturedEnd()).replace(QStringLiteral("\x01"), QStringLiteral("%"));
    if (pattern.prefix.contains(QLatin1Char('%')) || pattern.suffix.contains(QLatin1Char('%')))
        return std::nullopt;
    // Only a leading zero makes the width count: "%05d" gives 5, while "%d" and "%5d" both give 0,
    // which means no padding.
    pattern.width = match.captured(1).isEmpty() ? 0 : match.captured(2).toInt();
    return pattern;
}

QString Native(const QString& i_Path)
{
    return QDir::toNativeSeparators(i_Path);
}

} // namespace

// Both bounds are inclusive, and a bound not given leaves that end open. On failure o_Problem is
// written without a check, so it must point to a string; on success it is left alone. Gaps in the
// numbering are accepted.
std::optional<FrameSequence> FrameSequence::Find(const QString& i_Source, std::optional<int> i_First,
                                                 std::optional<int> i_Last, QString* o_Problem)
{
    const QFileInfo source(i_Source);
    QVector<Frame> frames;
    QSet<int> numbers;
    QString duplicate;
    const auto add = [&](int i_Number, const QString& i_Path) {
        // Only the first clash is remembered, and the search goes on; it is reported once all the
        // names are in.
        if (numbers.contains(i_Number) && duplicate.isEmpty())
            duplicate = QStringLiteral("Two pictures of %1 carry the number %2: keep one of them.")
                            .arg(Native(i_Source))
                            .arg(i_Number);
        numbers.insert(i_Number);
        frames.append({i_Number, i_Path});
    };
    // The lazy prefix leaves the whole run of digits before the suffix to the number:
    // "take2_shot_00010.png" splits into "take2_shot_", "00010" and "png". A greedy one would
    // leave just the last "0".
    static const QRegularExpression numbered(QStringLiteral("^(.*?)(\\d+)\\.([A-Za-z0-9]+)$"));
    if (source.isDir()) {
        const QSet<QString> suffixes = PictureSuffixes();
        // Grouped by what comes before the number and the suffix: one
        // sequence per group.
        QMap<QPair<QString, QString>, QVector<Frame>> groups;
        const QDir folder(source.filePath());
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Files, QDir::Name)) {
            const QRegularExpressionMatch match = numbered.match(entry.fileName());
            // Nine digits reach 999999999 at most, which fits an int; files with longer numbers
            // are passed over without a message.
            if (!match.hasMatch() || !suffixes.contains(match.captured(3).toLower()) || match.captured(2).size() > 9)
                continue;
            // The suffix is lowered in the key, so "a_1.PNG" and "a_2.png" belong to one sequence,
            // while the prefix keeps its case.
            groups[{match.captured(1), match.captured(3).toLower()}].append(
                {match.captured(2).toInt(), entry.filePath()});
        }
        if (groups.isEmpty()) {
            *o_Problem = QStringLiteral("The folder %1 holds no numbered pictures (such as shot_00001.png).")
                             .arg(Native(i_Source));
            return std::nullopt;
        }
        if (groups.size() > 1) {
            const auto first = groups.firstKey();
            const auto second = std::next(groups.begin()).key();
            *o_Problem = QStringLiteral("The folder %1 holds the pictures of more than one sequence (%2 and %3): "
                                        "name the one to use with a pattern such as %4.")
                             .arg(Native(i_Source), first.first + QStringLiteral("*.") + first.second,
                                  second.first + QStringLiteral("*.") + second.second,
                                  Native(QDir(source.filePath()).filePath(first.first + QStringLiteral("%05d.")
                                                                           + first.second)));
            return std::nullopt;
        }
        for (const Frame& frame : groups.first())
            add(frame.number, frame.path);
    } else {
        const std::optional<Pattern> pattern = ParsePattern(source.fileName());
        if (!pattern) {
            *o_Problem = QStringLiteral("%1 is neither a folder nor a pattern of numbered pictures such as "
                                        "shot_%05d.png.")
                             .arg(Native(i_Source));
            return std::nullopt;
        }
        // The fixed parts are escaped so that the dot in ".png" matches only a dot. The suffix is
        // not compared with the readable formats here, so a file of another kind shows up only
        // when it is loaded.
        const QRegularExpression name(QStringLiteral("^") + QRegularExpression::escape(pattern->prefix)
                                      + QStringLiteral("(\\d+)") + QRegularExpression::escape(pattern->suffix)
                                      + QStringLiteral("$"));
        const QDir folder(source.path());
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Files, QDir::Name)) {
            const QRegularExpressionMatch match = name.match(entry.fileName());
            if (!match.hasMatch() || match.captured(1).size() > 9)
                continue;
            const int number = match.captured(1).toInt();
            // Only the spelling the pattern gives that number.
            if (match.captured(1) != QStringLiteral("%1").arg(number, pattern->width, 10, QLatin1Char('0')))
                continue;
            add(number, entry.filePath());
        }
        if (frames.isEmpty()) {
            *o_Problem = QStringLiteral("No picture matches %1.").arg(Native(i_Source));
            return std::nullopt;
        }
    }
    // Duplicates come from folders, where "shot_1.png" and "shot_01.png" are both number 1. The
    // test stands before the range is applied, so a clash outside the wanted range also ends the
    // search.
    if (!duplicate.isEmpty()) {
        *o_Problem = duplicate;
        return std::nullopt;
    }
    // The folder listing is in name order, which puts "shot_10" before "shot_2". The message below
    // also relies on the first and last entries being the lowest and highest numbers.
    std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.number < b.number; });
    QVector<Frame> kept;
    for (const Frame& frame : qAsConst(frames)) {
        if ((!i_First || frame.number >= *i_First) && (!i_Last || frame.number <= *i_Last))
            kept.append(frame);
    }
    if (kept.isEmpty()) {
        *o_Problem = QStringLiteral("No frame of %1 is numbered from %2 to %3.")
                         .arg(Native(i_Source))
                         .arg(i_First.value_or(frames.first().number))
                         .arg(i_Last.value_or(frames.last().number));
        return std::nullopt;
    }
    // The list is not empty here, which loadFirst() relies on when it takes the first entry.
    FrameSequence sequence;
    sequence.m_Source = i_Source;
    sequence.m_Frames = kept;
    return sequence;
}

// Has to run before decode() is asked for a later frame, since it sets the size those are compared
// with. The result is returned as it came, failed or not, for the caller to judge.
PictureLoader::Result FrameSequence::loadFirst(ProgressToken* io_Progress)
{
    PictureLoader::Result result = PictureLoader::Load(m_Frames.first().path, io_Progress);
    m_First = result.image;
    m_Size = result.image.size();
    return result;
}

// i_Index counts positions in the kept list, not frame numbers: in a sequence cut to start at 100,
// index 0 is frame 100. A null image means failure, and only then is o_Error written.
QImage FrameSequence::decode(int i_Index, ExportError* o_Error) const
{
    const Frame& frame = m_Frames.at(i_Index);
    if (i_Index == 0 && !m_First.isNull())
        return m_First;
    const PictureLoader::Result loaded = PictureLoader::Load(frame.path);
    if (!loaded.ok()) {
        const QString reason = PictureLoader::RefusalReason(loaded);
        *o_Error = ExportError::Source(frame.path, frame.number,
                                       reason.isEmpty() ? QStringLiteral("could not be loaded as a picture.")
                                                        : QStringLiteral("could not be loaded: ") + reason);
        return QImage();
    }
    if (loaded.image.size() != m_Size) {
        *o_Error = ExportError::Source(frame.path, frame.number,
                                       QStringLiteral("is %1 x %2 pixels, not the %3 x %4 of the first frame.")
                                           .arg(loaded.image.width())
                                           .arg(loaded.image.height())
                                           .arg(m_Size.width())
                                           .arg(m_Size.height()));
        return QImage();
    }
    return loaded.image;
}
