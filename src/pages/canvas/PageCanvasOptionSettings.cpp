// The canvas page's configuration: written and read through the engine,
// then shown.
#include "pages/canvas/PageCanvasOption.h"

#include "engine/canvas/CanvasConfiguration.h"
#include "engine/export/FileNames.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgressDialog.h"
#include "widgets/StepNames.h"
#include "widgets/VideoFrames.h"
#include "widgets/WholeText.h"

#include <QSignalBlocker>

// The set-up and the members describing the source go into the same object, which
// ReadConfiguration later reads in the same two parts.
void PAGE_CANVAS_OPTION::WriteConfiguration(QJsonObject& io_Config)
{
    Canvas::WriteConfiguration(m_Setup, io_Config);
    SourceMembers::Write(SourceMembers::Page::Canvas, GetSourceMembers(), io_Config);
}

void PAGE_CANVAS_OPTION::ReadConfiguration(const QJsonObject& i_Config)
{
    const EditHistory::Step step(m_History, StepNames::LoadConfiguration());
    // Read before the set-up, because the loading callback below needs members.source to know how
    // the path is to be opened.
    const SourceMembers::Members members = SourceMembers::Read(SourceMembers::Page::Canvas, i_Config);
    // Declared outside the callback so that the clip, the sequence or the refusal is still at hand
    // after the engine has returned just the picture.
    PageVideo::SourceRead source;
    Canvas::ReadOutcome read = Canvas::ReadConfiguration(i_Config, m_Setup, [&](const QString& i_Path) {
        source = PageVideo::LoadSource(this, members.source, i_Path);
        return source.picture;
    });
    // A video or sequence refused says so in its own words; the picture's
    // message is the last.
    if (!source.refusal.isEmpty() && read.picture == Canvas::ReadOutcome::Picture::Dropped && !read.messages.isEmpty()) {
        read.messages.last().text = source.refusal.text;
        read.messages.last().detail = source.refusal.detail;
    }
    m_VideoSettings = members.video;
    m_Setup = read.setup;
    if (read.picture == Canvas::ReadOutcome::Picture::Loaded) {
        // The clip and the sequence are entered before InstallPicture runs, since its ShowVideo
        // looks them up by the picture to show the size and the video controls.
        if (source.clip)
            m_Frames->add(source.clip, read.image);
        if (source.sequence)
            m_Sequence = {source.sequence, read.image.cacheKey()};
    }
    // An invalid colour is reported and leaves the current one.
    if (read.invalidBackgroundColor)
        ModifyBackgroundScreenColor(QColor());
    switch (read.picture) {
    case Canvas::ReadOutcome::Picture::Loaded:
        InstallPicture(read.image);
        break;
    case Canvas::ReadOutcome::Picture::Dropped:
        DropPicture();
        break;
    case Canvas::ReadOutcome::Picture::Kept:
        break;
    }
    // Comes after the picture is installed, so the crop boxes already have their new ranges when
    // the values are written.
    ShowSetup();
    ShowOutputs();
    RefreshSourcePreview();
    RefreshScreenImage();
    // Messages wait until the page shows its final state, as each box holds up this method until
    // it is closed.
    for (const Canvas::Message& message : read.messages) {
        ShowPageMessageBox(this,
                           message.kind == Canvas::Message::Kind::Warning ? QMessageBox::Warning
                                                                          : QMessageBox::Information,
                           message.text, message.detail);
    }
}

// Puts the history's current set-up and picture on the page. m_ShowingHistory is up while the
// controls and views are written, a span in which RefreshScreenImage calls NoteSetupChange; the
// last call here comes once it is down again.
void PAGE_CANVAS_OPTION::ShowHistoryState()
{
    m_ShowingHistory = true;
    const QImage& picture = m_History.Picture();
    m_Setup = m_History.Current();
    // Equal cache keys mean the same image data, so a step that changed settings alone does not
    // install the picture again.
    if (picture.cacheKey() != m_Picture.cacheKey()) {
        if (picture.isNull()) {
            // Back before any picture: nothing of the one taken back stays in view.
            DropPicture();
            // Cleared by hand, because the refreshes below return early without a picture and
            // would leave the old one in view.
            m_ScreenPicture = QImage();
            m_SourcePixmapItem.setPixmap(QPixmap());
            m_ScreenItem.SetPixmap(QPixmap());
        } else {
            InstallPicture(picture);
        }
    }
    ShowSetup();
    ShowOutputs();
    RefreshSourcePreview();
    RefreshScreenImage();
    m_ShowingHistory = false;
    // The history entry is given the set-up and picture as they stand after being shown.
    m_History.Amend(m_Setup, m_Picture);
    NoteSetupChange();
}

// Every control as the set-up has it; what the page writes into them is not
// taken for an edit.
void PAGE_CANVAS_OPTION::ShowSetup()
{
    {
        const QSignalBlocker width(spinBoxScreenSizeH), height(spinBoxScreenSizeV);
        spinBoxScreenSizeH->setValue(m_Setup.screen.width());
        spinBoxScreenSizeV->setValue(m_Setup.screen.height());
    }
    {
        const QSignalBlocker label(lineEditOutputLabel), prefix(lineEditBaseName), quality(horizontalSliderQuality);
        lineEditOutputLabel->setText(m_Setup.nextLabel);
        SetWholeText(lineEditBaseName, m_Setup.prefix, kPrefixMaxLength);
        horizontalSliderQuality->setValue(m_Setup.quality);
    }
    // The blocked slider sends no signal, so its handler is called directly.
    on_horizontalSliderQuality_valueChanged(m_Setup.quality);
    ShowCrop();
    ShowPlacementControls();
    UpdateButtonsState();
}
