/*
 * Follows the marker structure of a JPEG byte by byte and holds a decoder to a limited number of
 * scans. The walker is a state machine that carries its state between calls, so a marker or
 * segment may be split across buffers; it stops just before the byte that starts a scan. Walk runs
 * it over a device to gather the layout up front. The gate runs it over the bytes a decoder reads,
 * and uses that stop to end the read and check the limit before the scan begins.
 */
#include "engine/picture/JpegScans.h"

#include <algorithm>
#include <cstring>

namespace JpegScans {

namespace {

bool isFrameMarker(int i_Marker)
{
    // 0xC4, 0xC8 and 0xCC lie in the range of the frame headers but hold Huffman tables, an
    // extension and arithmetic coding settings, so reading a size from them would give nonsense.
    return i_Marker >= 0xC0 && i_Marker <= 0xCF && i_Marker != 0xC4 && i_Marker != 0xC8 && i_Marker != 0xCC;
}

// Markers that no length follows.
bool standsAlone(int i_Marker)
{
    return i_Marker == 0x00 || i_Marker == 0x01 || i_Marker == 0xD8 || (i_Marker >= 0xD0 && i_Marker <= 0xD7);
}

const int kProfileMarker = 0xE2;
// The length is given because the signature's closing zero byte counts; without it the comparison
// with the 12 kept bytes would fail.
const QByteArray kProfileSignature("ICC_PROFILE\0", 12);

// The first 0xFF from i_At on, or i_Size.
qint64 nextMarkerByte(const char* i_Bytes, qint64 i_At, qint64 i_Size)
{
    const void* found = std::memchr(i_Bytes + i_At, 0xFF, size_t(i_Size - i_At));
    return found ? qint64(static_cast<const char*>(found) - i_Bytes) : i_Size;
}

} // namespace

// After the end state no byte is consumed, so a caller that loops until its buffer is used up must
// check ended() as well.
qint64 Walker::take(const char* i_Bytes, qint64 i_Size)
{
    qint64 at = 0;
    while (at < i_Size && m_State != State::End) {
        const int byte = quint8(i_Bytes[at]);
        switch (m_State) {
        case State::Start:
            m_State = byte == 0xFF ? State::StartMarker : State::End;
            break;
        case State::StartMarker:
            m_State = byte == 0xD8 ? State::Marker : State::End;
            break;
        case State::Marker:
        case State::ScanData:
            at = nextMarkerByte(i_Bytes, at, i_Size);
            if (at == i_Size)
                return at;
            m_State = m_State == State::Marker ? State::MarkerFill : State::ScanDataFill;
            break;
        case State::ScanDataFill:
            // 0xFF is followed by 0 (a data byte) or a restart marker inside
            // a scan's data; any other marker ends it.
            if (byte == 0x00 || (byte >= 0xD0 && byte <= 0xD7)) {
                m_State = State::ScanData;
                break;
            }
            Q_FALLTHROUGH();
        case State::MarkerFill:
            if (byte == 0xFF)
                break; // a fill byte
            if (byte == 0xDA) {
                m_State = State::ScanMarker;
                // The 0xDA stays unconsumed, though the 0xFF before it is taken: a scan's recorded
                // start is therefore the second byte of its marker.
                return at;
            }
            takeMarker(byte);
            break;
        case State::ScanMarker:
            ++m_Layout.scans;
            takeMarker(byte);
            break;
        case State::LengthHigh:
            m_LengthHigh = byte;
            m_State = State::LengthLow;
            break;
        case State::LengthLow: {
            const int length = m_LengthHigh << 8 | byte;
            if (length < 2) {
                m_State = State::End;
                break;
            }
            // The length counts its own two bytes: 0x00 0x11 is 17, which leaves 15, just what a
            // frame header of three components needs (6 + 3 * 3).
            m_Remaining = length - 2;
            m_Kept.clear();
            m_Keep = 0;
            if (isFrameMarker(m_Marker))
                m_Keep = int(m_Remaining);
            else if (m_Marker == kProfileMarker && m_Remaining >= kProfileSignature.size())
                m_Keep = kProfileSignature.size();
            m_State = State::Segment;
            // An empty segment must be closed here, as the Segment state expects at least one byte
            // to come.
            if (m_Remaining == 0)
                segmentTaken();
            break;
        }
        case State::Segment: {
            const qint64 count = qMin(m_Remaining, i_Size - at);
            const qint64 kept = qMin<qint64>(count, m_Keep - m_Kept.size());
            if (kept > 0)
                m_Kept.append(i_Bytes + at, int(kept));
            m_Remaining -= count;
            at += count;
            if (m_Remaining == 0)
                segmentTaken();
            // The position is already past what was taken; the increment below the switch would
            // skip a byte.
            continue;
        }
        case State::End:
            break;
        }
        ++at;
    }
    return at;
}

void Walker::takeMarker(int i_Marker)
{
    if (i_Marker == 0xD9) {
        m_State = State::End;
        return;
    }
    if (standsAlone(i_Marker)) {
        m_State = State::Marker;
        return;
    }
    m_Marker = i_Marker;
    m_State = State::LengthHigh;
}

void Walker::segmentTaken()
{
    if (isFrameMarker(m_Marker)) {
        // Bytes beyond a short header read as 0, so a component count larger than the segment
        // holds does no harm to the indexing.
        const auto at = [this](int i_At) { return i_At < m_Kept.size() ? int(quint8(m_Kept.at(i_At))) : 0; };
        m_Layout.progressive = m_Marker == 0xC2 || m_Marker == 0xC6 || m_Marker == 0xCA || m_Marker == 0xCE;
        const qint64 height = at(1) << 8 | at(2);
        const qint64 width = at(3) << 8 | at(4);
        const int components = at(5);
        int maxH = 1;
        int maxV = 1;
        // The largest sampling factors must be known before the first component can be sized.
        for (int c = 0; c < components; ++c) {
            maxH = qMax(maxH, at(7 + 3 * c) >> 4);
            maxV = qMax(maxV, at(7 + 3 * c) & 0x0F);
        }
        // As libjpeg sizes its coefficient arrays: blocks of 8 x 8 per
        // component, rounded up to whole sampling units, 2 bytes each.
        m_Layout.coefficientBytes = 0;
        // For 100 x 50 with factors 2x2, 1x1 and 1x1, the first component has 13 x 7 blocks,
        // rounded up to 14 x 8 = 112; the others have 7 x 4 = 28 each. That makes 168 blocks of
        // 128 bytes, 21504 in all. A factor of 0 counts as 1, which also avoids a division by
        // zero.
        for (int c = 0; c < components; ++c) {
            const int h = qMax(1, at(7 + 3 * c) >> 4);
            const int v = qMax(1, at(7 + 3 * c) & 0x0F);
            const qint64 blocksAcross = (width * h + 8 * maxH - 1) / (8 * maxH);
            const qint64 blocksDown = (height * v + 8 * maxV - 1) / (8 * maxV);
            m_Layout.coefficientBytes += ((blocksAcross + h - 1) / h * h) * ((blocksDown + v - 1) / v * v) * 64 * 2;
        }
    } else if (m_Marker == kProfileMarker) {
        // Stays set once found, since later segments with the same marker may carry something
        // else.
        m_Layout.hasProfile = m_Layout.hasProfile || m_Kept == kProfileSignature;
    }
    m_Kept.clear();
    m_State = m_Marker == 0xDA ? State::ScanData : State::Marker;
}

Layout Walk(QIODevice& io_Device, int i_MaximumScans)
{
    Walker walker;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 read = io_Device.read(buffer.data(), buffer.size());
        if (read <= 0)
            return walker.layout();
        for (qint64 at = 0; at < read;) {
            at += walker.take(buffer.constData() + at, read - at);
            // Stopping beyond the limit leaves the count at i_MaximumScans + 1, which tells the
            // caller that there are more.
            if (walker.ended() || walker.layout().scans > i_MaximumScans)
                return walker.layout();
        }
    }
}

