#include "engine/pattern/PatternExport.h"

namespace Pattern {

Manifest::Document PatternManifest(Manifest::Document i_Picture)
{
    i_Picture.picturePath.clear();
    i_Picture.pictureSize = QSize(0, 0);
    i_Picture.crop = QMargins();
    for (Manifest::Entry& entry : i_Picture.files) {
        entry.pictureRect.reset();
        entry.content = QStringLiteral("pattern");
    }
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
