#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

class QResizeEvent;
class Ui_About;

class About : public QDialog
{
    Q_OBJECT

public:
    About(const QString& productName, const QString& version, const QPixmap& pixmap,
          const QString& linkColour, const QString& licenceDir, QWidget* parent);
    ~About() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    void onLinkActivated(const QString& link);

private:
    Ui_About* ui;
    QString m_LicenceDir;
    QPixmap m_Pixmap;
};

// The Qt source address for a Qt version, from the build setting's pattern:
// "{version}" stands for the version ("5.15.8"), "{series}" for its first two
// numbers ("5.15"). A pattern without them is an address as it stands.
QString QtSourceAddress(const QString& i_Pattern, const QString& i_QtVersion);
