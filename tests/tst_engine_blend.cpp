// Edge blending of the covering outputs, without any window: the ramps, the
// wall they add up to, the masks, the black level, the set-up's members and
// the manifest.
#include "engine/covering/CoveringBlend.h"
#include "engine/covering/CoveringConfiguration.h"
#include "engine/covering/CoveringCut.h"
#include "engine/covering/CoveringExport.h"
#include "engine/covering/CoveringRendering.h"
#include "engine/export/ParallelExport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

using Covering::Blend;
using Covering::BlendCurve;
using Covering::Setup;

// Checks edge blending at three depths: the ramp and weight functions called directly, whole
// exports written to a temporary folder and read back as images and manifest, and the blend's
// members in a saved set-up. The helpers turn a small wall description into a Setup and a finished
// export into a map of images by file name. Tests on images then compare one route with another,
// such as files against their masks, previews against files, or the summed light against the
// picture. The tests share no state: each builds its own Setup and folder.
Q_DECLARE_METATYPE(Covering::BlendCurve)
Q_DECLARE_METATYPE(Covering::Blend)

namespace {

// A wall in the order the rows list it: columns, rows, size of one output, then the seams. A side
// of n outputs has n - 1 seams, so {2, 1, QSize(64, 40), {20}, {}} is two outputs sharing 20 pixel
// columns, with no seam between rows.
struct Wall
{
    int columns = 1;
    int rows = 1;
    QSize output;
    QVector<int> horizontal; // covering of each seam between columns
    QVector<int> vertical;   // between rows
};

} // namespace

// Qt Test carries column values in QVariant, so the type must be registered. The macro specialises
// a Qt template and has to stand at global scope, which is why the unnamed namespace closes before
// it and opens again after.
Q_DECLARE_METATYPE(Wall)

namespace {

// Sets only the geometry and the file prefix; blend, size mode, quality and rotation keep the
// defaults of Setup until a test changes them. The prefix gives the names that tests look up
// later, "wall_1_0.png" being column 1, row 0.
Setup WallSetup(const Wall& i_Wall)
{
    Setup setup;
    setup.columns = i_Wall.columns;
    setup.rows = i_Wall.rows;
    setup.outputSize = i_Wall.output;
    // Only the seams listed are written, so a row must not list more than the fixed table of Setup
    // can hold.
    for (int seam = 0; seam < i_Wall.horizontal.size(); ++seam)
        setup.horizontal.values[size_t(seam)] = i_Wall.horizontal.at(seam);
    for (int seam = 0; seam < i_Wall.vertical.size(); ++seam)
        setup.vertical.values[size_t(seam)] = i_Wall.vertical.at(seam);
    setup.prefix = QStringLiteral("wall");
    return setup;
}

// Opaque noise over the whole range, dark values included, where rounding
// hurts most in linear light.
QImage NoisePicture(const QSize& i_Size)
{
    // The fixed seed gives the same picture on every run, so a pixel reported by a failing test
    // can be found again. Two calls with the same size also return equal pictures.
    QRandomGenerator random(18);
    QImage picture(i_Size, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        // The mask keeps 24 random bits for the colour, and 0xff above them makes the pixel
        // opaque.
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
    }
    return picture;
}

// The files of an export of i_Setup by name, as ARGB32 (masks as written).
QMap<QString, QImage> Export(const Setup& i_Setup, const QImage& i_Picture, const QString& i_Folder)
{
    // Runs the real exporter and reads its files back from disk. A failed export logs its problems
    // and returns an empty map, which the callers notice by checking the number of files or that
    // an image is not null.
    QMap<QString, QImage> files;
    const ExportReport report = ParallelExport::Export(Covering::ExportRequest(i_Setup, i_Picture, i_Folder));
    if (!report.succeeded()) {
        qWarning() << report.problems();
        return files;
    }
    for (const QString& path : report.writtenFiles) {
        const QImage image(path);
        const QString name = QFileInfo(path).fileName();
        // Outputs are brought to one format because QImage equality also compares formats, and
        // some tests compare them whole with preview images. Masks stay as read, so that their
        // greyscale format can itself be checked.
        files.insert(name, name.endsWith(QLatin1String("_mask.png")) ? image
                                                                        : image.convertToFormat(QImage::Format_ARGB32));
    }
    return files;
}

// A manifest that cannot be opened gives an empty object, whose "files" list then reads as empty
// too.
QJsonObject ReadManifest(const QString& i_Folder)
{
    QFile file(QDir(i_Folder).filePath(QStringLiteral("manifest.json")));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Builds a rectangle with the manifest's member names, so that zones and screen rectangles can be
// compared as JSON in one step.
QJsonObject RectJson(const QRect& i_Rect)
{
    return {{"x", i_Rect.x()}, {"y", i_Rect.y()}, {"width", i_Rect.width()}, {"height", i_Rect.height()}};
}

// 0 is red, 1 green and anything else blue. Alpha is not reachable here; tests that care about it
// compare it separately.
int Channel(QRgb i_Pixel, int i_Channel)
{
    return i_Channel == 0 ? qRed(i_Pixel) : i_Channel == 1 ? qGreen(i_Pixel) : qBlue(i_Pixel);
}

// Stands in as the picture loader when a configuration is read. It reports every picture as
// missing, so those tests touch no picture file and look at the blend alone.
PictureLoader::Result NoPicture(const QString&)
{
    PictureLoader::Result result;
    result.problem = PictureLoader::Problem::Missing;
    return result;
}

// Always returns an enabled blend; a test that needs it off clears the flag afterwards. Exponent
// and gamma are neighbouring doubles, so swapping them compiles without complaint.
Blend BlendOf(BlendCurve i_Curve, double i_Exponent, double i_Gamma, int i_BlackLevel, bool i_Masks)
{
    Blend blend;
    blend.enabled = true;
    blend.curve = i_Curve;
    blend.exponent = i_Exponent;
    blend.gamma = i_Gamma;
    blend.blackLevel = i_BlackLevel;
    blend.masks = i_Masks;
    return blend;
}

} // namespace

// Qt Test finds the private slots by name and runs each test once for every row of the slot with
// the same name plus "_data". A test and its data slot must therefore be renamed together, and the
// column names must match those fetched.
class TestEngineBlend : public QObject
{
    Q_OBJECT

private slots:
    void ramp_data()
    {
        QTest::addColumn<BlendCurve>("curve");
        QTest::addColumn<double>("exponent");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("expected");
        QTest::newRow("linear") << BlendCurve::Linear << 2.0 << 0.3 << 0.3;
        // The value of a half cosine, (1 - cos(pi t)) / 2: at t = 0.25 the cosine is the root of
        // 0.5, which gives about 0.146.
        QTest::newRow("smooth, a quarter") << BlendCurve::Smooth << 2.0 << 0.25 << (1 - std::sqrt(0.5)) / 2;
        QTest::newRow("smooth, the middle") << BlendCurve::Smooth << 2.0 << 0.5 << 0.5;
        // Up to the middle the power curve is 0.5 * (2t)^p, here 0.5 * 0.5^2 = 0.125. Above it the
        // curve is mirrored, 1 - 0.5 * (2(1 - t))^p, so three quarters gives 1 - 0.125 = 0.875.
        QTest::newRow("power 2, a quarter") << BlendCurve::Power << 2.0 << 0.25 << 0.125;
        QTest::newRow("power 2, three quarters") << BlendCurve::Power << 2.0 << 0.75 << 0.875;
        // 0.5 * (2 * 0.1)^3 = 0.5 * 0.008 = 0.004.
        QTest::newRow("power 3, a tenth") << BlendCurve::Power << 3.0 << 0.1 << 0.5 * 0.008;
        QTest::newRow("power 1 is linear") << BlendCurve::Power << 1.0 << 0.8 << 0.8;
        // On the mirrored half: 2 * (1 - 0.95) = 0.1, raised to the fourth power, halved and taken
        // from one.
        QTest::newRow("power 4, near the end") << BlendCurve::Power << 4.0 << 0.95 << 1 - 0.5 * std::pow(0.1, 4);
    }

