#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRect>
#include <QString>

namespace TestSupport {

// A configuration's root for a covering set-up of 2 x 2 outputs of 40 x 30
// over a colour, fullscreen and centred, picture i_Picture, with i_Members
// replacing or adding members (every covering member is text).
QJsonObject CoveringRoot(const QString& i_Picture, const QMap<QString, QString>& i_Members = {});

// One canvas output as a configuration holds it.
QJsonObject CanvasOutput(int i_ID, const QString& i_Label, const QRect& i_Rect);

// A configuration's root for a canvas set-up of 400 x 420 over white,
// fullscreen and centred, with i_Outputs and i_Members added to the page.
QJsonObject CanvasRoot(const QString& i_Picture, const QJsonArray& i_Outputs, const QJsonObject& i_Members = {});

} // namespace TestSupport
