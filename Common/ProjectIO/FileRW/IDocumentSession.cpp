/*
 * Keeps one process-wide session pointer and answers with a stateless neutral object while none is
 * installed, so callers can use the returned reference without a null check.
 */
#include "Common/ProjectIO/FileRW/IDocumentSession.h"

namespace {

class NeutralSession final : public IDocumentSession
{
public:
    bool HasCurrentProjectChanged() const override { return false; }
    void SetCurrentProjectEdited(bool) override {}
    bool GetGroupMute(int) const override { return false; }
    void SetGroupMute(int, bool) override {}
    void SetSelectedGroup(int) override {}
};

NeutralSession g_neutral;
IDocumentSession* g_session = nullptr;

} // namespace

IDocumentSession& documentSession()
{
    return g_session != nullptr ? *g_session : g_neutral;
}

void setDocumentSession(IDocumentSession* session)
{
    // Passing null brings the neutral answers back.
    g_session = session;
}
