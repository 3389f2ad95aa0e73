// Makes the user guide's page from the README at build time:
//   slicora-guide README.md OUTPUT_FOLDER
// writes OUTPUT_FOLDER/index.html and the pictures it shows beside it.
#include "guide/GuideDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

namespace {

int Fail(const QString& i_Text)
{
    std::fprintf(stderr, "slicora-guide: %s\n", qPrintable(i_Text));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts need a GUI application; no display is needed to lay out text.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing of the build's environment (no runtime folder) is news here.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "default.warning=false;qt.qpa.*=false");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return Fail(QStringLiteral("usage: slicora-guide README.md OUTPUT_FOLDER"));
    const QString readmePath = arguments.at(1);
    const QDir output(arguments.at(2));

    QFile readme(readmePath);
    if (!readme.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("%1 cannot be read").arg(readmePath));
    const QString section = GuideDocument::Section(QString::fromUtf8(readme.readAll()));
    if (section.isEmpty())
        return Fail(QStringLiteral("%1 has no line \"%2\"").arg(readmePath, QLatin1String(GuideDocument::kHeading)));

    const QString sourceFolder = QFileInfo(readmePath).absolutePath();
    const GuideDocument::Page page = GuideDocument::MakePage(section, sourceFolder);
    const QString pictureFolder = QString::fromLatin1(GuideDocument::kPictureFolder);
    if (!output.mkpath(pictureFolder))
        return Fail(QStringLiteral("%1 cannot be made").arg(output.filePath(pictureFolder)));
    // Pictures the guide no longer shows would be installed with it.
    QDir pictures(output.filePath(pictureFolder));
    for (const QString& stale : pictures.entryList(QDir::Files))
        pictures.remove(stale);
    for (const QString& picture : page.pictures) {
        const QString from = QDir(sourceFolder).filePath(picture);
        const QString to = output.filePath(pictureFolder + QLatin1Char('/') + QFileInfo(picture).fileName());
        QFile::remove(to);
        if (!QFile::copy(from, to))
            return Fail(QStringLiteral("the picture %1 cannot be copied to %2").arg(from, to));
    }
    QSaveFile index(output.filePath(QStringLiteral("index.html")));
    const QByteArray html = page.html.toUtf8();
    if (!index.open(QIODevice::WriteOnly) || index.write(html) != html.size() || !index.commit())
        return Fail(QStringLiteral("%1 cannot be written").arg(index.fileName()));
    return 0;
}
