#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>

struct AVFrame;
struct SwsContext;

// One decoded frame of a video, shared rather than copied: a frame repeated
// to keep a constant rate, or cut into many outputs, is the same pixels.
class VideoFrame
{
public:
    VideoFrame() = default;
    // Takes i_Frame (a decoded, reference-counted frame) as frame i_Number.
    VideoFrame(AVFrame* i_Frame, qint64 i_Number);

    bool isNull() const { return !m_Frame; }
    // The frame's number at the stream's constant rate, from 0.
    qint64 number() const { return m_Number; }
    QSize size() const;
    int pixelFormat() const; // an AVPixelFormat
    const AVFrame* frame() const { return m_Frame.get(); }

    // Whether i_Rect can be handed on without conversion: inside the frame and
    // starting on a chroma sample (an even column and row of 4:2:0).
    bool canCrop(const QRect& i_Rect) const;
    // The same for frames of i_Size in the AVPixelFormat i_Format.
    static bool CanCrop(int i_Format, const QSize& i_Size, const QRect& i_Rect);
    // i_Rect of the frame in its own pixel format and depth: the planes'
    // pointers offset, nothing copied. Null where canCrop is false.
    VideoFrame cropped(const QRect& i_Rect) const;

    // The same pixels as frame i_Number (a repeated frame).
    VideoFrame renumbered(qint64 i_Number) const;

    // The frame as the still path's 8-bit picture, where the source was
    // asked to make it (VideoSource::start); null otherwise, and in parts.
    const QImage& picture() const { return m_Picture; }
    void setPicture(const QImage& i_Picture) { m_Picture = i_Picture; }

private:
    std::shared_ptr<AVFrame> m_Frame;
    qint64 m_Number = -1;
    QImage m_Picture;
};

// The colour rules both reading and writing use. A stream that says nothing
// is taken as BT.709 when it is HD and BT.601 when it is SD, as players do.
namespace VideoColour {
// True for sizes players take as HD: 1280 wide or 720 high and above.
bool IsHd(const QSize& i_Size);
// The matrix (an AVColorSpace) frames of i_Size tagged i_Tagged are decoded with.
int Matrix(int i_Tagged, const QSize& i_Size);
} // namespace VideoColour

// Turns frames into the 8-bit pictures the still path renders from: RGB32,
// or ARGB32 where the frame has alpha (unpremultiplied, as the picture
// loader gives), with the frame's own matrix and range. Keeps its scaler
// between frames of one format; one converter per thread.
class VideoFrameConverter
{
public:
    // i_Threads: the scaler's threads (0: as many as cores).
    explicit VideoFrameConverter(int i_Threads = 1);
    ~VideoFrameConverter();
    VideoFrameConverter(const VideoFrameConverter&) = delete;
    VideoFrameConverter& operator=(const VideoFrameConverter&) = delete;

    // A null image when the memory could not be had.
    QImage toImage(const VideoFrame& i_Frame);

private:
    int m_Threads;
    SwsContext* m_Context = nullptr;
    QSize m_Size;
    int m_Format = -1;
    int m_Matrix = -1;
    int m_Range = -1;
};
