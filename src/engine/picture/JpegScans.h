#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QVector>

// The markers of a JPEG, walked as a decoder walks them (segments by their
// length, a scan's data up to the next marker that is not a restart) without
// decoding anything: what the frame header says and how many scans there are.
// Every scan is a pass over the whole picture, so a few thousand bytes of
// repeated scans could keep a decoder busy for minutes; the gate below lets a
// decoder start no more of them than allowed, however the file changes while
// it is read.
namespace JpegScans {

struct Layout
{
    int scans = 0;
    // Bytes of the coefficients a decoder keeps for the whole picture: a
    // progressive JPEG, or one of several scans, is decoded scan by scan into
    // them and only then turned into pixels.
    qint64 coefficientBytes = 0;
    bool progressive = false;
    bool hasProfile = false; // an ICC profile segment
};

// Takes a JPEG's bytes in order, in pieces of any size.
class Walker
{
public:
    // Takes bytes of i_Bytes from the first on and returns how many: all of
    // them, or fewer when the next one is the marker that starts a scan (the
    // next call takes it first, and counts the scan).
    qint64 take(const char* i_Bytes, qint64 i_Size);

    const Layout& layout() const { return m_Layout; }
    // The next byte starts a scan.
    bool atScanStart() const { return m_State == State::ScanMarker; }
    // At the end-of-image marker, or at bytes that are no JPEG's: nothing
    // further is walked.
    bool ended() const { return m_State == State::End; }

private:
    enum class State {
        Start,
        StartMarker,
        Marker,     // anything before the next 0xFF is skipped, as decoders do
        MarkerFill, // after 0xFF: fill bytes, then the marker
        ScanMarker, // before the marker of a scan
        LengthHigh,
        LengthLow,
        Segment,
        ScanData,
        ScanDataFill, // after 0xFF in a scan's data
        End,
    };

    void takeMarker(int i_Marker);
    void segmentTaken();

    State m_State = State::Start;
    int m_Marker = 0;
    int m_LengthHigh = 0;
    qint64 m_Remaining = 0;
    int m_Keep = 0; // how many of the segment's first bytes it keeps
    QByteArray m_Kept;
    Layout m_Layout;
};

// Walks io_Device from its position to the end-of-image marker, the end of
// its data or the first scan beyond i_MaximumScans.
Layout Walk(QIODevice& io_Device, int i_MaximumScans);

// A device that reads as io_Source does, for a decoder: each read ends where
// a scan starts, so the decoder reads again before each scan (a JPEG decoder
// works through all the scans that its buffer holds before it reads), and the
// read that would start the scan after i_MaximumScans fails, so that the
// decoder takes the end of its data as reached. The scans are counted in the
// bytes the decoder gets, not in what the file held before.
class Gate : public QIODevice
{
public:
    Gate(QIODevice& io_Source, int i_MaximumScans);

    // A read failed because the next scan would have been one too many.
    bool tooManyScans() const { return m_TooManyScans; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_Source.size(); }
    bool seek(qint64 i_Offset) override;

protected:
    qint64 readData(char* o_Data, qint64 i_MaxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& m_Source;
    const int m_MaximumScans;
    Walker m_Walker;
    qint64 m_At = 0;       // where the next byte handed out comes from
    qint64 m_WalkedTo = 0; // the bytes before were walked
    // Read from the source and walked no further: they are handed out next.
    QByteArray m_Pending;
    QVector<qint64> m_ScanStarts; // of the walked scans, for bytes read again
    bool m_TooManyScans = false;
};

} // namespace JpegScans
