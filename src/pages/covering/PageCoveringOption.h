#pragma once

#include "engine/covering/CoveringExport.h"
#include "engine/covering/CoveringGeometry.h"
#include "engine/covering/CoveringImages.h"
#include "engine/export/Manifest.h"
#include "ui_PageCoveringOption.h"

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QWidget>

class LayoutItem;
class QGraphicsScene;
class QGraphicsWidget;
class QSpinBox;

// The covering mode page: one picture cut over a regular grid of outputs
// whose neighbours overlap (or leave gaps) by a covering per seam.
class PAGE_COVERING_OPTION : public QWidget, private Ui::PAGE_COVERING_OPTION
{
    Q_OBJECT

public:
    explicit PAGE_COVERING_OPTION(QWidget* parent = nullptr);
    ~PAGE_COVERING_OPTION() override;

    void WriteConfiguration(QJsonObject& io_Config);
    void ReadConfiguration(const QJsonObject& i_Config);

    void ClearResultPreview();
    void UpdateCoveringSizeLabel();
    void RefreshResult();

    bool loadImage(QString fileName);
    // What the "Load image..." button does once its dialog gave i_FileName:
    // loads the picture and tells the user when that fails.
    bool OpenPicture(const QString& i_FileName);

    // Whether the "Refresh" and "Save image(s) as PNG..." buttons are enabled;
    // the signals below report each change, for the window's shortcuts.
    bool CanRefresh() const;
    bool CanSaveImages() const;

    // Writes the output images of the last Refresh into i_Folder without
    // asking or showing anything; for the export button and batch use.
    ExportReport ExportOutputImages(const QString& i_Folder, ParallelExport::Progress* io_Progress = nullptr) const;
    // The export button's work after the folder is chosen: writes, reports
    // refusals and failed files in a message box and opens the folder when
    // something was written. Returns whether every file was written.
    bool SaveOutputImages(const QString& i_Folder);
    // Every output of the last Refresh as the manifest describes it.
    Manifest::Document ExportManifest(const QString& i_Prefix) const;

    const Covering::RecordTable& ImgSizePosList() const { return m_ImgSizePosList; }
    const Covering::ImageTable& OutputImages() const { return m_OutputImages; }
    QSize ImgOnScreenSize() const { return QSize(m_ImgOnScreenW, m_ImgOnScreenH); }
    const QImage& WorkingImage() const { return m_WorkingImage; }
    QColor BackgroundColor() const { return m_BackgroundColor; }
    bool IsTransparent() const { return m_IsTransparent; }
    const QList<QList<LayoutItem*>>& PreviewItems() const { return m_PreviewItems; }

    // Most bytes the output images of one Refresh may take together; tests
    // lower it to reach the out-of-memory path. Unlimited by default, so the
    // real limit is what the machine can allocate.
    void SetImageByteBudget(qint64 i_Bytes) { m_ImageByteBudget = i_Bytes; }

signals:
    void RefreshEnabledChanged(bool i_Enabled);
    void SaveImagesEnabledChanged(bool i_Enabled);

public slots:
    // The "Save image(s) as PNG..." button: asks for the folder, then exports.
    void SaveImages();

    void setBackgroundColor(QColor color);
    void setRefreshNeeded(bool isRefreshNeded);
    void refresfSourcePreview();

    void InitComboBoxCoveringHorizontal();
    void InitComboBoxCoveringVertical();
    void InitSpinBoxCoveringInfo();
    void UpdateGeneralInfo();
    void UpdateCoveringInfo();
    void UpdateScreenSizeLabel();

