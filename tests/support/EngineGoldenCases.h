#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// The tables of tests/tst_goldenexport.cpp that the engine's own tests read
// too: the hand-written documents whose reading both pages' records hold, and
// what they need around them.
namespace GoldenCases {

// Stands for the test's temporary folder in the tables and in both records.
inline const QString kDir = QStringLiteral("$DIR");
inline const QString kPicture = QStringLiteral("$DIR/stage.v1.png");

QJsonObject CanvasOutput(int i_ID, const QString& i_Label, const QRect& i_Rect,
                         const QString& i_Color = QStringLiteral("#e31f1d"));

// The picture of a set-up: distinct pixels everywhere and, when translucent,
// a block of every opacity (fully transparent pixels among them).
QImage Picture(const QSize& i_Size, bool i_Translucent);

// $DIR replaced by i_Dir, and back.
QByteArray Expanded(QByteArray i_Text, const QString& i_Dir);
QByteArray Placeheld(QByteArray i_Text, const QString& i_Dir);

// Hand-written documents read into the window.
struct DocumentCase
{
    QString name;
    QByteArray before;   // read first, when not empty
    QByteArray document; // $DIR/stage.v1.png is a picture, $DIR/note.txt a text file, $DIR/missing.png absent
};
QVector<DocumentCase> DocumentCases();

// What the record at i_Path holds for each document, by its name: "loaded",
// "messages" and "written" (the whole document the window saves after it).
QMap<QString, QJsonObject> RecordedStates(const QString& i_Path);

// Where two JSON values differ, as "path: recorded ..., now ..." lines.
void JsonDifferences(const QString& i_Path, const QJsonValue& i_Recorded, const QJsonValue& i_Now, QStringList* o_Lines);

} // namespace GoldenCases
