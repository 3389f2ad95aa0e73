/*
 * Carries a page's source and video settings into and out of a configuration's JSON. Both
 * directions first take the page's own object, the root itself for the covering page and the
 * nested "CanvasPage" object for the canvas, and go through PageObject, which hides that one page
 * stores strings and the other typed JSON values. Write sets only what differs from a default and
 * then puts the changed object back into the root. Read starts from default Members and replaces a
 * numeric setting only when its stored value passes a range check.
 */
#include "engine/configuration/SourceMembers.h"

#include <QJsonValue>

namespace SourceMembers {

namespace {

const char* const kCanvasKey = "CanvasPage";
const char* const kKindKey = "SourceKind";
const char* const kSequenceKey = "SequencePath";
const char* const kCodecKey = "VideoCodec";
const char* const kCrfKey = "VideoCrf";
const char* const kBitRateKey = "VideoBitRate";
const char* const kConstantKey = "VideoConstantBitRate";
const char* const kPresetKey = "VideoPreset";
const char* const kGopKey = "VideoKeyframeInterval";
const char* const kAudioKey = "VideoAudio";

// The members of one page, each typed as that page types its members.
class PageObject
{
public:
    // Holds its own copy of the object, so setting a member does not reach the root until Write
    // stores the result there.
    PageObject(Page i_Page, const QJsonObject& i_Object)
        : m_Strings(i_Page == Page::Covering)
        , m_Object(i_Object)
    {
    }

    const QJsonObject& object() const { return m_Object; }
    bool has(const char* i_Key) const { return m_Object.contains(QLatin1String(i_Key)); }

    QString text(const char* i_Key) const { return m_Object.value(QLatin1String(i_Key)).toString(); }
    // None where the member is absent or holds no whole number.
    std::optional<qint64> number(const char* i_Key) const
    {
        const QJsonValue value = m_Object.value(QLatin1String(i_Key));
        // Here "23" gives 23, while "23.5", an absent member or a bare JSON number gives none, as
        // toString() yields an empty text for a value that is not a string.
        if (m_Strings) {
            bool ok = false;
            const qint64 number = value.toString().trimmed().toLongLong(&ok);
            return ok ? std::optional<qint64>(number) : std::nullopt;
        }
        // A fraction must not be cut off silently: 23.0 passes, but 23.5 becomes 23 as an integer,
        // differs from itself and gives none.
        const double number = value.toDouble(-1.5);
        if (!value.isDouble() || number != double(qint64(number)))
            return std::nullopt;
        return qint64(number);
    }
    bool truth(const char* i_Key) const
    {
        const QJsonValue value = m_Object.value(QLatin1String(i_Key));
        // In string form only a text that parses to 1 is true; "true" parses to 0 and reads as
        // false.
        return m_Strings ? value.toString().toInt() == 1 : value.toBool();
    }

    void setText(const char* i_Key, const QString& i_Value) { m_Object.insert(QLatin1String(i_Key), i_Value); }
    void setNumber(const char* i_Key, qint64 i_Value)
    {
        // A JSON number is a double, exact for whole numbers up to 2^53, far above the 10^12 Read
        // allows for a bit rate.
        if (m_Strings)
            m_Object.insert(QLatin1String(i_Key), QString::number(i_Value));
        else
            m_Object.insert(QLatin1String(i_Key), double(i_Value));
    }
    void setTruth(const char* i_Key, bool i_Value)
    {
        if (m_Strings)
            m_Object.insert(QLatin1String(i_Key), i_Value ? QStringLiteral("1") : QStringLiteral("0"));
        else
            m_Object.insert(QLatin1String(i_Key), i_Value);
    }

private:
    bool m_Strings;
    QJsonObject m_Object;
};

// A canvas member that is absent or not an object gives an empty object, so callers need no
// separate check.
QJsonObject PagePart(Page i_Page, const QJsonObject& i_Root)
{
    return i_Page == Page::Covering ? i_Root : i_Root.value(QLatin1String(kCanvasKey)).toObject();
}

} // namespace

void Write(Page i_Page, const Members& i_Members, QJsonObject& io_Root)
{
    // Kept unchanged for the comparison at the end, which tells whether any member was set.
    const QJsonObject before = PagePart(i_Page, io_Root);
    PageObject page(i_Page, before);
    switch (i_Members.source.kind) {
    case PageSource::Kind::Picture:
        break;
    case PageSource::Kind::Video:
        page.setText(kKindKey, QStringLiteral("video"));
        break;
    case PageSource::Kind::Sequence:
        page.setText(kKindKey, QStringLiteral("sequence"));
        page.setText(kSequenceKey, i_Members.source.sequence);
        break;
    }
    // Default-constructed settings are the reference, so a changed default also changes how files
    // that lack the member are read.
    const VideoSettings defaults;
    const VideoSettings& video = i_Members.video;
    if (video.codec != defaults.codec)
        page.setText(kCodecKey, video.codec);
    if (video.crf != defaults.crf)
        page.setNumber(kCrfKey, video.crf);
    if (video.bitRate != defaults.bitRate)
        page.setNumber(kBitRateKey, video.bitRate);
    if (video.constantBitRate != defaults.constantBitRate)
        page.setTruth(kConstantKey, video.constantBitRate);
    if (video.preset != defaults.preset)
        page.setText(kPresetKey, video.preset);
    if (video.gop != defaults.gop)
        page.setNumber(kGopKey, video.gop);
    if (video.audio != defaults.audio)
        page.setText(kAudioKey, VideoSettings::AudioName(video.audio));
    // Leaving here keeps an empty "CanvasPage" object from being added to a root that had none.
    if (page.object() == before)
        return;
    if (i_Page == Page::Covering)
        io_Root = page.object();
    else
        io_Root.insert(QLatin1String(kCanvasKey), page.object());
}

Members Read(Page i_Page, const QJsonObject& i_Root)
{
    const PageObject page(i_Page, PagePart(i_Page, i_Root));
    Members members;
    // Any other kind, and a "sequence" without a path, leaves the source a picture.
    const QString kind = page.text(kKindKey);
    if (kind == QLatin1String("video")) {
        members.source.kind = PageSource::Kind::Video;
    } else if (kind == QLatin1String("sequence") && !page.text(kSequenceKey).isEmpty()) {
        members.source.kind = PageSource::Kind::Sequence;
        members.source.sequence = page.text(kSequenceKey);
    }

    VideoSettings& video = members.video;
    if (page.has(kCodecKey) && !page.text(kCodecKey).isEmpty())
        video.codec = page.text(kCodecKey);
    // A value out of range falls back to the default and is not moved to the nearest limit: a CRF
    // of 52 gives the default, not 51. The cast to the setting's own type comes only after the
    // range check.
    const auto within = [&](const char* i_Key, qint64 i_Least, qint64 i_Most, auto i_Default) {
        const std::optional<qint64> value = page.number(i_Key);
        return value && *value >= i_Least && *value <= i_Most ? decltype(i_Default)(*value) : i_Default;
    };
    video.crf = within(kCrfKey, 0, 51, video.crf);
    video.bitRate = within(kBitRateKey, 10000, qint64(1000000000000), video.bitRate);
    video.constantBitRate = page.truth(kConstantKey);
    video.preset = page.text(kPresetKey);
    video.gop = within(kGopKey, 1, kMaximumGop, video.gop);
    // Read into a local so that a name ModeFromName refuses leaves the default audio mode in
    // place.
    VideoAudio::Mode audio = VideoAudio::Mode::None;
    if (VideoAudio::ModeFromName(page.text(kAudioKey), &audio))
        video.audio = audio;
    return members;
}

} // namespace SourceMembers