    void ComputeResultImages();
    void ComputeFullscreenImages(s_imgSizePosOnScreen& img, int scW, int scH);
    void ComputeOriginalSizeImagesCentered(s_imgSizePosOnScreen& img, int scW, int scH);
    void ComputeOriginalSizeImagesCustomPos(s_imgSizePosOnScreen& img, int scW, int scH);
    void ComputeCustomSizeImagesCentered(s_imgSizePosOnScreen& img, int scW, int scH);
    void ComputeCustomSizeImagesCustomPos(s_imgSizePosOnScreen& img, int scW, int scH);
    void ComputeImages(s_imgSizePosOnScreen& img, int scW, int scH, int imgPosX, int imgPosY,
                       int imgWidth, int imgHeight);

protected:
    // The image the export writes for that output, called from the writing
    // threads; tests hold it back to reach a running export.
    virtual QImage exportImage(int i_Column, int i_Row) const;

private slots:
    void on_pushButtonLoadImg_clicked();
    void on_pushButtonGenerate_clicked();
    void on_pushButtonSave_clicked();
    void on_horizontalSliderQuality_valueChanged(int value);

    void on_checkBoxCropSource_stateChanged(int state);
    void on_spinBoxCropLeft_valueChanged(int arg1);
    void on_spinBoxCropRight_valueChanged(int arg1);
    void on_spinBoxCropTop_valueChanged(int arg1);
    void on_spinBoxCropBottom_valueChanged(int arg1);

    void on_fullscreenRadioButton_clicked(bool checked);
    void on_originalSizeRadioButton_clicked(bool checked);
    void on_customSizeRadioButton_clicked(bool checked);
    void on_centeredRadioButton_clicked(bool checked);
    void on_customPosRadioButton_clicked(bool checked);
    void on_spinBoxCustomSizeWidth_valueChanged(int arg1);
    void on_spinBoxCustomSizeHeight_valueChanged(int arg1);
    void on_pushButtonLocker_clicked(bool checked);
    void on_spinBoxCustomPosWidth_valueChanged(int arg1);
    void on_spinBoxCustomPosHeight_valueChanged(int arg1);

    void on_radioButtonColor_clicked(bool checked);
    void on_radioButtonTransparency_clicked(bool checked);
    void on_toolButtonColor_clicked();

    void on_spinBoxScreenW_valueChanged(int arg1);
    void on_spinBoxScreenH_valueChanged(int arg1);
    void on_spinBoxOutputWidth_valueChanged(int arg1);
    void on_spinBoxOutputHeight_valueChanged(int arg1);
    void on_pushButtonCoveringHorizontal_clicked(bool checked);
    void on_pushButtonCoveringVertical_clicked(bool checked);

    void on_spinBoxCoveringHorizontal1_valueChanged(int arg1);
    void on_spinBoxCoveringHorizontal2_valueChanged(int arg1);
    void on_spinBoxCoveringHorizontal3_valueChanged(int arg1);
    void on_spinBoxCoveringHorizontal4_valueChanged(int arg1);
    void on_spinBoxCoveringHorizontal5_valueChanged(int arg1);
    void on_spinBoxCoveringHorizontal6_valueChanged(int arg1);
    void on_spinBoxCoveringHorizontal7_valueChanged(int arg1);
    void on_spinBoxCoveringHorizontal_X_valueChanged(int arg1);
    void on_spinBoxCoveringVertical1_valueChanged(int arg1);
    void on_spinBoxCoveringVertical2_valueChanged(int arg1);
    void on_spinBoxCoveringVertical3_valueChanged(int arg1);
    void on_spinBoxCoveringVertical4_valueChanged(int arg1);
    void on_spinBoxCoveringVertical5_valueChanged(int arg1);
    void on_spinBoxCoveringVertical6_valueChanged(int arg1);
    void on_spinBoxCoveringVertical7_valueChanged(int arg1);
    void on_spinBoxCoveringVertical_X_valueChanged(int arg1);

private:
    // The one place each dialog is asked; tests drive what follows them.
    QString askPictureFile();
    QColor askBackgroundColor();
    QString askExportFolder();

