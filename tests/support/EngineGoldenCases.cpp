/*
 * Supplies what golden record tests share: hand-written documents, pictures, and the means to look
 * up and compare recorded JSON. The document texts carry $DIR, which Expanded turns into a real
 * folder and Placeheld puts back, so that text can be compared whatever folder a run uses.
 * RecordedStates indexes a record by document name, and JsonDifferences walks a recorded value
 * beside a current one and appends a line wherever they part. The names in the document table are
 * therefore keys: renaming a case without its record breaks the lookup.
 */
#include "support/EngineGoldenCases.h"

#include "support/EngineTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace GoldenCases {

// Numbers are written as JSON numbers, and i_Color goes in as given, without a check that it names
// a colour.
QJsonObject CanvasOutput(int i_ID, const QString& i_Label, const QRect& i_Rect,
                         const QString& i_Color)
{
    return {{"ID", i_ID}, {"Label", i_Label}, {"PosX", i_Rect.x()}, {"PosY", i_Rect.y()},
            {"Width", i_Rect.width()}, {"Height", i_Rect.height()}, {"Color", i_Color}};
}


// Both variants start from the same pattern, so outside the middle block they have the same
// colours.
QImage Picture(const QSize& i_Size, bool i_Translucent)
{
    QImage image = TestSupport::MakePatternImage(i_Size.width(), i_Size.height());
    // RGB32 has no alpha channel, so the opaque picture differs from the translucent one in format
    // too, not just in its pixel values.
    if (!i_Translucent)
        return image.convertToFormat(QImage::Format_RGB32);
    // The block is the middle half of the height and the middle third of the width, in
    // whole-number division: 90 x 60 gives rows 15 to 44 and columns 30 to 59. A picture one pixel
    // wide or high gets no block.
    for (int y = i_Size.height() / 4; y < i_Size.height() * 3 / 4; ++y) {
        for (int x = i_Size.width() / 3; x < i_Size.width() * 2 / 3; ++x) {
            const QRgb pixel = image.pixel(x, y);
            // The mask wraps the sum into 0 to 255: at (30, 15) it is 870 + 165 = 1035, which
            // gives alpha 11. As 29 is odd, 256 columns in a row would hit each alpha once. The
            // pattern is ARGB32, not premultiplied, so a pixel keeps its colour even under alpha
            // 0.
            image.setPixel(x, y, qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), (x * 29 + y * 11) & 0xff));
        }
    }
    return image;
}

// i_Text is taken by value, so the replacement works on a copy and the caller's text keeps its
// $DIR. The folder goes in without JSON escaping, so for a document it must hold no quotes or
// backslashes; a path with forward slashes meets that.
QByteArray Expanded(QByteArray i_Text, const QString& i_Dir)
{
    return i_Text.replace(kDir.toUtf8(), i_Dir.toUtf8());
}

// A plain byte match: with i_Dir "/tmp/x", "/tmp/x/note.txt" becomes "$DIR/note.txt". A path that
// spells the same folder in another way stays as it is, so i_Dir must be written as it appears in
// the text.
QByteArray Placeheld(QByteArray i_Text, const QString& i_Dir)
{
    return i_Text.replace(i_Dir.toUtf8(), kDir.toUtf8());
}

namespace {

// Documents are written with ' for " to keep them readable.
QByteArray Doc(const char* i_Text)
{
    // Every ' is turned, inside values too, so a document passed through here cannot contain an
    // apostrophe.
    return QByteArray(i_Text).replace('\'', '"');
}

// Makes i_Count overlapping outputs, each 10 further right and 5 further down than the one before,
// with ids equal to their index and distinct labels. The twentieth sits at (190, 95) and ends
// before (230, 125), well inside the 480 x 400 screen of the document that uses it.
QByteArray CanvasOutputs(int i_Count)
{
    QJsonArray outputs;
    for (int i = 0; i < i_Count; ++i)
        outputs.append(CanvasOutput(i, QStringLiteral("O%1").arg(i), {i * 10, i * 5, 40, 30}));
    return QJsonDocument(outputs).toJson(QJsonDocument::Compact);
}

} // namespace

