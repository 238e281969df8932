#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace dvtest {

// Restores an environment variable when the scope ends; the two-argument form also sets it for the scope.
class EnvGuard
{
public:
    explicit EnvGuard(const char* name) : m_name(name)
    {
        if (const char* v = std::getenv(name)) m_old = v;
    }
    EnvGuard(const char* name, const std::string& value) : EnvGuard(name) { setenv(name, value.c_str(), 1); }
    ~EnvGuard()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace dvtest