    void coveringChanged();
    void applyAllCoveringHorizontal(bool i_All);
    void applyAllCoveringVertical(bool i_All);
    void applyCrop();
    void applyBackgroundChoice();
    void applySizeMode();
    void enableSizeControls(bool i_Sizable, bool i_Placeable);
    void enablePositionBoxes(bool i_Enabled);
    void screenCountChanged(int i_Count, QComboBox* i_Combo, QStackedWidget* i_Stack,
                            QPushButton* i_All, const QStringList& i_Names,
                            const QList<QSpinBox*>& i_Boxes, QSpinBox* i_Other);
    // Fills m_OutputImages; o_Previews receives each image fitted to i_Cell,
    // in column and row order.
    void produceOutputImages(const QSize& i_Cell, QVector<QImage>* o_Previews, bool* o_OutOfMemory,
                             bool* o_Cancelled);
    ParallelExport::Request exportRequest(const QString& i_Folder) const;
    QString exportPrefix() const;

    // Marks the page busy for one scope.
    struct BusyFlag
    {
        explicit BusyFlag(bool& io_Flag) : flag(io_Flag) { flag = true; }
        ~BusyFlag() { flag = false; }
        bool& flag;
    };
    static void deleteSceneItems(QGraphicsScene* i_Scene);
    void replaceScene(QGraphicsScene*& io_Scene, QGraphicsView* i_View);

    // Picture and its crop.
    QString m_PicturePath;
    QString m_PictureLoadError; // the message for the last load, if it failed
    QImage m_SourceImage;
    QImage m_WorkingImage;
    int m_ImgW = 0;
    int m_ImgH = 0;
    int m_CropLeft = 0;
    int m_CropRight = 0;
    int m_CropTop = 0;
    int m_CropBottom = 0;
    QColor m_BackgroundColor = Qt::white;
    bool m_IsTransparent = false;
    bool m_IsImgSizeLocked = false;
    QGraphicsScene* m_SourceScene = nullptr;
    QGraphicsScene* m_ResultScene = nullptr;

    // Snapshot of the grid and mode controls, taken before every computation.
    int m_ScreenW = 1;
    int m_ScreenH = 1;
    int m_OutputW = 1920;
    int m_OutputH = 1080;
    int m_ScreenPixelW = 1920;
    int m_ScreenPixelH = 1080;
    int m_ScreenCovW = 1920;
    int m_ScreenCovH = 1080;
    Covering::SeamTable m_CoveringH{};
    Covering::SeamTable m_CoveringV{};
    Covering::SeamTable m_CoveringSumH{};
    Covering::SeamTable m_CoveringSumV{};
    bool m_IsAllCoveringH = false;
    bool m_IsAllCoveringV = false;
    QStringList m_CoveringNamesH;
    QStringList m_CoveringNamesV;
    QList<QSpinBox*> m_CoveringSpinBoxesH;
    QList<QSpinBox*> m_CoveringSpinBoxesV;
    bool m_IsFullScreen = true;
    bool m_IsOriginalSize = false;
    bool m_IsCustomSize = false;
    bool m_IsCentered = true;
    bool m_IsCustomPosition = false;
    int m_CustomSizeW = 0;
    int m_CustomSizeH = 0;
    int m_CustomPosX = 0;
    int m_CustomPosY = 0;

    // Result of the last Refresh.
    int m_ImgOnScreenW = 0;
    int m_ImgOnScreenH = 0;
    Covering::RecordTable m_ImgSizePosList;
    Covering::ImageTable m_OutputImages;
    // Whether every output image of the last Refresh exists; the export
    // writes nothing otherwise.
    bool m_OutputImagesComplete = false;
    QList<QList<LayoutItem*>> m_PreviewItems;
    // Set while a Refresh or an export runs behind a progress dialog, whose
    // event loop could otherwise start another one.
    bool m_Busy = false;
    qint64 m_ImageByteBudget = Covering::kUnlimitedImageBytes;
};