// Texts are returned with $DIR still in them, so they need Expanded before the paths mean
// anything. Some documents are not JSON or have no object at the root, so code that uses the table
// must not count on a successful parse. Names must stay unique, since RecordedStates keeps one
// state per name.
QVector<DocumentCase> DocumentCases()
{
    // The list is generated with double quotes while the text around it uses single ones; the
    // replace() in the table turns the latter and leaves the list untouched. The count of 20 is
    // written twice, here and in the call, and both must change together.
    QByteArray twenty = "{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 480, 'ScreenV': 400, "
                              "'OutputCount': 20, 'Outputs': " + CanvasOutputs(20) + "}}";
    // Each row is name, before, document; four rows fill before, to start from a page that already
    // holds values. Covering members are normally text and canvas members typed, which the
    // wrong-type rows mix up. Several values sit right at a boundary: the output Edge starts at
    // (480, 400), just past the last pixel (479, 399) of its screen, and Left and left differ only
    // in case. In the row with ids out of place, the ids 0, 2, 2, 3 hold both a gap and a
    // duplicate.
    return {
        {"empty document", {}, Doc("{}")},
        {"not JSON", {}, Doc("ScreenW=4")},
        {"root is an array", {}, Doc("[1, 2]")},
        {"covering members of the wrong types", {},
         Doc("{'PicturePath': '$DIR/stage.v1.png', 'ScreenW': 3, 'ScreenH': '2', 'OutputW': 64.5, 'OutputH': '36', "
             "'IsFullScreen': true, 'IsOriginalSize': '1', 'IsCentered': '1', 'PictureQuality': 70, "
             "'OutputFilePrefix': 12, 'CoveringHorizontal1': [5], 'BackgroundColor': 255, 'IsCropped': {}}")},
        {"covering with a picture only", {}, Doc("{'PicturePath': '$DIR/stage.v1.png'}")},
        {"covering values out of range", {},
         Doc("{'PicturePath': '$DIR/stage.v1.png', 'ScreenW': '99', 'ScreenH': '-3', 'OutputW': '0', "
             "'OutputH': '999999', 'IsCustomSize': '1', 'IsCustomPosition': '1', 'CustomSizeWidth': '-50', "
             "'CustomSizeHeight': '999999', 'CustomPosWidth': '-999999', 'CustomPosHeight': '999999', "
             "'IsCropped': '1', 'CropLeft': '500', 'CropRight': '-1', 'CropTop': '60', 'CropBottom': '60', "
             "'CoveringHorizontal1': '99999', 'CoveringVertical1': '-99999', 'PictureQuality': '49'}")},
        {"covering quality above the slider", {},
         Doc("{'PicturePath': '$DIR/stage.v1.png', 'PictureQuality': '120'}")},
        {"covering numbers written oddly", {},
         Doc("{'PicturePath': '$DIR/stage.v1.png', 'ScreenW': ' 3', 'ScreenH': '2.0', 'OutputW': '0x40', "
             "'OutputH': '+36', 'IsFullScreen': 'true', 'IsOriginalSize': '01', 'IsCentered': '1 ', "
             "'CropLeft': '1e2', 'IsCropped': '1', 'PictureQuality': '٧٠'}")},
        {"covering 8 x 4 read into a page at 4 x 6", Doc("{'ScreenW': '4', 'ScreenH': '6'}"),
         Doc("{'ScreenW': '8', 'ScreenH': '4'}")},
        {"covering 4 x 6 read into a page at 8 x 4", Doc("{'ScreenW': '8', 'ScreenH': '4'}"),
         Doc("{'ScreenW': '4', 'ScreenH': '6'}")},
        {"covering every size and position mode at once", {},
         Doc("{'PicturePath': '$DIR/stage.v1.png', 'IsFullScreen': '1', 'IsOriginalSize': '1', 'IsCustomSize': '1', "
             "'IsCentered': '1', 'IsCustomPosition': '1', 'CustomSizeWidth': '300', 'CustomPosWidth': '7'}")},
        {"covering no size or position mode", {},
         Doc("{'PicturePath': '$DIR/stage.v1.png', 'IsFullScreen': '0', 'CustomSizeWidth': '300', "
             "'CustomPosWidth': '7'}")},
        {"covering custom size with the lock", {},
         Doc("{'PicturePath': '$DIR/stage.v1.png', 'IsCustomSize': '1', 'IsCentered': '1', 'IsImgSizeLocked': '1', "
             "'CustomSizeWidth': '300', 'CustomSizeHeight': '200'}")},
        {"covering All buttons with seam values", {},
         Doc("{'PicturePath': '$DIR/stage.v1.png', 'ScreenW': '4', 'ScreenH': '3', 'IsCoveringHorizontal': '1', "
             "'IsCoveringVertical': '1', 'CoveringHorizontal1': '5', 'CoveringHorizontal2': '-6', "
             "'CoveringHorizontal3': '7', 'CoveringVertical1': '8', 'CoveringVertical2': '-9'}")},
        {"covering seam values beyond the grid", {},
         Doc("{'PicturePath': '$DIR/stage.v1.png', 'ScreenW': '2', 'ScreenH': '1', 'CoveringHorizontal1': '4', "
             "'CoveringHorizontal5': '40', 'CoveringVertical3': '-30'}")},
        {"covering seam values without a picture", {},
         Doc("{'ScreenW': '3', 'CoveringHorizontal1': '4', 'IsCropped': '1', 'CropLeft': '5'}")},
        {"covering picture missing", {},
         Doc("{'PicturePath': '$DIR/missing.png', 'ScreenW': '2', 'IsCropped': '1', 'CropLeft': '5', "
             "'CoveringHorizontal1': '4'}")},
        {"covering picture that is a text file", {}, Doc("{'PicturePath': '$DIR/note.txt', 'ScreenW': '2'}")},
        {"covering refused prefix and a named colour", {},
         Doc("{'PicturePath': '$DIR/stage.v1.png', 'OutputFilePrefix': '../up', 'BackgroundColor': 'red'}")},
        {"covering invalid colour", {},
         Doc("{'PicturePath': '$DIR/stage.v1.png', 'IsColorBackground': '1', 'BackgroundColor': '#12345'}")},
        {"canvas members of the wrong types", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': '640', 'ScreenV': 360.7, "
             "'IsFullScreen': '1', 'IsCentered': 1, 'PictureQuality': '80', 'OutputFilePrefix': 3, "
             "'OutputCount': '2', 'Outputs': [{'ID': 0, 'Label': 'A', 'PosX': '5', 'PosY': 6.6, 'Width': 50, "
             "'Height': 40}]}}")},
        {"canvas page that is not an object", {}, Doc("{'CanvasPage': [1, 2], 'ScreenW': '2'}")},
        {"canvas outputs that are not a list", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'OutputCount': 2, 'Outputs': {'ID': 0}}}")},
        {"canvas with twenty outputs", {}, twenty.replace('\'', '"')},
        {"canvas output count beyond the list", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 480, 'ScreenV': 400, 'OutputCount': 5, "
             "'Outputs': [{'ID': 0, 'Label': 'A', 'PosX': 0, 'PosY': 0, 'Width': 40, 'Height': 30}, "
             "{'ID': 1, 'Label': 'B', 'PosX': 40, 'PosY': 0, 'Width': 40, 'Height': 30}]}}")},
        {"canvas output count short of the list", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 480, 'ScreenV': 400, 'OutputCount': 1, "
             "'Outputs': [{'ID': 0, 'Label': 'A', 'PosX': 0, 'PosY': 0, 'Width': 40, 'Height': 30}, "
             "{'ID': 1, 'Label': 'B', 'PosX': 40, 'PosY': 0, 'Width': 40, 'Height': 30}]}}")},
        {"canvas ids out of place", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 480, 'ScreenV': 400, 'OutputCount': 4, "
             "'OutputIndexSelected': 2, 'Outputs': ["
             "{'ID': 0, 'Label': 'A', 'PosX': 0, 'PosY': 0, 'Width': 40, 'Height': 30}, "
             "{'ID': 2, 'Label': 'C', 'PosX': 80, 'PosY': 0, 'Width': 40, 'Height': 30}, "
             "{'ID': 2, 'Label': 'D', 'PosX': 120, 'PosY': 0, 'Width': 40, 'Height': 30}, "
             "{'ID': 3, 'Label': 'E', 'PosX': 160, 'PosY': 0, 'Width': 40, 'Height': 30}]}}")},
        {"canvas refused, empty and clashing labels", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 480, 'ScreenV': 400, 'OutputCount': 5, "
             "'OutputLabel': 'a/b', 'Outputs': ["
             "{'ID': 0, 'Label': 'a/b', 'PosX': 0, 'PosY': 0, 'Width': 40, 'Height': 30}, "
             "{'ID': 1, 'Label': '', 'PosX': 40, 'PosY': 0, 'Width': 40, 'Height': 30}, "
             "{'ID': 2, 'Label': 'Left', 'PosX': 80, 'PosY': 0, 'Width': 40, 'Height': 30}, "
             "{'ID': 3, 'Label': 'left', 'PosX': 120, 'PosY': 0, 'Width': 40, 'Height': 30}, "
             "{'ID': 4, 'Label': '..', 'PosX': 160, 'PosY': 0, 'Width': 40, 'Height': 30}]}}")},
        {"canvas outputs beyond the screen", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 480, 'ScreenV': 400, 'OutputCount': 6, "
             "'Outputs': ["
             "{'ID': 0, 'Label': 'Far', 'PosX': 5000, 'PosY': 5000, 'Width': 40, 'Height': 30}, "
             "{'ID': 1, 'Label': 'Negative', 'PosX': -20, 'PosY': -10, 'Width': 40, 'Height': 30}, "
             "{'ID': 2, 'Label': 'Empty', 'PosX': 10, 'PosY': 10, 'Width': 0, 'Height': 0}, "
             "{'ID': 3, 'Label': 'Tall', 'PosX': 10, 'PosY': 10, 'Width': 40, 'Height': 99999}, "
             "{'ID': 4, 'Label': 'Edge', 'PosX': 480, 'PosY': 400, 'Width': 40, 'Height': 30}, "
             "{'ID': 5, 'Label': 'Inverted', 'PosX': 50, 'PosY': 50, 'Width': -40, 'Height': -30}]}}")},
        {"canvas colours", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 480, 'ScreenV': 400, 'OutputCount': 3, "
             "'IsColorBackground': true, 'BackgroundColor': '#12345', 'Outputs': ["
             "{'ID': 0, 'Label': 'A', 'PosX': 0, 'PosY': 0, 'Width': 40, 'Height': 30, 'Color': 'nope'}, "
             "{'ID': 1, 'Label': 'B', 'PosX': 40, 'PosY': 0, 'Width': 40, 'Height': 30, 'Color': '#00ff00'}, "
             "{'ID': 2, 'Label': 'C', 'PosX': 80, 'PosY': 0, 'Width': 40, 'Height': 30, 'Color': '#00FF00'}]}}")},
        {"canvas screen out of range", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 0, 'ScreenV': 99999, 'OutputCount': 1, "
             "'Outputs': [{'ID': 0, 'Label': 'A', 'PosX': 10, 'PosY': 40000, 'Width': 40, 'Height': 30}]}}")},
        {"canvas without a picture", {},
         Doc("{'CanvasPage': {'ScreenH': 480, 'ScreenV': 400, 'IsCropped': true, 'CropLeft': 5, 'OutputCount': 1, "
             "'Outputs': [{'ID': 0, 'Label': 'A', 'PosX': 10, 'PosY': 10, 'Width': 40, 'Height': 30}]}}")},
        {"canvas picture missing", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/missing.png', 'ScreenH': 480, 'ScreenV': 400, 'OutputCount': 1, "
             "'Outputs': [{'ID': 0, 'Label': 'A', 'PosX': 10, 'PosY': 10, 'Width': 40, 'Height': 30}]}}")},
        {"canvas selected output out of range", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'OutputCount': 2, 'OutputIndexSelected': 7, "
             "'Outputs': [{'ID': 0, 'Label': 'A', 'PosX': 0, 'PosY': 0, 'Width': 40, 'Height': 30}, "
             "{'ID': 1, 'Label': 'B', 'PosX': 40, 'PosY': 0, 'Width': 40, 'Height': 30}]}}")},
        {"canvas crop beyond the picture", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 480, 'ScreenV': 400, 'IsCropped': true, "
             "'CropLeft': 90, 'CropRight': 90, 'CropTop': -5, 'CropBottom': 70}}")},
        {"canvas every size and position mode at once", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'IsFullScreen': true, 'IsOriginalSize': true, "
             "'IsCustomSize': true, 'IsCentered': true, 'IsCustomPosition': true, 'CustomSizeWidth': 300, "
             "'CustomPosWidth': 7}}")},
        {"canvas custom values out of range", {},
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 480, 'ScreenV': 400, "
             "'IsCustomSize': true, 'IsCustomPosition': true, 'CustomSizeWidth': -5, 'CustomSizeHeight': 99999, "
             "'CustomPosWidth': -99999, 'CustomPosHeight': 99999, 'PictureQuality': 10, 'IsImgSizeLocked': true}}")},
        {"canvas read into a page with outputs",
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 1000, 'ScreenV': 800, 'OutputCount': 3, "
             "'Outputs': [{'ID': 0, 'Label': 'A', 'PosX': 900, 'PosY': 700, 'Width': 100, 'Height': 100}, "
             "{'ID': 1, 'Label': 'B', 'PosX': 0, 'PosY': 0, 'Width': 500, 'Height': 400}, "
             "{'ID': 2, 'Label': 'C', 'PosX': 10, 'PosY': 10, 'Width': 20, 'Height': 20}]}}"),
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 400, 'ScreenV': 400, 'OutputCount': 1, "
             "'Outputs': [{'ID': 0, 'Label': 'Only', 'PosX': 350, 'PosY': 350, 'Width': 100, 'Height': 100}]}}")},
        {"canvas without outputs read into a page with outputs",
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 1000, 'ScreenV': 800, 'OutputCount': 1, "
             "'Outputs': [{'ID': 0, 'Label': 'A', 'PosX': 900, 'PosY': 700, 'Width': 100, 'Height': 100}]}}"),
         Doc("{'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 400, 'ScreenV': 400}}")},
        {"both pages in one document", {},
         Doc("{'Version': '1.0', 'PicturePath': '$DIR/stage.v1.png', 'ScreenW': '2', 'ScreenH': '2', "
             "'OutputW': '64', 'OutputH': '48', 'IsOriginalSize': '1', 'IsCentered': '1', "
             "'CanvasPage': {'PicturePath': '$DIR/stage.v1.png', 'ScreenH': 480, 'ScreenV': 400, 'IsOriginalSize': true, "
             "'IsCentered': true, 'OutputCount': 1, "
             "'Outputs': [{'ID': 0, 'Label': 'A', 'PosX': 0, 'PosY': 0, 'Width': 64, 'Height': 48}]}}")},
    };
}

