#pragma once

#include "canvas_items/ClassNvGraphicsItemScreen.h"
#include "engine/canvas/CanvasExport.h"
#include "engine/canvas/CanvasRendering.h"
#include "engine/canvas/CanvasSetup.h"
#include "engine/configuration/SourceMembers.h"
#include "engine/export/Manifest.h"
#include "engine/export/ParallelExport.h"
#include "engine/picture/FrameSequence.h"
#include "engine/video/VideoExport.h"
#include "widgets/PageExport.h"
#include "widgets/PageVideo.h"
#include "engine/picture/PictureLoader.h"
#include "engine/shared/Types.h"
#include "ui_PageCanvasOption.h"
#include "widgets/SetupHistory.h"

#include <QButtonGroup>
#include <QColor>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CLASS_NV_OUTPUT_SETTINGS_WIDGET;
class CLASS_NV_PUSH_OUTPUT_BUTTON;
class CLASS_SOURCE_ITEM;
class QResizeEvent;
class QShowEvent;
class VideoFrames;
class ViewZoom;

// The custom canvas page: up to sixteen named output rectangles on a screen of
// a chosen pixel size, the picture laid on that screen, and the export of one
// PNG per output. The page shows its set-up (Canvas::Setup) and edits it; each
// output's rectangle is held there once, and its item on the canvas and its
// settings widget show it and report the user's edits.
class PAGE_CANVAS_OPTION : public QWidget, private Ui::PAGE_CANVAS_OPTION
{
    Q_OBJECT

public:
    explicit PAGE_CANVAS_OPTION(QWidget* parent = nullptr);
    ~PAGE_CANVAS_OPTION() override;

    void WriteConfiguration(QJsonObject& io_Config);
    void ReadConfiguration(const QJsonObject& i_Config);

    // Loads and installs a picture; false (and no picture) when the file cannot
    // be read as one.
    bool LoadSourceImage(const QString& i_FileName);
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
    // picture chooses the frame shown; tells the user when that fails.
    bool OpenVideo(const QString& i_FileName);
    // The clip whose frame the page's picture is, and that frame; null
    // while the picture is no frame of a clip.
    const PageVideo::Shown::Entry* ShownVideo() const;

    // Whether the "Save image(s) as PNG..." button is enabled; the signal
    // below reports each change, for the window's shortcut.
    bool CanSaveImages() const;

    // Renders every output's part of the screen and writes prefix_label.png
    // files into i_Folder on all cores, behind a progress dialog with Cancel;
    // problems (and, after a cancel, the files written) are shown in one
    // message box and the folder is opened when something was written and
    // the export was not cancelled. True when every output was written.
    bool SaveOutputImages(const QString& i_Folder);
    // "Save test patterns...": a pattern for every output under its file's
    // name, the same way; no picture is needed.
    bool SaveTestPatterns(const QString& i_Folder);
    // The same without any dialog or desktop call, for callers without a user;
    // returns when every file is written.
    ExportReport ExportOutputImages(const QString& i_Folder, ProgressToken* io_Progress = nullptr) const;
    // "Export video...": whether it is enabled (where the images could be
    // saved and the picture is a frame of a clip), and how it writes the
    // outputs, kept with the set-up in the configuration.
    bool CanExportVideo() const;
    const VideoSettings& GetVideoSettings() const { return m_VideoSettings; }
    void SetVideoSettings(const VideoSettings& i_Settings);
    // What the page slices and how, as the configuration keeps it.
    SourceMembers::Members GetSourceMembers() const;
    // Writes every frame of the clip shown, cut with the set-up, into
    // i_Folder without asking or showing anything.
    ExportReport ExportVideoFiles(const QString& i_Folder, ProgressToken* io_Progress = nullptr) const;
    // The button's work after the settings and the folder are chosen: the
    // export behind the progress dialog, its report in a message box.
    // Returns whether every file was written.
    bool SaveVideo(const QString& i_Folder);
    // The planned outputs as the manifest describes them.
    Manifest::Document ExportManifest(const CanvasExport::OutputFilePlan& i_Plan) const;

