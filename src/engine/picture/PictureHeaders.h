#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSize>

// What the headers of a picture file say where Qt's readers would not say it
// before decoding: the size of the image an icon file embeds, the strips a
// TIFF is decoded through, whether a BMP, GIF, TGA or X bitmap holds all the
// pixels its header declares (their readers fill in what is missing without a
// word), and whether a file is a TGA at all (its header has no signature; the
// footer of TGA 2.0, which Qt's reader wants, has).
namespace PictureHeaders {

struct Facts
{
    // The kind of file, as Qt names its reader, when it is one of those
    // looked at here ("bmp", "gif", "ico", "png", "tga", "tiff", "xbm"); empty
    // otherwise.
    QByteArray format;
    // ico, tga: the size of the image that is decoded, from its own header.
    QSize size;
    // ico: bits per pixel the embedded image is decoded at.
    int bitsPerPixel = 0;
    // bmp, gif, tga, xbm: all the pixel data the header declares is in the
    // file; png: no chunk before the image data claims more than the file
    // holds.
    bool whole = true;
    // tiff: bytes of the largest strip or tile as stored (the decoder reads
    // it whole) and as decoded (when libtiff decodes it into a buffer of its
    // own, as it does for what it turns into 32-bit pixels), and its rows.
    qint64 storedStripBytes = 0;
    qint64 decodedStripBytes = 0;
    qint64 stripRows = 0;
    qint64 tileBytes = 0; // decoded, for a tiled TIFF
    QSize tileSize;
};

// Reads what it needs of io_File from its start on; leaves it anywhere.
// i_Head is the file's start, as far as it was read.
Facts Inspect(QIODevice& io_File, const QByteArray& i_Head);

} // namespace PictureHeaders
