#pragma once
// The project operations on the application's session: the live setup and content library of the document
// tests, with the real session facade made as the program makes it, so loads and saves go through the
// session to the real reader and writer.

#include "Common/AudioEngine/Session/SessionMgr.h"
#include "tests/Common/ProjectIO/FileRW/DocumentFixture.h"

class ProjectOpsTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        sessionMgr = &createSessionMgr(); // installs itself as the documents' and the live setup's session
        sessionMgr->Initialize(false);    // the stream engine plays recorded audio; no tempo-sync session
    }
    void TearDown() override
    {
        destroySessionMgr();
        DocumentTest::TearDown();
    }

    // Whether a file exists where a relative document path of the user content lands.
    static bool documentExists(const std::string& path)
    {
        return std::filesystem::exists(path.front() == '/' ? path : userPath(path));
    }

    SessionMgr* sessionMgr = nullptr;
};
