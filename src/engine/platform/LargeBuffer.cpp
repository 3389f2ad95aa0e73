#include "engine/platform/LargeBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

#ifdef Q_OS_LINUX
constexpr size_t kHugePage = size_t(2) << 20;

// Smaller buffers come from the heap: a huge page for them would be mostly
// unused, and their page faults are few.
bool mapped(size_t i_Bytes)
{
    return i_Bytes >= 2 * kHugePage;
}

// Whole huge pages, and one more so that the buffer can start on one.
size_t mappedBytes(size_t i_Bytes)
{
    return (i_Bytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
}
#endif

} // namespace

LargeBuffer::LargeBuffer(size_t i_Bytes)
{
    if (i_Bytes == 0)
        return;
#ifdef Q_OS_LINUX
    if (i_Bytes > (size_t(1) << 46))
        return;
    if (!mapped(i_Bytes)) {
        m_Data = static_cast<uchar*>(std::malloc(i_Bytes));
        m_Size = m_Data ? i_Bytes : 0;
        return;
    }
    const size_t whole = mappedBytes(i_Bytes);
    void* mapping = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    // The mapping starts on a huge page; what lies before and after the
    // buffer's whole pages goes back at once.
    const auto start = reinterpret_cast<uintptr_t>(mapping);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    const size_t used = whole - kHugePage;
    if (aligned > start)
        munmap(mapping, aligned - start);
    if (start + whole > aligned + used)
        munmap(reinterpret_cast<void*>(aligned + used), start + whole - aligned - used);
    // Only a hint: where the system has no huge pages the buffer works the same.
    madvise(reinterpret_cast<void*>(aligned), used, MADV_HUGEPAGE);
    m_Data = reinterpret_cast<uchar*>(aligned);
#else
    m_Data = static_cast<uchar*>(std::malloc(i_Bytes));
    if (!m_Data)
        return;
#endif
    m_Size = i_Bytes;
}

LargeBuffer::~LargeBuffer()
{
    Free(m_Data, m_Size);
}

LargeBuffer::LargeBuffer(LargeBuffer&& io_Other) noexcept
    : m_Data(std::exchange(io_Other.m_Data, nullptr))
    , m_Size(std::exchange(io_Other.m_Size, 0))
{
}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& io_Other) noexcept
{
    if (this != &io_Other) {
        Free(m_Data, m_Size);
        m_Data = std::exchange(io_Other.m_Data, nullptr);
        m_Size = std::exchange(io_Other.m_Size, 0);
    }
    return *this;
}

uchar* LargeBuffer::release()
{
    m_Size = 0;
    return std::exchange(m_Data, nullptr);
}

void LargeBuffer::Free(uchar* i_Data, size_t i_Bytes)
{
    if (!i_Data)
        return;
#ifdef Q_OS_LINUX
    if (mapped(i_Bytes))
        munmap(i_Data, mappedBytes(i_Bytes) - kHugePage);
    else
        std::free(i_Data);
#else
    Q_UNUSED(i_Bytes)
    std::free(i_Data);
#endif
}
