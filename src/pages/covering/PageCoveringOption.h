#pragma once

#include "engine/configuration/SourceMembers.h"
#include "engine/covering/CoveringConfiguration.h"
#include "engine/covering/CoveringExport.h"
#include "engine/covering/CoveringGeometry.h"
#include "engine/covering/CoveringImages.h"
#include "engine/covering/CoveringPlan.h"
#include "engine/covering/CoveringSetup.h"
#include "engine/covering/PanelBezels.h"
#include "engine/export/Manifest.h"
#include "engine/picture/FrameSequence.h"
#include "engine/video/VideoExport.h"
#include "widgets/PageExport.h"
#include "widgets/PageVideo.h"
#include "ui_PageCoveringOption.h"
#include "widgets/SetupHistory.h"

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class LayoutItem;
class SeamOverlay;
class VideoFrames;
class ViewZoom;
class QGraphicsScene;
class QGraphicsWidget;
class QSpinBox;

// The covering mode page: one picture cut over a regular grid of outputs
// whose neighbours overlap (or leave gaps) by a covering per seam. A view over
// its Covering::Setup: the controls edit it, the Refresh previews it and the
// export writes the set-up of the last Refresh, through the core.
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
    // What the "Load image sequence..." button does once its dialog gave
    // i_Source (a folder or a pattern of numbered pictures): its first frame
    // becomes the picture and the export writes every frame; tells the user
    // when that fails.
    bool OpenSequence(const QString& i_Source);
    // What the "Load video..." button does once its dialog gave i_FileName:
    // the clip's first frame becomes the picture, and the slider under the
    // source view chooses the frame shown; tells the user when that fails.
    bool OpenVideo(const QString& i_FileName);
    // The clip whose frame the page's picture is, and that frame; null
    // while the picture is no frame of a clip.
    const PageVideo::Shown::Entry* ShownVideo() const;

    // Whether the "Refresh" and "Save image(s) as PNG..." buttons are enabled;
    // the signals below report each change, for the window's shortcuts.
    bool CanRefresh() const;
    bool CanSaveImages() const;

    // Writes the output images of the last Refresh into i_Folder without
    // asking or showing anything. Each image is rendered as it is written.
    ExportReport ExportOutputImages(const QString& i_Folder, ProgressToken* io_Progress = nullptr) const;
    // The export button's work after the folder is chosen: writes, reports
    // refusals and failed files in a message box and opens the folder when
    // something was written. Returns whether every file was written.
    bool SaveOutputImages(const QString& i_Folder);
    // "Save test patterns...": the set-up as the controls hold it now, a
    // pattern for every output under its file's name, through the same
    // writer and report as the images; no picture is needed.
    bool SaveTestPatterns(const QString& i_Folder);
    // "Export video...": whether it is enabled (a Refresh of a frame of the
    // clip loaded, as for the images), and how it writes the outputs, kept
    // with the set-up in the configuration.
    bool CanExportVideo() const;
    const VideoSettings& GetVideoSettings() const { return m_VideoSettings; }
    void SetVideoSettings(const VideoSettings& i_Settings);
    // What the page slices and how, as the configuration keeps it.
    SourceMembers::Members GetSourceMembers() const;
    // Writes every frame of the clip of the last Refresh, cut with its
    // set-up, into i_Folder without asking or showing anything.
    ExportReport ExportVideoFiles(const QString& i_Folder, ProgressToken* io_Progress = nullptr) const;
    // The button's work after the settings and the folder are chosen: the
    // export behind the progress dialog, its report in a message box.
    // Returns whether every file was written.
    bool SaveVideo(const QString& i_Folder);
    // Every output of the last Refresh as the manifest describes it.
    Manifest::Document ExportManifest(const QString& i_Prefix) const;

    const Covering::RecordTable& ImgSizePosList() const { return m_RefreshPlan.placements; }
    // The output images of the last complete Refresh, rendered when first
    // asked for: neither the Refresh nor the export holds them all.
    const Covering::ImageTable& OutputImages() const;
    QSize ImgOnScreenSize() const { return m_RefreshPlan.placedSize; }
    const QImage& WorkingImage() const { return m_WorkingImage; }
    QColor BackgroundColor() const { return m_Setup.background; }
    bool IsTransparent() const { return m_Setup.transparent; }
    // What the controls hold now, as a configuration saves it.
    const Covering::Setup& GetSetup() const { return m_Setup; }
    const QList<QList<LayoutItem*>>& PreviewItems() const { return m_PreviewItems; }

    // The RESULT view's zoom and pan (View > Zoom to Fit and Actual Pixels).
    ViewZoom& ResultZoom() { return *m_ResultZoom; }
    // "Show seams" over the preview shown; null while off or without one.
    const SeamOverlay* SeamsShown() const { return m_SeamOverlay; }

    // The page's undo history: every change of GetSetup() is a step of it.
    EditHistory& History() { return m_History; }
    // Edit > Undo and Redo while the page is shown; nothing while a Refresh
    // or an export runs.
    void Undo();
    void Redo();

    // Most bytes the output images of one Refresh may take together; tests
    // lower it to reach the out-of-memory path. Unlimited by default, so the
    // real limit is what the machine can allocate.
    void SetImageByteBudget(qint64 i_Bytes) { m_ImageByteBudget = i_Bytes; }

