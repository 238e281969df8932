#pragma once

#include <string>

class SampleData;

// One sample zone of a channel: the pool slot it plays and where its sound came from. The object URI
// (of the library sample) stays when the zone is cleared, so a held channel can be read again.
class ZoneInfo
{
public:
    void clearZone()
    {
        m_pSample = nullptr;
        m_sName.clear();
        m_sRelativePath.clear();
    }
    SampleData* getSampleData() const { return m_pSample; }
    void setSampleData(SampleData* sample) { m_pSample = sample; }

    const std::string& getName() const { return m_sName; }
    void setName(std::string name) { m_sName = std::move(name); }
    const std::string& getRelativePath() const { return m_sRelativePath; }
    void setRelativePath(std::string path) { m_sRelativePath = std::move(path); }
    const std::string& getObjectURI() const { return m_sObjectURI; }
    void setObjectURI(std::string uri) { m_sObjectURI = std::move(uri); }

private:
    SampleData* m_pSample = nullptr; // a slot of the project's pool; not owned
    std::string m_sName;
    std::string m_sRelativePath;
    std::string m_sObjectURI;
};
