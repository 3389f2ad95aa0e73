/*
 * Builds the JSON that describes an export's files. TextForWrittenFiles drops the entries whose
 * files were not written and passes the rest to ToJson, which assembles the object from small
 * helpers and leaves out most optional values that are not set. SequenceManifest turns a still's
 * document into a sequence's before that step, and LoadedPictureRect works out a rectangle in the
 * coordinates an entry's pictureRect uses. Nothing is kept between calls: documents are altered as
 * copies taken by value, while MarkJoined changes the object it is given.
 */
#include "engine/export/Manifest.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

namespace Manifest {

const char* const kFileName = "manifest.json";

namespace {

QJsonObject SizeJson(const QSize& i_Size)
{
    return {{QStringLiteral("width"), i_Size.width()}, {QStringLiteral("height"), i_Size.height()}};
}

// Takes a QRectF so that whole-pixel screen rectangles and blend zones, which convert implicitly,
// share it with the fractional picture rectangles.
QJsonObject RectJson(const QRectF& i_Rect)
{
    return {{QStringLiteral("x"), i_Rect.x()},
            {QStringLiteral("y"), i_Rect.y()},
            {QStringLiteral("width"), i_Rect.width()},
            {QStringLiteral("height"), i_Rect.height()}};
}

// Scales up, rounds to the nearest whole number and scales back: 2.34567 becomes 2345.67, then
// 2346, then 2.346.
double Thousandths(double i_Value)
{
    return std::round(i_Value * 1000.0) / 1000.0;
}

QJsonObject BlendJson(const Blend& i_Blend)
{
    QJsonArray zones;
    for (const QRect& zone : i_Blend.zones)
        zones.append(RectJson(zone));
    QJsonObject blend{{QStringLiteral("zones"), zones},
                      {QStringLiteral("curve"), i_Blend.curve},
                      {QStringLiteral("gamma"), i_Blend.gamma},
                      {QStringLiteral("blackLevel"), i_Blend.blackLevel}};
    if (i_Blend.exponent)
        blend.insert(QStringLiteral("exponent"), *i_Blend.exponent);
    if (i_Blend.mask)
        blend.insert(QStringLiteral("mask"), *i_Blend.mask);
    return blend;
}

} // namespace

QJsonObject ToJson(const Document& i_Document)
{
    // The array keeps the document's order of files, whereas QJsonObject sorts its keys, so the
    // order of the inserts below does not show in the text.
    QJsonArray files;
    for (const Entry& entry : i_Document.files) {
        QJsonObject file{{QStringLiteral("name"), entry.fileName}};
        // A label takes the place of the grid position: column and row are not written for an
        // entry that has one, even when the label is empty.
        if (entry.label) {
            file.insert(QStringLiteral("label"), *entry.label);
        } else {
            file.insert(QStringLiteral("column"), entry.column);
            file.insert(QStringLiteral("row"), entry.row);
        }
        file.insert(QStringLiteral("screenRect"), RectJson(entry.screenRect));
        // Written as null when no picture shows, so the key is present in every entry, unlike the
        // optional ones after it.
        file.insert(QStringLiteral("pictureRect"),
                    entry.pictureRect ? QJsonValue(RectJson(*entry.pictureRect)) : QJsonValue(QJsonValue::Null));
        if (entry.content)
            file.insert(QStringLiteral("content"), *entry.content);
        if (entry.rotation)
            file.insert(QStringLiteral("rotation"), *entry.rotation);
        if (entry.blend)
            file.insert(QStringLiteral("blend"), BlendJson(*entry.blend));
        if (entry.maskOf)
            file.insert(QStringLiteral("maskOf"), *entry.maskOf);
        if (entry.folder)
            file.insert(QStringLiteral("folder"), *entry.folder);
        if (entry.encoding) {
            const Encoding& encoding = *entry.encoding;
            // The frame count goes in as a double, which holds whole numbers exactly up to 2^53.
            file.insert(QStringLiteral("encoding"),
                        QJsonObject{{QStringLiteral("codec"), encoding.codec},
                                    {QStringLiteral("pixelFormat"), encoding.pixelFormat},
                                    {QStringLiteral("size"), SizeJson(encoding.size)},
                                    {QStringLiteral("frameCount"), double(encoding.frameCount)},
                                    {QStringLiteral("keyframeInterval"), encoding.keyframeInterval},
                                    {QStringLiteral("audio"), QJsonArray::fromStringList(encoding.audio)},
                                    {QStringLiteral("passedOn"), encoding.passedOn}});
        }
        files.append(file);
    }
    // This is the size before the crop, the same pixels pictureRect is measured in, so the two can
    // be compared directly.
    QJsonObject picture = SizeJson(i_Document.pictureSize);
    picture.insert(QStringLiteral("path"), i_Document.picturePath);
    QJsonObject document{
        {QStringLiteral("mode"),
         i_Document.mode == Document::Mode::Covering ? QStringLiteral("covering") : QStringLiteral("canvas")},
        {QStringLiteral("screen"), SizeJson(i_Document.screenSize)},
        {QStringLiteral("picture"), picture},
        {QStringLiteral("crop"),
         QJsonObject{{QStringLiteral("left"), i_Document.crop.left()},
                     {QStringLiteral("top"), i_Document.crop.top()},
                     {QStringLiteral("right"), i_Document.crop.right()},
                     {QStringLiteral("bottom"), i_Document.crop.bottom()}}},
        {QStringLiteral("files"), files},
    };
    if (!i_Document.warnings.isEmpty())
        document.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(i_Document.warnings));
    if (i_Document.frames) {
        document.insert(QStringLiteral("frames"), QJsonObject{{QStringLiteral("first"), i_Document.frames->first},
                                                              {QStringLiteral("last"), i_Document.frames->last},
                                                              {QStringLiteral("count"), i_Document.frames->count}});
    }
    if (i_Document.video) {
        const Video& video = *i_Document.video;
        // The rate stays a fraction in text, such as "30000/1001", because a decimal would have to
        // round it.
        QJsonObject source{{QStringLiteral("codec"), video.codec},
                           {QStringLiteral("size"), SizeJson(video.size)},
                           {QStringLiteral("rate"), QStringLiteral("%1/%2").arg(video.rateNumerator).arg(video.rateDenominator)},
                           {QStringLiteral("frameCount"), double(video.frameCount)},
                           {QStringLiteral("pixelFormat"), video.pixelFormat},
                           {QStringLiteral("bitDepth"), video.bitDepth},
                           {QStringLiteral("matrix"), video.matrix},
                           {QStringLiteral("range"), video.range},
                           {QStringLiteral("primaries"), video.primaries},
                           {QStringLiteral("transfer"), video.transfer},
                           {QStringLiteral("variableRate"), video.variableRate},
                           {QStringLiteral("repeatedFrames"), double(video.repeatedFrames)},
                           {QStringLiteral("droppedFrames"), double(video.droppedFrames)}};
        if (!video.timecode.isEmpty())
            source.insert(QStringLiteral("timecode"), video.timecode);
        document.insert(QStringLiteral("video"), source);
    }
    if (i_Document.audioFile)
        document.insert(QStringLiteral("audioFile"), *i_Document.audioFile);
    // Goes through MarkJoined so that a manifest marked later, as JSON, gets the same keys.
    if (i_Document.joined)
        MarkJoined(document, *i_Document.joined);
    return document;
}

