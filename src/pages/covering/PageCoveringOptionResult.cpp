// Placement records, output images and the two previews.
#include "pages/covering/PageCoveringOption.h"
#include "engine/covering/PlacedPicture.h"
#include "engine/picture/PictureLoader.h"
#include "pages/covering/LayoutItem.h"
#include "widgets/BusyInputGuard.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgressDialog.h"

#include <QGraphicsGridLayout>
#include <QGraphicsLinearLayout>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsWidget>
#include <QLayout>

// Deletes the scene's top-level items; their children go with them, so no
// item is deleted twice.
void PAGE_COVERING_OPTION::deleteSceneItems(QGraphicsScene* i_Scene)
{
    const QList<QGraphicsItem*> items = i_Scene->items(Qt::DescendingOrder);
    for (QGraphicsItem* item : items) {
        if (item->parentItem())
            continue;
        i_Scene->removeItem(item);
        delete item;
    }
    i_Scene->clear();
}

void PAGE_COVERING_OPTION::ComputeResultImages()
{
    m_ImgSizePosList = Covering::ZeroRecordTable();
    if (m_IsFullScreen) {
        m_ImgOnScreenW = m_ScreenCovW;
        m_ImgOnScreenH = m_ScreenCovH;
    } else if (m_IsOriginalSize) {
        // The uncropped size, also with cropping on: a cropped picture is
        // stretched back over the area the whole picture would take.
        m_ImgOnScreenW = m_ImgW;
        m_ImgOnScreenH = m_ImgH;
    } else if (m_IsCustomSize) {
        m_ImgOnScreenW = m_CustomSizeW;
        m_ImgOnScreenH = m_CustomSizeH;
    }

    for (int scW = 0; scW < m_ScreenW; ++scW) {
        for (int scH = 0; scH < m_ScreenH; ++scH) {
            s_imgSizePosOnScreen& record = m_ImgSizePosList[scW][scH];
            if (m_IsFullScreen)
                ComputeFullscreenImages(record, scW, scH);
            else if (m_IsOriginalSize && m_IsCentered)
                ComputeOriginalSizeImagesCentered(record, scW, scH);
            else if (m_IsOriginalSize && m_IsCustomPosition)
                ComputeOriginalSizeImagesCustomPos(record, scW, scH);
            else if (m_IsCustomSize && m_IsCentered)
                ComputeCustomSizeImagesCentered(record, scW, scH);
            else if (m_IsCustomSize && m_IsCustomPosition)
                ComputeCustomSizeImagesCustomPos(record, scW, scH);
        }
    }
}

void PAGE_COVERING_OPTION::ComputeFullscreenImages(s_imgSizePosOnScreen& img, int scW, int scH)
{
    img = Covering::FullscreenRecord(Covering::OutputStart(scW, m_OutputW, m_CoveringSumH),
                                     Covering::OutputStart(scH, m_OutputH, m_CoveringSumV),
                                     m_OutputW, m_OutputH);
}

void PAGE_COVERING_OPTION::ComputeOriginalSizeImagesCentered(s_imgSizePosOnScreen& img, int scW, int scH)
{
    ComputeImages(img, scW, scH, Covering::CenteredPosition(m_ScreenCovW, m_ImgW),
                  Covering::CenteredPosition(m_ScreenCovH, m_ImgH), m_ImgW, m_ImgH);
}

void PAGE_COVERING_OPTION::ComputeOriginalSizeImagesCustomPos(s_imgSizePosOnScreen& img, int scW, int scH)
{
    ComputeImages(img, scW, scH, m_CustomPosX, m_CustomPosY, m_ImgW, m_ImgH);
}

void PAGE_COVERING_OPTION::ComputeCustomSizeImagesCentered(s_imgSizePosOnScreen& img, int scW, int scH)
{
    ComputeImages(img, scW, scH, Covering::CenteredPosition(m_ScreenCovW, m_CustomSizeW),
                  Covering::CenteredPosition(m_ScreenCovH, m_CustomSizeH), m_CustomSizeW,
                  m_CustomSizeH);
}

