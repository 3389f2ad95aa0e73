#include "shell/About.h"

#include "ui_About.h"

#include "BuildSettings.h"

#include "engine/video/FfmpegSupport.h"
#include "widgets/MessageBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResizeEvent>
#include <QRandomGenerator>
#include <QUrl>
#include <QtGlobal>

namespace {

// How the source archive's address reads in the dialog: without its scheme.
QString withoutScheme(const QString& i_Address)
{
    const int schemeEnd = i_Address.indexOf(QStringLiteral("://"));
    return schemeEnd < 0 ? i_Address : i_Address.mid(schemeEnd + 3);
}

// One of the dialog's links: underlined, in the link colour.
QString aboutLinkText(const QString& i_Href, const QString& i_Colour, const QString& i_Text)
{
    return QStringLiteral("<a href=\"") + i_Href
        + QStringLiteral("\"><span style=\" text-decoration: underline; color:") + i_Colour
        + QStringLiteral(";\">") + i_Text + QStringLiteral("</span></a>");
}

// The licence documents and the dialog's links to them.
struct LicenceDocument
{
    const char* link;
    const char* fileName;
};
const LicenceDocument kLicenceDocuments[] = {
    {"#browse_EULA", "NV_EULA.html"},
    {"#browse_GPL", "gpl.html"},
    {"#browse_LGPL", "lgpl.html"},
    {"#browse_DejaVu", "dejavu.html"},
};

// The licence document behind a link, or an empty string.
QString licenceFileForLink(const QString& i_Link)
{
    for (const LicenceDocument& document : kLicenceDocuments)
        if (i_Link == QLatin1String(document.link))
            return QString::fromLatin1(document.fileName);
    return QString();
}

// How a document links another beside it.
QByteArray hrefTo(const QString& i_FileName)
{
    return QByteArrayLiteral("href=\"") + i_FileName.toUtf8() + QByteArrayLiteral("\"");
}

// Writes the document into an open, newly created file, read-only like the
// resource it comes from; a copy that cannot be completed is removed.
bool finishCopy(QFile& io_File, const QByteArray& i_Text, QFileDevice::Permissions i_Permissions,
                QString& o_Error)
{
    // Unbuffered, a short write is retried, so that a failure comes with its
    // reason.
    qint64 done = 0;
    while (done < i_Text.size()) {
        const qint64 step = io_File.write(i_Text.constData() + done, i_Text.size() - done);
        if (step <= 0)
            break;
        done += step;
    }
    // The mode is set through the open descriptor, never through the name.
    bool written = done == i_Text.size() && io_File.flush() && io_File.setPermissions(i_Permissions);
    QString error = io_File.errorString();
    io_File.close();
    if (written && io_File.error() != QFileDevice::NoError) {
        written = false;
        error = io_File.errorString();
    }
    if (written)
        return true;
    o_Error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(io_File.fileName()), error);
    QFile::remove(io_File.fileName());
    return false;
}

// A fresh copy of i_Text named i_FileName in i_Dir, or under a unique name
// beside it when that name cannot be taken (another user's copy in a shared
// temporary folder, say). Whatever had the name is removed, never followed,
// and the copy is created exclusively, so a link planted there cannot send the
// write elsewhere. Returns the copy's path, or an empty string and o_Error.
QString writeFreshCopy(const QByteArray& i_Text, QFileDevice::Permissions i_Permissions, const QString& i_Dir,
                       const QString& i_FileName, QString& o_Error)
{
    const QString target = QDir(i_Dir).filePath(i_FileName);
#ifdef Q_OS_WIN
    // Windows refuses to delete the read-only copy of an earlier showing.
    const QFileInfo earlier(target);
    if (earlier.isFile() && !earlier.isSymLink())
        QFile::setPermissions(target, earlier.permissions() | QFileDevice::WriteOwner);
#endif
    QFile::remove(target);
    QFile copy(target);
    const QFileInfo name(i_FileName);
    for (int attempt = 0;
         !copy.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered); ++attempt) {
        if (attempt == 16) {
            o_Error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(i_Dir), copy.errorString());
            return QString();
        }
        copy.setFileName(QDir(i_Dir).filePath(QStringLiteral("%1-%2.%3")
                                                  .arg(name.completeBaseName())
                                                  .arg(QRandomGenerator::global()->generate(), 8, 16,
                                                       QLatin1Char('0'))
                                                  .arg(name.suffix())));
    }
    return finishCopy(copy, i_Text, i_Permissions, o_Error) ? copy.fileName() : QString();
}