signals:
    void RefreshEnabledChanged(bool i_Enabled);
    void SaveImagesEnabledChanged(bool i_Enabled);
    void ExportVideoEnabledChanged(bool i_Enabled);
    // GetSetup() differs from what it was at the signal before.
    void SetupChanged();
    // An export of the button or shortcut has ended; i_Folder is where it wrote.
    void ExportFinished(const ExportReport& i_Report, const QString& i_Folder);

public slots:
    // The "Save image(s) as PNG..." button: asks for the folder, then exports.
    void SaveImages();
    // The "Export video..." button: asks for the settings and the folder,
    // then exports.
    void ExportVideo();

    void setBackgroundColor(QColor color);
    void setRefreshNeeded(bool isRefreshNeded);
    void refresfSourcePreview();

    void InitComboBoxCoveringHorizontal();
    void InitComboBoxCoveringVertical();
    void InitSpinBoxCoveringInfo();
    void UpdateGeneralInfo();
    void UpdateCoveringInfo();
    void UpdateScreenSizeLabel();

    // The placements of the current set-up, as ImgSizePosList() gives them.
    void ComputeResultImages();

protected:
    // Called from the writing threads as the export starts making that
    // output. Tests hold it back to reach a running export.
    virtual void exportStarts(int i_Column, int i_Row) const;

private slots:
    void on_pushButtonLoadImg_clicked();
    void on_pushButtonLoadSequence_clicked();
    void on_pushButtonLoadVideo_clicked();
    void on_pushButtonGenerate_clicked();
    void on_pushButtonSave_clicked();
    void on_pushButtonExportVideo_clicked();
    void on_pushButtonSavePatterns_clicked();
    void on_horizontalSliderQuality_valueChanged(int value);

    void on_checkBoxCropSource_stateChanged(int state);
    void on_spinBoxCropLeft_valueChanged(int arg1);
    void on_spinBoxCropRight_valueChanged(int arg1);
    void on_spinBoxCropTop_valueChanged(int arg1);
    void on_spinBoxCropBottom_valueChanged(int arg1);

    void on_fullscreenRadioButton_clicked(bool checked);
    void on_originalSizeRadioButton_clicked(bool checked);
    void on_customSizeRadioButton_clicked(bool checked);
    void on_fitRadioButton_clicked(bool checked);
    void on_fillRadioButton_clicked(bool checked);
    void on_comboBoxOutputRotation_activated(int index);
    void on_pushButtonPanelSize_clicked();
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

    void on_checkBoxBlend_toggled(bool checked);
    void on_comboBoxBlendCurve_currentIndexChanged(int index);
    void on_doubleSpinBoxBlendExponent_valueChanged(double value);
    void on_doubleSpinBoxBlendGamma_valueChanged(double value);
    void on_spinBoxBlendBlackLevel_valueChanged(int value);
    void on_checkBoxBlendMasks_toggled(bool checked);
    void on_checkBoxShowSeams_toggled(bool i_Checked);