void PAGE_COVERING_OPTION::ComputeCustomSizeImagesCustomPos(s_imgSizePosOnScreen& img, int scW, int scH)
{
    ComputeImages(img, scW, scH, m_CustomPosX, m_CustomPosY, m_CustomSizeW, m_CustomSizeH);
}

void PAGE_COVERING_OPTION::ComputeImages(s_imgSizePosOnScreen& img, int scW, int scH, int imgPosX,
                                         int imgPosY, int imgWidth, int imgHeight)
{
    img = Covering::PlacementRecord(Covering::OutputStart(scW, m_OutputW, m_CoveringSumH),
                                    Covering::OutputStart(scH, m_OutputH, m_CoveringSumV),
                                    m_OutputW, m_OutputH, imgPosX, imgPosY, imgWidth, imgHeight);
}

namespace {

// Output images of more bytes than this are computed behind a progress
// dialog (which shows itself only if the work lasts); smaller walls are done
// before a dialog could be seen, so they do without the extra event loop.
constexpr qint64 kProgressDialogBytes = qint64(32) << 20;

// Lays out at once what waits for the event loop. Innermost first: each
// layout that changes asks its parent's to be redone, one pass of the loop
// at a time.
void settlePendingLayouts(QWidget* i_Window)
{
    QList<QWidget*> widgets = i_Window->findChildren<QWidget*>();
    widgets.prepend(i_Window); // parents come before their children
    for (auto widget = widgets.crbegin(); widget != widgets.crend(); ++widget) {
        if (QLayout* layout = (*widget)->layout())
            layout->activate();
    }
}

} // namespace

void PAGE_COVERING_OPTION::produceOutputImages(const QSize& i_Cell, QVector<QImage>* o_Previews,
                                               bool* o_OutOfMemory, bool* o_Cancelled)
{
    m_OutputImages = Covering::NullImageTable();
    m_OutputImagesComplete = false;
    *o_OutOfMemory = false;
    *o_Cancelled = false;
    const int count = m_ScreenW * m_ScreenH;
    const qint64 bytes = count * Covering::ImageBytes(m_OutputW, m_OutputH);
    const QSize placedSize(m_ImgOnScreenW, m_ImgOnScreenH);
    // Each output is rendered from the working picture for its own
    // rectangle, so only the output images take memory, not the placed
    // picture over the whole screen.
    const Covering::PlacedPicture picture(m_WorkingImage, placedSize);
    if (bytes > m_ImageByteBudget || (picture.isNull() && !placedSize.isEmpty())) {
        *o_OutOfMemory = true;
        return;
    }
    QVector<s_imgSizePosOnScreen> records;
    records.reserve(count);
    for (int scW = 0; scW < m_ScreenW; ++scW) {
        for (int scH = 0; scH < m_ScreenH; ++scH)
            records.append(m_ImgSizePosList[scW][scH]);
    }
    const QRgb background = m_IsTransparent ? qRgba(0, 0, 0, 0) : m_BackgroundColor.rgba();

    ParallelExport::Progress progress;
    Covering::RenderedOutputs rendered;
    auto render = [&] {
        rendered = Covering::RenderOutputImages(records, picture, background, i_Cell, &progress);
    };
    if (bytes > kProgressDialogBytes) {
        const BusyFlag busy(m_Busy);
        const BusyInputGuard guard;
        ProgressDialog::Run(this, tr("Computing the output images..."), count, progress,
                                              render);
    } else {
        render();
    }
    if (rendered.cancelled) {
        *o_Cancelled = true;
        return;
    }
    for (const QImage& image : qAsConst(rendered.images)) {
        // Plain background in place of a picture that did not fit in memory
        // would look like a result; keep nothing, which also frees it.
        if (image.isNull()) {
            *o_OutOfMemory = true;
            return;
        }
    }
    for (int index = 0; index < count; ++index)
        m_OutputImages[index / m_ScreenH][index % m_ScreenH] = rendered.images.at(index);
    m_OutputImagesComplete = true;
    *o_Previews = rendered.previews;
}

void PAGE_COVERING_OPTION::replaceScene(QGraphicsScene*& io_Scene, QGraphicsView* i_View)
{
    deleteSceneItems(io_Scene);
    // The view still shows the old scene until it receives the new one below.
    io_Scene->deleteLater();
    io_Scene = new QGraphicsScene(this);
    i_View->setScene(io_Scene);
}

