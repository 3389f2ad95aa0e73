#include "engine/canvas/CanvasConfiguration.h"

#include "engine/canvas/CanvasEdits.h"
#include "engine/canvas/CanvasGeometry.h"
#include "engine/canvas/CanvasPlacement.h"
#include "engine/layout/OutputRotation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QStringList>

namespace Canvas {

namespace {

QString Tr(const char* i_Text)
{
    return QCoreApplication::translate("PAGE_CANVAS_OPTION", i_Text);
}

// A label from a file as a message quotes it: a hand-edited one may be of
// any length.
QString QuotedLabel(const QString& i_Label)
{
    constexpr int kShown = 40;
    const QString shown = i_Label.size() > kShown ? i_Label.left(kShown) + QStringLiteral("...") : i_Label;
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// The outputs of a document, read into a set-up without any.
void ReadOutputs(const QJsonObject& i_Page, Setup& io_Setup, QVector<Message>& io_Messages)
{
    const int count = qMin(i_Page.value(QStringLiteral("OutputCount")).toInt(), CanvasGeometry::kMaxOutputCount);
    if (count <= 0)
        return;
    const QJsonArray outputs = i_Page.value(QStringLiteral("Outputs")).toArray();
    const int selected = i_Page.value(QStringLiteral("OutputIndexSelected")).toInt();
    const int width = io_Setup.screen.width();
    const int height = io_Setup.screen.height();
    int selectedPosition = -1;
    QStringList refused;
    for (int i = 0; i < count; ++i) {
        const QJsonObject output = outputs.at(i).toObject();
        // An entry out of place is skipped; the ones read are numbered by
        // position, as every output's id must be.
        if (output.value(QStringLiteral("ID")).toInt() != i)
            continue;
        // A label that Add would refuse would only be refused by the export.
        const QString label = output.value(QStringLiteral("Label")).toString();
        const QStringList used = OutputLabels(io_Setup);
        switch (CanvasGeometry::CheckOutputLabel(label, used)) {
        case CanvasGeometry::LabelProblem::None:
            break;
        case CanvasGeometry::LabelProblem::Taken:
            refused.append(Tr("Output %1 was not loaded: output %2 has that label already (case does not count).")
                               .arg(QuotedLabel(label),
                                    QuotedLabel(used.at(CanvasGeometry::TakenLabelIndex(label, used)))));
            continue;
        case CanvasGeometry::LabelProblem::Characters:
            refused.append(Tr("Output %1 was not loaded: its label may only hold up to %2 letters, digits, "
                              "underscores, hyphens, full stops and blanks.")
                               .arg(QuotedLabel(label), QString::number(CanvasGeometry::kMaxLabelLength)));
            continue;
        }
        QColor color(output.value(QStringLiteral("Color")).toString());
        if (!color.isValid())
            color = CanvasGeometry::FirstFreeOutputColor(OutputColors(io_Setup));
        // Each value as its box takes it. A saved output starts at least one
        // pixel inside the screen: one that a hand-edited file puts on the
        // right or bottom edge leaves no room for a pixel of width (or
        // height). Then the four are checked together, position first.
        const QRect typed(qBound(0, qMin(output.value(QStringLiteral("PosX")).toInt(), width - 1), width),
                          qBound(0, qMin(output.value(QStringLiteral("PosY")).toInt(), height - 1), height),
                          qBound(0, output.value(QStringLiteral("Width")).toInt(), width),
                          qBound(0, output.value(QStringLiteral("Height")).toInt(), height));
        const QRect rect =
            TypedOutputRect(TypedOutputRect(typed, false, io_Setup.screen), true, io_Setup.screen);
        if (i == selected)
            selectedPosition = io_Setup.outputs.size();
        // Files saved before panels could be turned turn nothing; neither
        // does a rotation that is not a quarter turn.
        const int rotation = OutputRotation::FromStored(output.value(QStringLiteral("Rotation")).toInt());
        io_Setup.outputs.append({label, color, rect, rotation});
    }
    if (selectedPosition >= 0)
        io_Setup.selectedOutput = selectedPosition;
    else if (!io_Setup.outputs.isEmpty())
        io_Setup.selectedOutput = 0;
    if (!refused.isEmpty())
        io_Messages.append({Message::Kind::Warning, refused.join(QStringLiteral("\n\n")), QString()});
}

} // namespace

PictureLoader::PageError PictureLoadError(const QString& i_Path, const PictureLoader::Result& i_Loaded)
{
    return PictureLoader::PageErrorText(Tr("Error while loading image file in Canvas menu."), i_Path, i_Loaded);
}

void WriteConfiguration(const Setup& i_Setup, QJsonObject& io_Root)
{
    QJsonObject page;
    if (!i_Setup.picturePath.isEmpty() && QFileInfo::exists(i_Setup.picturePath))
        page.insert(QStringLiteral("PicturePath"), i_Setup.picturePath);
    page.insert(QStringLiteral("IsCropped"), i_Setup.cropped);
    page.insert(QStringLiteral("CropLeft"), i_Setup.crop.left());
    page.insert(QStringLiteral("CropRight"), i_Setup.crop.right());
    page.insert(QStringLiteral("CropTop"), i_Setup.crop.top());
    page.insert(QStringLiteral("CropBottom"), i_Setup.crop.bottom());
    page.insert(QStringLiteral("OutputCount"), i_Setup.outputs.size());

    QJsonArray outputs;
    for (int i = 0; i < i_Setup.outputs.size(); ++i) {
        const Output& output = i_Setup.outputs.at(i);
        QJsonObject entry{{QStringLiteral("ID"), i},
                                   {QStringLiteral("Label"), output.label},
                                   {QStringLiteral("PosX"), output.rect.x()},
                                   {QStringLiteral("PosY"), output.rect.y()},
                                   {QStringLiteral("Width"), output.rect.width()},
                                   {QStringLiteral("Height"), output.rect.height()},
                                   {QStringLiteral("Color"), output.color.name()}};
        // Written only for a turned output, so set-ups that turn nothing
        // are saved as they always were.
        if (output.rotation != 0)
            entry.insert(QStringLiteral("Rotation"), output.rotation);
        outputs.append(entry);
    }
    if (i_Setup.selectedOutput >= 0 && i_Setup.selectedOutput < i_Setup.outputs.size())
        page.insert(QStringLiteral("OutputIndexSelected"), i_Setup.selectedOutput);
    page.insert(QStringLiteral("Outputs"), outputs);
    page.insert(QStringLiteral("OutputLabel"), i_Setup.nextLabel);
    page.insert(QStringLiteral("ScreenH"), i_Setup.screen.width());
    page.insert(QStringLiteral("ScreenV"), i_Setup.screen.height());
    page.insert(QStringLiteral("IsFullScreen"), i_Setup.sizeMode == SizeMode::Fullscreen);
    page.insert(QStringLiteral("IsOriginalSize"), i_Setup.sizeMode == SizeMode::OneToOne);
    page.insert(QStringLiteral("IsCustomSize"), i_Setup.sizeMode == SizeMode::Custom);
    page.insert(QStringLiteral("CustomSizeWidth"), i_Setup.customSize.width());
    page.insert(QStringLiteral("CustomSizeHeight"), i_Setup.customSize.height());
    page.insert(QStringLiteral("IsImgSizeLocked"), i_Setup.sizeLocked);
    page.insert(QStringLiteral("IsCentered"), i_Setup.positionMode == PositionMode::Centered);
    page.insert(QStringLiteral("IsCustomPosition"), i_Setup.positionMode == PositionMode::Custom);
    page.insert(QStringLiteral("CustomPosWidth"), i_Setup.customPosition.x());
    page.insert(QStringLiteral("CustomPosHeight"), i_Setup.customPosition.y());
    page.insert(QStringLiteral("IsColorBackground"), i_Setup.background == Background::Colour);
    page.insert(QStringLiteral("BackgroundColor"), i_Setup.backgroundColor.name());
    page.insert(QStringLiteral("IsTransparentBackground"), i_Setup.background == Background::Transparent);
    page.insert(QStringLiteral("PictureQuality"), i_Setup.quality);
    page.insert(QStringLiteral("OutputFilePrefix"), i_Setup.prefix);
    // Written only when in use, as the outputs' rotations are.
    if (i_Setup.sizeMode == SizeMode::Fit)
        page.insert(QStringLiteral("IsFit"), true);
    if (i_Setup.sizeMode == SizeMode::Fill)
        page.insert(QStringLiteral("IsFill"), true);
    io_Root.insert(QStringLiteral("CanvasPage"), page);
}

ReadOutcome ReadConfiguration(const QJsonObject& i_Root, const Setup& i_Current, const PictureLoading& i_Load)
{
    const QJsonObject page = i_Root.value(QStringLiteral("CanvasPage")).toObject();
    const auto number = [&page](const char* i_Key) { return page.value(QLatin1String(i_Key)).toInt(); };
    const auto flag = [&page](const char* i_Key) { return page.value(QLatin1String(i_Key)).toBool(); };
    const auto text = [&page](const char* i_Key) { return page.value(QLatin1String(i_Key)).toString(); };

    ReadOutcome outcome;
    Setup& setup = outcome.setup;
    setup = i_Current;

    // The width first: outputs are fitted to the new width and the old
    // height, then to both.
    const int screenWidth = qBound(kMinScreenSide, number("ScreenH"), kMaxScreenSide);
    if (screenWidth != setup.screen.width())
        SetScreen(setup, QSize(screenWidth, setup.screen.height()));
    const int screenHeight = qBound(kMinScreenSide, number("ScreenV"), kMaxScreenSide);
    if (screenHeight != setup.screen.height())
        SetScreen(setup, QSize(setup.screen.width(), screenHeight));

    // A mode flag that is set chooses its mode, the later one winning; one
    // that is not set leaves the choice.
    if (flag("IsFullScreen"))
        setup.sizeMode = SizeMode::Fullscreen;
    if (flag("IsOriginalSize"))
        setup.sizeMode = SizeMode::OneToOne;
    if (flag("IsCustomSize"))
        setup.sizeMode = SizeMode::Custom;
    if (flag("IsFit"))
        setup.sizeMode = SizeMode::Fit;
    if (flag("IsFill"))
        setup.sizeMode = SizeMode::Fill;
    setup.customSize = QSize(qBound(0, number("CustomSizeWidth"), CanvasPlacement::kMaxCustomSize),
                             qBound(0, number("CustomSizeHeight"), CanvasPlacement::kMaxCustomSize));
    setup.sizeLocked = flag("IsImgSizeLocked");
    if (flag("IsCentered"))
        setup.positionMode = PositionMode::Centered;
    if (flag("IsCustomPosition"))
        setup.positionMode = PositionMode::Custom;
    setup.customPosition = QPoint(qBound(0, number("CustomPosWidth"), CanvasPlacement::kMaxCustomSize),
                                  qBound(0, number("CustomPosHeight"), CanvasPlacement::kMaxCustomSize));
    if (flag("IsColorBackground"))
        setup.background = Background::Colour;
    if (flag("IsTransparentBackground"))
        setup.background = Background::Transparent;
    setup.quality = qBound(kMinQuality, number("PictureQuality"), kMaxQuality);
    // A prefix is taken whole, so that one too long is refused with its
    // reason rather than cut into another name; the label field cuts.
    setup.prefix = text("OutputFilePrefix");
    setup.nextLabel = text("OutputLabel").left(kLabelFieldLength);
    // The colour dialog offers no alpha; one from a configuration file must
    // not make the outputs half-transparent while the swatch and the saved
    // text show the colour opaque.
    QColor background(text("BackgroundColor"));
    if (background.isValid()) {
        background.setAlpha(255);
        setup.backgroundColor = background;
    } else {
        outcome.invalidBackgroundColor = true;
    }

    const QString path = text("PicturePath");
    PictureLoader::Result loaded;
    loaded.problem = PictureLoader::Problem::Missing;
    if (!path.isEmpty())
        loaded = i_Load(path);
    // A cancelled load keeps the picture and its outputs.
    if (loaded.problem == PictureLoader::Problem::Cancelled)
        return outcome;
    const PictureLoader::PageError loadError = PictureLoadError(path, loaded);
    outcome.image = TakePicture(setup, std::move(loaded), path);
    const QSize picture = outcome.image.size();
    if (outcome.image.isNull()) {
        outcome.picture = ReadOutcome::Picture::Dropped;
        if (path.isEmpty() || loadError.isEmpty())
            return outcome;
        outcome.messages.append({Message::Kind::Warning, loadError.text, loadError.detail});
        setup.outputs.clear();
        setup.selectedOutput = -1;
        for (int side : {0, 1, 2, 3})
            SetCropSide(setup.crop, side, 0, picture);
    } else {
        outcome.picture = ReadOutcome::Picture::Loaded;
        setup.outputs.clear();
        setup.selectedOutput = -1;
        ReadOutputs(page, setup, outcome.messages);
    }

    const bool cropped = flag("IsCropped");
    if (cropped != setup.cropped) {
        setup.cropped = cropped;
        HoldCrop(setup.crop, picture);
    }
    // Each side is held against the opposite side's value at that moment,
    // left, right, top, bottom.
    SetCropSide(setup.crop, 0, number("CropLeft"), picture);
    SetCropSide(setup.crop, 2, number("CropRight"), picture);
    SetCropSide(setup.crop, 1, number("CropTop"), picture);
    SetCropSide(setup.crop, 3, number("CropBottom"), picture);
    return outcome;
}

} // namespace Canvas
