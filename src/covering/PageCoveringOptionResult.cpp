// Placement records, output images and the two previews.
#include "covering/PageCoveringOption.h"

#include "covering/LayoutItem.h"
#include "shared/MessageBox.h"

#include <QGraphicsGridLayout>
#include <QGraphicsLinearLayout>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsWidget>

// Deletes the scene's top-level items; their children go with them, so no
// item is deleted twice.
void PAGE_COVERING_OPTION::deleteSceneItems(QGraphicsScene* i_Scene)
{
    // The list is a snapshot, so removing items does not disturb the loop. In descending order
    // children normally come before the parent they are drawn on, so they are looked at while they
    // still exist.
    const QList<QGraphicsItem*> items = i_Scene->items(Qt::DescendingOrder);
    for (QGraphicsItem* item : items) {
        if (item->parentItem())
            continue;
        // Taking the item out of the scene first hands its ownership to the caller, which makes
        // the delete below correct.
        i_Scene->removeItem(item);
        delete item;
    }
    i_Scene->clear();
}

// Settles the size the picture takes on the whole covering, then fills one record per output.
// produceOutputImages reads both, so this has to run before it.
void PAGE_COVERING_OPTION::ComputeResultImages()
{
    m_ImgSizePosList = Covering::ZeroRecordTable();
    // The first mode that is set wins: full screen, then original size, then custom size. The loop
    // below tests them in the same order, so size and records belong to the same mode.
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
            // Full screen needs no position. The other modes need a size and a position flag
            // together, and centred wins over a custom position. A record that matches no branch
            // keeps its value from ZeroRecordTable.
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

// Passes only the output's start and size, as the picture fills the whole covering in this mode
// and has no position of its own.
void PAGE_COVERING_OPTION::ComputeFullscreenImages(s_imgSizePosOnScreen& img, int scW, int scH)
{
    img = Covering::FullscreenRecord(Covering::OutputStart(scW, m_OutputW, m_CoveringSumH),
                                     Covering::OutputStart(scH, m_OutputH, m_CoveringSumV),
                                     m_OutputW, m_OutputH);
}

// Centres each direction by itself on the covering size, using the uncropped picture size that
// ComputeResultImages also sets.
void PAGE_COVERING_OPTION::ComputeOriginalSizeImagesCentered(s_imgSizePosOnScreen& img, int scW, int scH)
{
    ComputeImages(img, scW, scH, Covering::CenteredPosition(m_ScreenCovW, m_ImgW),
                  Covering::CenteredPosition(m_ScreenCovH, m_ImgH), m_ImgW, m_ImgH);
}

void PAGE_COVERING_OPTION::ComputeOriginalSizeImagesCustomPos(s_imgSizePosOnScreen& img, int scW, int scH)
{
    ComputeImages(img, scW, scH, m_CustomPosX, m_CustomPosY, m_ImgW, m_ImgH);
}

// Must use the same custom size that ComputeResultImages stores as the on-screen size, or the
// records would not fit the stretched picture.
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

// Shared end of the four placed modes, which differ only in the position and size they pass.
// Columns go with the horizontal overlap sum and rows with the vertical one.
void PAGE_COVERING_OPTION::ComputeImages(s_imgSizePosOnScreen& img, int scW, int scH, int imgPosX,
                                         int imgPosY, int imgWidth, int imgHeight)
{
    img = Covering::PlacementRecord(Covering::OutputStart(scW, m_OutputW, m_CoveringSumH),
                                    Covering::OutputStart(scH, m_OutputH, m_CoveringSumV),
                                    m_OutputW, m_OutputH, imgPosX, imgPosY, imgWidth, imgHeight);
}

// Stretches the picture once, then cuts every output from that copy. The outcome is all or
// nothing: either each output has an image, or the table is null and marked incomplete, which
// makes exportRefusal turn an export down.
void PAGE_COVERING_OPTION::produceOutputImages(bool* o_OutOfMemory)
{
    // The previous images are let go before new ones are made, so the two sets need not fit in
    // memory together.
    m_OutputImages = Covering::NullImageTable();
    m_OutputImagesComplete = false;
    bool outOfMemory = false;
    const QImage placed = Covering::PlacePicture(m_WorkingImage, m_ImgOnScreenW, m_ImgOnScreenH,
                                                 m_ImageByteBudget, &outOfMemory);
    // Transparency wins over the chosen background colour.
    const QRgb background = m_IsTransparent ? qRgba(0, 0, 0, 0) : m_BackgroundColor.rgba();
    // If the placed picture already failed, no output is tried. Otherwise the first null image
    // ends both loops.
    for (int scW = 0; scW < m_ScreenW && !outOfMemory; ++scW) {
        for (int scH = 0; scH < m_ScreenH && !outOfMemory; ++scH) {
            m_OutputImages[scW][scH] = Covering::ProduceOutputImage(
                m_ImgSizePosList[scW][scH], placed, background, m_ImageByteBudget);
            outOfMemory = m_OutputImages[scW][scH].isNull();
        }
    }
    if (outOfMemory) {
        // Plain background in place of a picture that did not fit in memory
        // would look like a result; drop everything, which also frees it.
        m_OutputImages = Covering::NullImageTable();
    }
    m_OutputImagesComplete = !outOfMemory;
    *o_OutOfMemory = outOfMemory;
}

// Changes the caller's pointer to the new scene. Pointers to items of the old scene are dangling
// afterwards, so RefreshResult empties m_PreviewItems first.
void PAGE_COVERING_OPTION::replaceScene(QGraphicsScene*& io_Scene, QGraphicsView* i_View)
{
    deleteSceneItems(io_Scene);
    // The view still shows the old scene until it receives the new one below.
    io_Scene->deleteLater();
    io_Scene = new QGraphicsScene(this);
    i_View->setScene(io_Scene);
}

// Makes the working image, cropped or whole, and shows it scaled down or up to the view.
// RefreshResult builds on that image, so a changed crop takes effect only after this has run.
void PAGE_COVERING_OPTION::refresfSourcePreview()
{
    if (m_CropLeft == 0 && m_CropRight == 0 && m_CropTop == 0 && m_CropBottom == 0) {
        m_WorkingImage = m_SourceImage;
    } else {
        // A picture 1920 wide, cropped by 100 on the left and 20 on the right, leaves 1800. When
        // the crops leave nothing, the working image becomes null and RefreshResult returns at
        // once.
        const int width = m_ImgW - m_CropLeft - m_CropRight;
        const int height = m_ImgH - m_CropTop - m_CropBottom;
        m_WorkingImage = width > 0 && height > 0
            ? m_SourceImage.copy(m_CropLeft, m_CropTop, width, height)
            : QImage();
    }

    // Leaves 25 pixels free in each direction. In a view of 25 pixels or less the room is empty
    // and no scaling is tried.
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

// Deletes the items and then empties the list; pointers left in it would be deleted again by the
// next call. It must run while the items still exist, so before their scene is cleared.
void PAGE_COVERING_OPTION::ClearResultPreview()
{
    for (const QList<LayoutItem*>& column : qAsConst(m_PreviewItems))
        qDeleteAll(column);
    m_PreviewItems.clear();
}

// Rebuilds the records, the output images and the preview, in that order. Only a run without any
// failure clears the refresh mark.
void PAGE_COVERING_OPTION::RefreshResult()
{
    // Without a working image the old preview and the refresh mark stay as they are.
    if (m_WorkingImage.isNull())
        return;
    setCursor(Qt::WaitCursor);
    ClearResultPreview();
    UpdateGeneralInfo();
    ComputeResultImages();

    const QSize cell = Covering::PreviewCellSize(graphicsViewResult->size(), m_ScreenW, m_ScreenH,
                                                 m_OutputW, m_OutputH);
    // Neither layout has an owner yet. The grid goes into the column and the column into the
    // preview widget further down, so deleting that widget removes them all.
    auto* column = new QGraphicsLinearLayout(Qt::Vertical);
    auto* grid = new QGraphicsGridLayout;

    bool outOfMemory = false;
    produceOutputImages(&outOfMemory);

    // Running out of memory also counts as a failed preview, but not the other way round: when
    // only the scaling fails, the output images stay complete and can still be saved.
    bool previewFailed = outOfMemory;
    for (int i = 0; i < m_ScreenW; ++i) {
        QList<LayoutItem*> items;
        for (int j = 0; j < m_ScreenH; ++j) {
            const QImage& output = m_OutputImages[i][j];
            QImage scaled;
            if (!output.isNull() && !cell.isEmpty())
                scaled = output.scaled(cell, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            // Also true when the cell size is empty, since no scaling is tried then. The loop goes
            // on, so the items made so far are all in the list for cleaning up.
            if (scaled.isNull())
                previewFailed = true;
            auto* item = new LayoutItem(QPixmap::fromImage(scaled));
            items.append(item);
            // The grid takes the row first, so j comes before i, the reverse of the table's order.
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
        // The scene now owns the widget, while m_PreviewItems still points to the items in it.
        // That is why the next refresh clears the list before it replaces the scene.
        m_ResultScene->addItem(preview);
    } else {
        // Nothing shows the preview; its items go through their list, so
        // they are deleted once, then the widget with its layouts.
        ClearResultPreview();
        delete preview;
    }
    unsetCursor();

    // Tested first because previewFailed is set in this case as well; the other order would hide
    // the real cause.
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
