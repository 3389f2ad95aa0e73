// "Load configuration...", "Open Recent", "Save configuration..." and
// "Save configuration as...".
#include "shell/MainWindow.h"

#include "engine/configuration/ConfigurationFile.h"
#include "widgets/RecentConfigurations.h"
#include "widgets/RememberedFolders.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonObject>
#include <QMessageBox>
#include <QSaveFile>
#include <QtGlobal>

namespace {
const char* const kConfigurationFilter = QT_TRANSLATE_NOOP("MainWindow", "Configuration files (*.dat)");
} // namespace

void MainWindow::WriteConfiguration(QJsonObject& io_Config)
{
    io_Config.insert(QStringLiteral("Version"), QStringLiteral("1.0"));
    m_CoveringPage.WriteConfiguration(io_Config);
    m_CanvasPage.WriteConfiguration(io_Config);
}

QString MainWindow::LastConfigurationDir() const
{
    return m_LastConfigurationDir;
}

void MainWindow::on_actionSaveConfiguration_triggered()
{
    saveConfiguration();
}

void MainWindow::on_actionSaveConfigurationAs_triggered()
{
    saveConfigurationAs();
}

bool MainWindow::saveConfiguration()
{
    // The title's file was loaded or saved under this very name, which a
    // loaded one need not end with ".dat".
    if (m_ConfigurationFile.isEmpty())
        return saveConfigurationAs();
    return writeConfigurationFile(m_ConfigurationFile);
}

bool MainWindow::saveConfigurationAs()
{
    QString filter = tr(kConfigurationFilter);
    const QString fileName = QFileDialog::getSaveFileName(
        this, tr("Save configuration"), m_LastConfigurationDir, filter, &filter);
    if (fileName.isEmpty())
        return false;
    return SaveConfigurationFile(fileName);
}

void MainWindow::on_actionLoadConfiguration_triggered()
{
    QString filter = tr(kConfigurationFilter);
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Open configuration"), m_LastConfigurationDir, filter, &filter);
    if (fileName.isEmpty())
        return;
    LoadConfigurationFile(fileName);
}

bool MainWindow::SaveConfigurationFile(const QString& i_FileName)
{
    return writeConfigurationFile(ConfigurationFile::WithDatExtension(i_FileName));
}

bool MainWindow::writeConfigurationFile(const QString& i_FileName)
{
    m_LastConfigurationDir = QFileInfo(i_FileName).absolutePath();
    RememberedFolders::Remember(RememberedFolders::Kind::Configurations, m_LastConfigurationDir);

    // Written beside the old file and then put in its place, so a failed or
    // interrupted save leaves the previous set-up whole. A read-only file is
    // refused as a plain open would refuse it, not silently replaced.
    // Unbuffered, because a buffered short write (a full disk) is not reported
    // by the commit and would replace the old file with a cut one.
    const QFileInfo existing(i_FileName);
    QSaveFile file(i_FileName);
    if ((existing.exists() && !existing.isWritable())
        || !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qWarning("Couldn't open save file.");
        ShowConfigurationError(tr("The configuration could not be saved to %1.")
                                   .arg(QDir::toNativeSeparators(i_FileName)));
        return false;
    }

    QJsonObject root;
    WriteConfiguration(root);
    const QByteArray text = ConfigurationFile::Serialize(root);
    if (file.write(text) != text.size())
        file.cancelWriting();
    if (!file.commit()) {
        ShowConfigurationError(tr("The configuration could not be written to %1 (is the disk full?).\n"
                                  "The previous file, if any, is unchanged.")
                                   .arg(QDir::toNativeSeparators(i_FileName)));
        return false;
    }
    takeAsSaved(QFileInfo(i_FileName).absoluteFilePath());
    RecentConfigurations::Add(i_FileName);
    ShowRecentConfigurations();
    return true;
}

bool MainWindow::LoadConfigurationFile(const QString& i_FileName)
{
    m_LastConfigurationDir = QFileInfo(i_FileName).absolutePath();
    RememberedFolders::Remember(RememberedFolders::Kind::Configurations, m_LastConfigurationDir);

    QJsonObject root;
    QString error;
    switch (ConfigurationFile::ReadFile(i_FileName, &root, &error)) {
    case ConfigurationFile::ReadStatus::CannotOpen:
        qWarning("Couldn't open save file.");
        ShowConfigurationError(error);
        return false;
    case ConfigurationFile::ReadStatus::TooLarge:
    case ConfigurationFile::ReadStatus::NotAnObject:
        // Read as an empty set-up it would reset both pages.
        ShowConfigurationError(error);
        return false;
    case ConfigurationFile::ReadStatus::Ok:
        break;
    }

    m_CoveringPage.ClearResultPreview();
    m_CoveringPage.ReadConfiguration(root);
    m_CanvasPage.ReadConfiguration(root);
    m_CoveringPage.UpdateCoveringSizeLabel();
    m_CoveringPage.RefreshResult();
    takeAsSaved(QFileInfo(i_FileName).absoluteFilePath());
    RecentConfigurations::Add(i_FileName);
    ShowRecentConfigurations();
    return true;
}

void MainWindow::ShowRecentConfigurations()
{
    menuOpenRecent->clear();
    const QStringList files = RecentConfigurations::List();
    for (int i = 0; i < files.size(); ++i) {
        const QString& file = files.at(i);
        QString shown = QDir::toNativeSeparators(file);
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        // 1 to 9 and 0 reach the entries by keyboard.
        QAction* entry = menuOpenRecent->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(shown));
        entry->setData(file);
        entry->setEnabled(QFileInfo(file).isFile());
        connect(entry, &QAction::triggered, this, [this, file] { LoadConfigurationFile(file); });
    }
    if (files.isEmpty())
        menuOpenRecent->addAction(tr("No recent configurations"))->setEnabled(false);
    menuOpenRecent->addSeparator();
    QAction* clear = menuOpenRecent->addAction(tr("Clear"));
    clear->setObjectName(QStringLiteral("actionClearRecent"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        RecentConfigurations::Clear();
        ShowRecentConfigurations();
    });
}

void MainWindow::ShowConfigurationError(const QString& i_Text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("NV Slicora"), i_Text, QMessageBox::Ok, this);
    box.setStyleSheet(m_StyleSheet);
    // File names are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
