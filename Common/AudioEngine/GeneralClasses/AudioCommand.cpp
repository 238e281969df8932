#include "Common/AudioEngine/GeneralClasses/AudioCommand.h"

#include "Common/AudioEngine/GeneralClasses/ChannelNumbers.h"

#include <cstring>

bool AudioCntrlNoteOnParams::HasValidRange() const noexcept
{
    return engine::isValidChannel(channel) && engine::isValidNote(note);
}

bool AudioCommand::SetText(std::string_view s) noexcept
{
    if (s.size() >= sizeof(text) || s.find('\0') != std::string_view::npos) {
        text[0] = '\0';
        return false;
    }
    std::memcpy(text, s.data(), s.size());
    text[s.size()] = '\0';
    return true;
}

std::string_view AudioCommand::GetText() const noexcept
{
    return std::string_view(text, strnlen(text, sizeof(text)));
}
