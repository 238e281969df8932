#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

namespace KV::DSP {

// A zero-filled float array on a 16-byte boundary, so that loops over it can run four floats at a time.
// Allocates only in allocate() (main thread); throws std::bad_alloc like new when memory runs out.
class AlignedBuffer
{
public:
    static constexpr std::size_t kAlignment = 16;

    AlignedBuffer() noexcept = default;

    void allocate(std::size_t count)
    {
        release();
        if (count == 0) return;
        m_data.reset(
            static_cast<float*>(::operator new[](count * sizeof(float), std::align_val_t{kAlignment})));
        m_size = count;
        clear();
    }
    void release() noexcept
    {
        m_data.reset();
        m_size = 0;
    }
    void clear() noexcept { std::fill_n(m_data.get(), m_size, 0.0f); }

    float* data() noexcept { return m_data.get(); }
    const float* data() const noexcept { return m_data.get(); }
    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    float& operator[](std::size_t i) noexcept { return m_data[i]; }
    float operator[](std::size_t i) const noexcept { return m_data[i]; }

private:
    struct Deleter
    {
        void operator()(float* p) const noexcept { ::operator delete[](p, std::align_val_t{kAlignment}); }
    };
    std::unique_ptr<float[], Deleter> m_data;
    std::size_t m_size = 0;
};

} // namespace KV::DSP
