/*
 * Turns a covering set-up into a list of files and renders rectangles of them on demand. The
 * constructor plans the outputs and sets up the resampling once; prepare() places a frame's
 * picture, and renderRect() draws from it through renderPart(), or makes a mask from the blend
 * alone. m_Outputs counts files, masks included, while the plan counts grid outputs; planIndex
 * leads from the first to the second.
 */
#include "engine/covering/CoveringCut.h"

#include "engine/covering/CoveringImages.h"

namespace Covering {

namespace {

// i_Rect of the output i_Record places, as a record of its own: what the
// picture shows there, or nothing. Undefined for records whose picture part
// is not the size of the part it covers, which are rendered whole instead.
s_imgSizePosOnScreen RectPlacement(const s_imgSizePosOnScreen& i_Record, const QRect& i_Rect)
{
    s_imgSizePosOnScreen part;
    part.outWidth = i_Rect.width();
    part.outHeight = i_Rect.height();
    const int top = qMax(i_Record.outY1, i_Rect.top());
    // QRect's own bottom() and right() name the last pixel, one short of the record's exclusive
    // ends, hence start plus length.
    const int bottom = qMin(i_Record.outY2, i_Rect.top() + i_Rect.height());
    const int left = qMax(i_Record.outX1, i_Rect.left());
    const int right = qMin(i_Record.outX2, i_Rect.left() + i_Rect.width());
    if (top >= bottom || left >= right)
        return part;
    part.outX1 = left - i_Rect.left();
    part.outX2 = right - i_Rect.left();
    part.outY1 = top - i_Rect.top();
    part.outY2 = bottom - i_Rect.top();
    // The picture start moves as far as the covered start did. With outX1 100, outX2 1920, imgX1 0
    // and a rectangle 200 wide from 50, left is 100 and right 250: the part covers its columns 50
    // to 200 and shows picture columns 0 to 150.
    part.imgX1 = i_Record.imgX1 + (left - i_Record.outX1);
    part.imgX2 = part.imgX1 + (right - left);
    part.imgY1 = i_Record.imgY1 + (top - i_Record.outY1);
    part.imgY2 = part.imgY1 + (bottom - top);
    return part;
}

QString WithoutSuffix(const QString& i_FileName)
{
    const QString suffix = QStringLiteral(".png");
    return i_FileName.endsWith(suffix) ? i_FileName.left(i_FileName.size() - suffix.size()) : i_FileName;
}

} // namespace

// The resampling is built from the working size and the plan, so both must stay declared before it
// in the class.
PictureCut::PictureCut(const Setup& i_Setup, const QSize& i_Loaded)
    : m_Setup(i_Setup)
    , m_Plan(MakePlan(i_Setup, i_Loaded))
    , m_WorkingSize(WorkingSize(i_Setup, i_Loaded))
    , m_Resampling(m_WorkingSize, m_Plan.placedSize)
    , m_Background(BackgroundPixel(i_Setup))
{
    const bool masks = i_Setup.blend.enabled && i_Setup.blend.masks;
    for (int index = 0; index < m_Plan.outputs.size(); ++index) {
        const PlannedOutput& planned = m_Plan.outputs.at(index);
        Output output;
        output.fileName = planned.fileName;
        output.name = WithoutSuffix(planned.fileName);
        output.frameSize = planned.screenRect.size();
        output.rotation = i_Setup.outputRotation;
        output.planIndex = index;
        m_Outputs.append(output);
        // Appending copies, so the changes below touch the mask's entry alone. With masks, plan
        // output 2 has its file at index 4 and its mask at 5.
        if (masks) {
            output.fileName = BlendMaskFileName(planned.fileName);
            output.name = WithoutSuffix(output.fileName);
            output.content = Content::Mask;
            m_Outputs.append(output);
        }
    }
}

::Cut::Frame PictureCut::prepare(const QImage& i_Loaded, ExportError* o_Error) const
{
    const QImage working = WorkingPicture(m_Setup, i_Loaded);
    auto placed = std::make_shared<PlacedPicture>(m_Resampling.withSource(working));
    // A placed side of 0 or less places nothing on purpose.
    if (placed->isNull() && !working.isNull() && !m_Plan.placedSize.isEmpty())
        *o_Error = ExportError::Memory(i_Loaded.isNull() ? QString() : m_Setup.picturePath);
    // The pointer is set even when the placed picture is null; failure shows in o_Error, which is
    // otherwise left untouched.
    return placed;
}

QImage PictureCut::renderRect(const Frame& i_Frame, int i_Output, const QRect& i_Rect) const
{
    const Output& output = m_Outputs.at(i_Output);
    if (output.content == Content::Mask)
        return BlendMaskRect(m_Plan.outputs.at(output.planIndex).blend, i_Rect);
    return renderPart(i_Frame, output.planIndex, i_Rect, m_Setup.blend.masks ? PartBlend::BlackLevel : PartBlend::Whole);
}

bool PictureCut::rendersParts(int i_Index) const
{
    const s_imgSizePosOnScreen& record = m_Plan.outputs.at(i_Index).placement;
    return PicturePart(record).size() == CoveredSize(record);
}

QImage PictureCut::renderPart(const Frame& i_Frame, int i_Index, const QRect& i_Rect, PartBlend i_Blend) const
{
    const int index = i_Index;
    // The cast is unchecked, so i_Frame must be one that prepare() returned.
    const PlacedPicture& placed = *static_cast<const PlacedPicture*>(i_Frame.get());
    const s_imgSizePosOnScreen& record = m_Plan.outputs.at(index).placement;
    QImage part;
    if (rendersParts(index)) {
        part = RenderOutputImage(RectPlacement(record, i_Rect), placed, m_Background);
    } else {
        const QImage whole = RenderOutputImage(record, placed, m_Background);
        if (!whole.isNull())
            part = whole.copy(i_Rect);
    }
    if (part.isNull() || !m_Setup.blend.enabled || i_Blend == PartBlend::None)
        return part;
    // The output's blend over the part's columns and rows, as over the whole.
    OutputBlend blend = m_Plan.outputs.at(index).blend;
    blend.columns = blend.columns.mid(i_Rect.left(), i_Rect.width());
    // Rows keep their numbers in the whole frame: a part from row 200, 3 high, lists 200, 201 and
    // 202, so neighbouring parts blend without a step.
    QVector<int> rows(i_Rect.height());
    for (int i = 0; i < rows.size(); ++i)
        rows[i] = i_Rect.top() + i;
    ApplyBlend(part, blend, rows, i_Blend == PartBlend::Whole);
    return part;
}

std::optional<QRect> PictureCut::plainPart(int i_Output, bool i_Opaque) const
{
    const Output& output = m_Outputs.at(i_Output);
    // Copying loaded pixels is right only if nothing alters them: no turning, blending or scaling,
    // and no coloured background unless i_Opaque is set.
    if (output.still() || output.rotation != 0 || m_Setup.blend.enabled || (!i_Opaque && !m_Setup.transparent)
        || m_Plan.placedSize != m_WorkingSize || !rendersParts(output.planIndex))
        return std::nullopt;
    const s_imgSizePosOnScreen& record = m_Plan.outputs.at(output.planIndex).placement;
    // The picture covers the whole output.
    if (record.outX1 != 0 || record.outY1 != 0 || record.outX2 != record.outWidth || record.outY2 != record.outHeight)
        return std::nullopt;
    // The record counts from the cropped picture, the result from the loaded one: a left crop of
    // 40 and imgX1 1800 give 1840.
    const QMargins crop = AppliedCrop(m_Setup);
    return QRect(crop.left() + record.imgX1, crop.top() + record.imgY1, record.outWidth, record.outHeight);
}

} // namespace Covering
