#include "Common/Utils/DVZipper.h"

bool DVZipper::unzipFileTo(const std::string& folder, bool overwrite)
{
    zip::ExtractOptions options;
    options.overwrite = overwrite;
    m_lastError.clear();
    return m_reader.extractAll(folder, options, &m_lastError) == zip::ZipError::None;
}
