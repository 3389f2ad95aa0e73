#pragma once

#include "canvas_items/ClassNvGraphicsItemScreen.h"
#include "engine/canvas/CanvasExport.h"
#include "engine/canvas/CanvasRendering.h"
#include "engine/export/Manifest.h"
#include "engine/shared/Types.h"
#include "ui_PageCanvasOption.h"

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
#include <QStringList>
#include <QWidget>

class CLASS_NV_OUTPUT_SETTINGS_WIDGET;
class CLASS_NV_PUSH_OUTPUT_BUTTON;
class CLASS_SOURCE_ITEM;
class QResizeEvent;
class QShowEvent;

// The custom canvas page: up to sixteen named output rectangles on a screen of
// a chosen pixel size, the picture laid on that screen, and the export of one
// PNG per output.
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

    // Whether the "Save image(s) as PNG..." button is enabled; the signal
    // below reports each change, for the window's shortcut.
    bool CanSaveImages() const;

    // Renders every output's part of the screen and writes prefix_label.png
    // files into i_Folder on all cores, behind a progress dialog with Cancel;
    // problems (and, after a cancel, the files written) are shown in one
    // message box and the folder is opened when something was written and
    // the export was not cancelled. True when every output was written.
    bool SaveOutputImages(const QString& i_Folder);
    // The same without any dialog or desktop call, for callers without a user;
    // returns when every file is written.
    ExportReport ExportOutputImages(const QString& i_Folder, ParallelExport::Progress* io_Progress = nullptr) const;
    // The planned outputs as the manifest describes them.
    Manifest::Document ExportManifest(const CanvasExport::OutputFilePlan& i_Plan) const;

    // The whole screen image as shown and exported, composed on request (null
    // before a picture is composed or when the screen is too large to be held
    // in one image; the view and the export never need it).
    QImage GetScreenImage() const;
    // What the screen shown and exported is composed of.
    const CanvasRendering::ScreenLayout& GetScreenLayout() const { return m_ScreenLayout; }
    int GetOutputCount() const { return m_OutputCount; }
    int GetSelectedOutputIndex() const;
    // Output i's rectangle as its settings widget shows it (x, y, width, height).
    QRect GetOutputRect(int i_Index) const;
    QString GetOutputLabel(int i_Index) const;
    QColor GetOutputColor(int i_Index) const;
    QString GetPicturePath() const { return m_PicturePath; }

signals:
    void SaveImagesEnabledChanged(bool i_Enabled);

public slots:
    // The "Save image(s) as PNG..." button: asks for the folder, then exports.
    void SaveImages();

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
    void on_horizontalSliderQuality_valueChanged(int value);

private:
    void InitButtonsIcons();
    void FitScreenView();

    void CreateOutput(int i_ID, const QString& i_Label, const QColor& i_Color, const QColor& i_FillColor);
    QRect ComputeOutputRect(int i_ID, bool i_KeepCurrentRect);
    void PlaceOutput(int i_ID, const QRect& i_Rect);
    void ApplyTypedOutputRect(SDWord i_ID, bool i_SizeChanged);
    void SelectOutput(int i_Index);
    void UnselectAllOutputs();
    void DeleteAllOutputs();
    void DeleteOutputObjects(int i_Index);
    bool IsOutputLabelUsed(const QString& i_Label) const;
    bool IsOutputColorUsed(const QColor& i_Color) const;
    QString GetDefaultOutputLabel() const;
    QList<QColor> UsedOutputColors() const;
    QStringList UsedOutputLabels() const;
    bool IsValidOutputIndex(qint64 i_Index) const;
    void UpdateButtonsState();

    // The one place the picture dialog is opened; empty when cancelled.
    QString AskPictureFile();
    void RefreshSourcePreview(int i_CropLeft, int i_CropTop, int i_CropRight, int i_CropBottom);
    void CheckCropValue(int i_CropSide);
    void ResetCropValues();
    void ComputeImagePosInScreen(int mode);
    void ModifyBackgroundScreenColor(const QColor& color);
    // The one place the colour dialog is opened; invalid when cancelled.
    QColor AskBackgroundColor();
    void RefreshScreenImage();
    void RefreshScreenImageAfterCrop();
    void ShowColorSwatch(const QSize& i_Size);

    // The one place the folder dialog is opened; empty when cancelled.
    QString AskOutputFolder();

protected:
    // Output i_Rect's image, made in an export's worker thread from what the
    // screen was composed of.
    virtual QImage RenderOutputImage(const QImage& i_Picture, const CanvasRendering::ScreenLayout& i_Layout,
                                     const QRect& i_Rect) const;

private:
    ParallelExport::Request PrepareExport(const QString& i_Folder) const;
    QSize PreviewSizeForView() const;

    void ReadOutputs(const QJsonObject& i_Page);
    void ApplyModeControls();

    void TraceCanvasError(const char* i_Function, int i_Line, const QString& i_Message);

    QGraphicsScene m_SourceScene;
    QGraphicsPixmapItem m_SourcePixmapItem;
    QImage m_SourceImage;
    QImage m_CroppedSourceImage;
    int m_SourceImageWidth;
    int m_SourceImageHeight;
    QString m_PicturePath;
    QString m_PictureLoadError; // the message for the last load, if it failed
    QGraphicsScene m_ScreenScene;
    CLASS_NV_GRAPHICS_ITEM_SCREEN m_ScreenItem;
    QList<CLASS_SOURCE_ITEM*> m_OutputItems;
    // The cropped picture as the screen is composed from it (32-bit ARGB),
    // what the shown screen was composed of, and the size of its preview.
    QImage m_ScreenPicture;
    CanvasRendering::ScreenLayout m_ScreenLayout;
    QSize m_PreviewSize;
    int m_ScreenWidth;
    int m_ScreenHeight;
    int m_ImageWidthInScreen;
    int m_ImageHeightInScreen;
    QButtonGroup m_BackgroundButtonGroup;
    QColor m_BackgroundColor;
    QColor m_ScreenBackgroundColor;
    int m_BackgroundMode;
    QButtonGroup m_ImageSizeButtonGroup;
    int m_ImageSizeMode;
    QButtonGroup m_ImagePositionButtonGroup;
    int m_ImagePositionMode;
    int m_ImagePosX;
    int m_ImagePosY;
    int m_OutputCount;
    QList<CLASS_NV_PUSH_OUTPUT_BUTTON*> m_OutputButtons;
    QButtonGroup m_OutputButtonGroup;
    QList<CLASS_NV_OUTPUT_SETTINGS_WIDGET*> m_OutputSettingsWidgets;
    QList<QColor> m_OutputColors;
    QButtonGroup m_OutputPosButtonGroup;
    QButtonGroup m_OutputSizeButtonGroup;
};
