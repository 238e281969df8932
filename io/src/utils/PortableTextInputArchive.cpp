/*
 * Reads Boost text archives in which a string is a byte count, a separator and the bytes. The
 * constructor measures where the input ends, and a string's count is then checked against what is
 * left before memory is set aside for it.
 */
#include "io/src/utils/PortableTextInputArchive.h"

#include "io/src/utils/StringHelper.h"

#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_text_iarchive.ipp>
#include <boost/archive/impl/text_iarchive_impl.ipp>

namespace boost::archive {
// Boost's library holds these templates built for its own archive types, so they are instantiated
// here for this one from the .ipp files.
template class detail::archive_serializer_map<KV::DVIO::PortableTextInputArchive>;
template class basic_text_iarchive<KV::DVIO::PortableTextInputArchive>;
template class text_iarchive_impl<KV::DVIO::PortableTextInputArchive>;
} // namespace boost::archive

namespace KV::DVIO {

namespace {

[[noreturn]] void throwInputError()
{
    throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
}

} // namespace

PortableTextInputArchive::PortableTextInputArchive(std::istream& stream, unsigned flags)
    : text_iarchive_impl<PortableTextInputArchive>(stream, flags)
{
    // Measured before init(), since the header's signature is a string and goes through
    // readCounted(), which needs m_end. A stream that cannot tell its position leaves m_end at 0,
    // so a string with content is refused.
    const std::streampos here = stream.tellg();
    if (here != std::streampos(-1)) {
        stream.seekg(0, std::ios::end);
        m_end = stream.tellg();
        stream.seekg(here);
    }
    if (!stream) throwInputError();
    if ((flags & boost::archive::no_header) != 0) return;
    init();
    // Boost accepts every version up to its own; these files never went past 14.
    if (get_library_version() > boost::archive::library_version_type(kMaxLibraryVersion))
        throw boost::archive::archive_exception(boost::archive::archive_exception::unsupported_version);
}

std::uint64_t PortableTextInputArchive::bytesLeft()
{
    const std::streampos here = is.tellg();
    if (here == std::streampos(-1) || std::streamoff(here) > m_end) return 0;
    return static_cast<std::uint64_t>(m_end - std::streamoff(here));
}

void PortableTextInputArchive::checkCount(std::uint64_t count)
{
    // With 10 bytes left, a count of 10 passes and 11 throws.
    if (count > bytesLeft()) throwInputError();
}

void PortableTextInputArchive::readCounted(std::string& bytes)
{
    std::size_t size = 0;
    // The qualified name picks Boost's own number reading.
    text_iarchive_impl<PortableTextInputArchive>::load(size);
    // Exactly one separator follows the count, whatever character it is.
    if (is.get() == std::char_traits<char>::eof()) throwInputError();
    if (size > bytesLeft()) throwInputError();
    // Filled apart from bytes, so the caller's string is unchanged when the read falls short.
    std::string fresh(size, '\0');
    if (size > 0 && !is.read(fresh.data(), static_cast<std::streamsize>(size))) throwInputError();
    bytes = std::move(fresh);
}

void PortableTextInputArchive::load(std::string& text)
{
    readCounted(text);
}

void PortableTextInputArchive::load(std::wstring& text)
{
    std::string bytes;
    readCounted(bytes);
    text = StringHelper::convertUtf8ToWString(bytes);
}

} // namespace KV::DVIO
