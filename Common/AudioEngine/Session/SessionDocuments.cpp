#include "Common/AudioEngine/Session/SessionHosts.h"

bool SessionMgr::LoadProjectV1(const std::string&)
{
    return false;
}
bool SessionMgr::LoadProjectV2(const std::string&, bool)
{
    return false;
}
bool SessionMgr::SaveProjectV2(const std::string&, eExportOptionDV2)
{
    return false;
}
void SessionMgr::ClearCurrentProject() {}
void SessionMgr::ReloadEmptyProjectSounds() {}
bool SessionMgr::LoadKit(const CDKit*, data::Context*)
{
    return false;
}
bool SessionMgr::LoadKitV1(const CDKit*, data::Context*)
{
    return false;
}
bool SessionMgr::LoadKitV2(const CDKit*, data::Context*)
{
    return false;
}
bool SessionMgr::LoadKitFromBundle(const std::string&)
{
    return false;
}
bool SessionMgr::LoadInstrument(const CDInstrument*, data::Context*)
{
    return false;
}
bool SessionMgr::LoadInstrumentV1(const CDInstrument*, data::Context*)
{
    return false;
}
bool SessionMgr::LoadInstrumentV2(const CDInstrument*, data::Context*)
{
    return false;
}
bool SessionMgr::LoadSample(const CDSample*)
{
    return false;
}
bool SessionMgr::SaveKitV2(const std::string&)
{
    return false;
}
bool SessionMgr::SaveInstrumentV2(const std::string&)
{
    return false;
}
void SessionMgr::SetCurrentGroupChanged(GroupDirtyLevel) {}
GroupDirtyLevel SessionMgr::HasCurrentGroupChanged() const
{
    return GroupDirtyLevelNone;
}
void SessionMgr::SetExpansionsMissing(const std::vector<std::string>&) {}
bool SessionMgr::IsExpansionMissingForCurrentProject(const std::string&) const
{
    return false;
}
bool SessionMgr::IsExpansionInUse(const std::string&) const
{
    return false;
}
void SessionMgr::UnloadDeletedSamples(const std::string&) {}
void SessionMgr::RemoveSampleIDURLFromCurrProject(const std::string&) {}
bool SessionMgr::DoesPathStartWith(const std::string&, const std::string&)
{
    return false;
}
void SessionMgr::GetGroupAudioZones(int, std::vector<GroupStreamZone>&) {}
void SessionMgr::ResetPatterns() {}
void SessionMgr::GroupRefresh() {}
void SessionMgr::InstallSessionHosts() {}
void SessionMgr::UninstallSessionHosts() {}
