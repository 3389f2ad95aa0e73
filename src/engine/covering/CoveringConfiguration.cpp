#include "engine/covering/CoveringConfiguration.h"

#include <QFile>
#include <QJsonValue>

namespace Covering {

namespace {

// Anything but a string (absent, a JSON number, an array, ...) reads as the
// empty string, that is 0.
QString ReadText(const QJsonObject& i_Root, const char* i_Key)
{
    return i_Root.value(QLatin1String(i_Key)).toString();
}

// Text that is no whole number, such as "12.5", gives 0, just like an absent member. Where the two
// must differ, the caller asks contains() first.
int ReadNumber(const QJsonObject& i_Root, const char* i_Key)
{
    return ReadText(i_Root, i_Key).toInt();
}

// Only the number 1 counts as on: "0", "2" and "true" all read as off.
bool ReadTruth(const QJsonObject& i_Root, const char* i_Key)
{
    return ReadNumber(i_Root, i_Key) == 1;
}

// A text that is no number gives i_Default.
double ReadDecimal(const QJsonObject& i_Root, const char* i_Key, double i_Default)
{
    bool isNumber = false;
    const double value = ReadText(i_Root, i_Key).trimmed().toDouble(&isNumber);
    return isNumber ? value : i_Default;
}

// Inserting replaces a member of the same name and leaves the other members of io_Root alone.
void WriteNumber(QJsonObject& io_Root, const char* i_Key, int i_Value)
{
    io_Root.insert(QLatin1String(i_Key), QString::number(i_Value));
}

// The texts must stay "1" and "0", the form ReadTruth tests for.
void WriteTruth(QJsonObject& io_Root, const char* i_Key, bool i_Value)
{
    io_Root.insert(QLatin1String(i_Key), i_Value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Indexed by seam from 0 while the names count from 1: seam 0 is "CoveringHorizontal1". The names
// are the file format; with one changed, existing files would read as 0 for that seam.
const char* const kHorizontalKeys[kSeamCount] = {
    "CoveringHorizontal1", "CoveringHorizontal2", "CoveringHorizontal3", "CoveringHorizontal4",
    "CoveringHorizontal5", "CoveringHorizontal6", "CoveringHorizontal7"};
const char* const kVerticalKeys[kSeamCount] = {
    "CoveringVertical1", "CoveringVertical2", "CoveringVertical3", "CoveringVertical4",
    "CoveringVertical5", "CoveringVertical6", "CoveringVertical7"};
const char* const kHorizontalAllKey = "CoveringHorizontalAll";
const char* const kVerticalAllKey = "CoveringVerticalAll";

// Files saved before blending lack its members and so read with it off.
Blend ReadBlend(const QJsonObject& i_Root)
{
    // Starts from the defaults, so an exponent or gamma the file lacks stays at 2.0 or 2.2.
    Blend blend;
    blend.enabled = ReadTruth(i_Root, "IsBlendEnabled");
    blend.curve = BlendCurveFromName(ReadText(i_Root, "BlendCurve"));
    // A member that is present but unreadable also ends at the default, through ReadDecimal; one
    // out of range is clamped, so "9.5" becomes 4.0.
    if (i_Root.contains(QLatin1String("BlendExponent")))
        blend.exponent = ClampBlendExponent(ReadDecimal(i_Root, "BlendExponent", kDefaultBlendExponent));
    if (i_Root.contains(QLatin1String("BlendGamma")))
        blend.gamma = ClampBlendGamma(ReadDecimal(i_Root, "BlendGamma", kDefaultBlendGamma));
    // Needs no test for presence: an absent level reads as 0, which is the default.
    blend.blackLevel = ClampBlendBlackLevel(ReadNumber(i_Root, "BlendBlackLevel"));
    blend.masks = ReadTruth(i_Root, "IsBlendMaskWritten");
    return blend;
}

// What the page tells when a document's grid (i_Columns x i_Rows) is more
// than it can hold and was read as i_Read.
QString ReducedGridMessage(int i_Columns, int i_Rows, const Setup& i_Read)
{
    return QStringLiteral("The configuration's covering grid of %1 x %2 outputs is more than the page can hold "
                          "(at most %3 columns, %3 rows and %4 columns and rows together), so it was read as "
                          "%5 x %6.")
        .arg(i_Columns)
        .arg(i_Rows)
        .arg(kMaxOutputsPerSide)
        .arg(kMaxOutputsTogether)
        .arg(i_Read.columns)
        .arg(i_Read.rows);
}

// Reads the seams of one direction, the "All" value where the file has one
// (files saved before it leave it as it is). A covering of an output's whole
// length or more, which only a hand-edited file holds, is lowered as the
// boxes lower it; the returned sentence says so, or is empty.
QString ReadSeams(const QJsonObject& i_Root, const char* const (&i_Keys)[kSeamCount], const char* i_AllKey,
                  int i_OutputLength, Seams& io_Seams, bool i_Columns)
{
    const int limit = CoveringLimit(i_OutputLength);
    QStringList lowered;
    int largest = 0;
    const auto read = [&](int i_Seam, const char* i_Key, const QString& i_Name) {
        const int covering = ReadNumber(i_Root, i_Key);
        SetSeam(io_Seams, i_Seam, covering, i_OutputLength);
        if (qMin(covering, kMaxCovering) > limit) {
            lowered.append(i_Name);
            largest = qMax(largest, covering);
        }
    };
    for (int seam = 0; seam < kSeamCount; ++seam)
        read(seam, i_Keys[seam], QString::number(seam + 1));
    if (i_Root.contains(QLatin1String(i_AllKey)))
        read(kSeamCount, i_AllKey, QStringLiteral("\"All\""));
    if (lowered.isEmpty())
        return QString();
    const QString between = i_Columns ? QStringLiteral("columns") : QStringLiteral("rows");
    const QString side = i_Columns ? QStringLiteral("width") : QStringLiteral("height");
    if (lowered.size() == 1) {
        return QStringLiteral("The configuration's covering between %1 (seam %2, %3 pixels) is more than the page "
                              "can hold (less than the outputs' %4 of %5 pixels), so it was read as %6 pixels.")
            .arg(between, lowered.first())
            .arg(largest)
            .arg(side)
            .arg(i_OutputLength)
            .arg(limit);
    }
    const QString last = lowered.takeLast();
    return QStringLiteral("The configuration's coverings between %1 (seams %2 and %3, up to %4 pixels) are more "
                          "than the page can hold (less than the outputs' %5 of %6 pixels), so they were read as "
                          "%7 pixels.")
        .arg(between, lowered.join(QStringLiteral(", ")), last)
        .arg(largest)
        .arg(side)
        .arg(i_OutputLength)
        .arg(limit);
}

} // namespace

// Members skipped below are not removed from io_Root, so an object that already holds one of them
// keeps its old value.
void WriteConfiguration(const Setup& i_Setup, QJsonObject& io_Root)
{
    // A file saved without the path reads back as a missing picture, and ReadConfiguration then
    // stops before the crop and the coverings.
    if (!i_Setup.picturePath.isEmpty() && QFile::exists(i_Setup.picturePath))
        io_Root.insert(QStringLiteral("PicturePath"), i_Setup.picturePath);
    WriteNumber(io_Root, "ScreenW", i_Setup.columns);
    WriteNumber(io_Root, "ScreenH", i_Setup.rows);
    WriteNumber(io_Root, "OutputW", i_Setup.outputSize.width());
    WriteNumber(io_Root, "OutputH", i_Setup.outputSize.height());
    // For Fit and Fill all three of these are "0"; IsFit or IsFill further down then carries the
    // mode.
    WriteTruth(io_Root, "IsFullScreen", i_Setup.sizeMode == SizeMode::Fullscreen);
    WriteTruth(io_Root, "IsOriginalSize", i_Setup.sizeMode == SizeMode::Original);
    WriteTruth(io_Root, "IsCustomSize", i_Setup.sizeMode == SizeMode::Custom);
    WriteTruth(io_Root, "IsCentered", i_Setup.positionMode == PositionMode::Centered);
    WriteTruth(io_Root, "IsCustomPosition", i_Setup.positionMode == PositionMode::Custom);
    WriteNumber(io_Root, "CustomSizeWidth", i_Setup.customSize.width());
    WriteNumber(io_Root, "CustomSizeHeight", i_Setup.customSize.height());
    WriteNumber(io_Root, "CustomPosWidth", i_Setup.customPosition.x());
    WriteNumber(io_Root, "CustomPosHeight", i_Setup.customPosition.y());
    WriteTruth(io_Root, "IsColorBackground", !i_Setup.transparent);
    WriteTruth(io_Root, "IsTransparentBackground", i_Setup.transparent);
    // HexRgb gives "#rrggbb" without alpha; transparency is held by the two truth values above.
    io_Root.insert(QStringLiteral("BackgroundColor"), i_Setup.background.name(QColor::HexRgb));
    WriteTruth(io_Root, "IsCoveringHorizontal", i_Setup.horizontal.useAll);
    WriteTruth(io_Root, "IsCoveringVertical", i_Setup.vertical.useAll);
    // All seven seams are written, including those beyond the grid's present size.
    for (int seam = 0; seam < kSeamCount; ++seam)
        WriteNumber(io_Root, kHorizontalKeys[seam], i_Setup.horizontal.values[seam]);
    for (int seam = 0; seam < kSeamCount; ++seam)
        WriteNumber(io_Root, kVerticalKeys[seam], i_Setup.vertical.values[seam]);
    WriteNumber(io_Root, kHorizontalAllKey, i_Setup.horizontal.all);
    WriteNumber(io_Root, kVerticalAllKey, i_Setup.vertical.all);
    WriteTruth(io_Root, "IsImgSizeLocked", i_Setup.locked);
    WriteTruth(io_Root, "IsCropped", i_Setup.cropping);
    WriteNumber(io_Root, "CropLeft", i_Setup.crop.left());
    WriteNumber(io_Root, "CropRight", i_Setup.crop.right());
    WriteNumber(io_Root, "CropTop", i_Setup.crop.top());
    WriteNumber(io_Root, "CropBottom", i_Setup.crop.bottom());
    io_Root.insert(QStringLiteral("OutputFilePrefix"), i_Setup.prefix);
    WriteNumber(io_Root, "PictureQuality", i_Setup.quality);
    // Written only when in use, so a set-up that uses neither is saved as it
    // always was; a file without them reads as neither.
    if (i_Setup.sizeMode == SizeMode::Fit)
        WriteTruth(io_Root, "IsFit", true);
    if (i_Setup.sizeMode == SizeMode::Fill)
        WriteTruth(io_Root, "IsFill", true);
    if (i_Setup.outputRotation != 0)
        WriteNumber(io_Root, "OutputRotation", i_Setup.outputRotation);
    // A set-up that never touched blending is written as before it existed;
    // reading a file without these members gives the same defaults.
    if (i_Setup.blend == Blend())
        return;
    // Reached with blending off too, once any other blend member differs from its default: an
    // exponent of 3.0 is saved even while blending is disabled.
    WriteTruth(io_Root, "IsBlendEnabled", i_Setup.blend.enabled);
    io_Root.insert(QStringLiteral("BlendCurve"), BlendCurveName(i_Setup.blend.curve));
    io_Root.insert(QStringLiteral("BlendExponent"), BlendNumberText(i_Setup.blend.exponent));
    io_Root.insert(QStringLiteral("BlendGamma"), BlendNumberText(i_Setup.blend.gamma));
    WriteNumber(io_Root, "BlendBlackLevel", i_Setup.blend.blackLevel);
    WriteTruth(io_Root, "IsBlendMaskWritten", i_Setup.blend.masks);
}

PictureLoader::PageError PictureLoadMessage(const QString& i_Path, const PictureLoader::Result& i_Loaded)
{
    return PictureLoader::PageErrorText(QStringLiteral("Error while loading image file in Covering menu."), i_Path,
                                        i_Loaded);
}

QString MessageDetail(const ReadOutcome& i_Outcome, int i_Index)
{
    return i_Index == i_Outcome.messages.size() - 1 ? i_Outcome.pictureDetail : QString();
}

// Must run after the load and before any crop value is read, because it fits the crop limits to
// the picture that the set-up ends up with.
PictureChange ApplyLoadedPicture(Setup& io_Setup, const QString& i_Path, const PictureLoader::Result& i_Loaded)
{
    // Nothing is touched here, neither the path nor the crop, so the picture already in the set-up
    // still matches them.
    if (i_Loaded.problem == PictureLoader::Problem::Missing || i_Loaded.problem == PictureLoader::Problem::Cancelled)
        return PictureChange::Kept;
    if (i_Loaded.ok()) {
        io_Setup.picturePath = i_Path;
        // The crop held so far belongs to the previous picture and has to be fitted to the size of
        // the new one.
        LimitCropToPicture(io_Setup, i_Loaded.image.size());
        return PictureChange::Loaded;
    }
    io_Setup.picturePath.clear();
    // With no picture left, the crop is limited against an empty size.
    LimitCropToPicture(io_Setup, QSize(0, 0));
    return PictureChange::Cleared;
}

ReadOutcome ReadConfiguration(const QJsonObject& i_Root, const Setup& i_Current, const PictureLoading& i_Load)
{
    ReadOutcome outcome;
    outcome.setup = i_Current;
    Setup& setup = outcome.setup;

    const int columns = ReadNumber(i_Root, "ScreenW");
    const int rows = ReadNumber(i_Root, "ScreenH");
    SetColumns(setup, columns);
    SetRows(setup, rows);
    // Only a hand-edited file holds such a grid; the outputs it loses would
    // otherwise go unsaid. A grid the page holds is read without a word,
    // also where the current grid limits it.
    if (columns > kMaxOutputsPerSide || rows > kMaxOutputsPerSide || qint64(columns) + rows > kMaxOutputsTogether)
        outcome.warnings.append(ReducedGridMessage(columns, rows, setup));
    SetOutputWidth(setup, ReadNumber(i_Root, "OutputW"));
    SetOutputHeight(setup, ReadNumber(i_Root, "OutputH"));

    // A button read as off cannot turn the checked one off; the last one
    // read as on is checked.
    if (ReadTruth(i_Root, "IsFullScreen"))
        setup.sizeMode = SizeMode::Fullscreen;
    if (ReadTruth(i_Root, "IsOriginalSize"))
        setup.sizeMode = SizeMode::Original;
    if (ReadTruth(i_Root, "IsCustomSize"))
        setup.sizeMode = SizeMode::Custom;
    if (ReadTruth(i_Root, "IsFit"))
        setup.sizeMode = SizeMode::Fit;
    if (ReadTruth(i_Root, "IsFill"))
        setup.sizeMode = SizeMode::Fill;
    if (ReadTruth(i_Root, "IsCentered"))
        setup.positionMode = PositionMode::Centered;
    if (ReadTruth(i_Root, "IsCustomPosition"))
        setup.positionMode = PositionMode::Custom;

    // With the lock as it is before the file's own lock is read; values set
    // by a file never drive the other side.
    SetCustomWidth(setup, ReadNumber(i_Root, "CustomSizeWidth"));
    SetCustomHeight(setup, ReadNumber(i_Root, "CustomSizeHeight"));
    SetCustomPositionX(setup, ReadNumber(i_Root, "CustomPosWidth"));
    SetCustomPositionY(setup, ReadNumber(i_Root, "CustomPosHeight"));

    if (ReadTruth(i_Root, "IsColorBackground"))
        setup.transparent = false;
    if (ReadTruth(i_Root, "IsTransparentBackground"))
        setup.transparent = true;
    SetBackgroundColor(setup, QColor(ReadText(i_Root, "BackgroundColor")));

    setup.locked = ReadTruth(i_Root, "IsImgSizeLocked");
    setup.prefix = ReadText(i_Root, "OutputFilePrefix");
    // Files of older versions hold qualities below the slider's range.
    const int quality = ReadNumber(i_Root, "PictureQuality");
    SetQuality(setup, quality <= kLowestQuality - 1 ? kHighestQuality : quality);
    // Files saved before panels could be turned turn nothing; neither does
    // a rotation that is not a quarter turn.
    SetOutputRotation(setup, ReadNumber(i_Root, "OutputRotation"));

    setup.blend = ReadBlend(i_Root);

    const QString path = ReadText(i_Root, "PicturePath");
    PictureLoader::Result loaded;
    if (path.isEmpty())
        loaded.problem = PictureLoader::Problem::Missing;
    else
        loaded = i_Load(path);
    outcome.problem = loaded.problem;
    outcome.pictureChange = ApplyLoadedPicture(setup, path, loaded);
    if (!loaded.ok()) {
        const PictureLoader::PageError message = path.isEmpty() ? PictureLoader::PageError()
                                                                : PictureLoadMessage(path, loaded);
        if (!message.isEmpty()) {
            outcome.messages.append(message.text);
            outcome.pictureDetail = message.detail;
        }
        return outcome;
    }
    outcome.picture = loaded.image;
    const QSize picture = loaded.image.size();

    SetCropping(setup, ReadTruth(i_Root, "IsCropped"), picture);
    SetCrop(setup, CropSide::Left, ReadNumber(i_Root, "CropLeft"), picture);
    SetCrop(setup, CropSide::Right, ReadNumber(i_Root, "CropRight"), picture);
    SetCrop(setup, CropSide::Top, ReadNumber(i_Root, "CropTop"), picture);
    SetCrop(setup, CropSide::Bottom, ReadNumber(i_Root, "CropBottom"), picture);
    setup.horizontal.useAll = ReadTruth(i_Root, "IsCoveringHorizontal");
    setup.vertical.useAll = ReadTruth(i_Root, "IsCoveringVertical");
    for (const QString& lowered :
         {ReadSeams(i_Root, kHorizontalKeys, kHorizontalAllKey, setup.outputSize.width(), setup.horizontal, true),
          ReadSeams(i_Root, kVerticalKeys, kVerticalAllKey, setup.outputSize.height(), setup.vertical, false)}) {
        if (!lowered.isEmpty())
            outcome.warnings.append(lowered);
    }
    return outcome;
}

} // namespace Covering
