// "Load configuration..." and "Save configuration...".
#include "shell/MainWindow.h"

#include <QJsonObject>

void MainWindow::WriteConfiguration(QJsonObject& io_Config)
{
    io_Config.insert(QStringLiteral("Version"), QStringLiteral("1.0"));
    m_CoveringPage.WriteConfiguration(io_Config);
    m_CanvasPage.WriteConfiguration(io_Config);
}

bool MainWindow::SaveConfigurationFile(const QString& i_FileName)
{
    Q_UNUSED(i_FileName);
    return false;
}

bool MainWindow::LoadConfigurationFile(const QString& i_FileName)
{
    Q_UNUSED(i_FileName);
    return false;
}

void MainWindow::ShowConfigurationError(const QString& i_Text)
{
    Q_UNUSED(i_Text);
}

void MainWindow::on_actionLoadConfiguration_triggered()
{
}

void MainWindow::on_actionSaveConfiguration_triggered()
{
}
