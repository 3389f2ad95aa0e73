#pragma once

#include <QString>
#include <QStringList>

// The user guide the window opens from About > User guide: the README's
// guide section made into one HTML page with its pictures, at build time, so
// that the guide is there without a network and says what the README says.
namespace GuideDocument {

// The heading that starts the guide in the README.
constexpr const char* kHeading = "## User guide";

// The README's guide: from kHeading to the next heading of its level or
// above (a "#" inside a code block is no heading), every heading one level
// up, so the guide's title is its one top heading. Empty without kHeading.
QString Section(const QString& i_Readme);

// The anchor GitHub gives a heading: lower case, without punctuation but
// hyphens and underscores, blanks as hyphens ("Saving set-ups" gives
// "saving-set-ups").
QString Anchor(const QString& i_Heading);

struct Page
{
    QString html;
    // The pictures the page shows, as the markdown names them (relative to
    // the README's folder), each once; the page shows each from
    // kPictureFolder under its file name.
    QStringList pictures;
    // Links the page cannot follow offline (other files of the sources,
    // headings outside the guide): their text stays, without the link.
    QStringList droppedLinks;
};

constexpr const char* kPictureFolder = "screenshots";
// Pictures wider than this are shown at this width, keeping their shape.
constexpr int kMaxPictureWidth = 880;

// i_Markdown as HTML: headings anchored, links to headings of the page kept,
// web links kept, other links dropped, pictures from kPictureFolder sized
// from the files in i_SourceFolder, code in a fixed-pitch font on a panel of
// its own.
Page MakePage(const QString& i_Markdown, const QString& i_SourceFolder);

} // namespace GuideDocument
