/*
 * Turns the text a user types for a range into frame numbers. Both parsers split the text at its
 * dash, match each end against a strict pattern before converting it, and write the range only
 * after the last check, so refused text leaves the caller's range as it was. Times go through
 * whole microseconds and are made frames by FFmpeg's integer rescaling, not in floating point.
 */
#include "engine/video/VideoRange.h"

#include <QRegularExpression>

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/parseutils.h>
}

namespace {

// "10-20" gives both ends and "10-" an empty end. "-5" is refused for its empty start and "1-2-3"
// for its second dash, so no negative number gets through.
bool splitRange(const QString& i_Text, QString* o_Start, QString* o_End, bool* o_Single)
{
    const QString text = i_Text.trimmed();
    const int dash = text.indexOf(QLatin1Char('-'));
    *o_Single = dash < 0;
    if (dash < 0) {
        *o_Start = text;
        o_End->clear();
        return !text.isEmpty();
    }
    if (text.indexOf(QLatin1Char('-'), dash + 1) >= 0)
        return false;
    *o_Start = text.left(dash).trimmed();
    *o_End = text.mid(dash + 1).trimmed();
    return !o_Start->isEmpty();
}

// Microseconds of a time, or -1.
qint64 parseMicroseconds(const QString& i_Text)
{
    // Checked first because av_parse_time takes more than the messages promise, such as a sign or
    // a unit after the number.
    static const QRegularExpression form(QStringLiteral("^(\\d+:)?(\\d+:)?\\d+(\\.\\d+)?$"));
    if (!form.match(i_Text).hasMatch())
        return -1;
    int64_t microseconds = 0;
    // The last argument asks for a duration, not a date: "1:30" gives 90000000.
    if (av_parse_time(&microseconds, i_Text.toLatin1().constData(), 1) < 0 || microseconds < 0)
        return -1;
    return microseconds;
}

} // namespace

bool VideoRange::ParseFrames(const QString& i_Text, VideoRange* o_Range, QString* o_Problem)
{
    QString start;
    QString end;
    bool single = false;
    // A text that does not split or has a bad start leaves this false; lastOk starts true because
    // "N" and "FIRST-" have no end to read.
    bool firstOk = false;
    bool lastOk = true;
    qint64 first = 0;
    qint64 last = -1;
    // Twelve digits always fit a qint64, so the conversions cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,12}$"));
    if (splitRange(i_Text, &start, &end, &single) && digits.match(start).hasMatch()) {
        first = start.toLongLong(&firstOk);
        if (single)
            last = first;
        else if (!end.isEmpty()) {
            lastOk = digits.match(end).hasMatch();
            if (lastOk)
                last = end.toLongLong(&lastOk);
        }
    }
    if (!firstOk || !lastOk) {
        *o_Problem = QStringLiteral("The frames \"%1\" are not of the form FIRST-LAST (frame numbers from 0, "
                                    "for example 0-299), FIRST- or N.")
                         .arg(i_Text);
        return false;
    }
    // An open end is -1 and passes: "5-" and "5-5" are taken, "5-3" is not.
    if (last >= 0 && last < first) {
        *o_Problem = QStringLiteral("The frames \"%1\" end before they start.").arg(i_Text);
        return false;
    }
    o_Range->first = first;
    o_Range->last = last;
    return true;
}

bool VideoRange::ParseTime(const QString& i_Text, const VideoRate& i_Rate, VideoRange* o_Range, QString* o_Problem)
{
    QString start;
    QString end;
    bool single = false;
    qint64 startUs = -1;
    qint64 endUs = -1;
    if (splitRange(i_Text, &start, &end, &single) && !single) {
        startUs = parseMicroseconds(start);
        // -2 marks an open end, apart from the -1 of an end that cannot be read.
        endUs = end.isEmpty() ? -2 : parseMicroseconds(end);
    }
    if (startUs < 0 || endUs == -1 || !i_Rate.isValid()) {
        *o_Problem = QStringLiteral("The time \"%1\" is not of the form START-END or START- (seconds such as "
                                    "12.5, or [HH:]MM:SS.fraction).")
                         .arg(i_Text);
        return false;
    }
    // Frame n starts at n / rate seconds.
    const auto frameAtOrAfter = [&i_Rate](qint64 i_Us) {
        return qint64(av_rescale_rnd(i_Us, i_Rate.numerator, qint64(i_Rate.denominator) * 1000000, AV_ROUND_UP));
    };
    const qint64 first = frameAtOrAfter(startUs);
    // END itself is left out: "1-2" at 25 frames per second gives frames 25 to 49.
    const qint64 last = endUs < 0 ? -1 : frameAtOrAfter(endUs) - 1;
    // "0-0" gives a last of -1, which would read as "to the end"; testing endUs tells it from a
    // true open end.
    if (endUs >= 0 && last < first) {
        *o_Problem = QStringLiteral("The time \"%1\" holds no frame at %2 frames per second.")
                         .arg(i_Text, QString::number(i_Rate.value(), 'g', 6));
        return false;
    }
    o_Range->first = first;
    o_Range->last = last;
    return true;
}
