// A configuration document is whatever file the user picks: read it into both
// pages as "Load configuration..." does, then save and read the result again.
#include "FuzzSupport.h"

#include "engine/configuration/ConfigurationFile.h"
#include "engine/picture/PictureLoader.h"
#include "pages/canvas/PageCanvasOption.h"
#include "pages/covering/PageCoveringOption.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

// A document may name any path as its picture. So that the target cannot
// wander the machine's file system (or block on a pipe), every "PicturePath"
// is replaced by one of a few pictures written into a temporary folder at
// start, or by a missing file there, chosen by the text's hash.
struct Fixtures
{
    QTemporaryDir dir;
    QStringList pictures;

    Fixtures()
    {
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(qRgba(20, 90, 160, 200));
        QPainter(&picture).fillRect(3, 5, 11, 7, Qt::yellow);
        const auto save = [this](const QString& i_Name, const QImage& i_Image, const char* i_Format) {
            const QString path = dir.filePath(i_Name);
            i_Image.save(path, i_Format);
            pictures.append(path);
        };
        save(QStringLiteral("picture.png"), picture, "PNG");
        save(QStringLiteral("picture.jpg"), picture, "JPEG");
        save(QStringLiteral("tall.png"), picture.transformed(QTransform().rotate(90)).copy(0, 0, 7, 33), "PNG");
        save(QStringLiteral("dot.png"), picture.copy(0, 0, 1, 1), "PNG");
        pictures.append(dir.filePath(QStringLiteral("missing.png")));
    }

    QString standIn(const QString& i_Path) const
    {
        return i_Path.isEmpty() ? QString() : pictures.at(int(qHash(i_Path) % uint(pictures.size())));
    }
};

// The controls allow pictures and canvases of gigabytes, which a document may
// rightly ask for but which would make every input take seconds; sizes are
// folded into a few thousand pixels (limits and overflows of the readers are
// still reached: the controls clamp far below int's range either way).
constexpr int kFoldedSize = 2048;

// The covering page stores its numbers as text, the canvas page as numbers.
QJsonValue folded(const QJsonValue& i_Value)
{
    if (i_Value.isDouble()) {
        const double number = i_Value.toDouble();
        if (number >= -kFoldedSize && number <= kFoldedSize)
            return i_Value;
        return std::fmod(number, double(kFoldedSize));
    }
    bool isNumber = false;
    const int number = i_Value.toString().toInt(&isNumber);
    if (!isNumber || (number >= -kFoldedSize && number <= kFoldedSize))
        return i_Value;
    return QString::number(number % kFoldedSize);
}

QJsonObject tamed(const QJsonObject& i_Object, const Fixtures& i_Fixtures)
{
    QJsonObject object;
    for (auto it = i_Object.begin(); it != i_Object.end(); ++it) {
        QJsonValue value = it.value();
        if (it.key() == QLatin1String("PicturePath") && value.isString())
            value = i_Fixtures.standIn(value.toString());
        else if (value.isObject())
            value = tamed(value.toObject(), i_Fixtures);
        else if (value.isArray()) {
            QJsonArray array;
            for (const QJsonValue& element : value.toArray())
                array.append(element.isObject() ? QJsonValue(tamed(element.toObject(), i_Fixtures)) : folded(element));
            value = array;
        } else {
            value = folded(value);
        }
        object.insert(it.key(), value);
    }
    return object;
}

struct Pages
{
    PAGE_COVERING_OPTION covering;
    PAGE_CANVAS_OPTION canvas;

    Pages()
    {
        // Bounds each output image, so an 8 x 4 grid of large outputs stays
        // within the fuzzer's memory limit (the page reports it as too large).
        covering.SetImageByteBudget(qint64(16) << 20);
        covering.resize(1200, 800);
        canvas.resize(1200, 800);
    }

    void read(const QJsonObject& i_Root)
    {
        covering.ClearResultPreview();
        covering.ReadConfiguration(i_Root);
        canvas.ReadConfiguration(i_Root);
        covering.UpdateCoveringSizeLabel();
        covering.RefreshResult();
    }

    QJsonObject written()
    {
        QJsonObject root;
        root.insert(QStringLiteral("Version"), QStringLiteral("1.0"));
        covering.WriteConfiguration(root);
        canvas.WriteConfiguration(root);
        return root;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzApplication();
    static const Fixtures fixtures;
    static Pages pages;

    const QJsonObject root = tamed(ConfigurationFile::ParseRoot(FuzzBytes(data, size)), fixtures);
    pages.read(root);

    // A saved set-up must load back exactly: what the pages write after
    // reading it, read again, is written the same.
    const QByteArray first = ConfigurationFile::Serialize(pages.written());
    pages.read(ConfigurationFile::ParseRoot(first));
    const QByteArray second = ConfigurationFile::Serialize(pages.written());
    if (first != second) {
        fprintf(stderr, "written after reading:\n%s\nwritten after reading that:\n%s\n", first.constData(),
                second.constData());
        __builtin_trap();
    }
    FuzzSettle();
    return 0;
}
