/*
 * Keeps one folder per Kind in the user's settings and opens the dialogs that start there.
 * StartFolder reads what Remember wrote under the same key. The dialogs here only read it, so a
 * caller has to remember the folder itself once a choice is made.
 */
#include "widgets/RememberedFolders.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QSettings>
#include <QStringList>

namespace RememberedFolders {

namespace {

QString Key(Kind i_Kind)
{
    switch (i_Kind) {
    case Kind::Pictures: return QStringLiteral("Folders/Pictures");
    case Kind::Configurations: return QStringLiteral("Folders/Configurations");
    case Kind::Exports: break;
    }
    return QStringLiteral("Folders/Exports");
}

} // namespace

QString StartFolder(Kind i_Kind, const QString& i_Otherwise)
{
    const QString folder =
        QSettings(QLatin1String(kOrganisation), QLatin1String(kApplication)).value(Key(i_Kind)).toString();
    // Checked at each use, since the folder may have been deleted or its drive removed since it
    // was stored.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : i_Otherwise;
}

void Remember(Kind i_Kind, const QString& i_Folder)
{
    if (i_Folder.isEmpty())
        return;
    // Made absolute now, because a relative path would mean another folder in a run started
    // elsewhere.
    QSettings(QLatin1String(kOrganisation), QLatin1String(kApplication))
        .setValue(Key(i_Kind), QFileInfo(i_Folder).absoluteFilePath());
}

void RememberFileFolder(Kind i_Kind, const QString& i_File)
{
    if (!i_File.isEmpty())
        Remember(i_Kind, QFileInfo(i_File).absolutePath());
}

QString AskPictureFile(QWidget* i_Parent)
{
    // TIFF, WebP and TGA are read by Qt's plugins of image formats, where
    // they are installed.
    const QByteArrayList readable = QImageReader::supportedImageFormats();
    QStringList patterns;
    for (const char* suffix : {"png", "xpm", "jpg", "bmp", "jpeg", "pbm", "pgm", "ppm", "xbm", "tif", "tiff", "webp",
                               "tga"}) {
        // An ending Qt has no reader for is left out of the filter.
        if (readable.contains(suffix))
            patterns.append(QStringLiteral("*.") + QLatin1String(suffix));
    }
    return QFileDialog::getOpenFileName(
        i_Parent, QCoreApplication::translate("RememberedFolders", "Load image"), StartFolder(Kind::Pictures),
        QCoreApplication::translate("RememberedFolders", "Images (%1)").arg(patterns.join(QLatin1Char(' '))));
}

QString AskExportFolder(QWidget* i_Parent, const QString& i_Picture)
{
    // With no folder remembered, a picture /a/b.png makes the dialog start in /a.
    return QFileDialog::getExistingDirectory(
        i_Parent, QCoreApplication::translate("RememberedFolders", "Select the folder where images will be saved"),
        StartFolder(Kind::Exports, QFileInfo(i_Picture).absolutePath()),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks | QFileDialog::HideNameFilterDetails);
}

} // namespace RememberedFolders
