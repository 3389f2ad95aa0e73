/*
 * Turns a manifest made for the picture into the patterns' one by clearing the picture's own data,
 * dropping mask entries and relabelling the rest, and supplies a tiny image where a loaded picture
 * is expected.
 */
#include "engine/pattern/PatternExport.h"

namespace Pattern {

Manifest::Document PatternManifest(Manifest::Document i_Picture)
{
    i_Picture.picturePath.clear();
    i_Picture.pictureSize = QSize(0, 0);
    i_Picture.crop = QMargins();
    // Patterns are never blended: no blend zones, and no masks to list.
    QList<Manifest::Entry> files;
    for (Manifest::Entry& entry : i_Picture.files) {
        if (entry.maskOf)
            continue;
        // Changes only this function's copy, since i_Picture is passed by value.
        entry.pictureRect.reset();
        entry.blend.reset();
        entry.content = QStringLiteral("pattern");
        files.append(entry);
    }
    i_Picture.files = files;
    return i_Picture;
}

PictureLoader::Result StandInPicture(const QString&)
{
    PictureLoader::Result standIn;
    standIn.image = QImage(1, 1, QImage::Format_RGB32);
    standIn.image.fill(Qt::black);
    return standIn;
}

} // namespace Pattern