    void ramp()
    {
        QFETCH(BlendCurve, curve);
        QFETCH(double, exponent);
        QFETCH(double, t);
        QFETCH(double, expected);
        const double far = Covering::BlendRamp(curve, exponent, t);
        // The tolerance allows for rounding in the cosine and power functions. Seventeen digits in
        // the message are enough to tell any two doubles apart.
        QVERIFY2(std::abs(far - expected) < 1e-12, qPrintable(QString::number(far, 'g', 17)));
        // The two sides add up to one.
        QVERIFY(std::abs(far + Covering::BlendRamp(curve, exponent, 1 - t) - 1) < 1e-12);
    }

    void axisWeights_data()
    {
        // Each weight is the ramp taken at the pixel's centre, (k + 0.5) / covering for the k-th
        // pixel of the overlap. A covering of 4 gives 0.125, 0.375, 0.625 and 0.875 rising, and
        // the same values backwards on the side that fades out.
        QTest::addColumn<QVector<int>>("coverings");
        QTest::addColumn<int>("index");
        QTest::addColumn<QVector<double>>("expected");
        // Three outputs of 8 pixels, linear ramps.
        QTest::newRow("first, covering 4 after it")
            << QVector<int>{4, 2} << 0 << QVector<double>{1, 1, 1, 1, 0.875, 0.625, 0.375, 0.125};
        QTest::newRow("middle, ramps on both sides")
            << QVector<int>{4, 2} << 1 << QVector<double>{0.125, 0.375, 0.625, 0.875, 1, 1, 0.75, 0.25};
        QTest::newRow("last") << QVector<int>{4, 2} << 2 << QVector<double>{0.25, 0.75, 1, 1, 1, 1, 1, 1};
        // A negative covering is a gap and zero is outputs edge to edge. Neither has shared pixels
        // to fade, so the weight stays 1 up to both borders.
        QTest::newRow("a gap gets no ramp") << QVector<int>{-3, 0} << 1 << QVector<double>(8, 1.0);
        // Coverings of 6 and 4 do not fit side by side in 8 pixels. Pixels 0 to 5 rise and pixels
        // 4 to 7 fall, so pixels 4 and 5 carry both factors; pixel 4 is 9/12 * 7/8.
        QTest::newRow("ramps that meet multiply")
            << QVector<int>{6, 4} << 1
            << QVector<double>{1.0 / 12, 3.0 / 12, 5.0 / 12, 7.0 / 12, 9.0 / 12 * 7.0 / 8,
                               11.0 / 12 * 5.0 / 8, 3.0 / 8, 1.0 / 8};
    }

    void axisWeights()
    {
        QFETCH(QVector<int>, coverings);
        QFETCH(int, index);
        QFETCH(QVector<double>, expected);
        Covering::SeamTable table{};
        for (int seam = 0; seam < coverings.size(); ++seam)
            table[size_t(seam)] = coverings.at(seam);
        Blend blend;
        blend.enabled = true;
        // The arguments after the blend are the output's index, the number of outputs along the
        // side and the length of one output in pixels, matching the rows' three outputs of 8.
        const QVector<double> weights = Covering::AxisWeights(blend, index, 3, 8, table);
        QCOMPARE(weights.size(), expected.size());
        for (int x = 0; x < weights.size(); ++x)
            QVERIFY2(std::abs(weights.at(x) - expected.at(x)) < 1e-12, qPrintable(QStringLiteral("pixel %1").arg(x)));
        // Switched off, the same seams must give plain ones, so callers can multiply by the
        // weights without asking whether blending is on.
        blend.enabled = false;
        QCOMPARE(Covering::AxisWeights(blend, index, 3, 8, table), QVector<double>(8, 1.0));
    }

    // Along one side of a wall, the weights of the outputs lighting each
    // pixel add up to one however many overlap there; where two meet at a
    // seam they are the ramps themselves, to the last bit.
    void blendedWeights_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("length");
        QTest::addColumn<QVector<int>>("coverings");
        QTest::addColumn<BlendCurve>("curve");
        QTest::addColumn<int>("most"); // outputs overlapping at one pixel at most
        // The outputs start at 0, 10 and 20 and are 40 long, so screen pixels 20 to 39 are lit by
        // all three.
        QTest::newRow("three of 40, 30 and 30, linear") << 3 << 40 << QVector<int>{30, 30} << BlendCurve::Linear << 3;
        QTest::newRow("three of 40, 30 and 30, smooth") << 3 << 40 << QVector<int>{30, 30} << BlendCurve::Smooth << 3;
        QTest::newRow("three of 40, 30 and 30, power") << 3 << 40 << QVector<int>{30, 30} << BlendCurve::Power << 3;
        // Starts at 0, 5, 10 and 15 leave pixels 15 to 39 under all four outputs.
        QTest::newRow("four of 40, 35 each") << 4 << 40 << QVector<int>{35, 35, 35} << BlendCurve::Smooth << 4;
        // Starts are 0, 40, 60, 80 and 135. Pixels 80 to 89 lie under three outputs, and 130 to
        // 134 fall in the gap and are lit by none.
        QTest::newRow("two and three, a gap") << 5 << 50 << QVector<int>{10, 30, 30, -5} << BlendCurve::Linear << 3;
        // The border case: starts at 0, 20 and 40 make one overlap end exactly where the next
        // begins, so no pixel reaches three.
        QTest::newRow("half an output each, two at most") << 3 << 40 << QVector<int>{20, 20} << BlendCurve::Power
                                                           << 2;
        // The second output starts at -5, before the first one, so pixels -5 to -1 belong to it
        // alone.
        QTest::newRow("a covering wider than the output") << 2 << 40 << QVector<int>{45} << BlendCurve::Linear << 2;
    }

