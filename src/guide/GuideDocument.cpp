/*
 * Cuts the user guide out of a README's markdown and turns it into one HTML page. Section works on
 * plain lines, and MakePage parses the markdown it is given into a QTextDocument and walks that
 * twice. The first walk names the headings, so that the set of anchors is whole when the second
 * walk judges the links. Changes of character format are gathered as edits on both walks and
 * applied after them, since applying them would alter the fragments being walked. The page
 * returned also lists the pictures its HTML needs and the links that were taken out.
 */
#include "guide/GuideDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <vector>

namespace GuideDocument {

namespace {

// The window's colours (its style sheet): links in the hover orange, code
// on the panels' grey.
const QColor kLinkColour(0xD2, 0x9F, 0x69);
const QColor kCodeBackground(0x2F, 0x2F, 0x2F);
constexpr int kHeadingSpace = 18;

bool IsFence(const QString& i_Line)
{
    const QString trimmed = i_Line.trimmed();
    // Only the start of the trimmed line counts, so an indented fence and one that names a
    // language ("```cpp") are both taken.
    return trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~"));
}

// The level of a heading line (1 for "# "), 0 for any other line.
int HeadingLevel(const QString& i_Line)
{
    int level = 0;
    while (level < i_Line.size() && i_Line.at(level) == QLatin1Char('#'))
        ++level;
    // The marks must be followed by a blank or the line's end: "### Crop" and a bare "###" give 3,
    // while "#tag" and a line of seven marks give 0.
    return level > 0 && level <= 6 && (i_Line.size() == level || i_Line.at(level) == QLatin1Char(' ')) ? level : 0;
}

// A relative path such as "docs/build.md" has no scheme and so is no web link.
bool IsWebLink(const QString& i_Href)
{
    const QString scheme = QUrl(i_Href).scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

// A format to lay over a run of characters, counted from the document's start. The positions hold
// until the edits are applied because nothing in between adds or removes text.
struct Edit
{
    int position;
    int length;
    QTextCharFormat format;
};

} // namespace

QString Section(const QString& i_Readme)
{
    const QStringList lines = i_Readme.split(QLatin1Char('\n'));
    const QString heading = QString::fromLatin1(kHeading);
    const int level = HeadingLevel(heading);
    QStringList section;
    bool inside = false;
    // Followed before the guide as well as in it, so a copy of the heading shown inside a code
    // block does not start the section.
    bool inCode = false;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Inside code every line counts as level 0: a shell comment like "# build" neither ends
        // the guide nor loses its mark.
        const int lineLevel = inCode ? 0 : HeadingLevel(line);
        if (!inside) {
            // The heading itself goes on to the append below, so it is part of the result.
            if (!inCode && line.trimmed() == heading)
                inside = true;
            else if (IsFence(line))
                inCode = !inCode;
            if (!inside)
                continue;
        } else if (lineLevel > 0 && lineLevel <= level) {
            // With a guide of level 2, the next "# " or "## " line ends it and a "### " line stays
            // in it.
            break;
        }
        if (IsFence(line))
            inCode = !inCode;
        // Taking off one mark raises the heading: "### Crop" becomes "## Crop".
        section.append(lineLevel > 1 ? line.mid(1) : line);
    }
    return section.join(QLatin1Char('\n'));
}

QString Anchor(const QString& i_Heading)
{
    QString anchor;
    // Each blank gives a hyphen of its own, and blanks around a dropped character are not joined:
    // "Crop & size" gives "crop--size".
    for (const QChar character : i_Heading.trimmed().toLower()) {
        if (character.isLetterOrNumber() || character == QLatin1Char('-') || character == QLatin1Char('_'))
            anchor.append(character);
        else if (character == QLatin1Char(' '))
            anchor.append(QLatin1Char('-'));
    }
    return anchor;
}

Page MakePage(const QString& i_Markdown, const QString& i_SourceFolder)
{
    Page page;
    QTextDocument document;
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSize(11);
    document.setDefaultFont(font);
    document.setMarkdown(i_Markdown, QTextDocument::MarkdownDialectGitHub);
    document.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("NV Slicora user guide"));