    // The whole screen image as shown, composed on request (null before a
    // picture is composed or when the screen is too large to be held in one
    // image; the view and the export never need it).
    QImage GetScreenImage() const;
    // What the screen shown is composed of.
    const CanvasRendering::ScreenLayout& GetScreenLayout() const { return m_ScreenLayout; }
    const Canvas::Setup& GetSetup() const { return m_Setup; }
    int GetOutputCount() const { return m_Setup.outputs.size(); }
    int GetSelectedOutputIndex() const { return m_Setup.selectedOutput; }
    // Output i's rectangle (x, y, width, height).
    QRect GetOutputRect(int i_Index) const;
    QString GetOutputLabel(int i_Index) const;
    QColor GetOutputColor(int i_Index) const;
    QString GetPicturePath() const { return m_Setup.picturePath; }

    // The canvas view's zoom and pan (View > Zoom to Fit and Actual Pixels).
    ViewZoom& ScreenZoom() { return *m_ScreenZoom; }
    // The pixels of the screen shown over the preview where the view is
    // zoomed in past it (none otherwise).
    const QGraphicsPixmapItem& ScreenDetail() const { return m_ScreenDetail; }

    // The page's undo history: every change of GetSetup() but the selection
    // is a step of it.
    EditHistory& History() { return m_History; }
    // Edit > Undo and Redo while the page is shown.
    void Undo();
    void Redo();

signals:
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

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void SLOT_ChangeScreenSize();

    void on_pushButtonAddOutput_clicked();
    void on_pushButtonRemoveOutput_clicked();
    void on_pushButtonOutputsReset_clicked();
    void SLOT_ClickOutputsButton(Bool i_Checked, DWord i_ID);
    void SLOT_ChangeOutputItemSelectedState(DWord i_ID, Bool i_ItemSelectedState);
    void SLOT_ChangeOutputPosValue(SDWord i_ID);
    void SLOT_ChangeOutputSizeValue(SDWord i_ID);
    void SLOT_ChangeItemSourceSceneBoundingRect(SDWord i_ID, QRectF i_NewBoundingRect);
    void SLOT_ChangeCurrentOutputPos(int i_ButtonPosInScreenID);
    void SLOT_ChangeCurrentOutputSize(int i_ButtonSizeInScreenID);

    void on_pushButtonLoadSource_clicked();
    void on_pushButtonLoadSequence_clicked();
    void on_pushButtonLoadVideo_clicked();
    void on_checkBoxCropSource_stateChanged(int i_CheckBoxState);
    void SLOT_ModifyCropping();
    void SLOT_ModifyImageSizeInScreenMode(int i_ButtonId);
    void SLOT_ChangeImageSizeInScreen();
    void SLOT_ChangeButtonLockerState(Bool i_Checked);
    void SLOT_ModifyImagePositionInScreenMode(int i_ButtonId);
    void SLOT_ChangeImagePositionInScreen();
    void SLOT_ModifyScreenBackgroundMode(int i_ButtonId);
    void on_toolButtonColor_clicked();

    void on_pushButtonSave_clicked();
    void on_pushButtonExportVideo_clicked();
    void on_pushButtonSavePatterns_clicked();
    void on_horizontalSliderQuality_valueChanged(int value);

protected:
    // Keeps the picture fitted into the source view as that view changes size.
    bool eventFilter(QObject* i_Watched, QEvent* i_Event) override;

    // Called in the export's worker thread as it starts making an output.
    // Tests hold it back to reach a running export.
    virtual void ExportStarts() const;

private:
    // Construction (PageCanvasOption.cpp)
    void InitButtonsIcons();
    void InitOutputControls();
    void InitPictureControls();
    void FitScreenView();
    // The handles keep a size the user can grab at any zoom.
    void ScaleOutputHandles();
    // Zoomed in past the preview, the part of the screen in view is made
    // pixel for pixel; a moment after the view stops moving.
    void ShowScreenDetail();
    QSize PreviewSizeForView() const;
    void TraceCanvasError(const char* i_Function, int i_Line, const QString& i_Message);
    // Emits SetupChanged() when the set-up is not the one last announced.
    // Edits end here through RefreshScreenImage(), UpdateButtonsState(),
    // SelectOutput() or SetOutputRect(), or call it themselves.
    void NoteSetupChange();
    // The set-up and picture the history has now, in the controls and views.
    void ShowHistoryState();
    // An output being dragged or resized on the canvas.
    bool IsDraggingOutput() const;

    // Outputs (PageCanvasOptionOutputs.cpp)
    bool IsValidOutputIndex(qint64 i_Index) const;
    void CreateOutputViews(int i_Index);
    void DeleteOutputViews(int i_Index);
    void DeleteAllOutputViews();
    void ShowOutputs();
    void ShowOutputRect(int i_Index);
    void SetOutputRect(int i_Index, const QRect& i_Rect);
    void ApplyTypedOutputRect(SDWord i_ID, bool i_SizeChanged);
    void SelectOutput(int i_Index);
    void ShowSelection();
    void UpdateButtonsState();

