/*
 * Checks the user's choices for a moving source and translates them for the encoder. problem()
 * goes from the general to the particular: PNG files, then the codec's name, then whether this
 * FFmpeg has it, and last the encoder's own check of the settings made by encoderSettings(). The
 * other functions turn names and bit rates from or into text.
 */
#include "engine/video/VideoSettings.h"

#include <QRegularExpression>

#include <cmath>

const char* const VideoSettings::kPngName = "png";

// Compares every member, and operator!= rests on it: a member added to the struct must be added
// here too, or a change to it goes unnoticed.
bool VideoSettings::operator==(const VideoSettings& i_Other) const
{
    return codec == i_Other.codec && crf == i_Other.crf && bitRate == i_Other.bitRate
        && constantBitRate == i_Other.constantBitRate && preset == i_Other.preset && gop == i_Other.gop
        && audio == i_Other.audio;
}

std::optional<VideoCodec> VideoSettings::videoCodec() const
{
    VideoCodec found = VideoCodec::H264;
    if (!VideoCodecs::FromName(codec, &found))
        return std::nullopt;
    return found;
}

QString VideoSettings::problem() const
{
    // Comes before the codec lookup, since PNG files have no video codec. Any value off its
    // default is refused, even a CRF of 0, as only a negative one means unset.
    if (pngFiles()) {
        if (crf >= 0 || bitRate != 0 || constantBitRate || !preset.isEmpty() || gop != 0)
            return QStringLiteral("PNG files take no quality (CRF), bit rate, preset or keyframe interval: every "
                                  "frame is a picture of its own.");
        if (audio != VideoAudio::Mode::None)
            return QStringLiteral("A folder of PNG files carries no sound: the audio can only be none with PNG "
                                  "files.");
        return QString();
    }
    const std::optional<VideoCodec> video = videoCodec();
    if (!video) {
        // Lists the codecs known by name, whether or not this FFmpeg has them; one that is known
        // but missing gets its own text below.
        QStringList names;
        for (const VideoCodecInfo& info : VideoCodecs::All())
            names.append(QLatin1String(info.name));
        names.append(QLatin1String(kPngName));
        return QStringLiteral("The codec \"%1\" is not one NV Slicora writes; it writes %2.")
            .arg(codec, names.join(QStringLiteral(", ")));
    }
    if (!VideoCodecs::IsAvailable(*video))
        return VideoCodecs::MissingText(*video);
    return encoderSettings().problem();
}

VideoEncoderSettings VideoSettings::encoderSettings() const
{
    VideoEncoderSettings settings;
    // PNG files and unknown names fall back to H264 here without a word, so problem() has to be
    // asked first.
    settings.codec = videoCodec().value_or(VideoCodec::H264);
    settings.crf = crf;
    settings.bitRate = bitRate;
    settings.constantBitRate = constantBitRate;
    settings.preset = preset;
    settings.gop = gop;
    return settings;
}

QStringList VideoSettings::AvailableCodecNames()
{
    return VideoCodecs::AvailableNames() << QLatin1String(kPngName);
}

bool VideoSettings::ParseBitRate(const QString& i_Text, qint64* o_BitRate)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,12}(?:\\.\\d{1,6})?)([kKmM]?)$"));
    const QRegularExpressionMatch match = form.match(i_Text.trimmed());
    if (!match.hasMatch())
        return false;
    const QString unit = match.captured(2).toLower();
    const double scale = unit == QLatin1String("k") ? 1e3 : unit == QLatin1String("m") ? 1e6 : 1.0;
    // Rounded before the limits are tested: "2.5M" gives 2500000, "0.5" becomes 1 and is taken,
    // "0.4" becomes 0 and is refused. The upper limit keeps the cast to qint64 in range.
    const double rate = std::round(match.captured(1).toDouble() * scale);
    if (rate < 1.0 || rate > 1e12)
        return false;
    *o_BitRate = qint64(rate);
    return true;
}

QString VideoSettings::AudioName(VideoAudio::Mode i_Mode)
{
    switch (i_Mode) {
    case VideoAudio::Mode::None: return QStringLiteral("none");
    case VideoAudio::Mode::First: return QStringLiteral("first");
    case VideoAudio::Mode::All: return QStringLiteral("all");
    case VideoAudio::Mode::File: return QStringLiteral("file");
    }
    // Reached only by a value outside the enum.
    return QStringLiteral("none");
}
