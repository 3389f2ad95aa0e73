#include "shell/About.h"

#include "ui_About.h"

#include "BuildSettings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QResizeEvent>
#include <QUrl>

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

// The licence document behind a link, or an empty string.
QString licenceFileForLink(const QString& i_Link)
{
    if (i_Link == QLatin1String("#browse_EULA"))
        return QStringLiteral("NV_EULA.html");
    if (i_Link == QLatin1String("#browse_LGPL"))
        return QStringLiteral("lgpl.html");
    return QString();
}

// Copies of resources are read-only, so an earlier copy is made writable
// before it is removed.
bool replaceWithCopy(const QString& i_Source, const QString& i_Target)
{
    if (QFile::exists(i_Target)) {
        QFile::setPermissions(i_Target, QFile::permissions(i_Target) | QFileDevice::WriteOwner
                                            | QFileDevice::WriteUser);
        QFile::remove(i_Target);
    }
    return QFile::copy(i_Source, i_Target);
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

    const QString qtSource = QStringLiteral(SLICORA_QT_SOURCE_URL);
    ui->label_QT5->setText(
        aboutLinkText(QStringLiteral(SLICORA_QT_SITE_URL), linkColour, QStringLiteral("Qt5 Library")));
    ui->label_LGPL->setText(
        aboutLinkText(QStringLiteral("#browse_LGPL"), linkColour, QStringLiteral("(LPGL v3)")));
    ui->label_QT5Code->setText(aboutLinkText(qtSource, linkColour, withoutScheme(qtSource)));
    ui->label_NV_techsupport->setText(
        aboutLinkText(QStringLiteral("mailto:" SLICORA_SUPPORT_MAIL), linkColour, QStringLiteral("Norvane")));
    ui->label_EULA->setText(aboutLinkText(QStringLiteral("#browse_EULA"), linkColour,
                                          QStringLiteral("View End-User License Agreement")));

    // The other three labels open their addresses themselves.
    connect(ui->label_EULA, &QLabel::linkActivated, this, &About::onLinkActivated);
    connect(ui->label_LGPL, &QLabel::linkActivated, this, &About::onLinkActivated);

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
    // temporary folder; a copy that cannot be replaced is opened as it is.
    const QString target = QDir(QDir::tempPath()).filePath(fileName);
    replaceWithCopy(m_LicenceDir + fileName, target);
    QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}