private:
    // The one place each dialog is asked; tests drive what follows them.
    QString askPictureFile();
    QColor askBackgroundColor();
    QString askExportFolder();
    // The settings "Export video..." writes with; none when cancelled.
    std::optional<VideoSettings> askVideoSettings();
    // The coverings of the panel the user describes; none when cancelled.
    std::optional<Covering::BezelCoverings> askBezelCoverings();

    void showResultOutOfDate(bool i_OutOfDate);
    // The RESULT view's zoom, seams and detail (PageCoveringOptionZoom.cpp).
    void setUpResultView();
    // A new preview of i_Setup, of cells of i_Cell, in the view.
    void showNewPreview(const Covering::Setup& i_Setup, const QSize& i_Cell, const QRectF& i_Preview);
    void showSeams();
    void showResultDetail();
    // The set-up and picture the history has now, in the controls.
    void showHistoryState();
    // Whether the preview shown is that of i_Setup on the picture held: only
    // the prefix and the quality, which need no Refresh, may differ.
    bool previewShows(const Covering::Setup& i_Setup) const;
    void coveringChanged();
    // Emits SetupChanged() when the set-up is not the one last announced;
    // every edit ends here, most of them through setRefreshNeeded().
    void noteSetupChange();
    void applyAllCoveringHorizontal(bool i_All);
    void applyAllCoveringVertical(bool i_All);
    void enableSizeControls();
    void screenCountChanged(int i_Count, QComboBox* i_Combo, QStackedWidget* i_Stack,
                            QPushButton* i_All, const QStringList& i_Names,
                            const QList<QSpinBox*>& i_Boxes, QSpinBox* i_Other);
    void cropChanged(Covering::CropSide i_Side, int i_Crop);
    void customSizeChanged(QSpinBox* i_Box, bool i_Width, int i_Value);
    // Takes a picture load's outcome: the picture the page holds and what
    // follows from it.
    void takePicture(Covering::PictureChange i_Change, const QImage& i_Picture);
    // A picture load's outcome taken, as loadImage takes it.
    bool takeLoaded(const QString& i_FileName, const PictureLoader::Result& i_Loaded);
    // The size read-out of the picture, sequence or clip held.
    void showSourceSize();
    // The frame slider, and the reader of its frames, for the clip whose
    // frame the picture is; none for any other picture.
    void showVideo();
    // Frame i_Frame of the clip shown, decoded, becomes the picture.
    void takeFrame(qint64 i_Frame, const QImage& i_Picture);

    // The set-up shown in the controls, with signals held back: each control
    // is given only what differs, so a box being typed in is left alone.
    void showSetup();
    void showCoveringLimits();
    void showGrid();
    void showCrop();
    void showPlacement();
    void showBackground();
    void showSwatch();
    void showBlend();
    void blendChanged(const Covering::Blend& i_Blend);
    QSize pictureSize() const { return m_SourceImage.size(); }
    static void showValue(QSpinBox* io_Box, int i_Value);
    static void showMaximum(QSpinBox* io_Box, int i_Maximum);

    // Fills the preview cells of the last Refresh; o_Cells receives each
    // output's image fitted to i_Cell, in column and row order.
    void produceOutputImages(const QSize& i_Cell, QVector<QImage>* o_Cells, bool* o_OutOfMemory,
                             bool* o_Cancelled);
    ParallelExport::Request exportRequest(const QString& i_Folder) const;
    VideoExport::Request videoRequest(const QString& i_Folder) const;
    // The clip of the last Refresh; null when it was of no frame of a clip.
    const PageVideo::Shown::Entry* refreshedVideo() const;
    void enableVideoExport();
    bool writeRequest(const ParallelExport::Request& i_Request, const QString& i_Folder, const QString& i_Title);

    // Marks the page busy for one scope.
    struct BusyFlag
    {
        explicit BusyFlag(bool& io_Flag) : flag(io_Flag) { flag = true; }
        ~BusyFlag() { flag = false; }
        bool& flag;
    };
    static void deleteSceneItems(QGraphicsScene* i_Scene);
    void replaceScene(QGraphicsScene*& io_Scene, QGraphicsView* i_View);

    Covering::Setup m_Setup;
    Covering::Setup m_AnnouncedSetup;
    SetupHistory<Covering::Setup> m_History;
    bool m_ShowingHistory = false; // the controls take a state of the history, which is no step

    // The picture as loaded, and its part the crop keeps.
    QImage m_SourceImage;
    QImage m_WorkingImage;
    PictureLoader::PageError m_PictureLoadError; // the message for the last load, if it failed
    // The sequence loaded last; while m_SourceImage is its first frame the
    // export writes its frames.
    PageExport::LoadedSequence m_Sequence;
    // The clips loaded, each with the frame it shows, and the slider's.
    VideoFrames* m_Frames = nullptr;
    VideoSettings m_VideoSettings;
    QGraphicsScene* m_SourceScene = nullptr;
    QGraphicsScene* m_ResultScene = nullptr;

    QStringList m_CoveringNamesH;
    QStringList m_CoveringNamesV;
    QList<QSpinBox*> m_CoveringSpinBoxesH;
    QList<QSpinBox*> m_CoveringSpinBoxesV;

    // The last Refresh: its plan, even when its images could not be made.
    Covering::Plan m_RefreshPlan;
    // The set-up and picture of the last Refresh whose every output image
    // could be made: what the export writes (with the prefix and quality of
    // now, which need no Refresh). None after a failed Refresh or a new picture.
    struct Refreshed
    {
        Covering::Setup setup;
        QImage picture;
    };
    std::optional<Refreshed> m_Refreshed;
    mutable std::optional<Covering::ImageTable> m_OutputImages;
    QList<QList<LayoutItem*>> m_PreviewItems;
    // The set-up the preview shown was made of, and what is shown over it.
    Covering::Setup m_PreviewSetup;
    SeamOverlay* m_SeamOverlay = nullptr;
    ViewZoom* m_ResultZoom = nullptr;
    QTimer* m_ResultDetailTimer = nullptr;
    // Set while a Refresh or an export runs behind a progress dialog, whose
    // event loop could otherwise start another one.
    bool m_Busy = false;
    qint64 m_ImageByteBudget = Covering::kUnlimitedImageBytes;
};