    // Picture and its placement (PageCanvasOptionPicture.cpp)
    // The one place the picture dialog is opened; empty when cancelled.
    QString AskPictureFile();
    void InstallPicture(const QImage& i_Picture);
    // A picture load's outcome taken, as LoadSourceImage takes it.
    bool TakeLoaded(const QString& i_FileName, PictureLoader::Result i_Loaded);
    void DropPicture();
    // The size read-out of the picture, sequence or clip held.
    void ShowSourceSize();
    // The frame slider, and the reader of its frames, for the clip whose
    // frame the picture is; none for any other picture.
    void ShowVideo();
    // Frame i_Frame of the clip shown, decoded, becomes the picture.
    void TakeFrame(qint64 i_Frame, const QImage& i_Picture);
    void RefreshSourcePreview();
    void FitSourceView();
    void ShowCrop();
    void ShowPlacementControls();
    void ComputeImagePosInScreen(int mode);
    void ModifyBackgroundScreenColor(const QColor& color);
    // The one place the colour dialog is opened; invalid when cancelled.
    QColor AskBackgroundColor();
    void RefreshScreenImage();
    void ShowColorSwatch(const QSize& i_Size);
    void ShowLockIcon();

    // Configuration (PageCanvasOptionSettings.cpp)
    void ShowSetup();

    // Export (PageCanvasOptionExport.cpp)
    // The one place the folder dialog is opened; empty when cancelled.
    QString AskOutputFolder();
    // The settings "Export video..." writes with; none when cancelled.
    std::optional<VideoSettings> AskVideoSettings();
    VideoExport::Request PrepareVideoExport(const QString& i_Folder) const;
    void EnableVideoExport();
    ParallelExport::Request PrepareExport(const QString& i_Folder) const;
    bool WriteRequest(const ParallelExport::Request& i_Request, const QString& i_Folder, const QString& i_Title);

    Canvas::Setup m_Setup;
    Canvas::Setup m_AnnouncedSetup;
    SetupHistory<Canvas::Setup> m_History;
    bool m_ShowingHistory = false; // the controls take a state of the history, which is no step
    // The loaded picture, 32-bit ARGB; null while there is none.
    QImage m_Picture;
    // The sequence loaded last; while m_Picture is its first frame the
    // export writes its frames.
    PageExport::LoadedSequence m_Sequence;
    // The clips loaded, each with the frame it shows, and the slider's.
    VideoFrames* m_Frames = nullptr;
    VideoSettings m_VideoSettings;
    PictureLoader::PageError m_PictureLoadError; // the message for the last load, if it failed
    // Set while an export or a sequence's load runs behind a progress
    // dialog, whose event loop could otherwise start another one.
    bool m_Busy = false;

    QGraphicsScene m_SourceScene;
    QGraphicsPixmapItem m_SourcePixmapItem;
    QGraphicsScene m_ScreenScene;
    CLASS_NV_GRAPHICS_ITEM_SCREEN m_ScreenItem;
    QGraphicsPixmapItem m_ScreenDetail; // over the screen item, under the outputs
    ViewZoom* m_ScreenZoom = nullptr;
    QTimer m_ScreenDetailTimer;
    // The cropped picture as the screen is composed from it, what the shown
    // screen was composed of, and the size of its preview. They stay when a
    // load fails, as the view does.
    QImage m_ScreenPicture;
    CanvasRendering::ScreenLayout m_ScreenLayout;
    QSize m_PreviewSize;

    QButtonGroup m_BackgroundButtonGroup;
    QButtonGroup m_ImageSizeButtonGroup;
    QButtonGroup m_ImagePositionButtonGroup;
    QButtonGroup m_OutputButtonGroup;
    QButtonGroup m_OutputPosButtonGroup;
    QButtonGroup m_OutputSizeButtonGroup;
    // One of each per output, in the set-up's order.
    QList<CLASS_SOURCE_ITEM*> m_OutputItems;
    QList<CLASS_NV_PUSH_OUTPUT_BUTTON*> m_OutputButtons;
    QList<CLASS_NV_OUTPUT_SETTINGS_WIDGET*> m_OutputSettingsWidgets;
};