// A fresh copy of the licence document i_FileName of i_LicenceDir in i_Dir
// (see writeFreshCopy). The other licence documents it links are copied
// beside it first, and its links follow those that had to take another name,
// so that they never lead to whatever holds the usual name.
QString copyLicence(const QString& i_LicenceDir, const QString& i_FileName, const QString& i_Dir,
                    bool i_WithLinked, QString& o_Error)
{
    QFile source(i_LicenceDir + i_FileName);
    if (!source.open(QIODevice::ReadOnly)) {
        o_Error = QStringLiteral("%1: %2").arg(source.fileName(), source.errorString());
        return QString();
    }
    QByteArray text = source.readAll();
    for (const LicenceDocument& document : kLicenceDocuments) {
        const QString linked = QString::fromLatin1(document.fileName);
        if (!i_WithLinked || linked == i_FileName || !text.contains(hrefTo(linked)))
            continue;
        const QString copy = copyLicence(i_LicenceDir, linked, i_Dir, false, o_Error);
        if (copy.isEmpty())
            return QString();
        const QString copyName = QFileInfo(copy).fileName();
        if (copyName != linked)
            text.replace(hrefTo(linked), hrefTo(copyName));
    }
    return writeFreshCopy(text, source.permissions(), i_Dir, i_FileName, o_Error);
}

} // namespace

About::About(const QString& productName, const QString& version, const QPixmap& pixmap,
             const QString& linkColour, const QString& licenceDir, QWidget* parent)
    : QDialog(parent, Qt::WindowFlags())
    , ui(new Ui_About)
    , m_LicenceDir()
    , m_Pixmap()
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    const QString qtVersion = QString::fromLatin1(qVersion());
    const QString qtSource = QtSourceAddress(QStringLiteral(SLICORA_QT_SOURCE_URL), qtVersion);
    ui->label_QT5->setText(
        aboutLinkText(QStringLiteral(SLICORA_QT_SITE_URL), linkColour, QStringLiteral("Qt5 Library")));
    ui->label_LGPL->setText(
        aboutLinkText(QStringLiteral("#browse_LGPL"), linkColour, QStringLiteral("(LPGL v3)")));
    ui->label_11->setText(QStringLiteral("The source code for Qt %1 is available from Qt Company Ltd here:")
                              .arg(qtVersion));
    ui->label_QT5Code->setText(aboutLinkText(qtSource, linkColour, withoutScheme(qtSource)));
    ui->label_NV_techsupport->setText(
        aboutLinkText(QStringLiteral("mailto:" SLICORA_SUPPORT_MAIL), linkColour, QStringLiteral("Norvane")));
    ui->label_EULA->setText(aboutLinkText(QStringLiteral("#browse_EULA"), linkColour,
                                          QStringLiteral("View licence (GNU GPL 3 or later)")));
    ui->label_GPL->setText(
        aboutLinkText(QStringLiteral("#browse_GPL"), linkColour, QStringLiteral("(GNU GPL v3)")));
    ui->label_FFmpeg->setText(aboutLinkText(QStringLiteral(SLICORA_FFMPEG_SITE_URL), linkColour,
                                            QStringLiteral("FFmpeg libraries")));
    ui->label_FFmpegNotice->setText(
        QStringLiteral("%1, LGPL 2.1+ with GPL 2+ parts").arg(FfmpegVersionText()));
    const QString ffmpegSource = QStringLiteral(SLICORA_FFMPEG_SOURCE_URL);
    ui->label_FFmpegCode->setText(aboutLinkText(ffmpegSource, linkColour, withoutScheme(ffmpegSource)));
    ui->label_FontLicence->setText(aboutLinkText(QStringLiteral("#browse_DejaVu"), linkColour,
                                                 QStringLiteral("(Bitstream Vera licence)")));

    // The other labels open their addresses themselves.
    connect(ui->label_EULA, &QLabel::linkActivated, this, &About::onLinkActivated);
    connect(ui->label_GPL, &QLabel::linkActivated, this, &About::onLinkActivated);
    connect(ui->label_LGPL, &QLabel::linkActivated, this, &About::onLinkActivated);
    connect(ui->label_FontLicence, &QLabel::linkActivated, this, &About::onLinkActivated);

    ui->label_Version->setText(version);
    ui->labelProductNameTitle->setText(productName);

    m_Pixmap = pixmap;
    m_LicenceDir = licenceDir;
}

About::~About()
{
    delete ui;
}

void About::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ui->label->setPixmap(
        m_Pixmap.scaled(ui->label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void About::onLinkActivated(const QString& link)
{
    const QString fileName = licenceFileForLink(link);
    if (fileName.isEmpty())
        return;
    // The desktop cannot open a resource, so it gets a copy in the
    // temporary folder.
    QString error;
    const QString copy = copyLicence(m_LicenceDir, fileName, QDir::tempPath(), true, error);
    if (copy.isEmpty()) {
        ShowPageMessageBox(this, QMessageBox::Warning,
                           QStringLiteral("The licence could not be copied into the temporary folder, "
                                          "so it is not shown.\n%1")
                               .arg(error));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(copy));
}

QString QtSourceAddress(const QString& i_Pattern, const QString& i_QtVersion)
{
    const QString series = i_QtVersion.section(QLatin1Char('.'), 0, 1);
    QString address = i_Pattern;
    return address.replace(QStringLiteral("{version}"), i_QtVersion)
        .replace(QStringLiteral("{series}"), series);
}
