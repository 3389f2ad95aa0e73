/*
 * Converts file names between bytes and QString without loss, and builds the command line's
 * arguments, printable names and absolute paths on top of that. Decoding takes one UTF-8 sequence
 * at a time and turns a byte that belongs to none into a lone unit from 0xDC80 to 0xDCFF; encoding
 * turns such a unit back into its byte. This holds together because the decoder refuses UTF-8 that
 * spells a surrogate, so a lone unit in that range can't come from well-formed input.
 */
#include "engine/platform/FileNameBytes.h"

#include <QDir>

#ifndef _WIN32
#include <cerrno>
#include <unistd.h>

#include <vector>
#endif

namespace {

// Added to a byte from 0x80 to 0xFF it lands among the low surrogates: 0xE9 becomes 0xDCE9.
constexpr ushort kEscapedByte = 0xDC00;

// The length of the well-formed UTF-8 sequence at i_At (its code point in
// o_Code), or 0 where there is none: overlong forms, surrogates and code
// points past U+10FFFF are not UTF-8.
int Utf8Sequence(const unsigned char* i_At, int i_Left, uint* o_Code)
{
    const unsigned char lead = i_At[0];
    int length = 0;
    uint code = 0;
    uint least = 0;
    if (lead < 0x80) {
        *o_Code = lead;
        // Plain ASCII is its own sequence, so bytes below 0x80 are never escaped.
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // least is the smallest code point that needs this length; the check at the end uses it to
        // refuse overlong forms. The leads 0xC0 and 0xC1 could begin nothing but those and are
        // left out above.
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is refused before its missing bytes are read.
    if (length > i_Left)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((i_At[i] & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: C3 A9 starts with 3, and 3 * 64 + 0x29 is 0xE9.
        code = (code << 6) | (i_At[i] & 0x3F);
    }
    // E0 80 80 comes to 0, below 0x800, and is refused; so is ED A0 80, which comes to 0xD800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    *o_Code = code;
    return length;
}

// Does not check for surrogates or values past U+10FFFF: FileNameBytes() has to sort out lone
// surrogates before it calls this.
void AppendUtf8(QByteArray& io_Bytes, uint i_Code)
{
    if (i_Code < 0x80) {
        io_Bytes.append(char(i_Code));
    } else if (i_Code < 0x800) {
        io_Bytes.append(char(0xC0 | (i_Code >> 6)));
        io_Bytes.append(char(0x80 | (i_Code & 0x3F)));
    } else if (i_Code < 0x10000) {
        io_Bytes.append(char(0xE0 | (i_Code >> 12)));
        io_Bytes.append(char(0x80 | ((i_Code >> 6) & 0x3F)));
        io_Bytes.append(char(0x80 | (i_Code & 0x3F)));
    } else {
        io_Bytes.append(char(0xF0 | (i_Code >> 18)));
        io_Bytes.append(char(0x80 | ((i_Code >> 12) & 0x3F)));
        io_Bytes.append(char(0x80 | ((i_Code >> 6) & 0x3F)));
        io_Bytes.append(char(0x80 | (i_Code & 0x3F)));
    }
}

bool IsEscapedByte(ushort i_Unit)
{
    return i_Unit >= kEscapedByte + 0x80 && i_Unit <= kEscapedByte + 0xFF;
}

} // namespace

QString FileNameFromBytes(const QByteArray& i_Bytes)
{
    QString name;
    name.reserve(i_Bytes.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(i_Bytes.constData());
    const int size = i_Bytes.size();
    for (int at = 0; at < size;) {
        uint code = 0;
        const int length = Utf8Sequence(bytes + at, size - at, &code);
        if (length == 0) {
            name.append(QChar(ushort(kEscapedByte + bytes[at])));
            // Moves on by one byte, not by the length the lead promised, so what follows gets its
            // own chance: E2 28 becomes 0xDCE2 and a plain "(".
            ++at;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            name.append(QChar(QChar::highSurrogate(code)));
            name.append(QChar(QChar::lowSurrogate(code)));
        } else {
            name.append(QChar(ushort(code)));
        }
        at += length;
    }
    return name;
}

QByteArray FileNameBytes(const QString& i_Name)
{
    QByteArray bytes;
    bytes.reserve(i_Name.size());
    for (int i = 0; i < i_Name.size(); ++i) {
        const ushort unit = i_Name.at(i).unicode();
        // Pairs have to be tested before escaped bytes, because the low half of a real pair can
        // lie in the same range: U+10080 is 0xD800 0xDC80 and must not end in a raw byte 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < i_Name.size() && i_Name.at(i + 1).isLowSurrogate()) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, i_Name.at(i + 1).unicode()));
            ++i;
        } else if (IsEscapedByte(unit)) {
            bytes.append(char(unit - kEscapedByte));
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate that no decoding made: as Qt writes it.
            AppendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

// i_Arguments must hold i_Count strings, each ended by a zero byte.
QStringList ArgumentsFromBytes(int i_Count, char** i_Arguments)
{
    QStringList arguments;
    for (int i = 0; i < i_Count; ++i)
        arguments.append(FileNameFromBytes(QByteArray(i_Arguments[i])));
    return arguments;
}

bool IsUnprintableInName(QChar i_Character)
{
    switch (i_Character.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Other_Surrogate:
        // A byte that is not UTF-8 (a well-formed pair is two surrogates too).
        return IsEscapedByte(i_Character.unicode());
    default:
        return false;
    }
}

QString PrintableFileName(const QString& i_Path)
{
    bool plain = true;
    for (const QChar character : i_Path)
        plain = plain && !IsUnprintableInName(character);
    // The path comes back unchanged here, so the escapes below are built just for names that need
    // them.
    if (plain)
        return i_Path;
    QString printable;
    for (const QChar character : i_Path) {
        const ushort unit = character.unicode();
        if (!IsUnprintableInName(character))
            printable.append(character);
        else if (unit == '\n')
            printable.append(QLatin1String("\\n"));
        else if (unit == '\r')
            printable.append(QLatin1String("\\r"));
        else if (unit == '\t')
            printable.append(QLatin1String("\\t"));
        else if (unit < 0x100 || IsEscapedByte(unit))
            printable.append(QStringLiteral("\\x%1").arg(unit & 0xFF, 2, 16, QLatin1Char('0')));
        else
            printable.append(QStringLiteral("\\u%1").arg(unit, 4, 16, QLatin1Char('0')));
    }
    return printable;
}

QString AbsoluteFileName(const QString& i_Path)
{
    // An empty path stays empty instead of turning into the current folder.
    if (i_Path.isEmpty() || QDir::isAbsolutePath(i_Path))
        return QDir::cleanPath(i_Path);
#ifdef _WIN32
    return QDir::cleanPath(QDir::current().absoluteFilePath(i_Path));
#else
    // The current folder's own bytes: Qt's name of it may not lead back.
    std::vector<char> buffer(4096);
    // The buffer doubles from 4096 bytes while getcwd finds it too small. The last size tried is 2
    // MiB; after that, or on another error, Qt's own idea of the current folder is used.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (size_t(1) << 20))
            return QDir::cleanPath(QDir::current().absoluteFilePath(i_Path));
        buffer.resize(buffer.size() * 2);
    }
    return QDir::cleanPath(FileNameFromBytes(QByteArray(buffer.data())) + QLatin1Char('/') + i_Path);
#endif
}
