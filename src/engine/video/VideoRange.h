#pragma once

#include <QString>

// A constant frame rate as a fraction (30000/1001 for 29.97).
struct VideoRate
{
    int numerator = 0;
    int denominator = 1;

    bool isValid() const { return numerator > 0 && denominator > 0; }
    double value() const { return isValid() ? double(numerator) / denominator : 0.0; }
    bool operator==(const VideoRate& i_Other) const
    {
        return qint64(numerator) * i_Other.denominator == qint64(i_Other.numerator) * denominator;
    }
};

// The frames of a video an export takes, by number at the constant rate
// (the first frame is 0), both ends included.
struct VideoRange
{
    qint64 first = 0;
    qint64 last = -1; // -1: to the end

    bool toEnd() const { return last < 0; }
    bool contains(qint64 i_Frame) const { return i_Frame >= first && (toEnd() || i_Frame <= last); }

    // "FIRST-LAST", "FIRST-" (to the end) or "N" (one frame). False, with
    // o_Problem a whole sentence, for anything else.
    static bool ParseFrames(const QString& i_Text, VideoRange* o_Range, QString* o_Problem);
    // "START-END" or "START-" in seconds ("12.5") or [HH:]MM:SS[.fraction],
    // made frames at i_Rate: the frames that start at or after START and
    // before END.
    static bool ParseTime(const QString& i_Text, const VideoRate& i_Rate, VideoRange* o_Range, QString* o_Problem);
};
