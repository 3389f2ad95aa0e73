#pragma once

// The hand-written documents of the golden record (tests/data/golden_documents.json)
// and what the records share, for the window's test and the engine's.

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

namespace Golden {

// Stands for the test's temporary folder in the tables and in both records.
extern const QString kDir;
extern const QString kPicture; // $DIR/stage.v1.png

QJsonObject CanvasOutput(int i_ID, const QString& i_Label, const QRect& i_Rect,
                         const QString& i_Color = QStringLiteral("#e31f1d"));

// The picture of a set-up: distinct pixels everywhere and, when translucent,
// a block of every opacity (fully transparent pixels among them).
QImage Picture(const QSize& i_Size, bool i_Translucent);

// The text with $DIR standing for i_Dir, and back.
QByteArray Expanded(QByteArray i_Text, const QString& i_Dir);
QByteArray Placeheld(QByteArray i_Text, const QString& i_Dir);

struct DocumentCase
{
    QString name;
    QByteArray before;   // read first, when not empty
    QByteArray document; // $DIR/stage.v1.png is a picture, $DIR/note.txt a text file, $DIR/missing.png absent
};

// Documents are written with ' for " to keep them readable.
QByteArray Doc(const char* i_Text);

// The documents the record holds the state of, read into a window that has
// just started (or, with before, has read that first).
QVector<DocumentCase> DocumentCases();

} // namespace Golden