    void blendedWeights()
    {
        QFETCH(int, outputs);
        QFETCH(int, length);
        QFETCH(QVector<int>, coverings);
        QFETCH(BlendCurve, curve);
        QFETCH(int, most);
        Covering::SeamTable table{};
        for (int seam = 0; seam < coverings.size(); ++seam)
            table[size_t(seam)] = coverings.at(seam);
        // With a covering longer than the output, the second output alone lights the pixels before
        // the first, and these need weight 1 inside what is nominally the overlap. The comparison
        // with the plain ramps is left out for such a row.
        const bool wider = *std::max_element(coverings.cbegin(), coverings.cend()) > length;
        const Blend blend = BlendOf(curve, 3.0, 2.2, 0, false);
        // The starts are worked out from these sums, so they must come from the same table as the
        // weights.
        const Covering::SeamTable sums = Covering::CoveringSums(table);
        // Maps rather than vectors, as a screen pixel can have a negative number when a covering
        // is wider than the output.
        QMap<int, double> total;  // by screen pixel
        QMap<int, int> lighting;  // outputs lighting it
        QVector<QVector<double>> weights;
        // Every output has to be added before anything is checked, since a pixel's total and its
        // count are complete only after the last output that reaches it.
        for (int index = 0; index < outputs; ++index) {
            weights.append(Covering::BlendedAxisWeights(blend, index, outputs, length, table));
            QCOMPARE(weights.last().size(), length);
            const int start = Covering::OutputStart(index, length, sums);
            for (int x = 0; x < length; ++x) {
                total[start + x] += weights.last().at(x);
                ++lighting[start + x];
            }
        }
        // Visits only pixels that some output lights. Those in a gap never enter the map, so they
        // are not expected to add up to one.
        for (auto it = total.cbegin(); it != total.cend(); ++it) {
            QVERIFY2(std::abs(it.value() - 1.0) < 1e-12,
                     qPrintable(QStringLiteral("screen pixel %1, lit by %2: %3")
                                    .arg(it.key()).arg(lighting.value(it.key())).arg(it.value(), 0, 'g', 17)));
        }
        // Makes sure the row really produces the overlap it is named for; otherwise the sums above
        // could hold without three or four outputs ever meeting.
        QCOMPARE(*std::max_element(lighting.cbegin(), lighting.cend()), most);
        for (int index = 0; index < outputs && !wider; ++index) {
            const QVector<double> ramps = Covering::AxisWeights(blend, index, outputs, length, table);
            const int start = Covering::OutputStart(index, length, sums);
            for (int x = 0; x < length; ++x) {
                // Pixels under three or more outputs are passed over because their plain ramps do
                // not add up to one. In the linear row with coverings of 30, screen pixel 25 has
                // ramps of about 0.483, 0.422 and 0.183, together 1.089, so its weights have to
                // differ from them.
                if (lighting.value(start + x) <= 2)
                    QVERIFY2(weights.at(index).at(x) == ramps.at(x), qPrintable(QStringLiteral("output %1, pixel %2")
                                                                                    .arg(index).arg(x)));
            }
        }
    }

    // The outputs, decoded to linear light and added up where they sit on
    // the screen, give the picture again.
    void simulatedWall_data()
    {
        QTest::addColumn<Wall>("wall");
        QTest::addColumn<Blend>("blend");
        // Whether some screen pixel is lit by exactly four outputs, as happens where a seam
        // between columns crosses one between rows.
        QTest::addColumn<bool>("corners");
        const Wall sideBySide{2, 1, QSize(64, 40), {20}, {}};
        const Wall stacked{1, 2, QSize(50, 48), {}, {17}};
        const Wall grid{3, 3, QSize(80, 60), {24, 40}, {16, 30}};
        const struct
        {
            const char* name;
            BlendCurve curve;
            double exponent;
            double gamma;
        } curves[] = {{"linear", BlendCurve::Linear, 2.0, 2.2},
                      {"smooth", BlendCurve::Smooth, 2.0, 1.8},
                      {"power 2", BlendCurve::Power, 2.0, 2.6},
                      {"power 3.5", BlendCurve::Power, 3.5, 2.2}};
        // Coverings wider than half an output: three outputs light one pixel.
        const Wall threeAtOnce{3, 1, QSize(40, 20), {30, 30}, {}};
        // Three outputs meet along both sides, so a pixel can lie under as many as nine. Four at
        // once still occurs where two columns cross two rows, hence the true for corners in its
        // rows.
        const Wall threeAtOnceBothWays{3, 3, QSize(40, 30), {30, 25}, {20, 20}};
        for (const auto& curve : curves) {
            // Black level 0, because a lift would add light the picture does not have, and no
            // masks, because the ramps must be in the files whose light is added up.
            const Blend blend = BlendOf(curve.curve, curve.exponent, curve.gamma, 0, false);
            // The curve's name is part of the row's name, which keeps the rows of different curves
            // apart in the test log.
            QTest::addRow("2 x 1, %s", curve.name) << sideBySide << blend << false;
            QTest::addRow("1 x 2, %s", curve.name) << stacked << blend << false;
            QTest::addRow("3 x 3, %s", curve.name) << grid << blend << true;
            QTest::addRow("3 x 1, three at once, %s", curve.name) << threeAtOnce << blend << false;
            QTest::addRow("3 x 3, three at once both ways, %s", curve.name) << threeAtOnceBothWays << blend << true;
        }
    }

