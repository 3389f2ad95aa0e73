#include "engine/export/Manifest.h"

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

QJsonObject RectJson(const QRectF& i_Rect)
{
    return {{QStringLiteral("x"), i_Rect.x()},
            {QStringLiteral("y"), i_Rect.y()},
            {QStringLiteral("width"), i_Rect.width()},
            {QStringLiteral("height"), i_Rect.height()}};
}

double Thousandths(double i_Value)
{
    return std::round(i_Value * 1000.0) / 1000.0;
}

} // namespace

QJsonObject ToJson(const Document& i_Document)
{
    QJsonArray files;
    for (const Entry& entry : i_Document.files) {
        QJsonObject file{{QStringLiteral("name"), entry.fileName}};
        if (entry.label) {
            file.insert(QStringLiteral("label"), *entry.label);
        } else {
            file.insert(QStringLiteral("column"), entry.column);
            file.insert(QStringLiteral("row"), entry.row);
        }
        file.insert(QStringLiteral("screenRect"), RectJson(entry.screenRect));
        file.insert(QStringLiteral("pictureRect"),
                    entry.pictureRect ? QJsonValue(RectJson(*entry.pictureRect)) : QJsonValue(QJsonValue::Null));
        if (entry.content)
            file.insert(QStringLiteral("content"), *entry.content);
        if (entry.rotation)
            file.insert(QStringLiteral("rotation"), *entry.rotation);
        files.append(file);
    }
    QJsonObject picture = SizeJson(i_Document.pictureSize);
    picture.insert(QStringLiteral("path"), i_Document.picturePath);
    return {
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
}

std::optional<QRectF> LoadedPictureRect(const QRect& i_Shown, const QSize& i_Placed, const QSize& i_Cropped,
                                        const QMargins& i_Crop)
{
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
    QSet<QString> written;
    for (const QString& path : i_WrittenPaths)
        written.insert(QFileInfo(path).fileName());
    QList<Entry> kept;
    for (const Entry& entry : qAsConst(i_Document.files)) {
        if (written.contains(entry.fileName))
            kept.append(entry);
    }
    if (kept.isEmpty())
        return QByteArray();
    i_Document.files = kept;
    return QJsonDocument(ToJson(i_Document)).toJson(QJsonDocument::Indented);
}

} // namespace Manifest
