#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

// The same cut done with libvips through its C API, as a peer to measure the
// program against: one screen image in memory (the picture resized onto it),
// then each output cropped and saved with pngsave, the outputs spread over
// all threads. Built only where libvips was found.
class VipsPeer
{
public:
    enum class Resize { Linear, Nearest };

    struct Output
    {
        QRect rect; // on the screen
        QString path;
    };

    // Starts libvips once for the process, with i_Threads worker threads.
    static bool Start(const char* i_Program, int i_Threads);
    // Saves i_Rgb (rows of i_Width x 3 bytes, unpadded) as a PNG file with
    // pngsave at zlib level i_Level, with i_Filter's row filter: "all"
    // (libpng's adaptive choice), "none" (pngsave's default) or "paeth".
    static bool SavePng(const unsigned char* i_Rgb, int i_Width, int i_Height, const QString& i_Path, int i_Level,
                        const char* i_Filter);

    VipsPeer() = default;
    ~VipsPeer();
    VipsPeer(const VipsPeer&) = delete;
    VipsPeer& operator=(const VipsPeer&) = delete;

    // Saves i_Rgb as libvips's own format (.v), which it maps instead of
    // decoding: a source that takes no decode.
    static bool SaveNative(const unsigned char* i_Rgb, int i_Width, int i_Height, const QString& i_Path);

    // The picture resized to i_Placed and put at i_At on a white screen of
    // i_Screen, held in memory as RGBA.
    bool prepare(const QString& i_Picture, Resize i_Resize, QSize i_Placed, QPoint i_At, QSize i_Screen);
    // Every output saved at zlib level i_Level, on i_Threads threads, with
    // i_Filter's row filter as SavePng takes it (pngsave's default: none).
    bool save(const QVector<Output>& i_Outputs, int i_Level, int i_Threads, const char* i_Filter = "none");

    const QString& error() const { return m_Error; }

private:
    bool fail();

    struct _VipsImage* m_Screen = nullptr;
    QString m_Error;
};
