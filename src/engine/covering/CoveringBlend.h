#pragma once

#include "engine/covering/CoveringGeometry.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QVector>

// Edge blending: where two outputs light the same strip of the screen, each
// fades across it so that the two add up to the picture once, in linear
// light. The ramps are baked into the files, or written as grey masks a
// player multiplies by.
namespace Covering {

struct Setup;

constexpr double kMinBlendExponent = 1.0;
constexpr double kMaxBlendExponent = 4.0;
constexpr double kDefaultBlendExponent = 2.0;
constexpr double kMinBlendGamma = 1.0;
constexpr double kMaxBlendGamma = 3.0;
constexpr double kDefaultBlendGamma = 2.2;
constexpr int kMaxBlendBlackLevel = 64;
// The exponent and gamma are kept to this many decimals, as their boxes show them.
constexpr int kBlendDecimals = 2;

enum class BlendCurve { Linear, Smooth, Power };

struct Blend
{
    bool enabled = false;
    BlendCurve curve = BlendCurve::Linear;
    double exponent = kDefaultBlendExponent; // of the power curve
    double gamma = kDefaultBlendGamma;
    int blackLevel = 0; // code values added to the parts no other output lights
    bool masks = false; // ramps written as masks beside unramped files

    bool operator==(const Blend& i_Other) const;
    bool operator!=(const Blend& i_Other) const { return !(*this == i_Other); }
};

// "linear", "smooth", "power"; read in any case, an unknown name as linear.
QString BlendCurveName(BlendCurve i_Curve);
BlendCurve BlendCurveFromName(const QString& i_Name);

// Into the controls' ranges, rounded to their decimals; a value that is no
// number gives the default.
double ClampBlendExponent(double i_Exponent);
double ClampBlendGamma(double i_Gamma);
int ClampBlendBlackLevel(int i_BlackLevel);
// The text a configuration holds: "2.0", "2.2", "2.25".
QString BlendNumberText(double i_Value);

// The weight f(t) of the far side of an overlap at t in (0, 1); the near
// side gets f(1 - t), and the two add up to 1.
double BlendRamp(BlendCurve i_Curve, double i_Exponent, double i_T);

// Weights in linear light across one side of output i_Index of i_Outputs
// outputs of i_Length pixels whose seams have i_Coverings: the ramps of the
// seams before and after it multiplied, 1 outside every overlap.
QVector<double> AxisWeights(const Blend& i_Blend, int i_Index, int i_Outputs, int i_Length,
                            const SeamTable& i_Coverings);

// The weights an output is blended with: AxisWeights divided, at each pixel,
// by the sum of the AxisWeights of every output lighting that column (row)
// of the screen, so that they add up to one however many outputs overlap
// there. Where they add up to one already (two outputs meeting at a seam)
// they are kept as they are.
QVector<double> BlendedAxisWeights(const Blend& i_Blend, int i_Index, int i_Outputs, int i_Length,
                                   const SeamTable& i_Coverings);

// The blend of one output: its weight at (x, y) is columns[x] * rows[y].
struct OutputBlend
{
    QVector<double> columns;
    QVector<double> rows;
    double gamma = kDefaultBlendGamma;
    int blackLevel = 0;

    // The factor applied to the encoded values there: weight^(1 / gamma).
    double factor(int i_X, int i_Y) const;
    bool overlapped(int i_X, int i_Y) const { return columns.at(i_X) < 1.0 || rows.at(i_Y) < 1.0; }
};

// The blend of output (i_Column, i_Row) of i_Setup, of its BlendedAxisWeights;
// every weight 1 while blending is off.
OutputBlend MakeOutputBlend(const Setup& i_Setup, int i_Column, int i_Row);

// Blends io_Image, whose row i is row i_Rows[i] of the output (a row of -1 is
// left alone): red, green and blue scaled by the factor where outputs
// overlap, when i_Ramps, and lifted by the black level elsewhere; alpha kept,
// and fully transparent pixels left as they are.
// The image must be Format_ARGB32 or Format_RGB32.
void ApplyBlend(QImage& io_Image, const OutputBlend& i_Blend, const QVector<int>& i_Rows, bool i_Ramps);
// The same over the whole output.
void ApplyBlend(QImage& io_Image, const OutputBlend& i_Blend, bool i_Ramps);

// The grey mask of an output: 255 times the factor, 255 where it is not
// blended. Null when it cannot be allocated.
QImage BlendMask(const OutputBlend& i_Blend);
// The part i_Rect of it, the same pixels as that part of the whole.
QImage BlendMaskRect(const OutputBlend& i_Blend, const QRect& i_Rect);

// "<name>_mask.png" for the file "<name>.png".
QString BlendMaskFileName(const QString& i_FileName);

// The strips of the screen where output (i_Column, i_Row) is ramped, in
// screen pixels, within the output; none while blending is off.
QList<QRect> BlendZones(const Setup& i_Setup, int i_Column, int i_Row);

} // namespace Covering