// Inserting replaces a "joined" value already there, so marking twice leaves the last one.
void MarkJoined(QJsonObject& io_Manifest, const Joined& i_Joined)
{
    io_Manifest.insert(QStringLiteral("joined"), QJsonObject{{QStringLiteral("tasks"), i_Joined.tasks},
                                                             {QStringLiteral("pieces"), i_Joined.pieces}});
}

// Undoes the stretch, then adds the crop's offset. With 1000 x 500 cropped pixels placed at 2000 x
// 1000, both scales are 0.5; a crop of 10 left and 20 top then maps the shown part at (400, 200),
// sized 600 x 400, to (210, 120), sized 300 x 200.
std::optional<QRectF> LoadedPictureRect(const QRect& i_Shown, const QSize& i_Placed, const QSize& i_Cropped,
                                        const QMargins& i_Crop)
{
    // Also keeps the divisions below from meeting a zero width or height.
    if (i_Shown.isEmpty() || i_Placed.isEmpty() || i_Cropped.isEmpty())
        return std::nullopt;
    const double scaleX = double(i_Cropped.width()) / i_Placed.width();
    const double scaleY = double(i_Cropped.height()) / i_Placed.height();
    const double left = i_Crop.left() + i_Shown.x() * scaleX;
    const double top = i_Crop.top() + i_Shown.y() * scaleY;
    // Each value rounded by itself, so none prints with a binary remainder.
    return QRectF(Thousandths(left), Thousandths(top), Thousandths(i_Shown.width() * scaleX),
                  Thousandths(i_Shown.height() * scaleY));
}

QByteArray TextForWrittenFiles(Document i_Document, const QStringList& i_WrittenPaths)
{
    // A path such as "out/left/left_00001.png" yields the name "left_00001.png" and the folder
    // "left"; the folders above that one are not compared.
    QSet<QString> written;
    QSet<QString> folders;
    for (const QString& path : i_WrittenPaths) {
        const QFileInfo file(path);
        written.insert(file.fileName());
        folders.insert(file.dir().dirName());
    }
    QList<Entry> kept;
    // Each entry is copied, since its mask may be cleared before it is kept.
    for (Entry entry : qAsConst(i_Document.files)) {
        // A sequence's fileName is a pattern that matches no written name, so its folder decides
        // instead: one written frame is enough to keep the entry.
        if (entry.folder ? !folders.contains(*entry.folder) : !written.contains(entry.fileName))
            continue;
        // A mask that was not written is not named.
        if (entry.blend && entry.blend->mask && !written.contains(*entry.blend->mask))
            entry.blend->mask.reset();
        kept.append(entry);
    }
    // Tested after the filtering, so written paths that match no entry also give empty bytes.
    if (kept.isEmpty())
        return QByteArray();
    i_Document.files = kept;
    return QJsonDocument(ToJson(i_Document)).toJson(QJsonDocument::Indented);
}

// An entry "wall.png" becomes the folder "wall" with the file name "wall_%05d.png". The
// placeholder stays as literal text here. Picture size, crop and screen rectangles are carried
// over from the still unchanged.
Document SequenceManifest(Document i_Still, const Frames& i_Frames, const QString& i_Source)
{
    const QString suffix = QStringLiteral(".png");
    for (Entry& entry : i_Still.files) {
        // Masks keep their plain names, which TextForWrittenFiles then looks up as single files.
        // The suffix test is case-sensitive, so a name ending in ".PNG" is left alone too.
        if (entry.maskOf || !entry.fileName.endsWith(suffix))
            continue;
        const QString name = entry.fileName.left(entry.fileName.size() - suffix.size());
        entry.folder = name;
        entry.fileName = name + QStringLiteral("_%05d") + suffix;
    }
    i_Still.picturePath = i_Source;
    i_Still.frames = i_Frames;
    return i_Still;
}

} // namespace Manifest
