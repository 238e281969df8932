#pragma once

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>

#include <cstdint>
#include <istream>
#include <string>

namespace KV::DVIO {

// The text input archive of first-generation files: Boost's text archive, except that wide strings are
// stored as UTF-8 (byte count, one separator, the bytes) and that nothing the file claims is believed
// beyond the bytes it holds. Reading only; one archive per file. Main thread.
class PortableTextInputArchive : public boost::archive::text_iarchive_impl<PortableTextInputArchive>
{
public:
    // The newest archive library version these files were written with.
    static constexpr unsigned kMaxLibraryVersion = 14;

    // Reads and checks the header unless `flags` holds boost::archive::no_header. Throws
    // boost::archive::archive_exception for a bad signature, a version above kMaxLibraryVersion or
    // input that ends early.
    explicit PortableTextInputArchive(std::istream& stream, unsigned flags = 0);
    ~PortableTextInputArchive() override = default;

    // The bytes between the read position and the end of the input.
    std::uint64_t bytesLeft();
    // Throws an input-stream error unless `count` items, each taking at least one byte, can still follow.
    void checkCount(std::uint64_t count);

protected:
    friend class boost::archive::detail::interface_iarchive<PortableTextInputArchive>;
    friend class boost::archive::load_access;

    using boost::archive::text_iarchive_impl<PortableTextInputArchive>::load;
    void load(std::string& text);
    void load(std::wstring& text);

private:
    void readCounted(std::string& bytes);

    std::streamoff m_end = 0;
};

} // namespace KV::DVIO
