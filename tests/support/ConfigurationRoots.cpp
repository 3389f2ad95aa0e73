/*
 * Builds JSON roots of set-ups from fixed defaults, over which the caller's members are then laid.
 * Covering values sit as text directly at the root, while canvas values are typed and sit one
 * level down, under CanvasPage.
 */
#include "support/ConfigurationRoots.h"

namespace TestSupport {

QJsonObject CoveringRoot(const QString& i_Picture, const QMap<QString, QString>& i_Members)
{
    QJsonObject root{{"Version", "1.0"}, {"PicturePath", i_Picture}, {"ScreenW", "2"}, {"ScreenH", "2"},
                     {"OutputW", "40"}, {"OutputH", "30"}, {"IsFullScreen", "1"}, {"IsCentered", "1"},
                     {"IsColorBackground", "1"}, {"BackgroundColor", "#204060"}, {"PictureQuality", "100"}};
    // insert() replaces a key that is already there: {"ScreenW", "8"} turns the default "2" into
    // "8" and leaves the other members alone.
    for (auto it = i_Members.cbegin(); it != i_Members.cend(); ++it)
        root.insert(it.key(), it.value());
    return root;
}

QJsonObject CanvasOutput(int i_ID, const QString& i_Label, const QRect& i_Rect)
{
    return {{"ID", i_ID}, {"Label", i_Label}, {"PosX", i_Rect.x()}, {"PosY", i_Rect.y()},
            {"Width", i_Rect.width()}, {"Height", i_Rect.height()}, {"Color", "#e31f1d"}};
}

QJsonObject CanvasRoot(const QString& i_Picture, const QJsonArray& i_Outputs, const QJsonObject& i_Members)
{
    QJsonObject page{{"PicturePath", i_Picture}, {"ScreenH", 400}, {"ScreenV", 420}, {"IsFullScreen", true},
                     {"IsCentered", true}, {"IsColorBackground", true}, {"BackgroundColor", "#ffffff"},
                     {"PictureQuality", 100}, {"OutputCount", i_Outputs.size()}, {"Outputs", i_Outputs}};
    // Runs after the defaults, so i_Members can also replace OutputCount and make it disagree with
    // the list.
    for (auto it = i_Members.constBegin(); it != i_Members.constEnd(); ++it)
        page.insert(it.key(), it.value());
    return {{"Version", "1.0"}, {"CanvasPage", page}};
}

} // namespace TestSupport