    void simulatedWall()
    {
        QFETCH(Wall, wall);
        QFETCH(Blend, blend);
        QFETCH(bool, corners);
        Setup setup = WallSetup(wall);
        setup.blend = blend;
        const QSize screen = Covering::CoveredSize(setup);
        // A picture of the screen's size, placed one to one.
        const QImage picture = NoisePicture(screen);
        QTemporaryDir dir;
        const QMap<QString, QImage> files = Export(setup, picture, dir.path());
        // Catches an export that failed, which returns no files, before the loops below look them
        // up by name.
        QCOMPARE(files.size(), wall.columns * wall.rows);

        const int pixels = screen.width() * screen.height();
        // Three sums for each screen pixel, row after row, and one count for each pixel. Light has
        // to be added in linear values, so these are doubles from 0 to 1 and not the stored 0 to
        // 255.
        std::vector<double> light(size_t(pixels) * 3, 0.0);
        std::vector<int> lit(size_t(pixels), 0);
        for (int column = 0; column < wall.columns; ++column) {
            for (int row = 0; row < wall.rows; ++row) {
                const QImage output = files.value(Covering::OutputFileName(setup.prefix, column, row));
                QCOMPARE(output.size(), wall.output);
                const QPoint origin = Covering::OutputOrigin(setup, column, row);
                for (int y = 0; y < output.height(); ++y) {
                    for (int x = 0; x < output.width(); ++x) {
                        // Turns a pixel of one output into its index on the screen. This relies on
                        // origins that are not negative, which holds because these walls have no
                        // covering wider than an output.
                        const size_t at = size_t((origin.y() + y) * screen.width() + origin.x() + x);
                        ++lit[at];
                        for (int channel = 0; channel < 3; ++channel)
                            light[at * 3 + size_t(channel)] +=
                                std::pow(Channel(output.pixel(x, y), channel) / 255.0, blend.gamma);
                    }
                }
            }
        }
        int overlapped = 0;
        int cornerPixels = 0;
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                const size_t at = size_t(y * screen.width() + x);
                overlapped += lit[at] > 1 ? 1 : 0;
                cornerPixels += lit[at] == 4 ? 1 : 0;
                for (int channel = 0; channel < 3; ++channel) {
                    // Back from the sum to a stored value. A grey of 100 split evenly at gamma 2.2
                    // is about 72.97 and stored as 73 in both files; decoded, added and encoded
                    // again it comes to about 100.04.
                    const double shown = 255.0 * std::pow(light[at * 3 + size_t(channel)], 1.0 / blend.gamma);
                    const int expected = Channel(picture.pixel(x, y), channel);
                    // Alone, an output shows the picture as it is.
                    const double allowed = lit[at] > 1 ? 2.0 : 1e-6;
                    // The margin of 2 under an overlap is for the rounding to whole values in each
                    // file that adds its share. Where one output is alone there is no such loss,
                    // and only the noise of the two power functions is allowed.
                    if (std::abs(shown - expected) > allowed) {
                        QFAIL(qPrintable(QStringLiteral("screen pixel (%1, %2), channel %3, lit by %4: %5, not %6")
                                             .arg(x).arg(y).arg(channel).arg(lit[at]).arg(shown).arg(expected)));
                    }
                }
            }
        }
        // Without an overlapped pixel the comparison would have tested no ramp at all. The line
        // after it holds the wall to its four-fold corners, or to having none.
        QVERIFY(overlapped > 0);
        QCOMPARE(cornerPixels > 0, corners);
    }

    // Masks multiplied onto the files written beside them give the files
    // written without masks; the black level is in the files either way,
    // as a mask cannot add light.
    // Turned panels get their masks turned with their files: each file
    // and mask is its unturned self turned back, and the manifest says so.
    void turnedMasks()
    {
        Setup setup = WallSetup({2, 1, QSize(60, 40), {18}, {}});
        setup.blend = BlendOf(BlendCurve::Linear, 2.0, 2.2, 0, true);
        // Two outputs of 60 sharing 18 columns make a screen of 102 by 40, so the picture fits it
        // one to one.
        const QImage picture = NoisePicture(QSize(102, 40));
        QTemporaryDir plainDir;
        const QMap<QString, QImage> plain = Export(setup, picture, plainDir.path());
        // The only change between the two exports, so a difference between their files can come
        // from the turn alone.
        setup.outputRotation = 90;
        QTemporaryDir turnedDir;
        const QMap<QString, QImage> turned = Export(setup, picture, turnedDir.path());
        QCOMPARE(turned.keys(), plain.keys());
        // Two outputs and their two masks; the loop below checks both kinds the same way.
        QCOMPARE(turned.size(), 4);
        for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
            const QImage& frame = it.value();
            const QImage& file = turned.value(it.key());
            QCOMPARE(file.size(), frame.size().transposed());
            bool same = true;
            for (int y = 0; y < file.height() && same; ++y) {
                // A quarter turn against the clock: pixel (0, 0) of the turned file is (59, 0) of
                // the frame, its top right corner, and the frame's own (0, 0) ends up at the
                // bottom left.
                for (int x = 0; x < file.width() && same; ++x)
                    same = file.pixel(x, y) == frame.pixel(frame.width() - 1 - y, x);
            }
            QVERIFY2(same, qPrintable(it.key()));
        }
        for (const QJsonValue& entry : ReadManifest(turnedDir.path()).value("files").toArray())
            QCOMPARE(entry.toObject().value("rotation").toInt(), 90);
    }

    // A mask is made a band at a time, turned a slice at a time, and written
    // as it is made, yet its file is byte for byte the one Qt's writer gives
    // of the whole mask turned: for every turn, quality and a size of many
    // strips and chunks.
    void masksKeepTheBytesOfTheWholeMask_data()
    {
        QTest::addColumn<QSize>("output");
        QTest::addColumn<int>("degrees");
        // PNG loses nothing at any quality. The setting changes how hard the data is compressed,
        // and so the bytes of the file, which is what this test compares.
        QTest::addColumn<int>("quality");
        QTest::newRow("small, upright, quality 100") << QSize(60, 40) << 0 << 100;
        QTest::newRow("small, a quarter, quality 50") << QSize(60, 40) << 90 << 50;
        QTest::newRow("many strips, half a turn, quality 80") << QSize(700, 1300) << 180 << 80;
        QTest::newRow("many strips, three quarters, quality 100") << QSize(1100, 900) << 270 << 100;
        QTest::newRow("wide, a quarter, quality 65") << QSize(2400, 500) << 90 << 65;
    }

    void masksKeepTheBytesOfTheWholeMask()
    {
        QFETCH(QSize, output);
        QFETCH(int, degrees);
        QFETCH(int, quality);
        // Coverings follow from the output's size, so both kinds of seam exist at every size: 60
        // by 40 gives 20 and 10.
        Setup setup = WallSetup({2, 2, output, {output.width() / 3}, {output.height() / 4}});
        setup.blend = BlendOf(BlendCurve::Smooth, 2.0, 2.2, 6, true);
        setup.outputRotation = degrees;
        setup.quality = quality;
        // The picture need not match the screen, as only the masks are compared.
        const QImage picture = NoisePicture(QSize(90, 60));
        QTemporaryDir dir;
        const ExportReport report = ParallelExport::Export(Covering::ExportRequest(setup, picture, dir.path()));
        QVERIFY2(report.succeeded(), qPrintable(report.problems().join('\n')));

        // Planned from the same set-up and picture size as the export, so its outputs bring the
        // blend and file name of each mask to rebuild.
        const Covering::PictureCut cut(setup, picture.size());
        for (const Covering::PlannedOutput& planned : cut.plan().outputs) {
            QImage mask = Covering::BlendMask(planned.blend);
            QTransform turn;
            // QTransform turns clockwise for positive angles with y pointing down, so the minus
            // sign gives the turn against the clock. Fast transformation moves the pixels of a
            // right-angle turn without mixing their values.
            turn.rotate(-degrees);
            mask = mask.transformed(turn, Qt::FastTransformation);
            // The resolution is stored in the PNG, so it must be set as the exporter sets it or
            // the bytes differ although the pixels agree.
            mask.setDotsPerMeterX(ParallelExport::kDotsPerMeter);
            mask.setDotsPerMeterY(ParallelExport::kDotsPerMeter);
            QByteArray expected;
            QBuffer buffer(&expected);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "PNG");
            writer.setQuality(quality);
            QVERIFY(writer.write(mask));
            QFile file(dir.filePath(Covering::BlendMaskFileName(planned.fileName)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Compares whole files, so a difference in header, compression or order of chunks
            // fails just as a wrong pixel does.
            QVERIFY2(file.readAll() == expected, qPrintable(planned.fileName));
        }
    }

    void masks_data()
    {
        QTest::addColumn<int>("blackLevel");
        QTest::addColumn<bool>("transparent");
        QTest::newRow("black level 0") << 0 << false;
        QTest::newRow("black level 20") << 20 << false;
        QTest::newRow("transparent background") << 8 << true;
    }

    void masks()
    {
        QFETCH(int, blackLevel);
        QFETCH(bool, transparent);
        // The screen is 102 by 68. The picture of 90 by 60 leaves a border of background around
        // it, which has to come through the masks correctly as well.
        Setup setup = WallSetup({2, 2, QSize(60, 40), {18}, {12}});
        setup.blend = BlendOf(BlendCurve::Smooth, 2.0, 2.2, blackLevel, false);
        setup.transparent = transparent;
        // Smaller than the screen, so the background shows too.
        setup.sizeMode = Covering::SizeMode::Original;
        QImage picture = NoisePicture(QSize(90, 60));
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, 30, qRgba(200, 120, 40, 90)); // a half-transparent line
        // The reference: the same wall with the ramps in the files. Only the masks flag changes
        // before the second export.
        QTemporaryDir blendedDir;
        const QMap<QString, QImage> blended = Export(setup, picture, blendedDir.path());
        setup.blend.masks = true;
        QTemporaryDir maskedDir;
        const QMap<QString, QImage> masked = Export(setup, picture, maskedDir.path());
        QCOMPARE(blended.size(), 4);
        QCOMPARE(masked.size(), 8);
        // Each mask right after its file.
        QStringList names = QDir(maskedDir.path()).entryList({"*.png"}, QDir::Files, QDir::Name);
        // Sorted by name, a file comes just before its mask because "." sorts before "_".
        QCOMPARE(names, (QStringList{"wall_0_0.png", "wall_0_0_mask.png", "wall_0_1.png", "wall_0_1_mask.png",
                                     "wall_1_0.png", "wall_1_0_mask.png", "wall_1_1.png", "wall_1_1_mask.png"}));

        for (auto it = blended.cbegin(); it != blended.cend(); ++it) {
            const QImage file = masked.value(it.key());
            const QImage mask = masked.value(Covering::BlendMaskFileName(it.key()));
            QCOMPARE(mask.format(), QImage::Format_Grayscale8);
            QCOMPARE(mask.size(), file.size());
            // The side of the seam follows from the name: column 0 fades at its right edge, from x
            // = 42, and column 1 at its left, up to x = 17. Row 0 likewise fades from y = 28 and
            // row 1 up to y = 11.
            const bool left = it.key().startsWith(QLatin1String("wall_0_"));
            const bool top = it.key().endsWith(QLatin1String("_0.png"));
            int fading = 0;
            for (int y = 0; y < file.height(); ++y) {
                for (int x = 0; x < file.width(); ++x) {
                    const int m = qGray(mask.pixel(x, y));
                    const bool inStrip = (left ? x >= 60 - 18 : x < 18) || (top ? y >= 40 - 12 : y < 12);
                    // Outside the strips the mask must be pure white, or it would darken a part
                    // that no other output lights.
                    if (!inStrip)
                        QCOMPARE(m, 255);
                    fading += inStrip && m < 255 ? 1 : 0;
                    const QRgb pixel = file.pixel(x, y);
                    const QRgb expected = it.value().pixel(x, y);
                    // Fading scales the colours and leaves the alpha alone, so it must be equal in
                    // both exports, on the half-transparent line too.
                    QCOMPARE(qAlpha(pixel), qAlpha(expected));
                    for (int channel = 0; channel < 3; ++channel) {
                        // File, mask and blended file are each rounded to whole values, hence the
                        // margin of 1. At half the light and gamma 2.2 the mask is 186, so a value
                        // of 200 gives 145.88 where the blended file holds 146.
                        const double applied = Channel(pixel, channel) * m / 255.0;
                        if (std::abs(applied - Channel(expected, channel)) > 1.0) {
                            QFAIL(qPrintable(QStringLiteral("%1 (%2, %3): %4 x %5 / 255, not %6")
                                                 .arg(it.key()).arg(x).arg(y).arg(Channel(pixel, channel)).arg(m)
                                                 .arg(Channel(expected, channel))));
                        }
                    }
                }
            }
            // A mask that is white all over would pass the checks outside the strips, so each one
            // must fade somewhere.
            QVERIFY(fading > 0);
        }
    }

    // Outside every overlap the black level lifts each value; inside, the
    // ramp alone scales it.
    void blackLevel_data()
    {
        QTest::addColumn<int>("blackLevel");
        QTest::addColumn<int>("value");
        // 0 lifts to 64 and 255 stays 255, as the lift squeezes the range to 64 to 255. For the
        // mid grey, 30 + 225 * 128 / 255 is 142.94, stored as 143.
        QTest::newRow("black lifted") << 64 << 0;
        QTest::newRow("white stays") << 64 << 255;
        QTest::newRow("mid grey") << 30 << 128;
        QTest::newRow("none") << 0 << 77;
    }

    void blackLevel()
    {
        QFETCH(int, blackLevel);
        QFETCH(int, value);
        Setup setup = WallSetup({2, 1, QSize(20, 10), {4}, {}});
        // Gamma 2 makes the encoding of a weight a plain square root, which the expected value
        // below uses.
        setup.blend = BlendOf(BlendCurve::Linear, 2.0, 2.0, blackLevel, false);
        QImage picture(Covering::CoveredSize(setup), QImage::Format_ARGB32);
        picture.fill(qRgb(value, value, value));
        QTemporaryDir dir;
        const QImage output = Export(setup, picture, dir.path()).value(QStringLiteral("wall_0_0.png"));
        QVERIFY(!output.isNull());
        const int lifted = int(std::lround(blackLevel + (255 - blackLevel) * value / 255.0));
        // The overlap is the last 4 of 20 columns, so 15 is the last column that is lifted; 0
        // stands for the far side.
        QCOMPARE(output.pixel(0, 5), qRgb(lifted, lifted, lifted));
        QCOMPARE(output.pixel(15, 9), qRgb(lifted, lifted, lifted));
        // Pixel 17 of 20 is the second of the overlap: weight 1 - 1.5 / 4, gamma 2.
        const int ramped = int(std::lround(value * std::sqrt(1 - 1.5 / 4)));
        // No black level enters here: a grey of 128 becomes 128 * sqrt(0.625), about 101, even in
        // the row with a black level of 30.
        QCOMPARE(output.pixel(17, 3), qRgb(ramped, ramped, ramped));
    }

    // However many outputs overlap, the preview shows the files, each file
    // times its mask gives it, and the manifest's zones hold every pixel a
    // mask fades.
    void manyOverlapsEverywhere_data()
    {
        QTest::addColumn<Wall>("wall");
        QTest::addColumn<QList<QRect>>("firstZones");  // of output (0, 0)
        QTest::addColumn<QList<QRect>>("secondZones"); // of output (1, 0)
        // Columns start at 0, 10 and 20, rows at 0 and 10. The first output shares columns 10 to
        // 39 with its neighbour; the third starts at 20, inside that zone, and adds none of its
        // own. The middle output has a zone for each side, then the one below. All are in screen
        // pixels.
        QTest::newRow("three at once across, two down")
            << Wall{3, 2, QSize(40, 30), {30, 30}, {20}}
            << QList<QRect>{QRect(10, 0, 30, 30), QRect(0, 10, 40, 20)}
            << QList<QRect>{QRect(10, 0, 30, 30), QRect(20, 0, 30, 30), QRect(10, 10, 40, 20)};
        // The second output starts 5 pixels left of the first: they share 35 columns.
        QTest::newRow("a covering wider than the output")
            << Wall{2, 1, QSize(40, 20), {45}, {}} << QList<QRect>{QRect(0, 0, 35, 20)}
            << QList<QRect>{QRect(0, 0, 35, 20)};
    }

    void manyOverlapsEverywhere()
    {
        QFETCH(Wall, wall);
        QFETCH(QList<QRect>, firstZones);
        QFETCH(QList<QRect>, secondZones);
        Setup setup = WallSetup(wall);
        setup.blend = BlendOf(BlendCurve::Smooth, 2.0, 2.2, 0, false);
        const QImage picture = NoisePicture(QSize(120, 60));
        QTemporaryDir blendedDir;
        const QMap<QString, QImage> blended = Export(setup, picture, blendedDir.path());
        QCOMPARE(blended.size(), wall.columns * wall.rows);
        // The preview and the second export are made with masks, yet both are measured against the
        // export without them.
        setup.blend.masks = true;
        const Covering::Rendering shown(setup, picture);
        // Asking for cells of the output's own size keeps the previews unscaled, so they can be
        // compared pixel for pixel with the files.
        const Covering::Previews previews = Covering::RenderPreviews(shown, setup.outputSize, nullptr);
        QVERIFY(previews.complete);
        QTemporaryDir maskedDir;
        const QMap<QString, QImage> masked = Export(setup, picture, maskedDir.path());
        QCOMPARE(masked.size(), 2 * blended.size());

        // Gathers the zones by file name in the order of the manifest, which matters because the
        // lists are compared in order. An entry without a blend adds nothing.
        QMap<QString, QList<QRect>> zones;
        for (const QJsonValue& entry : ReadManifest(maskedDir.path()).value("files").toArray()) {
            const QJsonObject file = entry.toObject();
            for (const QJsonValue& zone : file.value("blend").toObject().value("zones").toArray()) {
                const QJsonObject rect = zone.toObject();
                zones[file.value("name").toString()].append(QRect(rect.value("x").toInt(), rect.value("y").toInt(),
                                                                  rect.value("width").toInt(),
                                                                  rect.value("height").toInt()));
            }
        }
        QCOMPARE(zones.value(QStringLiteral("wall_0_0.png")), firstZones);
        QCOMPARE(zones.value(QStringLiteral("wall_1_0.png")), secondZones);

        for (int index = 0; index < shown.count(); ++index) {
            // Preview cells follow the order of the plan's outputs, so one index serves both; the
            // files are found by the name made from column and row.
            const Covering::PlannedOutput& output = shown.plan().outputs.at(index);
            const QString name = Covering::OutputFileName(setup.prefix, output.column, output.row);
            QCOMPARE(previews.cells.at(index), blended.value(name));
            const QImage file = masked.value(name);
            const QImage mask = masked.value(Covering::BlendMaskFileName(name));
            const QPoint origin = Covering::OutputOrigin(setup, output.column, output.row);
            for (int y = 0; y < file.height(); ++y) {
                for (int x = 0; x < file.width(); ++x) {
                    const int m = qGray(mask.pixel(x, y));
                    // Zones are in screen pixels, so the output's origin is added to the file's
                    // own coordinates before looking. The test runs one way only: a pixel inside a
                    // zone may still be white, but a faded one outside fails.
                    bool inZone = false;
                    for (const QRect& zone : zones.value(name))
                        inZone = inZone || zone.contains(origin + QPoint(x, y));
                    if (!inZone && m != 255) {
                        QFAIL(qPrintable(QStringLiteral("%1 (%2, %3): mask %4 outside its zones")
                                             .arg(name).arg(x).arg(y).arg(m)));
                    }
                    for (int channel = 0; channel < 3; ++channel) {
                        const double applied = Channel(file.pixel(x, y), channel) * m / 255.0;
                        if (std::abs(applied - Channel(blended.value(name).pixel(x, y), channel)) > 1.0)
                            QFAIL(qPrintable(QStringLiteral("%1 (%2, %3): file times mask is not the blended file")
                                                 .arg(name).arg(x).arg(y)));
                    }
                }
            }
        }
    }

    // Over a transparent background the black level lifts what shows, never
    // the pixels nothing shows in: in the files, with masks and in the preview.
    void blackLevelLeavesTransparentPixels_data()
    {
        QTest::addColumn<bool>("masks");
        QTest::newRow("ramps in the files") << false;
        QTest::newRow("ramps in the masks") << true;
    }

    void blackLevelLeavesTransparentPixels()
    {
        QFETCH(bool, masks);
        // The screen is 2 * 40 - 8 = 72 columns wide, and a picture of 30 in its middle starts at
        // (72 - 30) / 2 = 21. The first output starts at 0, so its columns are also screen
        // columns.
        Setup setup = WallSetup({2, 1, QSize(40, 20), {8}, {}});
        setup.blend = BlendOf(BlendCurve::Linear, 2.0, 2.2, 20, masks);
        setup.transparent = true;
        setup.sizeMode = Covering::SizeMode::Original;
        // 30 of the screen's 72 columns, from column 21; its first column
        // fully transparent though it holds a colour, its second half so.
        QImage picture(30, 20, QImage::Format_ARGB32);
        // Black makes the lift plain to see and hides the ramp: 0 times any weight is 0, so the
        // expected values are the same with the ramps in the files or in the masks.
        picture.fill(qRgba(0, 0, 0, 255));
        for (int y = 0; y < picture.height(); ++y) {
            // Invisible but coloured: if the lift or the copying went by colour alone, this column
            // would show up as something other than empty.
            picture.setPixel(0, y, qRgba(90, 60, 30, 0));
            picture.setPixel(1, y, qRgba(0, 0, 0, 128));
        }
        QTemporaryDir dir;
        const QMap<QString, QImage> files = Export(setup, picture, dir.path());
        QCOMPARE(files.size(), masks ? 4 : 2);
        const Covering::Rendering rendering(setup, picture);
        const Covering::Previews previews = Covering::RenderPreviews(rendering, setup.outputSize, nullptr);
        QVERIFY(previews.complete);
        const QImage file = files.value(QStringLiteral("wall_0_0.png"));
        const QImage preview = previews.cells.at(0);
        // File and preview are held to the same exact values. Cell 0 is the output in column 0 and
        // row 0, the same one as the file.
        for (const QImage& image : {file, preview}) {
            QCOMPARE(image.size(), setup.outputSize);
            for (int y = 0; y < image.height(); ++y) {
                // Columns 0 to 21 show nothing; 22 half shows black, lifted,
                // 23 to 31 black lifted to 20, 32 to 39 the overlap, unlifted.
                for (int x = 0; x <= 21; ++x)
                    QCOMPARE(image.pixel(x, y), qRgba(0, 0, 0, 0));
                // The half-transparent column is lifted in colour only and keeps its alpha of 128.
                QCOMPARE(image.pixel(22, y), qRgba(20, 20, 20, 128));
                QCOMPARE(image.pixel(31, y), qRgba(20, 20, 20, 255));
                QCOMPARE(image.pixel(32, y), qRgba(0, 0, 0, 255));
            }
        }
    }

    // What the preview shows is the wall: with masks, the files with their
    // masks applied.
    void previews_data()
    {
        QTest::addColumn<bool>("masks");
        QTest::newRow("ramps in the files") << false;
        QTest::newRow("ramps in the masks") << true;
    }

    void previews()
    {
        QFETCH(bool, masks);
        Setup setup = WallSetup({3, 2, QSize(40, 30), {10, 6}, {8}});
        setup.blend = BlendOf(BlendCurve::Power, 2.5, 2.2, 10, false);
        const QImage picture = NoisePicture(Covering::CoveredSize(setup));
        // Rendered with the ramps in the files, whatever the row says; this is the picture the
        // wall shows. The masks flag is set only afterwards, for the rendering that is previewed.
        const Covering::Rendering files(setup, picture);
        setup.blend.masks = masks;
        const Covering::Rendering shown(setup, picture);
        const Covering::Previews previews = Covering::RenderPreviews(shown, setup.outputSize, nullptr);
        QVERIFY(previews.complete);
        for (int index = 0; index < files.count(); ++index)
            QCOMPARE(previews.cells.at(index), files.render(index));
    }

    void configurationRoundTrip_data()
    {
        QTest::addColumn<Blend>("blend");
        QTest::newRow("off, as started") << Blend();
        QTest::newRow("on, linear") << BlendOf(BlendCurve::Linear, 2.0, 2.2, 0, false);
        QTest::newRow("power with masks") << BlendOf(BlendCurve::Power, 3.25, 1.8, 12, true);
        // The highest values a set-up may hold: exponent 4, gamma 3 and black level 64, the same
        // limits that configurationMembers expects for values beyond them.
        QTest::newRow("smooth, limits") << BlendOf(BlendCurve::Smooth, 4.0, 3.0, 64, false);
        // Off but not as started, so its values must be written and come back rather than be
        // dropped with the flag.
        Blend offKeepingValues = BlendOf(BlendCurve::Power, 1.0, 1.0, 5, true);
        offKeepingValues.enabled = false;
        QTest::newRow("off, other values kept") << offKeepingValues;
    }

    void configurationRoundTrip()
    {
        QFETCH(Blend, blend);
        Setup setup;
        setup.blend = blend;
        QJsonObject root;
        Covering::WriteConfiguration(setup, root);
        // Through the file's text, as a saved set-up is read back.
        root = QJsonDocument::fromJson(QJsonDocument(root).toJson()).object();
        Setup current;
        // The set-up in use before reading differs from the rows, so a value that was carried over
        // instead of read would show. For the untouched blend the members are absent, and reading
        // must still give the defaults.
        current.blend = BlendOf(BlendCurve::Smooth, 3.0, 2.5, 40, true);
        const Covering::ReadOutcome read = Covering::ReadConfiguration(root, current, NoPicture);
        QCOMPARE(read.setup.blend, blend);
        // A set-up that never touched blending is written as before.
        QCOMPARE(root.contains(QStringLiteral("IsBlendEnabled")), blend != Blend());
    }

    void configurationMembers_data()
    {
        QTest::addColumn<QJsonObject>("members");
        // Members are strings, numbers and flags included. The expected blends show the rules: a
        // missing or unusable value falls back to its default, and one outside its range moves to
        // the nearest limit.
        QTest::addColumn<Blend>("expected");
        const QJsonObject all{{"IsBlendEnabled", "1"},  {"BlendCurve", "power"},     {"BlendExponent", "2.5"},
                              {"BlendGamma", "2.4"},    {"BlendBlackLevel", "16"}, {"IsBlendMaskWritten", "1"}};
        QTest::newRow("every member") << all << BlendOf(BlendCurve::Power, 2.5, 2.4, 16, true);
        QTest::newRow("none: off") << QJsonObject() << Blend();
        QTest::newRow("on alone") << QJsonObject{{"IsBlendEnabled", "1"}}
                                  << BlendOf(BlendCurve::Linear, 2.0, 2.2, 0, false);
        QTest::newRow("unknown curve")
            << QJsonObject{{"IsBlendEnabled", "1"}, {"BlendCurve", "cubic"}} << BlendOf(BlendCurve::Linear, 2.0, 2.2, 0, false);
        // The curve's name is read without regard to case.
        QTest::newRow("curve in capitals")
            << QJsonObject{{"IsBlendEnabled", "1"}, {"BlendCurve", "Smooth"}} << BlendOf(BlendCurve::Smooth, 2.0, 2.2, 0, false);
        QTest::newRow("above the ranges")
            << QJsonObject{{"IsBlendEnabled", "1"}, {"BlendExponent", "9"}, {"BlendGamma", "3.5"}, {"BlendBlackLevel", "300"}}
            << BlendOf(BlendCurve::Linear, 4.0, 3.0, 64, false);
        // Exponent and gamma stop at 1, the black level at 0.
        QTest::newRow("below the ranges")
            << QJsonObject{{"IsBlendEnabled", "1"}, {"BlendExponent", "0.2"}, {"BlendGamma", "-1"}, {"BlendBlackLevel", "-4"}}
            << BlendOf(BlendCurve::Linear, 1.0, 1.0, 0, false);
        // Values are rounded to two decimals: 2.3456 becomes 2.35 and 1.999 becomes 2.0.
        QTest::newRow("more decimals than the boxes")
            << QJsonObject{{"IsBlendEnabled", "1"}, {"BlendExponent", "2.3456"}, {"BlendGamma", "1.999"}}
            << BlendOf(BlendCurve::Linear, 2.35, 2.0, 0, false);
        // "nan" needs its own care, since Qt's conversion to double accepts that text; here it
        // must count as no number and leave the default gamma.
        QTest::newRow("no numbers") << QJsonObject{{"IsBlendEnabled", "1"}, {"BlendExponent", "steep"}, {"BlendGamma", "nan"}}
                                    << BlendOf(BlendCurve::Linear, 2.0, 2.2, 0, false);
        // A JSON number 1 does not switch blending on, as only strings are read, and the gamma
        // beside it is ignored as well.
        QTest::newRow("numbers that are not strings")
            << QJsonObject{{"IsBlendEnabled", 1}, {"BlendGamma", 2.4}} << Blend();
    }

    void configurationMembers()
    {
        QFETCH(QJsonObject, members);
        QFETCH(Blend, expected);
        Setup current;
        // Other values than the rows expect, so a member that is absent must give its default and
        // not what the current set-up holds.
        current.blend = BlendOf(BlendCurve::Smooth, 3.0, 2.5, 40, true);
        QCOMPARE(Covering::ReadConfiguration(members, current, NoPicture).setup.blend, expected);
    }

    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // At least one decimal is kept, even for a whole number, and a second only where it is
        // needed.
        QTest::newRow("whole") << 2.0 << "2.0";
        QTest::newRow("one decimal") << 2.2 << "2.2";
        QTest::newRow("two decimals") << 3.25 << "3.25";
    }

    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(Covering::BlendNumberText(value), text);
    }

    // Each file names its zones on the screen and the blend's values; each
    // mask is listed beside its file.
    void manifest()
    {
        Setup setup = WallSetup({2, 2, QSize(100, 50), {20}, {10}});
        setup.blend = BlendOf(BlendCurve::Power, 3.0, 2.4, 6, true);
        QTemporaryDir dir;
        QCOMPARE(Export(setup, NoisePicture(QSize(180, 90)), dir.path()).size(), 8);
        const QJsonArray files = ReadManifest(dir.path()).value("files").toArray();
        QCOMPARE(files.size(), 8);
        const QJsonObject first = files.at(0).toObject();
        QCOMPARE(first.value("name").toString(), QStringLiteral("wall_0_0.png"));
        const QJsonObject blend = first.value("blend").toObject();
        QCOMPARE(blend.value("curve").toString(), QStringLiteral("power"));
        QCOMPARE(blend.value("exponent").toDouble(), 3.0);
        QCOMPARE(blend.value("gamma").toDouble(), 2.4);
        QCOMPARE(blend.value("blackLevel").toInt(), 6);
        QCOMPARE(blend.value("mask").toString(), QStringLiteral("wall_0_0_mask.png"));
        // The first output covers (0, 0) to (99, 49). Its zones are the 20 columns shared with the
        // right neighbour over its full height, then the 10 rows shared with the one below over
        // its full width.
        QCOMPARE(blend.value("zones").toArray(),
                 (QJsonArray{RectJson(QRect(80, 0, 20, 50)), RectJson(QRect(0, 40, 100, 10))}));
        const QJsonObject mask = files.at(1).toObject();
        QCOMPARE(mask.value("name").toString(), QStringLiteral("wall_0_0_mask.png"));
        QCOMPARE(mask.value("maskOf").toString(), QStringLiteral("wall_0_0.png"));
        // A mask is shown over the same part of the screen as its file, so both have the same
        // rectangle.
        QCOMPARE(mask.value("screenRect").toObject(), RectJson(QRect(0, 0, 100, 50)));
        // Each output takes two entries, file then mask, so the fourth output's file is entry 6.
        const QJsonObject last = files.at(6).toObject();
        QCOMPARE(last.value("name").toString(), QStringLiteral("wall_1_1.png"));
        // This output starts at (80, 40), and its zones are given in screen pixels from there, not
        // from its own corner.
        QCOMPARE(last.value("blend").toObject().value("zones").toArray(),
                 (QJsonArray{RectJson(QRect(80, 40, 20, 50)), RectJson(QRect(80, 40, 100, 10))}));

        // Off, the files carry no blend.
        setup.blend.enabled = false;
        QTemporaryDir plainDir;
        // Four files and not eight: the masks flag is still set, but with blending off no mask is
        // written.
        QCOMPARE(Export(setup, NoisePicture(QSize(180, 90)), plainDir.path()).size(), 4);
        for (const QJsonValue& file : ReadManifest(plainDir.path()).value("files").toArray())
            QVERIFY(!file.toObject().contains("blend"));
    }
};

// Starts a QCoreApplication without any window system, which is enough because QImage and the PNG
// reader and writer work without one. The include below brings in the code moc generates for the
// Q_OBJECT class defined in a source file.
QTEST_GUILESS_MAIN(TestEngineBlend)
#include "tst_engine_blend.moc"
