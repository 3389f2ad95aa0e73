#pragma once

#include "engine/video/VideoSettings.h"

#include <QJsonObject>
#include <QString>

// What a page slices when it is not one picture, and how its frames are
// written: the members a configuration keeps beside each page's own (for the
// covering page in the root, as strings; for the canvas in "CanvasPage", as
// JSON numbers, truth values and strings). All are new: a file without them
// reads as a page with a picture and the default video settings, and a page
// with a picture and those defaults writes none of them, so such a set-up is
// saved byte for byte as before.
struct PageSource
{
    enum class Kind {
        Picture,  // the page's picture alone
        Video,    // the page's picture path names a video; its frames are sliced
        Sequence, // the frames of a sequence of numbered pictures; the picture is its first frame
    };
    Kind kind = Kind::Picture;
    // A sequence's folder or pattern ("shots/shot_%05d.png"), as the user gave it.
    QString sequence;

    bool operator==(const PageSource& i_Other) const { return kind == i_Other.kind && sequence == i_Other.sequence; }
    bool operator!=(const PageSource& i_Other) const { return !(*this == i_Other); }
};

namespace SourceMembers {

enum class Page { Covering, Canvas };

struct Members
{
    PageSource source;
    VideoSettings video;

    bool operator==(const Members& i_Other) const { return source == i_Other.source && video == i_Other.video; }
    bool operator!=(const Members& i_Other) const { return !(*this == i_Other); }
};

// Writes i_Members into the page's part of io_Root (after the page's own
// members, so that the canvas's object exists): the source unless it is a
// picture, and each video setting that differs from its default.
void Write(Page i_Page, const Members& i_Members, QJsonObject& io_Root);

// Reads them from the page's part of i_Root. A member a file lacks, or whose
// value is not one the setting takes (a number out of its range, an audio
// mode that does not exist), reads as the default. A codec name is kept as
// written, so that a set-up made where an encoder exists keeps it; the export
// says when this FFmpeg lacks it.
Members Read(Page i_Page, const QJsonObject& i_Root);

// The most frames a keyframe interval may span, as the members and the
// command line take it.
constexpr int kMaximumGop = 100000;

} // namespace SourceMembers