Gate::Gate(QIODevice& io_Source, int i_MaximumScans)
    : m_Source(io_Source)
    , m_MaximumScans(i_MaximumScans)
{
    // The source buffers already.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_At = m_Source.pos();
    m_WalkedTo = m_At;
}

bool Gate::seek(qint64 i_Offset)
{
    if (i_Offset > m_WalkedTo) {
        // What is skipped is walked, as a read would.
        if (m_At != m_WalkedTo && !seek(m_WalkedTo))
            return false;
        QByteArray skipped(16 * 1024, Qt::Uninitialized);
        // Reads end at scan starts, hence the loop; a scan over the limit makes the seek fail.
        while (m_At < i_Offset) {
            if (readData(skipped.data(), qMin<qint64>(skipped.size(), i_Offset - m_At)) <= 0)
                return false;
        }
        return QIODevice::seek(i_Offset);
    }
    if (!QIODevice::seek(i_Offset))
        return false;
    if (i_Offset == m_At)
        return true;
    // The pending bytes follow the old position and would be handed out at the wrong offset.
    m_Pending.clear();
    if (!m_Source.seek(i_Offset))
        return false;
    m_At = i_Offset;
    return true;
}

qint64 Gate::readData(char* o_Data, qint64 i_MaxSize)
{
    if (i_MaxSize <= 0)
        return 0;
    if (m_At < m_WalkedTo) {
        // Walked before, read again after a seek back.
        qint64 end = m_WalkedTo;
        // Strictly after m_At: with starts at 600 and 5000, a read at 600 runs up to 5000 instead
        // of returning nothing. These bytes bypass the walker, so their scans aren't counted
        // twice.
        const auto next = std::upper_bound(m_ScanStarts.cbegin(), m_ScanStarts.cend(), m_At);
        if (next != m_ScanStarts.cend())
            end = qMin(end, *next);
        const qint64 read = m_Source.read(o_Data, qMin(i_MaxSize, end - m_At));
        if (read < 0)
            setErrorString(m_Source.errorString());
        if (read > 0)
            m_At += read;
        return read;
    }
    for (;;) {
        // With a maximum of 100, the 100th scan passes when 99 were counted, and the next one
        // fails here.
        if (m_Walker.atScanStart() && m_Walker.layout().scans >= m_MaximumScans) {
            m_TooManyScans = true;
            setErrorString(QStringLiteral("The JPEG has more scans than allowed."));
            return -1;
        }
        qint64 got = 0;
        if (!m_Pending.isEmpty()) {
            got = qMin<qint64>(i_MaxSize, m_Pending.size());
            std::memcpy(o_Data, m_Pending.constData(), size_t(got));
            m_Pending.remove(0, int(got));
        } else {
            got = m_Source.read(o_Data, i_MaxSize);
            if (got < 0)
                setErrorString(m_Source.errorString());
            if (got <= 0)
                return got;
        }
        qint64 handed = got;
        // Past the end of the image, or in data that doesn't begin as a JPEG, bytes pass through
        // unwalked.
        if (!m_Walker.ended()) {
            handed = m_Walker.take(o_Data, got);
            if (m_Walker.atScanStart())
                m_ScanStarts.append(m_At + handed);
        }
        // Put in front, because what is left in m_Pending comes after these bytes.
        if (handed < got)
            m_Pending.prepend(QByteArray(o_Data + handed, int(got - handed)));
        m_At += handed;
        m_WalkedTo = m_At;
        if (handed > 0)
            return handed;
        // The first byte starts a scan: the limit is checked before it is
        // handed out.
    }
}

} // namespace JpegScans
