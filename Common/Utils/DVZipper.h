#pragma once
// The zip wrapper: unpacking an archive into a folder (overwriting what is there) and writing an archive
// file by file. Unpacking refuses archives with entries that could land outside the folder or that are
// links (see platform/zip/ZipReader.h). One object per thread; any thread.
#include "platform/zip/ZipReader.h"
#include "platform/zip/ZipWriter.h"

#include <cstdint>
#include <string>

class DVZipper
{
public:
    bool unzipOpenFile(const std::string& zipPath) { return m_reader.open(zipPath); }
    // False when the archive is unsafe, damaged, would unpack to more than maxTotalBytes (then nothing is
    // written), or cannot be written out; lastError() says why.
    bool unzipFileTo(const std::string& folder, bool overwrite, std::uint64_t maxTotalBytes = UINT64_MAX);
    void unzipCloseFile() { m_reader.close(); }

    bool createZipFile(const std::string& zipPath) { return m_writer.create(zipPath); }
    bool addFileToZip(const std::string& filePath, const std::string& entryName)
    {
        return m_writer.addFile(entryName, filePath);
    }
    // The archive replaces any file at its path only once closed complete (see zip::ZipWriter).
    bool closeZipFile(std::string* errorOut = nullptr) { return m_writer.close(errorOut); }
    void discardZipFile() { m_writer.discard(); }

    const std::string& lastError() const { return m_lastError; }

private:
    zip::ZipReader m_reader;
    zip::ZipWriter m_writer;
    std::string m_lastError;
};
