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
