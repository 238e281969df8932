#pragma once

#include <string>

// A unique text for file names: a fresh UUID as 36 upper-case hex characters in groups 8-4-4-4-12.
class CGuid
{
public:
    CGuid() = default;
    virtual ~CGuid() = default;
    CGuid(const CGuid&) = default;
    CGuid& operator=(const CGuid&) = default;

    static CGuid GenerateNewValue(); // any thread
    std::string GetString() const { return m_value; }

private:
    std::string m_value;
};
