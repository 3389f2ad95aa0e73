// The page's members in the configuration file's root object.
#include "pages/covering/PageCoveringOption.h"

#include "engine/covering/CoveringConfiguration.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgressDialog.h"
#include "widgets/StepNames.h"

void PAGE_COVERING_OPTION::WriteConfiguration(QJsonObject& io_Config)
{
    Covering::WriteConfiguration(m_Setup, io_Config);
}

void PAGE_COVERING_OPTION::ReadConfiguration(const QJsonObject& i_Config)
{
    const EditHistory::Step step(m_History, StepNames::LoadConfiguration());
    const Covering::ReadOutcome read = Covering::ReadConfiguration(i_Config, m_Setup, [this](const QString& i_Path) {
        // Behind a progress dialog, whose event loop must not start a
        // Refresh or an export meanwhile.
        const BusyFlag busy(m_Busy);
        return ProgressDialog::LoadPicture(this, i_Path);
    });
    m_Setup = read.setup;
    takePicture(read.pictureChange, read.picture);
    showSetup();
    setRefreshNeeded(true);
    for (const QString& warning : read.warnings)
        ShowPageMessageBox(this, QMessageBox::Warning, warning);
    // Reading tells only of what went wrong.
    for (int i = 0; i < read.messages.size(); ++i)
        ShowPageMessageBox(this, QMessageBox::Warning, read.messages.at(i), Covering::MessageDetail(read, i));
}
