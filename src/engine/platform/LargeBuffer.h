#pragma once

#include <QtGlobal>

#include <cstddef>

// Memory for a buffer of many megabytes that is written right away, such as
// a decoded picture: taken from the system in huge pages where it offers them
// (one page fault for every 2 MiB instead of one for every 4 KiB), returned
// to it as a whole when freed. Writing a fresh 56 MiB buffer of 4 KiB pages
// costs more in page faults than the writing itself.
class LargeBuffer
{
public:
    LargeBuffer() = default;
    // i_Bytes of memory, none of it written yet; empty when the system has
    // not that much to give.
    explicit LargeBuffer(size_t i_Bytes);
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& io_Other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& io_Other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    uchar* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    bool isEmpty() const { return m_Data == nullptr; }

    // Gives up the memory, to be freed with Free(i_Data, i_Bytes) by its new
    // owner (a picture that frees it with its last copy).
    uchar* release();
    static void Free(uchar* i_Data, size_t i_Bytes);

private:
    uchar* m_Data = nullptr;
    size_t m_Size = 0;
};
