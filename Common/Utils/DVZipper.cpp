/*
 * Unpacks the archive opened earlier with unzipOpenFile, keeping the reader's error text for
 * lastError.
 */
#include "Common/Utils/DVZipper.h"

bool DVZipper::unzipFileTo(const std::string& folder, bool overwrite, std::uint64_t maxTotalBytes)
{
    zip::ExtractOptions options;
    options.overwrite = overwrite;
    options.maxTotalBytes = maxTotalBytes;
    m_lastError.clear();
    return m_reader.extractAll(folder, options, &m_lastError) == zip::ZipError::None;
}