// An empty map means that the file could not be opened or held no usable rows; the two are not
// told apart, so a caller has to check that the name it wants is there.
QMap<QString, QJsonObject> RecordedStates(const QString& i_Path)
{
    QMap<QString, QJsonObject> states;
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly))
        return states;
    // Each step yields an empty value when the one before it fails, so malformed JSON or a missing
    // "documents" ends as an empty array, not as an error.
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).object().value("documents").toArray();
    // insert() overwrites, so of two rows with one name the later stays. A row without a name
    // lands under the empty string.
    for (const QJsonValue& row : rows)
        states.insert(row.toObject().value("name").toString(), row.toObject());
    return states;
}

// Calls itself for each member or element, with the path grown by one step. With i_Path "root",
// recorded {"a":[1,2]} and now {"a":[1,3]} give "root.a[1]: recorded 2, now 3". Lines are appended
// and o_Lines is not cleared, so one list can gather several comparisons; it must not be null.
void JsonDifferences(const QString& i_Path, const QJsonValue& i_Recorded, const QJsonValue& i_Now, QStringList* o_Lines)
{
    // The comparison is deep, so equal subtrees end here and add no lines.
    if (i_Recorded == i_Now)
        return;
    if (i_Recorded.isObject() && i_Now.isObject()) {
        const QJsonObject recorded = i_Recorded.toObject();
        const QJsonObject now = i_Now.toObject();
        // Keys from both sides are needed to catch members that were added as well as dropped. One
        // present in both would be reported twice without removeDuplicates(), and the sort gives
        // the lines a fixed order.
        QStringList keys = recorded.keys() + now.keys();
        keys.removeDuplicates();
        keys.sort();
        // value() gives an undefined value for a key that one side lacks; that is neither object
        // nor array, so the call goes on to the line at the end.
        for (const QString& key : qAsConst(keys))
            JsonDifferences(i_Path + QLatin1Char('.') + key, recorded.value(key), now.value(key), o_Lines);
        return;
    }
    if (i_Recorded.isArray() && i_Now.isArray()) {
        const QJsonArray recorded = i_Recorded.toArray();
        const QJsonArray now = i_Now.toArray();
        // Runs to the longer length, and at() past the end gives an undefined value, so surplus
        // elements are reported as absent on the other side. Elements are matched by index alone:
        // one inserted at the front shifts all the later ones.
        for (int i = 0; i < qMax(recorded.size(), now.size()); ++i)
            JsonDifferences(QStringLiteral("%1[%2]").arg(i_Path).arg(i), recorded.at(i), now.at(i), o_Lines);
        return;
    }
    const auto text = [](const QJsonValue& i_Value) {
        // JSON has no text for an undefined value, so it is named here and stays distinct from a
        // recorded null.
        if (i_Value.isUndefined())
            return QStringLiteral("absent");
        // A QJsonDocument takes only an array or an object at its top, so the value is wrapped and
        // the brackets cut off again: [2] becomes 2. Strings keep their quotes, which shows a
        // change from 2 to "2".
        return QString::fromUtf8(QJsonDocument(QJsonArray{i_Value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    // One arg() call fills in all three texts at once, so a %2 inside a value is not taken for a
    // place marker.
    o_Lines->append(QStringLiteral("%1: recorded %2, now %3").arg(i_Path, text(i_Recorded), text(i_Now)));
}

} // namespace GoldenCases