    // Anchors first, as GitHub numbers repeated headings.
    QSet<QString> anchors;
    std::vector<Edit> edits;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || block.text().isEmpty())
            continue;
        QString anchor = Anchor(block.text());
        // A second "Output" heading gets "output-1" and a third "output-2": the number rises until
        // the anchor is free.
        for (int number = 1; anchors.contains(anchor); ++number)
            anchor = Anchor(block.text()) + QLatin1Char('-') + QString::number(number);
        anchors.insert(anchor);
        QTextCharFormat named;
        named.setAnchor(true);
        named.setAnchorNames({anchor});
        // The name goes on the heading's first fragment alone, which is enough for a link to land
        // on. There is one, as headings without text were passed over above.
        edits.push_back({block.position(), block.begin().fragment().length(), named});
        QTextBlockFormat room;
        room.setTopMargin(kHeadingSpace);
        room.setBottomMargin(kHeadingSpace / 3);
        QTextCursor(block).mergeBlockFormat(room);
    }

    QSet<QString> pictures;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const bool codeBlock = block.blockFormat().hasProperty(QTextFormat::BlockCodeFence);
        if (codeBlock) {
            QTextBlockFormat panel;
            panel.setBackground(kCodeBackground);
            QTextCursor(block).mergeBlockFormat(panel);
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            bool changed = false;
            if (format.isImageFormat()) {
                QTextImageFormat image = format.toImageFormat();
                const QString source = image.name();
                // The set answers whether a picture was seen; the list keeps the order of first
                // appearance.
                if (!pictures.contains(source)) {
                    pictures.insert(source);
                    page.pictures.append(source);
                }
                // Reads the size without decoding the whole picture. A file that cannot be read
                // gives an invalid size, whose width of -1 leaves the picture without a set size.
                const QSize size = QImageReader(QDir(i_SourceFolder).filePath(source)).size();
                if (size.width() > kMaxPictureWidth) {
                    image.setWidth(kMaxPictureWidth);
                    // A picture of 1760 x 990 is shown at 880 x 495.
                    image.setHeight(qRound(double(size.height()) * kMaxPictureWidth / size.width()));
                }
                // Only the file name is kept, matching where main.cpp copies the picture:
                // "docs/wall.png" is shown from "screenshots/wall.png".
                image.setName(QString::fromLatin1(kPictureFolder) + QLatin1Char('/') + QFileInfo(source).fileName());
                format = image;
                changed = true;
            } else if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                const QString href = format.anchorHref();
                // A link within the page needs a heading with that very anchor; any other link
                // needs a web scheme.
                const bool kept = href.startsWith(QLatin1Char('#')) ? anchors.contains(href.mid(1)) : IsWebLink(href);
                if (kept) {
                    format.setForeground(kLinkColour);
                } else {
                    page.droppedLinks.append(href);
                    format.setAnchor(false);
                    format.setAnchorHref(QString());
                    format.clearForeground();
                    format.setFontUnderline(false);
                }
                changed = true;
            }
            // Only code sets a font family of its own: the rest takes the
            // page's.
            if (codeBlock || (format.hasProperty(QTextFormat::FontFamily) && !format.isImageFormat())) {
                format.setFontFamily(QStringLiteral("monospace"));
                format.setFontFixedPitch(true);
                format.clearProperty(QTextFormat::FontPointSize);
                changed = true;
            }
            if (changed)
                edits.push_back({fragment.position(), fragment.length(), format});
        }
    }
    // An image's edit carries its whole format and replaces the old one. The others are merged, so
    // a heading that gets an anchor keeps its size and weight.
    for (const Edit& edit : edits) {
        QTextCursor cursor(&document);
        cursor.setPosition(edit.position);
        cursor.setPosition(edit.position + edit.length, QTextCursor::KeepAnchor);
        if (edit.format.isImageFormat())
            cursor.setCharFormat(edit.format);
        else
            cursor.mergeCharFormat(edit.format);
    }
    page.html = document.toHtml(QByteArrayLiteral("utf-8"));
    return page;
}

} // namespace GuideDocument