void PAGE_COVERING_OPTION::refresfSourcePreview()
{
    if (m_CropLeft == 0 && m_CropRight == 0 && m_CropTop == 0 && m_CropBottom == 0) {
        m_WorkingImage = m_SourceImage;
    } else {
        const int width = m_ImgW - m_CropLeft - m_CropRight;
        const int height = m_ImgH - m_CropTop - m_CropBottom;
        m_WorkingImage = width > 0 && height > 0
            ? PictureLoader::CroppedPart(m_SourceImage, QRect(m_CropLeft, m_CropTop, width, height))
            : QImage();
    }

    const QSize room(graphicsViewSource->width() - 25, graphicsViewSource->height() - 25);
    QPixmap preview;
    if (!m_WorkingImage.isNull() && !room.isEmpty()) {
        preview = QPixmap::fromImage(
            m_WorkingImage.scaled(room, Qt::KeepAspectRatio, Qt::FastTransformation));
    }
    replaceScene(m_SourceScene, graphicsViewSource);
    if (!m_PicturePath.isEmpty())
        m_SourceScene->addPixmap(preview)->setPos(0, 0);
}

void PAGE_COVERING_OPTION::ClearResultPreview()
{
    for (const QList<LayoutItem*>& column : qAsConst(m_PreviewItems))
        qDeleteAll(column);
    m_PreviewItems.clear();
}

void PAGE_COVERING_OPTION::RefreshResult()
{
    if (m_WorkingImage.isNull() || m_Busy)
        return;
    setCursor(Qt::WaitCursor);
    ClearResultPreview();
    UpdateGeneralInfo();
    ComputeResultImages();

    // Controls changed just before (a configuration read, new read-outs)
    // still wait for the event loop to lay them out; fit the preview to the
    // view as it will be laid out, not as it was.
    settlePendingLayouts(window());
    const QSize cell = Covering::PreviewCellSize(graphicsViewResult->size(), m_ScreenW, m_ScreenH,
                                                 m_OutputW, m_OutputH);
    bool outOfMemory = false;
    bool cancelled = false;
    QVector<QImage> cells;
    produceOutputImages(cell, &cells, &outOfMemory, &cancelled);
    if (cancelled) {
        // As before any Refresh: an empty result and Refresh to press again.
        replaceScene(m_ResultScene, graphicsViewResult);
        unsetCursor();
        setRefreshNeeded(true);
        return;
    }

    auto* column = new QGraphicsLinearLayout(Qt::Vertical);
    auto* grid = new QGraphicsGridLayout;
    bool previewFailed = outOfMemory;
    for (int i = 0; i < m_ScreenW; ++i) {
        QList<LayoutItem*> items;
        for (int j = 0; j < m_ScreenH; ++j) {
            const QImage scaled = cells.value(i * m_ScreenH + j);
            if (scaled.isNull())
                previewFailed = true;
            auto* item = new LayoutItem(QPixmap::fromImage(scaled));
            items.append(item);
            grid->addItem(item, j, i, 1, 1);
            grid->setSpacing(10);
        }
        m_PreviewItems.append(items);
    }
    column->addItem(grid);
    auto* preview = new QGraphicsWidget(nullptr, Qt::WindowFlags());
    preview->setLayout(column);

    replaceScene(m_ResultScene, graphicsViewResult);
    if (!m_PicturePath.isEmpty() && !previewFailed) {
        m_ResultScene->addItem(preview);
    } else {
        // Nothing shows the preview; its items go through their list, so
        // they are deleted once, then the widget with its layouts.
        ClearResultPreview();
        delete preview;
    }
    unsetCursor();

    if (outOfMemory) {
        ShowPageMessageBox(this, QMessageBox::Warning,
                           QStringLiteral("Not enough memory for the output images. Try reducing "
                                          "image size, output size or screen size!"));
    } else if (previewFailed) {
        ShowPageMessageBox(
            this, QMessageBox::Warning,
            QStringLiteral("Unable to preview the result. Try reducing output size or screen size!"));
    } else {
        setRefreshNeeded(false);
    }
}
