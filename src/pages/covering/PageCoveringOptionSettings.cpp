// The page's members in the configuration file's root object.
#include "pages/covering/PageCoveringOption.h"

#include "engine/covering/CoveringConfiguration.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgressDialog.h"
#include "widgets/StepNames.h"
#include "widgets/VideoFrames.h"

void PAGE_COVERING_OPTION::WriteConfiguration(QJsonObject& io_Config)
{
    Covering::WriteConfiguration(m_Setup, io_Config);
    SourceMembers::Write(SourceMembers::Page::Covering, GetSourceMembers(), io_Config);
}

void PAGE_COVERING_OPTION::ReadConfiguration(const QJsonObject& i_Config)
{
    const EditHistory::Step step(m_History, StepNames::LoadConfiguration());
    const SourceMembers::Members members = SourceMembers::Read(SourceMembers::Page::Covering, i_Config);
    PageVideo::SourceRead source;
    Covering::ReadOutcome read = Covering::ReadConfiguration(i_Config, m_Setup, [&](const QString& i_Path) {
        // Behind a progress dialog, whose event loop must not start a
        // Refresh or an export meanwhile.
        const BusyFlag busy(m_Busy);
        source = PageVideo::LoadSource(this, members.source, i_Path);
        return source.picture;
    });
    // A video or sequence refused says so in its own words; the picture's
    // message is the last.
    if (!source.refusal.isEmpty() && !read.messages.isEmpty()) {
        read.messages.last() = source.refusal.text;
        read.pictureDetail = source.refusal.detail;
    }
    m_VideoSettings = members.video;
    m_Setup = read.setup;
    if (read.pictureChange == Covering::PictureChange::Loaded) {
        if (source.clip)
            m_Frames->add(source.clip, read.picture);
        if (source.sequence)
            m_Sequence = {source.sequence, read.picture.cacheKey()};
    }
    takePicture(read.pictureChange, read.picture);
    showSetup();
    setRefreshNeeded(true);
    for (const QString& warning : read.warnings)
        ShowPageMessageBox(this, QMessageBox::Warning, warning);
    // Reading tells only of what went wrong.
    for (int i = 0; i < read.messages.size(); ++i)
        ShowPageMessageBox(this, QMessageBox::Warning, read.messages.at(i), Covering::MessageDetail(read, i));
}
